// OrvexTempFileManager: a private folder per process for temporary files.
//
// Every instance lives in
//     <system temporary folder>\<prefix>\pid_<process id>[\<subfolder>]
// where the prefix is "OrvexSoft" unless SetTempFolderPrefix changed it, and
// the system temporary folder is found as wxFileName::GetTempDir finds it:
// the first of the variables TMPDIR, TMP and TEMP that names an existing
// folder, else the system's, without a final separator.
// Instances of one process share the process folder; the library removes it
// when it is unloaded, and a later process removes it once this process has
// ended (one that may not be opened for want of access counts as running).
// Temporary files are never deleted one by one: they go with the folder.
//
// The class passes standard strings, so a caller module must share the GCC
// runtime (libstdc++-6.dll, libgcc_s_dw2-1.dll) with OPal.dll.
#ifndef OPAL_TEMP_FILE_MANAGER_H
#define OPAL_TEMP_FILE_MANAGER_H

#if !defined(__cplusplus) || __cplusplus < 201703L
#error "opal/temp_file_manager.h is a C++17 header: compile with -std=c++17 or later"
#endif

#include <string>

#include "opal/opal.h"

namespace orvex {
namespace pal {

class OPAL_API OrvexTempFileManager {
public:
    // Creates every missing level of the instance's folder. Throws
    // std::exception with what() "Unable to get temp directory." when the
    // folder cannot be prepared. A rooted subfolder is used as it is.
    OrvexTempFileManager(const wchar_t* subFolder = nullptr);
    OrvexTempFileManager(const OrvexTempFileManager& other);
    OrvexTempFileManager& operator=(const OrvexTempFileManager& other);
    // Releases the object only; the folder and its files stay.
    virtual ~OrvexTempFileManager();

    // Removes the folder with everything in it: 1 when it was removed.
    virtual int DeleteContentTempDirectory();
    // Copies the folder's path: 1; 0 with the buffer untouched when it is
    // null or holds fewer than length + 1 characters.
    virtual int GetTempDirectory(unsigned int size, wchar_t* buffer);
    virtual std::wstring GetTempDirectory();
    // Creates a new empty file and copies its path: 1; 0 when no file was
    // made or the path does not fit (the file then stays).
    virtual int GetTempFile(unsigned int size, wchar_t* buffer, const wchar_t* prefix);
    // Creates a new empty file in the folder, its name formed from the last
    // component of prefix (null for none): the first three characters of
    // that component without its extension, eight hexadecimal digits and
    // ".tmp". The file is created exclusively: an existing file is never
    // answered or changed, a name that is taken draws another. Answers its
    // full path, or the empty string on failure (an empty prefix is
    // refused, and so is a folder, component or path longer than 259
    // characters).
    virtual std::wstring GetTempFile(const wchar_t* prefix);

    // The folder below the system temporary folder that holds the process
    // folders of instances constructed afterwards; null changes nothing.
    static void SetTempFolderPrefix(const wchar_t* prefix);

protected:
    // Removes the process folders below folder (at any depth) whose process
    // has ended; folders reached through a link are left alone.
    static void CleanUp(const wchar_t* folder);

    static std::wstring m_Prefix;
    static bool m_CleanUpDone;

private:
    std::wstring m_TempDirectory;
};

}  // namespace pal
}  // namespace orvex

#endif  // OPAL_TEMP_FILE_MANAGER_H
