/* Uses OPal's flat interface from C89: builds a path, takes it apart, and
   shows that a result too long for its buffer is refused, not truncated.
   Exits 0 when every answer is the expected one. */
#include <stdio.h>
#include <wchar.h>

#include <opal/opal.h>

static int failures = 0;

static void Expect(int ok, const char* what) {
    if (!ok) {
        printf("FAILED: %s\n", what);
        ++failures;
    }
}

int main(void) {
    opal_char path[260];
    opal_char name[260];
    opal_char small[8];

    Expect(opal_Path_Combine(L"C:\\docs", L"report.pdf", 260, path) == 1, "combine answers 1");
    Expect(wcscmp(path, L"C:\\docs\\report.pdf") == 0, "combine joins with one backslash");
    Expect(opal_Path_GetFileNameWithoutExtension(path, 260, name) == 1 && wcscmp(name, L"report") == 0,
           "the file name without its extension");
    Expect(opal_Path_Combine(L"C:\\docs", L"report.pdf", 8, small) == 0 && small[0] == 0,
           "a result longer than the buffer leaves the empty text");
    Expect(opal_Path_IsRooted(path) == 1, "the combined path is rooted");

    printf("OPal %s from C: ", OPAL_VERSION_STRING);
    fputws(path, stdout);
    printf("\n");
    return failures == 0 ? 0 : 1;
}
