/// \file opal/resource_data_loader.h
/// \brief CResourceDataLoader: the bytes of a raw data resource (RT_RCDATA)
/// built into a module that is already loaded in the process.
///
///     orvex::pal::CResourceDataLoader fonts(L"PdfCore.dll", L"FONTMAP");
///     if (fonts.GetData() != nullptr) Parse(fonts.GetData(), fonts.GetSize());
///
/// The bytes are not copied: GetData points into the module's loaded image,
/// stays valid as long as the module is loaded (also after the loader is
/// gone) and is read only. A null module name means the process's
/// executable; so does the name of a module that is not loaded. The resource
/// name may be an integer identifier in MAKEINTRESOURCEW form. A resource
/// that is not found (only RT_RCDATA counts) gives null and the size 0.
#ifndef OPAL_RESOURCE_DATA_LOADER_H
#define OPAL_RESOURCE_DATA_LOADER_H

#if !defined(__cplusplus) || __cplusplus < 201703L
#error "opal/resource_data_loader.h is a C++17 header: compile with -std=c++17 or later"
#endif

#include "opal/opal.h"

/// The framework's namespaces.
namespace orvex {
/// The class interface of OPal.dll: temporary files, resources, encodings.
namespace pal {

/// \brief The bytes of one raw data resource of a loaded module. A loader
/// may be used from several threads at once; it never changes after its
/// construction.
class OPAL_API CResourceDataLoader {
public:
    /// \brief Finds the resource; never fails and never throws: test GetData()
    /// for null.
    /// \param moduleName The loaded module's name or path; null, or a module
    /// that is not loaded, means the process's executable.
    /// \param resourceName The resource's name, or an integer identifier in
    /// MAKEINTRESOURCEW form.
    CResourceDataLoader(const wchar_t* moduleName, const wchar_t* resourceName) noexcept;
    /// \brief Releases nothing: the bytes belong to the module.
    ~CResourceDataLoader();
    /// \brief Copies the pointer and the size: both loaders then share the bytes.
    /// \param other The loader to copy.
    CResourceDataLoader(const CResourceDataLoader& other) = default;
    /// \brief Copies the pointer and the size of another loader.
    /// \param other The loader to copy.
    /// \return This loader.
    CResourceDataLoader& operator=(const CResourceDataLoader& other);

    /// \brief The resource's bytes, read only, in the module's image.
    /// \return Valid while the module is loaded; null when the resource was
    /// not found.
    const unsigned char* GetData() const;
    /// \brief The resource's size.
    /// \return The number of bytes at GetData(); 0 when it is null.
    unsigned int GetSize() const;

private:
    const unsigned char* m_Data;
    unsigned int m_Size;  // 0 whenever m_Data is null
};

}  // namespace pal
}  // namespace orvex

#endif  // OPAL_RESOURCE_DATA_LOADER_H
