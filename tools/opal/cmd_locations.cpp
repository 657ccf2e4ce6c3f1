// opal load [--support] NAME: loads a library the way the framework does
//   (opal_LoadLibraryW, or opal_LoadSupportLibrary for a name relative to
//   the support directory) and prints the file the system loaded, or fails
//   with the system's error text.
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

int Load(const Verb& verb, const Parsed& parsed) {
    const std::wstring& name = parsed.Args()[0];
    const bool support = parsed.Has(L"--support");
    const opal::ScopedModule module(
        static_cast<HMODULE>(support ? opal_LoadSupportLibrary(name.c_str()) : opal_LoadLibraryW(name.c_str())));
    if (!module) return SystemFailure(verb, name, ::GetLastError());
    PrintLine(opal::process::ModuleFileName(module.Get()));
    return kOk;
}

int Resource(const Verb& verb, const Parsed& parsed) {
    const std::wstring& moduleName = parsed.Args()[0];
    const std::wstring& resourceName = parsed.Args()[1];
    // Mapped as an image without its entry point and without resolving its
    // imports, so that no code of the module runs. (A data-file load would
    // not be among the process's modules, where the loader looks: it would
    // then read the executable's resources instead.)
    const opal::ScopedModule module(::LoadLibraryExW(moduleName.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES));
    if (!module) return SystemFailure(verb, moduleName, ::GetLastError());
    // The loader is given the file name the system knows the module by.
    const std::wstring loadedName = opal::process::ModuleFileName(module.Get());
    if (loadedName.empty() || ::GetModuleHandleW(loadedName.c_str()) != module.Get())
        return Failure(verb, moduleName + L" is not among the loaded modules");
    WORD id = 0;
    const bool byId = ResourceId(resourceName, &id);
    const orvex::pal::CResourceDataLoader loader(loadedName.c_str(),
                                                 byId ? MAKEINTRESOURCEW(id) : resourceName.c_str());
    if (loader.GetData() == nullptr) return Failure(verb, L"no RCDATA resource " + resourceName + L" in " + moduleName);
    PrintLine(L"module: " + loadedName);
    PrintLine(L"size:   " + std::to_wstring(loader.GetSize()) + L" bytes");
    HexDump(loader.GetData(), loader.GetSize() < 64 ? loader.GetSize() : 64);
    return kOk;
}

}  // namespace

const Command& LoadCommand() {
    static const Command command{
        L"load",
        L"load a library as the framework does and print the file loaded",
        {{L"load", {L"NAME"}, {{L"--support", nullptr, L"a relative NAME is taken relative to the support directory"}},
          L"load a library the way the framework does (opal_LoadLibraryW, or opal_LoadSupportLibrary with "
          L"--support) and print the file the system loaded",
          L"A library that cannot be loaded is a failure, with the system's reason.", Load}}};
    return command;
}

const Command& ResourceCommand() {
    static const Command command{
        L"resource",
        L"size and first bytes of a raw data resource of a module",
        {{L"resource", {L"MODULE", L"NAME|#ID"}, {},
          L"the module file, the size and the first 64 bytes (hex and ASCII) of an RCDATA resource of MODULE",
          L"MODULE is mapped without running any of its code. #42 names the integer identifier 42.", Resource}}};
    return command;
}

}  // namespace opaltool
