// Binds the system DLLs that only some operations need (COM, the shell and
// its path helpers, windows and message boxes, identifiers, version
// resources, the event log and security) at the first call into them, so
// that loading and unloading the library does not load and unload them each
// time; a bound DLL then stays loaded, as with delay-loaded imports.
// Registry calls are taken from kernelbase.dll, which every process has
// loaded, where it has them: the tracer's read at load binds no DLL.
//
// Each function gets the two symbols its import library would give, defined
// here so that they take the place of the import library's: the import slot
// (x86 __imp__Name@N, x64 __imp_Name), which points at a binder until the
// first call and then at the system's function, and the direct-call stub
// (x86 _Name@N, x64 Name). The binder keeps the caller's stack and argument
// registers as they were and jumps to the function, which returns to the
// caller. tests/frame checks that OPal.dll imports none of these DLLs.

#include <windows.h>

namespace {

// The DLL from the system folder only, where the system has that search.
HMODULE LoadSystemDll(const char* dll) {
    HMODULE module = ::LoadLibraryExA(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr && ::GetLastError() == ERROR_INVALID_PARAMETER) module = ::LoadLibraryA(dll);
    return module;
}

}  // namespace

// `dlls` lists the DLLs to take the function from, in order of preference:
// names one after another, each with its terminator, and an empty name at
// the end.
extern "C" void* __cdecl opal_BindLazyImport(const char* dlls, const char* name, void** slot) {
    const DWORD callersError = ::GetLastError();
    FARPROC function = nullptr;
    for (const char* dll = dlls; function == nullptr && *dll != '\0'; dll += ::lstrlenA(dll) + 1) {
        const HMODULE module = LoadSystemDll(dll);
        if (module == nullptr) continue;
        function = ::GetProcAddress(module, name);
        if (function == nullptr) ::FreeLibrary(module);
    }
    // A system function that cannot be had: the same failure a delay-loaded
    // import raises.
    if (function == nullptr) ::RaiseException(0xC06D007F, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    ::InterlockedExchangePointer(slot, reinterpret_cast<void*>(function));
    ::SetLastError(callersError);
    return reinterpret_cast<void*>(function);
}

asm(R"(
    # The DLLs a function is taken from, in order of preference.
    .macro OPAL_LAZY_DLLS label, first, second
    .section .rdata
opal_lazy_dll_\label:
    .asciz "\first\().dll"
    .ifnb \second
    .asciz "\second\().dll"
    .endif
    .byte 0
    .endm

    .macro OPAL_LAZY_DLL dll
    OPAL_LAZY_DLLS \dll, \dll
    .endm

)");

// The import slot, the direct-call stub and the binder of one function.
#if defined(__x86_64__)
asm(R"(
    .macro OPAL_LAZY dll, name, bytes
    .data
    .balign 8
    .globl __imp_\name
__imp_\name:
    .quad opal_lazy_bind_\name
    .section .rdata
opal_lazy_name_\name:
    .asciz "\name"
    .text
    .globl \name
\name:
    jmp *__imp_\name(%rip)
    # 32 bytes for the callee's register homes, four argument registers of
    # 16 bytes, and 8 that leave the stack 16-byte aligned at the call. The
    # unwind data lets an exception raised by the binder pass through.
    .seh_proc opal_lazy_bind_\name
opal_lazy_bind_\name:
    pushq %rcx
    .seh_pushreg %rcx
    pushq %rdx
    .seh_pushreg %rdx
    pushq %r8
    .seh_pushreg %r8
    pushq %r9
    .seh_pushreg %r9
    subq $104, %rsp
    .seh_stackalloc 104
    .seh_endprologue
    movdqa %xmm0, 32(%rsp)
    movdqa %xmm1, 48(%rsp)
    movdqa %xmm2, 64(%rsp)
    movdqa %xmm3, 80(%rsp)
    leaq opal_lazy_dll_\dll(%rip), %rcx
    leaq opal_lazy_name_\name(%rip), %rdx
    leaq __imp_\name(%rip), %r8
    call opal_BindLazyImport
    movdqa 32(%rsp), %xmm0
    movdqa 48(%rsp), %xmm1
    movdqa 64(%rsp), %xmm2
    movdqa 80(%rsp), %xmm3
    addq $104, %rsp
    popq %r9
    popq %r8
    popq %rdx
    popq %rcx
    jmp *%rax
    .seh_endproc
    .endm
)");
#else
asm(R"(
    .macro OPAL_LAZY dll, name, bytes
    .data
    .balign 4
    .globl __imp__\name\()@\bytes
__imp__\name\()@\bytes:
    .long opal_lazy_bind_\name
    .section .rdata
opal_lazy_name_\name:
    .asciz "\name"
    .text
    .globl _\name\()@\bytes
_\name\()@\bytes:
    jmp *__imp__\name\()@\bytes
opal_lazy_bind_\name:
    pushl $__imp__\name\()@\bytes
    pushl $opal_lazy_name_\name
    pushl $opal_lazy_dll_\dll
    call _opal_BindLazyImport
    addl $12, %esp
    jmp *%eax
    .endm
)");
#endif

asm(R"(
    OPAL_LAZY_DLL advapi32
    OPAL_LAZY advapi32, AdjustTokenPrivileges, 24
    OPAL_LAZY advapi32, DeregisterEventSource, 4
    OPAL_LAZY advapi32, GetUserNameW, 8
    OPAL_LAZY advapi32, LookupPrivilegeValueW, 12
    OPAL_LAZY advapi32, OpenProcessToken, 12
    OPAL_LAZY advapi32, RegisterEventSourceW, 8
    OPAL_LAZY advapi32, ReportEventW, 36

    OPAL_LAZY_DLLS registry, kernelbase, advapi32
    OPAL_LAZY registry, RegCloseKey, 4
    OPAL_LAZY registry, RegCreateKeyExW, 36
    OPAL_LAZY registry, RegDeleteKeyW, 8
    OPAL_LAZY registry, RegDeleteValueW, 8
    OPAL_LAZY registry, RegEnumKeyW, 16
    OPAL_LAZY registry, RegEnumValueW, 32
    OPAL_LAZY registry, RegOpenKeyExW, 20
    OPAL_LAZY registry, RegQueryInfoKeyW, 48
    OPAL_LAZY registry, RegQueryValueExW, 24
    OPAL_LAZY registry, RegSetValueExW, 24

    OPAL_LAZY_DLL ole32
    OPAL_LAZY ole32, CoCreateInstance, 20
    OPAL_LAZY ole32, CoTaskMemFree, 4
    OPAL_LAZY ole32, OleInitialize, 4
    OPAL_LAZY ole32, OleUninitialize, 0

    OPAL_LAZY_DLL shell32
    OPAL_LAZY shell32, CommandLineToArgvW, 8
    OPAL_LAZY shell32, SHFileOperationW, 4
    OPAL_LAZY shell32, SHGetFolderPathW, 20

    OPAL_LAZY_DLL user32
    OPAL_LAZY user32, BringWindowToTop, 4
    OPAL_LAZY user32, CreateWindowExW, 48
    OPAL_LAZY user32, DefWindowProcW, 16
    OPAL_LAZY user32, DestroyWindow, 4
    OPAL_LAZY user32, DispatchMessageW, 4
    OPAL_LAZY user32, EnumWindows, 8
    OPAL_LAZY user32, ExitWindowsEx, 8
    OPAL_LAZY user32, GetWindow, 8
    OPAL_LAZY user32, GetWindowThreadProcessId, 8
    OPAL_LAZY user32, IsWindowVisible, 4
    OPAL_LAZY user32, KillTimer, 8
    OPAL_LAZY user32, MessageBoxW, 16
    OPAL_LAZY user32, MsgWaitForMultipleObjects, 20
    OPAL_LAZY user32, PeekMessageW, 20
    OPAL_LAZY user32, PostMessageW, 16
    OPAL_LAZY user32, PostThreadMessageW, 16
    OPAL_LAZY user32, RegisterClassW, 4
    OPAL_LAZY user32, SendMessageW, 16
    OPAL_LAZY user32, SetTimer, 16
    OPAL_LAZY user32, UnregisterClassW, 8

    OPAL_LAZY_DLL shlwapi
    OPAL_LAZY shlwapi, PathCompactPathW, 12
    OPAL_LAZY shlwapi, PathFindFileNameW, 4
    OPAL_LAZY shlwapi, PathRemoveExtensionW, 4
    OPAL_LAZY shlwapi, StrCmpLogicalW, 8

    OPAL_LAZY_DLL rpcrt4
    OPAL_LAZY rpcrt4, RpcStringFreeA, 4
    OPAL_LAZY rpcrt4, RpcStringFreeW, 4
    OPAL_LAZY rpcrt4, UuidCreate, 4
    OPAL_LAZY rpcrt4, UuidToStringA, 8
    OPAL_LAZY rpcrt4, UuidToStringW, 8

    OPAL_LAZY_DLL version
    OPAL_LAZY version, GetFileVersionInfoSizeW, 8
    OPAL_LAZY version, GetFileVersionInfoW, 16
    OPAL_LAZY version, VerQueryValueW, 16
    .text
)");
