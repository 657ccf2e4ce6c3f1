// Files, the directory walk and the recursive delete: a small tree made in
// the system's temporary folder, walked, and deleted with its content.
#include <windows.h>

#include <string>
#include <vector>

#include <opal/opal.h>

#include "check.h"

namespace {

std::wstring Join(const std::wstring& a, const wchar_t* b) {
    wchar_t out[260];
    return opal_Path_Combine(a.c_str(), b, 260, out) == 1 ? out : L"";
}

void Touch(const std::wstring& path) {
    if (FILE* f = _wfopen(path.c_str(), L"w")) fclose(f);
}

// The walk's callbacks: a non-zero answer accepts the entry and goes on.
int OPAL_CALL OnFile(const opal_char* path, void* user) {
    static_cast<std::vector<std::wstring>*>(user)->push_back(path);
    return 1;
}
int OPAL_CALL OnDirectory(const opal_char* path, void* user) {
    static_cast<std::vector<std::wstring>*>(user)->push_back(std::wstring(path) + L"\\");
    return 1;
}

}  // namespace

int main() {
    wchar_t temp[260];
    Check(::GetTempPathW(260, temp) != 0, "the system's temporary folder");
    const std::wstring root = Join(temp, L"example_files.tree");

    Check(opal_Directory_CreateDirectory(Join(root, L"a\\b").c_str()) == 1, "a folder with its parents");
    Touch(Join(root, L"a\\one.pdf"));
    Touch(Join(root, L"a\\b\\two.pdf"));
    Touch(Join(root, L"a\\b\\notes.txt"));
    Check(opal_File_Exists(Join(root, L"a\\one.pdf").c_str()) == 1, "a file exists");
    Check(opal_File_Exists(Join(root, L"a").c_str()) == 0, "a folder is no file");
    Check(opal_File_Move(Join(root, L"a\\one.pdf").c_str(), Join(root, L"one.pdf").c_str(), 0) == 1,
          "a file moved");

    // Recursive, only *.pdf files; every folder is reported.
    std::vector<std::wstring> seen;
    const int accepted = opal_Directory_Traverse(root.c_str(), &seen, OnFile, OnDirectory, L"*.pdf", 1, 0);
    for (const std::wstring& entry : seen) printf("walk: %ls\n", entry.c_str());
    Check(accepted == 4 && seen.size() == 4, "two folders and two .pdf files");

    // The tree goes with everything in it.
    Check(opal_Directory_Delete(root.c_str()) == 1, "the recursive delete");
    Check(opal_Directory_Exists(root.c_str()) == 0, "the tree is gone");
    return Finish("files");
}
