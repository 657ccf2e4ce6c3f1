/*
 * OPal: the platform abstraction layer of the Orvex PDF framework.
 *
 * The flat interface. Every function uses the C calling convention and is
 * exported under its plain name. Texts are zero-terminated 16-bit (UTF-16)
 * strings; a capacity counts characters, terminator included. Functions that
 * write a buffer build the whole result first, so the buffer may be one of
 * the inputs. A result that does not fit is never truncated: the buffer then
 * holds the empty text and the answer is 0. Answers are 1 for success or
 * true and 0 for failure or false unless a function says otherwise.
 *
 * The header is C89 and compiles as C89 or later and as C++.
 */
#ifndef OPAL_OPAL_H
#define OPAL_OPAL_H

/* The version of this header and of the library it comes with. The build
   refuses to configure when these differ from the project's version. */
#define OPAL_VERSION_MAJOR 1
#define OPAL_VERSION_MINOR 1
#define OPAL_VERSION_PATCH 0
#define OPAL_VERSION_STRING "1.1.0"
/* One number for #if tests: major * 10000 + minor * 100 + patch. */
#define OPAL_VERSION (OPAL_VERSION_MAJOR * 10000 + OPAL_VERSION_MINOR * 100 + OPAL_VERSION_PATCH)

#include <stddef.h> /* wchar_t in C */

#ifdef OPAL_BUILDING_DLL
#define OPAL_API __declspec(dllexport)
#else
#define OPAL_API __declspec(dllimport)
#endif

#ifdef __cplusplus
#define OPAL_EXTERN_C extern "C"
#else
#define OPAL_EXTERN_C
#endif

#define OPAL_CALL __cdecl
#define OPAL_FUNC(ret) OPAL_EXTERN_C OPAL_API ret OPAL_CALL

typedef wchar_t opal_char; /* 16 bits on Windows */

/* One byte in C and C++; 0 is false, any other value true. */
typedef unsigned char opal_bool;

#if defined(__cplusplus) && __cplusplus >= 201103L
static_assert(sizeof(opal_char) == 2, "opal_char must be 16 bits");
static_assert(sizeof(opal_bool) == 1, "opal_bool must be one byte");
#endif

/* ---- System services -------------------------------------------------- */

OPAL_FUNC(void*) opal_ZeroMemory(void* dest, unsigned int bytes);
OPAL_FUNC(void*) opal_CopyMemory(void* dest, const void* src, unsigned int bytes);
OPAL_FUNC(void*) opal_MoveMemory(void* dest, const void* src, unsigned int bytes);
OPAL_FUNC(unsigned int) opal_StrLenA(const char* text);
OPAL_FUNC(unsigned int) opal_StrLenW(const opal_char* text);
OPAL_FUNC(unsigned int) opal_GetTickCount(void);
OPAL_FUNC(unsigned int) opal_GetCurrentThreadId(void);
OPAL_FUNC(void) opal_OutputDebugStringA(const char* text);
OPAL_FUNC(void) opal_OutputDebugStringW(const opal_char* text);
/* The path of the process's main executable; the one export whose result may
   be shortened to the capacity by the system. */
OPAL_FUNC(int) opal_Path_GetExecutablePath(opal_char* dest, unsigned int capacity);

/* The version of the loaded library: OPAL_VERSION as the DLL was built with
   it, to compare with the header's OPAL_VERSION. */
OPAL_FUNC(unsigned int) opal_GetVersion(void);
/* The same as the library's constant text, "1.1.0" for 1.1.0. */
OPAL_FUNC(const opal_char*) opal_GetVersionString(void);

/* ---- Paths ------------------------------------------------------------- */

OPAL_FUNC(int) opal_Path_Combine(const opal_char* first, const opal_char* second,
                                 unsigned int capacity, opal_char* dest);
/* newExtension must not share memory with dest. */
OPAL_FUNC(int) opal_Path_ChangeExtension(const opal_char* path, const opal_char* newExtension,
                                         unsigned int capacity, opal_char* dest);
OPAL_FUNC(int) opal_Path_GetExtension(const opal_char* path, unsigned int capacity, opal_char* dest);
OPAL_FUNC(int) opal_Path_GetFileName(const opal_char* path, unsigned int capacity, opal_char* dest);
OPAL_FUNC(int) opal_Path_GetFileNameWithoutExtension(const opal_char* path, unsigned int capacity,
                                                     opal_char* dest);
OPAL_FUNC(int) opal_Path_GetDirectoryName(const opal_char* path, unsigned int capacity, opal_char* dest);
OPAL_FUNC(int) opal_Path_GetFullPath(const opal_char* path, unsigned int capacity, opal_char* dest);
OPAL_FUNC(int) opal_Path_IsRooted(const opal_char* path);
OPAL_FUNC(int) opal_Path_IsValid(const opal_char* path);
/* Note the order: destination before capacity. */
OPAL_FUNC(int) opal_Path_RelativeTo(const opal_char* baseDirectory, const opal_char* path,
                                    opal_char* dest, unsigned int capacity);
OPAL_FUNC(opal_char) opal_Path_DirectorySeparatorChar(void);
OPAL_FUNC(const opal_char*) opal_Path_DirectorySeparatorChar_ToString(void);
OPAL_FUNC(int) opal_PathAddBackslash(const opal_char* path, unsigned int capacity, opal_char* dest);
/* Edits path in place; answers the position of its last character. */
OPAL_FUNC(opal_char*) opal_PathRemoveBackslash(opal_char* path);
OPAL_FUNC(int) opal_PathQuoteSpaces(const opal_char* path, unsigned int capacity, opal_char* dest);
/* hdc is an HDC. */
OPAL_FUNC(int) opal_PathCompactPath(void* hdc, const opal_char* path, unsigned int widthPixels,
                                    unsigned int capacity, opal_char* dest);

/* ---- Files and directories -------------------------------------------- */

OPAL_FUNC(int) opal_File_Exists(const opal_char* path);
OPAL_FUNC(int) opal_File_Delete(const opal_char* path);
OPAL_FUNC(int) opal_File_Move(const opal_char* source, const opal_char* target, opal_bool overwrite);
OPAL_FUNC(int) opal_Directory_Exists(const opal_char* path);
OPAL_FUNC(int) opal_Directory_CreateDirectory(const opal_char* path);
OPAL_FUNC(int) opal_Directory_GetCurrentDirectory(opal_char* dest, unsigned int capacity);
OPAL_FUNC(int) opal_Directory_GetHomeDirectory(opal_char* dest, unsigned int capacity);

/* ---- Directory traversal and recursive delete -------------------------- */

/* Receives the full path of one entry (valid for the call only) and the
   caller's value. Non-zero accepts the entry (it is counted) and goes on.
   0 refuses it and ends the current directory's listing of that kind: from
   the file callback, the directory's remaining files; from the directory
   callback, its remaining subdirectories (its files are still reported).
   The walk goes on at the levels above. */
typedef int(OPAL_CALL* opal_TraverseCallback)(const opal_char* path, void* user);

/* Answers the number of entries a callback accepted. pattern null is "*.*".
   Within each directory its subdirectories come first, each walked before
   the next (recurse non-zero), then its files; directory links are walked
   like any directory. */
OPAL_FUNC(int) opal_Directory_Traverse(const opal_char* directory, void* user, opal_TraverseCallback onFile,
                                       opal_TraverseCallback onDirectory, const opal_char* pattern,
                                       int recurse, int includeHidden);
OPAL_FUNC(int) opal_Directory_Delete(const opal_char* directory);

/* ---- Support directories ---------------------------------------------- */

/* The support directory is by default the folder of OPal.dll itself; the
   colour-profile directory defaults to its "Resources" folder and the CMap
   directory to "Resources\CMap" below it, computed again at each read.
   The getters test the capacity first: 0 with the buffer untouched when it
   is null or holds no more characters than the answer's length. A setter
   stores its text less one final backslash; the empty text brings a default
   back (the support directory and the font directory become empty). */
OPAL_FUNC(int) opal_Directory_GetSupportDirectory(opal_char* dest, unsigned int capacity);
/* The support directory joined with "Resources", made absolute. */
OPAL_FUNC(int) opal_Directory_GetSupportResourcesDirectory(opal_char* dest, unsigned int capacity);
/* Answers 1 only when the directory exists; the path is written either way. */
OPAL_FUNC(int) opal_Directory_GetCMapDirectory(opal_char* dest, unsigned int capacity);
OPAL_FUNC(int) opal_Directory_GetColorProfileDirectory(opal_char* dest, unsigned int capacity);
OPAL_FUNC(int) opal_Directory_GetFontDirectory(opal_char* dest, unsigned int capacity);
/* 7-bit ASCII: each byte is taken as the character of the same value. */
OPAL_FUNC(int) opal_Directory_SetSupportDirectory(const char* path);
OPAL_FUNC(int) opal_Directory_SetCMapDirectory(const opal_char* path);
OPAL_FUNC(int) opal_Directory_SetColorProfileDirectory(const opal_char* path);
OPAL_FUNC(int) opal_Directory_SetFontDirectory(const opal_char* path);

/* ---- Library loading ------------------------------------------------------ */

/* Each answers an HMODULE that belongs to the caller (FreeLibrary), or null.
   A name without an extension gets ".dll"; a rooted name is loaded with
   LOAD_WITH_ALTERED_SEARCH_PATH, so its dependencies are found beside it.
   Names of 260 characters or more (with the suffix) are refused. Each call
   that reaches the system sets the process's error mode to
   SEM_FAILCRITICALERRORS. A null name writes a message to stderr. */
OPAL_FUNC(void*) opal_LoadLibraryW(const opal_char* name);
/* The name in the active ANSI code page. */
OPAL_FUNC(void*) opal_LoadLibraryA(const char* name);
/* A relative name is taken relative to the support directory. */
OPAL_FUNC(void*) opal_LoadSupportLibrary(const opal_char* name);

/* ---- Date and time, digests, alerts ------------------------------------ */

/* The layout of the system's SYSTEMTIME record: eight 16-bit fields. */
typedef struct opal_SystemTime {
    unsigned short year;
    unsigned short month;     /* 1 to 12 */
    unsigned short dayOfWeek; /* 0 (Sunday) to 6 */
    unsigned short day;       /* 1 to 31 */
    unsigned short hour;
    unsigned short minute;
    unsigned short second;
    unsigned short milliseconds; /* always 0 */
} opal_SystemTime;

/* The current date and time in UTC, to the second. A null record is left
   alone. */
OPAL_FUNC(void) opal_GetSystemTime(opal_SystemTime* record);
/* Writes the date and time of a PDF date string ("D:YYYYMMDDHHmmSS...",
   read by position; the zone part is ignored and the fields are taken as
   local time) in the default date-and-time format. With convert set the
   time is moved by the local zone's offset from UTC. 1, also for a date
   that does not form a valid moment (the buffer then holds the empty text);
   0 for a null date, a capacity of 0, a null buffer, or a text that does
   not fit. */
OPAL_FUNC(int) opal_PdfTime2LocalTime(const opal_char* date, unsigned int capacity, opal_char* dest,
                                      opal_bool convert);
/* The MD5 digest of the bytes before the input's first zero byte into 16
   bytes at dest; nothing is written when either is null. */
OPAL_FUNC(void) opal_DoMD5(const char* input, unsigned char* dest);
/* Shows a message box with the caption and the message (null is empty) and
   returns when it is dismissed; the one call that waits for a person.
   Answers 0. */
OPAL_FUNC(int) opal_Alert(const opal_char* message, const opal_char* caption);

/* ---- Tracer -------------------------------------------------------------- */

/* This process's tracer settings block, read and written in place; null
   when it is not mapped. Its layout (2620 bytes) is orvex::trace::TracerSettings
   in opal/tracer.h. */
OPAL_FUNC(void*) opal_GetTracerMemBlock(void);

#endif /* OPAL_OPAL_H */
