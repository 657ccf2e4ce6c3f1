// opal load NAME [--support]: loads a library the way the framework does
//   (opal_LoadLibraryW, or opal_LoadSupportLibrary for a name relative to
//   the support directory) and prints the file the system loaded, or the
//   system's error text.
// opal resource MODULE NAME|#ID: the size and first bytes of a raw data
//   (RCDATA) resource of MODULE, which is mapped first without running any
//   of its code.

#include <windows.h>

#include <cwctype>
#include <string>

#include "base/process.h"
#include "base/scoped.h"
#include "commands.h"
#include "console.h"
#include "opal/opal.h"
#include "opal/resource_data_loader.h"

namespace opaltool {
namespace {

// The system's text for an error code, without its line end.
std::wstring SystemErrorText(DWORD code) {
    wchar_t* text = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring result = n > 0 ? std::wstring(text, n) : std::wstring();
    ::LocalFree(text);
    while (!result.empty() && (result.back() == L'\n' || result.back() == L'\r' || result.back() == L' '))
        result.pop_back();
    return L"error " + std::to_wstring(code) + (result.empty() ? L"" : L": " + result);
}

// "#42" names the integer identifier 42; anything else is a resource name.
bool ResourceId(const std::wstring& text, WORD* id) {
    if (text.size() < 2 || text[0] != L'#' || text.size() > 6) return false;
    unsigned long value = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        if (!std::iswdigit(text[i])) return false;
        value = value * 10 + (text[i] - L'0');
    }
    if (value == 0 || value > 0xFFFF) return false;
    *id = static_cast<WORD>(value);
    return true;
}

std::wstring Hex(unsigned value, int digits) {
    static const wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring text(static_cast<size_t>(digits), L'0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<size_t>(i)] = kDigits[value & 0xF];
    return text;
}

// Sixteen bytes a line: offset, hexadecimal bytes, printable ASCII.
void HexDump(const unsigned char* data, unsigned size) {
    for (unsigned line = 0; line < size; line += 16) {
        std::wstring hex, ascii;
        for (unsigned i = line; i < line + 16; ++i) {
            hex += i < size ? Hex(data[i], 2) + L" " : L"   ";
            if (i < size) ascii += (data[i] >= 0x20 && data[i] < 0x7F) ? static_cast<wchar_t>(data[i]) : L'.';
        }
        PrintLine(Hex(line, 4) + L"  " + hex + L" " + ascii);
    }
}

}  // namespace

int RunLoad(int argc, wchar_t** argv) {
    const wchar_t* usage = L"load NAME [--support]";
    const wchar_t* name = nullptr;
    bool support = false;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--support") {
            support = true;
        } else if (arg.rfind(L"--", 0) == 0 || name != nullptr) {
            return UsageError(usage);
        } else {
            name = argv[i];
        }
    }
    if (name == nullptr) return UsageError(usage);
    const opal::ScopedModule module(static_cast<HMODULE>(support ? opal_LoadSupportLibrary(name) : opal_LoadLibraryW(name)));
    if (!module) {
        PrintLine(L"error:  " + SystemErrorText(::GetLastError()));
        return kFailed;
    }
    PrintLine(L"loaded: " + opal::process::ModuleFileName(module.get()));
    return kOk;
}

int RunResource(int argc, wchar_t** argv) {
    if (argc != 3) return UsageError(L"resource MODULE NAME|#ID");
    const std::wstring moduleName = argv[1];
    const std::wstring resourceName = argv[2];
    // Mapped as an image without its entry point and without resolving its
    // imports, so that no code of the module runs. (A data-file load would
    // not be among the process's modules, where the loader looks: it would
    // then read the executable's resources instead.)
    const opal::ScopedModule module(::LoadLibraryExW(moduleName.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES));
    if (!module) {
        PrintLine(L"error:  " + SystemErrorText(::GetLastError()));
        return kFailed;
    }
    // The loader is given the file name the system knows the module by.
    const std::wstring loadedName = opal::process::ModuleFileName(module.get());
    if (loadedName.empty() || ::GetModuleHandleW(loadedName.c_str()) != module.get()) {
        PrintError(L"opal resource: " + moduleName + L" is not among the loaded modules");
        return kFailed;
    }
    PrintLine(L"module: " + loadedName);
    WORD id = 0;
    const bool byId = ResourceId(resourceName, &id);
    const orvex::pal::CResourceDataLoader loader(loadedName.c_str(),
                                                 byId ? MAKEINTRESOURCEW(id) : resourceName.c_str());
    if (loader.GetData() == nullptr) {
        PrintLine(L"no RCDATA resource " + resourceName + L" in " + moduleName);
        return kFailed;
    }
    PrintLine(L"size:   " + std::to_wstring(loader.GetSize()) + L" bytes");
    HexDump(loader.GetData(), loader.GetSize() < 64 ? loader.GetSize() : 64);
    return kOk;
}

}  // namespace opaltool
