// The system functions the library binds at their first call come from the
// first DLL of their list that has them: the registry calls from
// kernelbase.dll where it has them, from advapi32.dll otherwise. This
// program is linked from the library's objects, so its calls go through the
// same import slots as the library's.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

// The import slots, by their linker names (x86: with the arguments' bytes).
#if defined(__x86_64__)
#define OPAL_SLOT(name, bytes) "__imp_" #name
#else
#define OPAL_SLOT(name, bytes) "__imp__" #name "@" #bytes
#endif
extern "C" void* g_slotRegOpenKeyExW asm(OPAL_SLOT(RegOpenKeyExW, 20));
extern "C" void* g_slotRegCloseKey asm(OPAL_SLOT(RegCloseKey, 4));
extern "C" void* g_slotRegDeleteKeyW asm(OPAL_SLOT(RegDeleteKeyW, 8));
extern "C" void* g_slotGetUserNameW asm(OPAL_SLOT(GetUserNameW, 8));

namespace {

void* Export(const char* dll, const char* name) {
    HMODULE module = ::GetModuleHandleA(dll);
    if (module == nullptr) module = ::LoadLibraryA(dll);
    return module != nullptr ? reinterpret_cast<void*>(::GetProcAddress(module, name)) : nullptr;
}

// Where a function of the registry list must come from.
void* FirstOf(const char* name) {
    void* fromKernelBase = Export("kernelbase.dll", name);
    return fromKernelBase != nullptr ? fromKernelBase : Export("advapi32.dll", name);
}

}  // namespace

TEST(LazyImports, EachFunctionComesFromTheFirstDllOfItsListThatHasIt) {
    // One call each binds them; the caller's last error survives the binding.
    ::SetLastError(1234);
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &key));
    EXPECT_EQ(ERROR_SUCCESS, ::RegCloseKey(key));
    const std::wstring missing = L"Software\\OPalTests\\never-made-" + std::to_wstring(::GetCurrentProcessId());
    EXPECT_NE(ERROR_SUCCESS, ::RegDeleteKeyW(HKEY_CURRENT_USER, missing.c_str()));
    wchar_t user[256];
    DWORD units = 256;
    EXPECT_TRUE(::GetUserNameW(user, &units));

    EXPECT_EQ(FirstOf("RegOpenKeyExW"), g_slotRegOpenKeyExW);
    EXPECT_EQ(FirstOf("RegCloseKey"), g_slotRegCloseKey);
    // Wine's kernelbase.dll lacks this one: it comes from advapi32.dll.
    EXPECT_EQ(FirstOf("RegDeleteKeyW"), g_slotRegDeleteKeyW);
    EXPECT_EQ(Export("advapi32.dll", "GetUserNameW"), g_slotGetUserNameW);
    EXPECT_NE(nullptr, g_slotRegDeleteKeyW);
}
