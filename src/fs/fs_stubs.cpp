// Placeholders until the file and directory operations land; they refuse
// everything. Replaced whole by the real implementation.
#include "opal/opal.h"

OPAL_FUNC(int) opal_File_Exists(const opal_char*) { return 0; }
OPAL_FUNC(int) opal_File_Delete(const opal_char*) { return 0; }
OPAL_FUNC(int) opal_File_Move(const opal_char*, const opal_char*, opal_bool) { return 0; }
OPAL_FUNC(int) opal_Directory_Exists(const opal_char*) { return 0; }
OPAL_FUNC(int) opal_Directory_CreateDirectory(const opal_char*) { return 0; }
OPAL_FUNC(int) opal_Directory_GetCurrentDirectory(opal_char*, unsigned int) { return 0; }
OPAL_FUNC(int) opal_Directory_GetHomeDirectory(opal_char*, unsigned int) { return 0; }
OPAL_FUNC(int) opal_Directory_Traverse(const opal_char*, void*, opal_TraverseCallback, opal_TraverseCallback,
                                       const opal_char*, int, int) { return 0; }
OPAL_FUNC(int) opal_Directory_Delete(const opal_char*) { return 0; }
