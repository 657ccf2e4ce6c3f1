// Process folders: the folders named "pid_" and a process id below a
// temporary root. One place holds the rules by which a folder counts as a
// process folder and yields its id, for the library's sweeps and for the
// tool that lists them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace opal::temp {

// The prefix folder that start-up gives OrvexTempFileManager::m_Prefix and
// that the automatic sweeps always use, whatever the prefix is later.
inline constexpr wchar_t kDefaultPrefix[] = L"OrvexSoft";
// Process folders are named this followed by the decimal process id.
inline constexpr wchar_t kProcessFolderStem[] = L"pid_";

// The system temporary folder, the one rule of the library, its sweeps and
// the tool: that of wxFileName::GetTempDir (wxWidgets 3.2 on Windows),
// without asking wxWidgets. The first of the variables TMPDIR, TMP and TEMP
// that names an existing folder, read as wxWidgets reads it (the runtime's
// narrow getenv, widened by mbstowcs), else GetTempPathW; trailing
// separators removed, one kept when there is nothing else; "." when no
// folder is found at all. Never empty.
std::wstring SystemTempFolder();

// The root of the automatic sweeps: the system temporary folder and
// "OrvexSoft", joined as opal_Path_Combine joins them into the sweep's
// 260-character buffer; empty when the result does not fit.
std::wstring DefaultSweepRoot();

// "pid_" and the id in decimal, without leading zeros.
std::wstring ProcessFolderName(std::uint32_t processId);

// Whether the process with this id still runs, the one test of the sweeps
// and the tool, by the rule of wxProcess::Exists (wxWidgets 3.2 on Windows):
// a process that cannot be opened runs when access to it is denied and has
// ended otherwise (no such id, id 0); one that can be opened runs until its
// handle is signalled, and a wait that fails counts as running, so that a
// doubt never removes the folder of a live process.
bool IsProcessRunning(std::uint32_t processId);

// The range of ids a sweep accepts: the automatic sweeps read unsigned
// 32-bit ids, CleanUp signed 32-bit ones.
enum class IdRange { Unsigned32, Signed32 };

// True when the folder's name without its extension begins with "pid_"
// (case-sensitive): "pid_12.tmp" is the folder of process 12.
bool IsProcessFolderName(std::wstring_view folderPath);

// The id a process folder's name gives: its name without the extension,
// every "pid_" removed, the rest a whole decimal number of digits alone
// within the range. Anything else (no digits, a sign, a blank, a letter, a
// number out of range) is no id, and such a folder is never removed.
std::optional<std::uint32_t> ProcessIdOf(std::wstring_view folderPath, IdRange range);

struct ProcessFolder {
    std::wstring path;
    std::optional<std::uint32_t> id;
};

// Every process folder below root at any depth, hidden ones included, each
// before the folders inside it, subfolders taken depth first in the order
// the system lists them. A folder that is a link (a reparse point) is never
// entered and is no process folder itself, so nothing outside the root can
// become one. Paths are the root with backslashes and no final separator,
// a backslash, and the names below it.
std::vector<ProcessFolder> FindProcessFolders(const std::wstring& root, IdRange range);

}  // namespace opal::temp
