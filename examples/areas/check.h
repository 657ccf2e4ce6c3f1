/* The examples' one check: prints what failed and counts it. C and C++. */
#ifndef EXAMPLE_CHECK_H
#define EXAMPLE_CHECK_H
#include <stdio.h>

static int g_failures = 0;

static void Check(int ok, const char* what) {
    if (!ok) {
        printf("FAILED: %s\n", what);
        ++g_failures;
    }
}

/* The program's exit status: 0 when every check held. */
static int Finish(const char* example) {
    printf("%s: %s\n", example, g_failures == 0 ? "ok" : "FAILED");
    return g_failures == 0 ? 0 : 1;
}
#endif
