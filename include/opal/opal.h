/**
 * \file opal/opal.h
 * \brief The flat interface of OPal.dll, the platform abstraction layer of
 * the Orvex PDF framework.
 *
 * The flat interface. Every function uses the C calling convention and is
 * exported under its plain name. Texts are zero-terminated 16-bit (UTF-16)
 * strings; a capacity counts characters, terminator included. Functions that
 * write a buffer build the whole result first, so the buffer may be one of
 * the inputs. A result that does not fit is never truncated: the buffer then
 * holds the empty text and the answer is 0. Answers are 1 for success or
 * true and 0 for failure or false unless a function says otherwise.
 *
 * Every function may be called from several threads at once unless its
 * documentation says otherwise; none takes a lock of the caller's or keeps
 * the caller's pointers after it returns. No function raises an exception.
 *
 * The header is C89 and compiles as C89 or later and as C++.
 */
#ifndef OPAL_OPAL_H
#define OPAL_OPAL_H

/* The version of this header and of the library it comes with. The build
   refuses to configure when these differ from the project's version. */
/** The major version: the flat interface and the export table lose or change
    no name within one major version. */
#define OPAL_VERSION_MAJOR 1
/** The minor version: a new minor version may add names. */
#define OPAL_VERSION_MINOR 1
/** The patch version: mended faults only. */
#define OPAL_VERSION_PATCH 0
/** The version as text, "major.minor.patch" (a narrow string literal). */
#define OPAL_VERSION_STRING "1.1.0"
/** One number for \#if tests: major * 10000 + minor * 100 + patch. The
    library's opal_GetVersion() answers the value it was built with. */
#define OPAL_VERSION (OPAL_VERSION_MAJOR * 10000 + OPAL_VERSION_MINOR * 100 + OPAL_VERSION_PATCH)

#include <stddef.h> /* wchar_t in C */

#ifdef OPAL_BUILDING_DLL
#define OPAL_API __declspec(dllexport)
#else
/** Marks a name of OPal.dll: imported by callers, exported by the library's
    own build (which defines OPAL_BUILDING_DLL). */
#define OPAL_API __declspec(dllimport)
#endif

#ifdef __cplusplus
/** extern "C" in C++, nothing in C: the flat names are plain. */
#define OPAL_EXTERN_C extern "C"
#else
#define OPAL_EXTERN_C
#endif

/** The calling convention of the flat functions and callbacks: the C one. */
#define OPAL_CALL __cdecl
/** Declares a flat function answering \p ret: plain name, imported, C
    calling convention. */
#define OPAL_FUNC(ret) OPAL_EXTERN_C OPAL_API ret OPAL_CALL

/** A 16-bit (UTF-16) character, wchar_t on Windows. */
typedef wchar_t opal_char; /* 16 bits on Windows */

/** One byte in C and C++; 0 is false, any other value true. */
typedef unsigned char opal_bool;

#if defined(__cplusplus) && __cplusplus >= 201103L
static_assert(sizeof(opal_char) == 2, "opal_char must be 16 bits");
static_assert(sizeof(opal_bool) == 1, "opal_bool must be one byte");
#endif

/* ---- System services -------------------------------------------------- */

/** \brief Sets \p bytes bytes at \p dest to zero.
    \param dest The memory to clear; may be null only when \p bytes is 0.
    \param bytes The number of bytes.
    \return \p dest. \threadsafe */
OPAL_FUNC(void*) opal_ZeroMemory(void* dest, unsigned int bytes);
/** \brief Copies \p bytes bytes from \p src to \p dest; the two must not overlap.
    \param dest Where the bytes go; may be null only when \p bytes is 0.
    \param src The bytes to copy; may be null only when \p bytes is 0.
    \param bytes The number of bytes.
    \return \p dest. \threadsafe */
OPAL_FUNC(void*) opal_CopyMemory(void* dest, const void* src, unsigned int bytes);
/** \brief Copies \p bytes bytes from \p src to \p dest; the two may overlap.
    \param dest Where the bytes go; may be null only when \p bytes is 0.
    \param src The bytes to copy; may be null only when \p bytes is 0.
    \param bytes The number of bytes.
    \return \p dest. \threadsafe */
OPAL_FUNC(void*) opal_MoveMemory(void* dest, const void* src, unsigned int bytes);
/** \brief The length of a narrow text.
    \param text A zero-terminated 8-bit text, or null.
    \return The number of bytes before its terminator; 0 for null. \threadsafe */
OPAL_FUNC(unsigned int) opal_StrLenA(const char* text);
/** \brief The length of a 16-bit text.
    \param text A zero-terminated UTF-16 text, or null.
    \return The number of 16-bit units before its terminator; 0 for null.
    \threadsafe */
OPAL_FUNC(unsigned int) opal_StrLenW(const opal_char* text);
/** \brief The system's tick count (GetTickCount).
    \return Milliseconds since the system started, wrapping after about 49.7
    days. It advances in steps of 10 to 16 ms on Windows. \threadsafe */
OPAL_FUNC(unsigned int) opal_GetTickCount(void);
/** \brief The calling thread's identifier (GetCurrentThreadId).
    \return The identifier, unique among the system's running threads.
    \threadsafe */
OPAL_FUNC(unsigned int) opal_GetCurrentThreadId(void);
/** \brief Passes a narrow text to the debugger (OutputDebugStringA).
    \param text The text in the active code page; null passes the empty text.
    \threadsafe */
OPAL_FUNC(void) opal_OutputDebugStringA(const char* text);
/** \brief Passes a 16-bit text to the debugger (OutputDebugStringW).
    \param text The text; null passes the empty text. \threadsafe */
OPAL_FUNC(void) opal_OutputDebugStringW(const opal_char* text);
/** \brief The path of the process's main executable.
    The one export whose result may be shortened to the capacity by the
    system (GetModuleFileNameW).
    \param dest Receives the path; not written when null.
    \param capacity The characters \p dest holds, terminator included.
    \return 1 when the system gave a path (possibly shortened to
    \p capacity - 1 characters); 0 when it gave none, for a null \p dest or
    a capacity of 0 (\p dest untouched).
    \threadsafe */
OPAL_FUNC(int) opal_Path_GetExecutablePath(opal_char* dest, unsigned int capacity);

/** \brief The version of the loaded library, as zlib's zlibVersion() or
    SQLite's sqlite3_libversion().
    Compare it with the header's #OPAL_VERSION to find whether the DLL a
    program loaded is the one it was built for: a different major version
    (opal_GetVersion() / 10000) may lack names the program uses.
    \return #OPAL_VERSION as the library was built with it (10100 for 1.1.0).
    \threadsafe */
OPAL_FUNC(unsigned int) opal_GetVersion(void);
/** \brief The version of the loaded library as text.
    \return The library's constant text, "1.1.0" for 1.1.0, the same pointer
    at every call, valid while the library is loaded; never null.
    \threadsafe */
OPAL_FUNC(const opal_char*) opal_GetVersionString(void);

/* ---- Paths ------------------------------------------------------------- */

/** \brief Joins two paths: \p second after \p first and a backslash.
    A rooted \p second is the result alone; an empty one gives \p first; a
    backslash is put between them unless \p first ends with a separator.
    \param first The leading path; null is empty.
    \param second The path to append; null is empty.
    \param capacity The characters \p dest holds, terminator included.
    \param dest Receives the joined path; may be \p first or \p second.
    \return 1; 0 when both paths are null or empty (\p dest untouched), or
    when the result does not fit (\p dest then holds the empty text).
    \threadsafe */
OPAL_FUNC(int) opal_Path_Combine(const opal_char* first, const opal_char* second,
                                 unsigned int capacity, opal_char* dest);
/** \brief The path with its extension replaced or removed.
    \param path The path; null or empty gives the empty text.
    \param newExtension The new extension, with or without its dot; the empty
    text leaves a final dot, null removes the extension and its dot. Must not
    share memory with \p dest.
    \param capacity The characters \p dest holds, terminator included.
    \param dest Receives the result; may be \p path.
    \return 1; 0 when the result does not fit or the old extension is longer
    than 259 characters (\p dest then holds the empty text). \threadsafe */
OPAL_FUNC(int) opal_Path_ChangeExtension(const opal_char* path, const opal_char* newExtension,
                                         unsigned int capacity, opal_char* dest);
/** \brief The extension of the path's last component, with its dot.
    \param path The path.
    \param capacity The characters \p dest holds, terminator included.
    \param dest Receives the extension (".pdf"; "." for a final dot; the
    empty text for none); may be \p path.
    \return 1, also for a null or empty path, which leaves \p dest untouched;
    0 when the result does not fit (\p dest then holds the empty text).
    \threadsafe */
OPAL_FUNC(int) opal_Path_GetExtension(const opal_char* path, unsigned int capacity, opal_char* dest);
/** \brief The path's last component (name and extension).
    \param path The path.
    \param capacity The characters \p dest holds, terminator included.
    \param dest Receives the name; the empty text for a path that ends in a
    separator; may be \p path.
    \return 1; 0 for a null or empty path (\p dest untouched) or a result
    that does not fit (\p dest then holds the empty text). \threadsafe */
OPAL_FUNC(int) opal_Path_GetFileName(const opal_char* path, unsigned int capacity, opal_char* dest);
/** \brief The path's last component without its extension.
    \param path The path.
    \param capacity The characters \p dest holds, terminator included.
    \param dest Receives the name; may be \p path.
    \return 1; 0 for a null or empty path (\p dest untouched) or a result
    that does not fit (\p dest then holds the empty text). \threadsafe */
OPAL_FUNC(int) opal_Path_GetFileNameWithoutExtension(const opal_char* path, unsigned int capacity,
                                                     opal_char* dest);
/** \brief The path without its last component.
    \param path The path.
    \param capacity The characters \p dest holds, terminator included.
    \param dest Receives the directory part (possibly empty); may be \p path.
    \return 1, also for an empty result; 0 for a null or empty path (\p dest
    untouched) or a result that does not fit (\p dest then holds the empty
    text). \threadsafe */
OPAL_FUNC(int) opal_Path_GetDirectoryName(const opal_char* path, unsigned int capacity, opal_char* dest);
/** \brief The path made absolute and normalised.
    Environment variables are expanded, "." and ".." resolved, a relative
    path placed under the current directory and short names made long.
    \param path The path; null or empty gives the empty text.
    \param capacity The characters \p dest holds, terminator included.
    \param dest Receives the full path; may be \p path.
    \return 1, also when a step could not complete (the result is then the
    path as far as it was normalised); 0 when the result does not fit
    (\p dest then holds the empty text).
    \threadsafe A thread that changes the current directory meanwhile changes
    the result. */
OPAL_FUNC(int) opal_Path_GetFullPath(const opal_char* path, unsigned int capacity, opal_char* dest);
/** \brief Whether the path is rooted: it begins with a separator or with a
    letter and a colon ("C:docs" and "\docs" are rooted but not absolute).
    \param path The path.
    \return 1 when rooted; 0 when not, or for null or empty. \threadsafe */
OPAL_FUNC(int) opal_Path_IsRooted(const opal_char* path);
/** \brief Whether the path has a directory part, a name, an extension or a
    leading separator. Characters are not examined ("C:\a*b?.txt" is valid).
    \param path The path.
    \return 1 when valid; 0 otherwise, also for null or empty. \threadsafe */
OPAL_FUNC(int) opal_Path_IsValid(const opal_char* path);
/** \brief The path relative to a base directory ("..\c\d.txt").
    Both are made full first; shared leading directories (compared without
    regard to case) are dropped and ".." stands for each remaining directory
    of the base. Note the order: destination before capacity.
    \param baseDirectory The directory the result is relative to.
    \param path The path to express.
    \param dest Receives the relative path (".\" for the base itself); may be
    either input.
    \param capacity The characters \p dest holds, terminator included.
    \return 1 when a relative form was written; 0 for any null pointer or a
    capacity of 0 (\p dest untouched), for paths on different volumes or
    drives (\p dest untouched), or a result that does not fit (\p dest then
    holds the empty text).
    \threadsafe A thread that changes the current directory meanwhile changes
    the result. */
OPAL_FUNC(int) opal_Path_RelativeTo(const opal_char* baseDirectory, const opal_char* path,
                                    opal_char* dest, unsigned int capacity);
/** \brief The directory separator.
    \return The backslash (92). \threadsafe */
OPAL_FUNC(opal_char) opal_Path_DirectorySeparatorChar(void);
/** \brief The directory separator as text.
    \return The library's constant text holding one backslash, valid while
    the library is loaded. \threadsafe */
OPAL_FUNC(const opal_char*) opal_Path_DirectorySeparatorChar_ToString(void);
/** \brief The path with one final backslash (added unless the last character
    is a backslash; a final forward slash gets one after it).
    \param path The path.
    \param capacity The characters \p dest holds, terminator included.
    \param dest Receives the result; may be \p path.
    \return 1; 0 for a null or empty path (\p dest untouched) or a result
    that does not fit (\p dest then holds the empty text). \threadsafe */
OPAL_FUNC(int) opal_PathAddBackslash(const opal_char* path, unsigned int capacity, opal_char* dest);
/** \brief Removes one final backslash from the caller's text, in place
    ("C:\" becomes "C:"; a final forward slash stays).
    \param path The text to edit; the one text the flat interface changes.
    \return The position of the text's last character before the call (now
    the terminator when it was a backslash); null for a null or empty text,
    which is left alone.
    \par Threads
    May be called from several threads at once on different texts. */
OPAL_FUNC(opal_char*) opal_PathRemoveBackslash(opal_char* path);
/** \brief The path in double quotes when it holds a space (a path already
    quoted at both ends stays as it is; tabs do not count).
    \param path The path.
    \param capacity The characters \p dest holds, terminator included.
    \param dest Receives the quoted path, or the path unchanged when it holds
    no space; may be \p path.
    \return 1 when the path holds a space; 0 when it holds none (the path is
    still copied), for a null or empty path (\p dest untouched), or a result
    that does not fit (\p dest then holds the empty text). \threadsafe */
OPAL_FUNC(int) opal_PathQuoteSpaces(const opal_char* path, unsigned int capacity, opal_char* dest);
/** \brief The path shortened with an ellipsis to fit a width in pixels in the
    font of a device context (PathCompactPathW).
    \param hdc The device context, an HDC.
    \param path The path.
    \param widthPixels The width the text must fit.
    \param capacity The characters \p dest holds, terminator included.
    \param dest Receives the shortened path (the path as it is when the
    shell fails); may be \p path.
    \return Non-zero when the shell shortened it; 0 when the shell failed
    (\p dest then holds the path as it is) or the result does not fit
    (\p dest then holds the empty text).
    \threadsafe Each thread with its own device context. */
OPAL_FUNC(int) opal_PathCompactPath(void* hdc, const opal_char* path, unsigned int widthPixels,
                                    unsigned int capacity, opal_char* dest);

/* ---- Files and directories -------------------------------------------- */

/** \brief Whether the path names an existing file (not a directory).
    \param path The path.
    \return 1 for an existing file; 0 otherwise, also for null or empty.
    \threadsafe */
OPAL_FUNC(int) opal_File_Exists(const opal_char* path);
/** \brief Deletes a file; a directory or a missing file is never touched.
    \param path The file's path.
    \return 1 when deleted; 0 for null, empty, not an existing file, or a
    removal the system refused (read-only, locked, no rights).
    \threadsafe */
OPAL_FUNC(int) opal_File_Delete(const opal_char* path);
/** \brief Moves a file, copying it where the system cannot rename it (another
    volume).
    \param source The file to move.
    \param target Its new path.
    \param overwrite Non-zero to replace an existing target; with 0 an
    existing target makes the move fail and nothing changes.
    \return 1 when moved (also when a copy succeeded and the source could not
    be removed afterwards); 0 for a null or empty path, a source that is not
    an existing file, or a refused move. \threadsafe */
OPAL_FUNC(int) opal_File_Move(const opal_char* source, const opal_char* target, opal_bool overwrite);
/** \brief Whether the path names an existing directory; a final separator
    does not change the answer.
    \param path The path.
    \return 1 for an existing directory; 0 otherwise, also for null or empty.
    \threadsafe */
OPAL_FUNC(int) opal_Directory_Exists(const opal_char* path);
/** \brief Creates a directory with every missing parent. The path is made
    full first (see opal_Path_GetFullPath()); null or empty names the
    current directory.
    \param path The directory; up to 258 characters.
    \return 1 when the directory exists afterwards (made now or before); 0
    otherwise (directories made before a failed step stay).
    \threadsafe */
OPAL_FUNC(int) opal_Directory_CreateDirectory(const opal_char* path);
/** \brief The process's current directory, without a final separator except
    at a root.
    \param dest Receives the path; not written when null.
    \param capacity The characters \p dest holds, terminator included.
    \return 1; 0 when the path does not fit (\p dest then holds the empty
    text). \threadsafe */
OPAL_FUNC(int) opal_Directory_GetCurrentDirectory(opal_char* dest, unsigned int capacity);
/** \brief The user's home directory, as wxWidgets finds it.
    \param dest Receives the path.
    \param capacity The characters \p dest holds, terminator included.
    \return 1; 0 with \p dest untouched when it is null or \p capacity is not
    larger than the path's length. \threadsafe */
OPAL_FUNC(int) opal_Directory_GetHomeDirectory(opal_char* dest, unsigned int capacity);

/* ---- Directory traversal and recursive delete -------------------------- */

/** \brief A callback of opal_Directory_Traverse().
    Receives the full path of one entry (valid for the call only) and the
    caller's value. Non-zero accepts the entry (it is counted) and goes on.
    0 refuses it and ends the current directory's listing of that kind: from
    the file callback, the directory's remaining files; from the directory
    callback, its remaining subdirectories (its files are still reported).
    The walk goes on at the levels above. It runs on the thread that called
    the walk. */
typedef int(OPAL_CALL* opal_TraverseCallback)(const opal_char* path, void* user);

/** \brief Walks a directory and hands its entries to the callbacks.
    Within each directory its subdirectories come first, each walked before
    the next (recurse non-zero), then its files; directory links are walked
    like any directory. A subdirectory that cannot be opened is skipped.
    \param directory The directory to walk.
    \param user Passed to every callback unchanged.
    \param onFile Called for each file that matches \p pattern; null: files
    are not reported.
    \param onDirectory Called for each subdirectory; null: none is reported
    (they are still walked when \p recurse is set).
    \param pattern The files to report, with the system's wildcards; null is
    "*.*". It does not apply to directories.
    \param recurse Non-zero to walk subdirectories too.
    \param includeHidden Non-zero to include hidden entries.
    \return The number of entries a callback accepted; 0 when the directory
    cannot be opened (missing, a file, no rights: nothing is called).
    \threadsafe */
OPAL_FUNC(int) opal_Directory_Traverse(const opal_char* directory, void* user, opal_TraverseCallback onFile,
                                       opal_TraverseCallback onDirectory, const opal_char* pattern,
                                       int recurse, int includeHidden);
/** \brief Deletes a directory with everything in it. Links inside are removed
    as links, never followed. A file that cannot be deleted ends the deletion
    of its directory; what was deleted before stays deleted.
    \param directory The directory.
    \return 1 when the directory itself was removed; 0 otherwise (a file, a
    missing path, or something inside that could not be deleted).
    \threadsafe */
OPAL_FUNC(int) opal_Directory_Delete(const opal_char* directory);

/* ---- Support directories ---------------------------------------------- */

/* The support directory is by default the folder of OPal.dll itself; the
   colour-profile directory defaults to its "Resources" folder and the CMap
   directory to "Resources\CMap" below it, computed again at each read.
   The getters test the capacity first: 0 with the buffer untouched when it
   is null or holds no more characters than the answer's length. A setter
   stores its text less one final backslash; the empty text brings a default
   back (the support directory and the font directory become empty). The
   settings may be read and set from several threads at once. */
/** \brief The support directory: the one set, or the folder of OPal.dll.
    \param dest Receives the path.
    \param capacity The characters \p dest holds, terminator included.
    \return 1; 0 with \p dest untouched when it is null or \p capacity is not
    larger than the path's length. \threadsafe */
OPAL_FUNC(int) opal_Directory_GetSupportDirectory(opal_char* dest, unsigned int capacity);
/** \brief The support directory joined with "Resources", made absolute.
    \param dest Receives the path.
    \param capacity The characters \p dest holds, terminator included.
    \return 1; 0 with \p dest untouched when it is null or \p capacity is not
    larger than the support directory's length; 0 when the result does not
    fit (\p dest then holds the empty text). \threadsafe */
OPAL_FUNC(int) opal_Directory_GetSupportResourcesDirectory(opal_char* dest, unsigned int capacity);
/** \brief The CMap directory: the one set, or "Resources\CMap" below the
    support directory.
    \param dest Receives the path, whether or not it exists.
    \param capacity The characters \p dest holds, terminator included.
    \return 1 when the directory exists; 0 when it does not (the path is
    written all the same), and 0 with \p dest untouched when it is null or
    \p capacity is not larger than the path's length. \threadsafe */
OPAL_FUNC(int) opal_Directory_GetCMapDirectory(opal_char* dest, unsigned int capacity);
/** \brief The colour-profile directory: the one set, or "Resources" below the
    support directory.
    \param dest Receives the path.
    \param capacity The characters \p dest holds, terminator included.
    \return 1; 0 with \p dest untouched when it is null or \p capacity is not
    larger than the path's length. \threadsafe */
OPAL_FUNC(int) opal_Directory_GetColorProfileDirectory(opal_char* dest, unsigned int capacity);
/** \brief The font directory: the one set, else the empty text.
    \param dest Receives the path.
    \param capacity The characters \p dest holds, terminator included.
    \return 1; 0 with \p dest untouched when it is null or \p capacity is not
    larger than the path's length. \threadsafe */
OPAL_FUNC(int) opal_Directory_GetFontDirectory(opal_char* dest, unsigned int capacity);
/** \brief Sets the support directory; the empty text brings the default back.
    \param path The directory in 7-bit ASCII: each byte is taken as the
    character of the same value. Stored less one final backslash.
    \return 1; 0 for null (nothing changes). \threadsafe */
OPAL_FUNC(int) opal_Directory_SetSupportDirectory(const char* path);
/** \brief Sets the CMap directory; the empty text brings the default back.
    \param path The directory, stored less one final backslash.
    \return 1; 0 for null (nothing changes). \threadsafe */
OPAL_FUNC(int) opal_Directory_SetCMapDirectory(const opal_char* path);
/** \brief Sets the colour-profile directory; the empty text brings the default
    back.
    \param path The directory, stored less one final backslash.
    \return 1; 0 for null (nothing changes). \threadsafe */
OPAL_FUNC(int) opal_Directory_SetColorProfileDirectory(const opal_char* path);
/** \brief Sets the font directory; the empty text makes it empty again.
    \param path The directory, stored less one final backslash.
    \return 1; 0 for null (nothing changes). \threadsafe */
OPAL_FUNC(int) opal_Directory_SetFontDirectory(const opal_char* path);

/* ---- Library loading ------------------------------------------------------ */

/* Each answers an HMODULE that belongs to the caller (FreeLibrary), or null.
   A name without an extension gets ".dll"; a rooted name is loaded with
   LOAD_WITH_ALTERED_SEARCH_PATH, so its dependencies are found beside it.
   Names of 260 characters or more (with the suffix) are refused. Each call
   that reaches the system sets the process's error mode to
   SEM_FAILCRITICALERRORS. A null name writes a message to stderr. */
/** \brief Loads a library as the framework does: ".dll" added to a name
    without an extension, a rooted name loaded with its dependencies searched
    beside it (LOAD_WITH_ALTERED_SEARCH_PATH). Sets the process's error mode
    to SEM_FAILCRITICALERRORS.
    \param name The library's name or path; up to 259 characters with the
    suffix.
    \return Its HMODULE, which belongs to the caller (FreeLibrary); null when
    it cannot be loaded, for a name too long, or for null (a message then
    goes to stderr); GetLastError() tells the system's cause. \threadsafe */
OPAL_FUNC(void*) opal_LoadLibraryW(const opal_char* name);
/** \brief opal_LoadLibraryW() for a name in the active ANSI code page.
    \param name The library's name or path.
    \return Its HMODULE, which belongs to the caller; null on failure or for
    null. \threadsafe */
OPAL_FUNC(void*) opal_LoadLibraryA(const char* name);
/** \brief Loads a support library: a relative name is taken relative to the
    support directory, then loaded as opal_LoadLibraryW() does.
    \param name The library's name or path; up to 259 characters with the
    support directory and the suffix.
    \return Its HMODULE, which belongs to the caller; null on failure, for a
    name too long, or for null (a message then goes to stderr).
    \threadsafe */
OPAL_FUNC(void*) opal_LoadSupportLibrary(const opal_char* name);

/* ---- Date and time, digests, alerts ------------------------------------ */

/** \brief The layout of the system's SYSTEMTIME record: eight 16-bit fields. */
typedef struct opal_SystemTime {
    unsigned short year;         /**< The year, e.g. 2026. */
    unsigned short month;        /**< 1 to 12. */
    unsigned short dayOfWeek;    /**< 0 (Sunday) to 6. */
    unsigned short day;          /**< 1 to 31. */
    unsigned short hour;         /**< 0 to 23. */
    unsigned short minute;       /**< 0 to 59. */
    unsigned short second;       /**< 0 to 59. */
    unsigned short milliseconds; /**< Always 0. */
} opal_SystemTime;

/** \brief The current date and time in UTC, to the second.
    \param record Receives the fields; a null record is left alone.
    \threadsafe */
OPAL_FUNC(void) opal_GetSystemTime(opal_SystemTime* record);
/** \brief The text of a PDF date string.
    Reads "D:YYYYMMDDHHmmSS..." by position; the zone part is ignored and the
    fields are taken as local time. The result is in the default
    date-and-time format ("04/15/23 10:30:00").
    \param date The PDF date.
    \param capacity The characters \p dest holds, terminator included.
    \param dest Receives the text.
    \param convert Non-zero to move the time by the local zone's offset from
    UTC.
    \return 1, also for a date that does not form a valid moment (\p dest then
    holds the empty text); 0 for a null date, a capacity of 0 or a null
    \p dest (all untouched), or a text that does not fit (\p dest then holds
    the empty text). \threadsafe */
OPAL_FUNC(int) opal_PdfTime2LocalTime(const opal_char* date, unsigned int capacity, opal_char* dest,
                                      opal_bool convert);
/** \brief The MD5 digest of a narrow text.
    \param input The bytes before the first zero byte are digested.
    \param dest Receives the 16 bytes of the digest; nothing is written when
    either is null. \threadsafe */
OPAL_FUNC(void) opal_DoMD5(const char* input, unsigned char* dest);
/** \brief Shows a message box and returns when it is dismissed; the one call
    of the library that waits for a person.
    \param message The text; null is empty.
    \param caption The title; null is empty.
    \return 0, also when the box was shown.
    \threadsafe Each call shows a box of its own. */
OPAL_FUNC(int) opal_Alert(const opal_char* message, const opal_char* caption);

/* ---- Tracer -------------------------------------------------------------- */

/** \brief This process's tracer settings block, read and written in place.
    Its layout (2620 bytes) is orvex::trace::TracerSettings in opal/tracer.h.
    \return The block; null when it is not mapped.
    \threadsafe The block is shared by every module and thread of the process
    without a lock: a 32-bit field is read and written whole. */
OPAL_FUNC(void*) opal_GetTracerMemBlock(void);

#endif /* OPAL_OPAL_H */
