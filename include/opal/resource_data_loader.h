// CResourceDataLoader: the bytes of a raw data resource (RT_RCDATA) built
// into a module that is already loaded in the process.
//
//     orvex::pal::CResourceDataLoader fonts(L"PdfCore.dll", L"FONTMAP");
//     if (fonts.GetData() != nullptr) Parse(fonts.GetData(), fonts.GetSize());
//
// The bytes are not copied: GetData points into the module's loaded image,
// stays valid as long as the module is loaded (also after the loader is
// gone) and is read only. A null module name means the process's
// executable; so does the name of a module that is not loaded. The resource
// name may be an integer identifier in MAKEINTRESOURCEW form. A resource
// that is not found (only RT_RCDATA counts) gives null and the size 0.
#ifndef OPAL_RESOURCE_DATA_LOADER_H
#define OPAL_RESOURCE_DATA_LOADER_H

#if !defined(__cplusplus) || __cplusplus < 201703L
#error "opal/resource_data_loader.h is a C++17 header: compile with -std=c++17 or later"
#endif

#include "opal/opal.h"

namespace orvex {
namespace pal {

class OPAL_API CResourceDataLoader {
public:
    // Never fails and never throws; test GetData for null.
    CResourceDataLoader(const wchar_t* moduleName, const wchar_t* resourceName) noexcept;
    // Releases nothing: the bytes belong to the module.
    ~CResourceDataLoader();
    // Copies the pointer and the size: both loaders then share the bytes.
    CResourceDataLoader(const CResourceDataLoader& other) = default;
    CResourceDataLoader& operator=(const CResourceDataLoader& other);

    const unsigned char* GetData() const;
    unsigned int GetSize() const;

private:
    const unsigned char* m_Data;
    unsigned int m_Size;  // 0 whenever m_Data is null
};

}  // namespace pal
}  // namespace orvex

#endif  // OPAL_RESOURCE_DATA_LOADER_H
