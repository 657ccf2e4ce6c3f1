/* Paths and full paths with the flat interface, in C89. Every result goes
   into the caller's buffer; a result that does not fit is never cut short:
   the buffer holds the empty text and the answer is 0. */
#include <string.h>
#include <wchar.h>

#include <opal/opal.h>

#include "check.h"

#define CAPACITY 260

int main(void) {
    opal_char path[CAPACITY];
    opal_char small[8];

    Check(opal_Path_Combine(L"C:\\docs", L"report.pdf", CAPACITY, path) == 1 &&
              wcscmp(path, L"C:\\docs\\report.pdf") == 0, "combine");
    /* The destination may be one of the inputs. */
    Check(opal_Path_ChangeExtension(path, L".txt", CAPACITY, path) == 1 &&
              wcscmp(path, L"C:\\docs\\report.txt") == 0, "change the extension in place");
    Check(opal_Path_GetFileNameWithoutExtension(path, CAPACITY, path) == 1 && wcscmp(path, L"report") == 0,
          "the name without its extension");
    Check(opal_Path_RelativeTo(L"C:\\a\\b", L"C:\\a\\c\\d.txt", path, CAPACITY) == 1 &&
              wcscmp(path, L"..\\c\\d.txt") == 0, "relative to a base");
    Check(opal_Path_RelativeTo(L"C:\\a", L"D:\\b.txt", path, CAPACITY) == 0, "no relative path across drives");
    Check(opal_Path_IsRooted(L"C:docs") == 1 && opal_Path_IsRooted(L"docs\\a") == 0, "rooted or not");

    /* Full paths: dots resolved, relative paths placed under the current
       directory. */
    Check(opal_Path_GetFullPath(L"C:\\docs\\old\\..\\.\\new\\a.pdf", CAPACITY, path) == 1 &&
              wcscmp(path, L"C:\\docs\\new\\a.pdf") == 0, "a full path");
    Check(opal_Path_GetFullPath(L"a.pdf", CAPACITY, path) == 1 && opal_Path_IsRooted(path) == 1,
          "a relative path made full");

    /* Nothing is truncated. */
    Check(opal_Path_Combine(L"C:\\docs", L"report.pdf", sizeof small / sizeof small[0], small) == 0 &&
              small[0] == 0, "a result too long leaves the empty text");

    printf("full path of a.pdf: ");
    fputws(path, stdout);
    printf("\n");
    return Finish("paths");
}
