// The temporary-file manager: a folder of this process's own below the
// system temporary folder (<temp>\OrvexSoft\pid_<id>\<subfolder>) and new
// unique files in it. The library removes the process folder when it is
// unloaded; a later process removes it once this one has ended.
#include <exception>
#include <string>

#include <opal/opal.h>
#include <opal/temp_file_manager.h>

#include "check.h"

int main() {
    try {
        orvex::pal::OrvexTempFileManager temp(L"render");  // throws when no folder can be made
        const std::wstring folder = temp.GetTempDirectory();
        const std::wstring first = temp.GetTempFile(L"page");
        const std::wstring second = temp.GetTempFile(L"page");
        printf("folder: %ls\nfile:   %ls\n", folder.c_str(), first.c_str());
        Check(folder.find(L"\\OrvexSoft\\pid_") != std::wstring::npos, "the process folder");
        Check(opal_File_Exists(first.c_str()) == 1 && opal_File_Exists(second.c_str()) == 1, "two new files");
        Check(first != second, "each name is new");
        Check(first.compare(0, folder.size(), folder) == 0, "the files are in the folder");

        // The buffer forms answer 0 rather than cut a path short.
        wchar_t small[4];
        Check(temp.GetTempDirectory(4, small) == 0, "a buffer too small");

        Check(temp.DeleteContentTempDirectory() == 1, "the folder goes with its files");
        Check(opal_File_Exists(first.c_str()) == 0, "and the files with it");
    } catch (const std::exception& e) {
        printf("FAILED: %s\n", e.what());
        return 1;
    }
    return Finish("temp");
}
