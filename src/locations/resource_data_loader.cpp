// Raw data resources of loaded modules, read in place.

#include "opal/resource_data_loader.h"

#include <windows.h>

#include "base/boundary.h"

namespace orvex::pal {

CResourceDataLoader::CResourceDataLoader(const wchar_t* moduleName, const wchar_t* resourceName) noexcept
    : m_Data(nullptr), m_Size(0) {
    opal::GuardedVoid([&] {
        // Neither loads the module nor raises its reference count. The
        // handle is not tested: a module that is not loaded gives null,
        // and the search then takes place in the executable.
        const HMODULE module = ::GetModuleHandleW(moduleName);
        const HRSRC resource = ::FindResourceW(module, resourceName, RT_RCDATA);
        if (resource == nullptr) return;
        const HGLOBAL loaded = ::LoadResource(module, resource);
        if (loaded == nullptr) return;
        const auto* data = static_cast<const unsigned char*>(::LockResource(loaded));
        if (data == nullptr) return;
        m_Data = data;
        m_Size = ::SizeofResource(module, resource);
    });
}

CResourceDataLoader::~CResourceDataLoader() = default;

CResourceDataLoader& CResourceDataLoader::operator=(const CResourceDataLoader& other) {
    m_Data = other.m_Data;
    m_Size = other.m_Size;
    return *this;
}

const unsigned char* CResourceDataLoader::GetData() const { return m_Data; }

unsigned int CResourceDataLoader::GetSize() const { return m_Size; }

}  // namespace orvex::pal
