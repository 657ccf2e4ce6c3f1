// The empty DLL of the load figure: built with the same toolchain, options
// and runtime as OPal.dll (it imports the C++ runtime too), with nothing to
// do at load.

#include <windows.h>

#include <string>

extern "C" __declspec(dllexport) int EmptyLength(const wchar_t* text) {
    return static_cast<int>(std::wstring(text).size());
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
