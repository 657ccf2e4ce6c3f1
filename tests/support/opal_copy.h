// A copy of OPal.dll placed in a folder of the test's choosing and loaded
// from there, its flat functions bound by name: the library's own folder is
// then known and differs from the test program's. Unloading it destroys
// the process-wide settings, so each copy starts from its defaults.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

#include "opal/opal.h"
#include "support/test_kit.h"

namespace opaltest {

class OpalCopy {
public:
    explicit OpalCopy(const std::wstring& folder) : path_(folder + L"\\OPal.dll") {
        MakeDirs(folder);
        if (!::CopyFileW((ExeFolder() + L"\\OPal.dll").c_str(), path_.c_str(), FALSE))
            throw std::runtime_error("cannot copy OPal.dll to " + Narrow(folder));
        module_ = ::LoadLibraryW(path_.c_str());
        if (module_ == nullptr) throw std::runtime_error("cannot load " + Narrow(path_));
    }
    ~OpalCopy() { ::FreeLibrary(module_); }
    OpalCopy(const OpalCopy&) = delete;
    OpalCopy& operator=(const OpalCopy&) = delete;

    const std::wstring& path() const { return path_; }
    HMODULE module() const { return module_; }

    // The copy's export of that name, as a pointer of the declared type.
    template <typename F>
    F* Bind(const char* name) const {
        FARPROC entry = ::GetProcAddress(module_, name);
        if (entry == nullptr) throw std::runtime_error(std::string("no export ") + name);
        return reinterpret_cast<F*>(reinterpret_cast<void*>(entry));
    }

private:
    std::wstring path_;
    HMODULE module_ = nullptr;
};

// Binds an export of the copy under the type of its declaration in opal.h.
#define OPAL_BIND(copy, name) (copy).Bind<decltype(name)>(#name)

}  // namespace opaltest
