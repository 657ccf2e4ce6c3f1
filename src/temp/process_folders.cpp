#include "temp/process_folders.h"

#include <windows.h>

#include <cstdlib>

#include "base/folder_listing.h"
#include "base/path_name.h"
#include "base/scoped.h"

namespace opal::temp {
namespace {

constexpr std::wstring_view kStem = kProcessFolderStem;

// Walks every folder below `directory`, a folder before those inside it.
// The folders of running processes are listed too, and a listing must not
// keep them from deleting their folders: each folder is open only while its
// own entries are read, not while the folders inside it are walked.
void Collect(const std::wstring& directory, IdRange range, std::vector<ProcessFolder>& found) {
    std::vector<std::wstring> folders;
    {
        FolderListing listing(directory);
        FolderListing::Entry entry;
        while (listing.Next(entry)) {
            const DWORD attributes = entry.attributes;
            if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
                continue;
            std::wstring& path = folders.emplace_back(directory);
            path += L'\\';
            path += entry.name;
        }
    }
    for (std::wstring& path : folders) {
        if (IsProcessFolderName(path)) found.push_back({path, ProcessIdOf(path, range)});
        Collect(path, range, found);
    }
}

// A volume's unique name and its backslash, "\\\\?\\Volume{GUID}\\": 49 characters.
constexpr std::size_t kVolumeNameLength = 49;

bool IsVolumeName(const std::wstring& path) {
    return path.size() == kVolumeNameLength && path.compare(0, 11, L"\\\\?\\Volume{") == 0 &&
           path.back() == L'\\';
}

// What wxFileName::DirExists answers: trailing separators are dropped
// (except for "\\", "C:\\" and a volume's unique name) before the attributes
// are read.
bool FolderExists(std::wstring path) {
    while (!path.empty() && IsSeparator(path.back()) && path.size() != 1 && !(path.size() == 3 && path[1] == L':') &&
           !IsVolumeName(path))
        path.pop_back();
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The variable's value if it names an existing folder, else empty.
std::wstring FolderFromVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::wstring();
    const std::size_t length = std::mbstowcs(nullptr, value, 0);
    if (length == static_cast<std::size_t>(-1)) return std::wstring();
    std::wstring wide(length, L'\0');
    std::mbstowcs(wide.data(), value, length);
    return FolderExists(wide) ? wide : std::wstring();
}

}  // namespace

std::wstring SystemTempFolder() {
    std::wstring folder = FolderFromVariable("TMPDIR");
    if (folder.empty()) folder = FolderFromVariable("TMP");
    if (folder.empty()) folder = FolderFromVariable("TEMP");
    if (folder.empty()) {
        wchar_t buffer[MAX_PATH + 1] = {};
        const DWORD length = ::GetTempPathW(MAX_PATH, buffer);
        if (length > 0 && length <= MAX_PATH) folder.assign(buffer, length);
    }
    if (folder.empty()) return L".";
    const std::size_t last = folder.find_last_not_of(L"\\/");
    if (last == std::wstring::npos) return L"\\";
    folder.erase(last + 1);
    return folder;
}

std::wstring DefaultSweepRoot() {
    std::wstring root = SystemTempFolder();
    if (!IsSeparator(root.back())) root += L'\\';
    root += kDefaultPrefix;
    constexpr std::size_t kSweepRootCapacity = 260;  // the sweep's buffer, terminator included
    return root.size() < kSweepRootCapacity ? root : std::wstring();
}

std::wstring ProcessFolderName(std::uint32_t processId) { return kProcessFolderStem + std::to_wstring(processId); }

bool IsProcessRunning(std::uint32_t processId) {
    // The access wxProcess::Exists asks for.
    const ScopedHandle process(::OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, processId));
    if (!process) return ::GetLastError() == ERROR_ACCESS_DENIED;
    return ::WaitForSingleObject(process.Get(), 0) != WAIT_OBJECT_0;
}

bool IsProcessFolderName(std::wstring_view folderPath) {
    return SplitName(folderPath).name.substr(0, kStem.size()) == kStem;
}

std::optional<std::uint32_t> ProcessIdOf(std::wstring_view folderPath, IdRange range) {
    if (!IsProcessFolderName(folderPath)) return std::nullopt;
    std::wstring rest(SplitName(folderPath).name);
    for (std::size_t at = rest.find(kStem); at != std::wstring::npos; at = rest.find(kStem, at))
        rest.erase(at, kStem.size());
    if (rest.empty()) return std::nullopt;
    const std::uint64_t limit = range == IdRange::Unsigned32 ? 0xFFFFFFFFull : 0x7FFFFFFFull;
    std::uint64_t value = 0;
    for (wchar_t c : rest) {
        if (c < L'0' || c > L'9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - L'0');
        if (value > limit) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::vector<ProcessFolder> FindProcessFolders(const std::wstring& root, IdRange range) {
    std::wstring directory = root;
    for (wchar_t& c : directory)
        if (c == L'/') c = L'\\';
    while (!directory.empty() && IsSeparator(directory.back())) directory.pop_back();
    std::vector<ProcessFolder> found;
    if (!directory.empty()) Collect(directory, range, found);
    return found;
}

}  // namespace opal::temp
