/// \file opal/temp_file_manager.h
/// \brief OrvexTempFileManager: a private folder per process for temporary
/// files.
///
/// Every instance lives in
/// \verbatim
///     <system temporary folder>\<prefix>\pid_<process id>[\<subfolder>]
/// \endverbatim
/// where the prefix is "OrvexSoft" unless SetTempFolderPrefix changed it, and
/// the system temporary folder is found as wxFileName::GetTempDir finds it:
/// the first of the variables TMPDIR, TMP and TEMP that names an existing
/// folder, else the system's, without a final separator.
/// Instances of one process share the process folder; the library removes it
/// when it is unloaded, and a later process removes it once this process has
/// ended (one that may not be opened for want of access counts as running).
/// Temporary files are never deleted one by one: they go with the folder.
///
/// The class passes standard strings, so a caller module must share the GCC
/// runtime (libstdc++-6.dll, libgcc_s_dw2-1.dll) with OPal.dll.
#ifndef OPAL_TEMP_FILE_MANAGER_H
#define OPAL_TEMP_FILE_MANAGER_H

#if !defined(__cplusplus) || __cplusplus < 201703L
#error "opal/temp_file_manager.h is a C++17 header: compile with -std=c++17 or later"
#endif

#include <string>

#include "opal/opal.h"

namespace orvex {
namespace pal {

/// \brief A folder of its own below the process's temporary folder, and new
/// unique files in it. Distinct instances may be used from several threads
/// at once; one instance may be used from several threads at once, since
/// nothing but its construction and assignment changes it. Failures are
/// reported through the module tracer's error report (level 3).
class OPAL_API OrvexTempFileManager {
public:
    /// \brief Creates every missing level of the instance's folder.
    /// \param subFolder The subfolder below the process folder; null or empty
    /// for the process folder itself; a rooted one is used as it is.
    /// \throws std::runtime_error with what() "Unable to get temp directory."
    /// when the folder cannot be prepared (the path needs more than 259
    /// characters, or a level cannot be made).
    OrvexTempFileManager(const wchar_t* subFolder = nullptr);
    /// \brief A manager of the same folder.
    /// \param other The manager to copy.
    OrvexTempFileManager(const OrvexTempFileManager& other);
    /// \brief Takes the folder of another manager.
    /// \param other The manager to copy.
    /// \return This manager.
    OrvexTempFileManager& operator=(const OrvexTempFileManager& other);
    /// \brief Releases the object only; the folder and its files stay.
    virtual ~OrvexTempFileManager();

    /// \brief Removes the folder with everything in it (opal_Directory_Delete()).
    /// \return 1 when it was removed; 0 when it was not (also for a folder
    /// that is not fully qualified, which is never deleted).
    virtual int DeleteContentTempDirectory();
    /// \brief Copies the folder's path.
    /// \param size The characters \p buffer holds, terminator included.
    /// \param buffer Receives the path.
    /// \return 1; 0 with \p buffer untouched when it is null or holds fewer
    /// than length + 1 characters.
    virtual int GetTempDirectory(unsigned int size, wchar_t* buffer);
    /// \brief The folder's path.
    /// \return The full path of the instance's folder.
    virtual std::wstring GetTempDirectory();
    /// \brief Creates a new empty file, as GetTempFile(const wchar_t*) does,
    /// and copies its path.
    /// \param size The characters \p buffer holds, terminator included.
    /// \param buffer Receives the path; the empty text when no file was made
    /// or the path does not fit.
    /// \param prefix As for GetTempFile(const wchar_t*).
    /// \return 1; 0 for a null \p buffer (untouched), when no file was made,
    /// or when the path does not fit (the file then stays).
    virtual int GetTempFile(unsigned int size, wchar_t* buffer, const wchar_t* prefix);
    /// \brief Creates a new empty file in the folder under a unique name: the
    /// first three characters of the stem, eight hexadecimal digits and
    /// ".tmp". The file is created exclusively: an existing file is never
    /// answered or changed, a name that is taken draws another.
    /// \param prefix The name's stem is the last component of prefix without
    /// its extension (its folder part is ignored); null or one ending in a
    /// separator: no stem; the empty text is refused.
    /// \return The new file's full path; the empty string on failure (also
    /// when the folder, the component or the path would need more than 259
    /// characters).
    virtual std::wstring GetTempFile(const wchar_t* prefix);

    /// \brief Sets the folder below the system temporary folder that holds the
    /// process folders of instances constructed afterwards.
    /// \param prefix The folder's name, "OrvexSoft" by default; null changes
    /// nothing.
    /// \par Threads
    /// Not while another thread constructs a manager or sets the prefix.
    static void SetTempFolderPrefix(const wchar_t* prefix);

protected:
    /// \brief Removes the process folders below folder (at any depth) whose
    /// process has ended; folders reached through a link are left alone.
    /// \param folder The root to sweep; null or empty does nothing.
    static void CleanUp(const wchar_t* folder);

    /// The current prefix (see SetTempFolderPrefix()).
    static std::wstring m_Prefix;
    /// False; kept for derived classes: no operation of the library reads
    /// or sets it.
    static bool m_CleanUpDone;

private:
    std::wstring m_TempDirectory;
};

}  // namespace pal
}  // namespace orvex

#endif  // OPAL_TEMP_FILE_MANAGER_H
