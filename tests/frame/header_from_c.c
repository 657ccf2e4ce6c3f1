/* The public header compiles as C, and its types have the promised sizes. */
#include "opal/opal.h"

_Static_assert(sizeof(opal_bool) == 1, "opal_bool is one byte");
_Static_assert(sizeof(opal_char) == 2, "opal_char is 16 bits");

int CombineFromC(opal_char* dest, unsigned int capacity) {
    return opal_Path_Combine(L"C:\\docs", L"report.pdf", capacity, dest);
}
