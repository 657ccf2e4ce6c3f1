// opal temp root | list [ROOT] | sweep [ROOT] | new [SUBFOLDER] [PREFIX]:
// the process folders below the temporary root, their clean-up, and new
// temporary files.

#include <windows.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "opal/temp_file_manager.h"
#include "default_temp_folders.h"
#include "temp/process_folders.h"
#include "base/text.h"

namespace opaltool {
namespace {

// The protected sweep, reached as a derived class may.
struct Sweeper : orvex::pal::OrvexTempFileManager {
    static void Run(const wchar_t* root) { CleanUp(root); }
};

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

using opal::temp::IdRange;
using opal::temp::ProcessFolder;

// The root a command works on: ROOT when given (swept by CleanUp's rules,
// signed ids), else the default root of the automatic sweeps (unsigned
// ids), found without loading the library.
struct Root {
    std::wstring path;
    IdRange ids;
};

std::optional<Root> RootOf(const Verb& verb, const Parsed& parsed, int& failure) {
    if (!parsed.Args().empty()) {
        const std::wstring& path = parsed.Args()[0];
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            failure = SystemFailure(verb, path, ::GetLastError());
            return std::nullopt;
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            failure = SystemFailure(verb, path, ERROR_DIRECTORY);
            return std::nullopt;
        }
        return Root{path, IdRange::Signed32};
    }
    const std::wstring root = opal::temp::DefaultSweepRoot();
    if (root.empty()) {
        failure = Failure(verb, L"the temporary root is longer than 259 characters");
        return std::nullopt;
    }
    return Root{root, IdRange::Unsigned32};
}

int ShowRoot(const Verb& verb, const Parsed&) {
    const std::wstring root = opal::temp::DefaultSweepRoot();
    if (root.empty()) return Failure(verb, L"the temporary root is longer than 259 characters");
    PrintLine(root);
    return kOk;
}

// "remove ID PATH" for a folder a sweep removes now, "keep ID PATH" for one
// whose process runs, "keep - PATH" for one whose name gives no id.
int List(const Verb& verb, const Parsed& parsed) {
    int failure = kFailed;
    const auto root = RootOf(verb, parsed, failure);
    if (!root) return failure;
    // No library function is called here, so OPal.dll is not loaded and
    // its load sweep has not run.
    for (const ProcessFolder& folder : opal::temp::FindProcessFolders(root->path, root->ids)) {
        if (!folder.id) {
            PrintLine(L"keep - " + folder.path);
            continue;
        }
        // The sweeps' own test, so that the list says what they do.
        const bool running = opal::temp::IsProcessRunning(*folder.id);
        PrintLine(std::wstring(running ? L"keep " : L"remove ") + std::to_wstring(*folder.id) + L" " + folder.path);
    }
    return kOk;
}

// The paths of the process folders that were there before and are gone.
int Sweep(const Verb& verb, const Parsed& parsed) {
    int failure = kFailed;
    const auto root = RootOf(verb, parsed, failure);
    if (!root) return failure;
    const auto before = opal::temp::FindProcessFolders(root->path, root->ids);
    // The first library call loads OPal.dll, whose load sweep runs first:
    // what it removes below the default root is reported too.
    Sweeper::Run(root->path.c_str());
    for (const auto& folder : before)
        if (!IsFolder(folder.path)) PrintLine(folder.path);
    return kOk;
}

int New(const Verb& verb, const Parsed& parsed) {
    const auto& args = parsed.Args();
    const wchar_t* subFolder = args.size() > 0 ? args[0].c_str() : nullptr;
    const wchar_t* prefix = args.size() > 1 ? args[1].c_str() : nullptr;
    try {
        orvex::pal::OrvexTempFileManager manager(subFolder);
        const std::wstring path = manager.GetTempFile(prefix);
        if (path.empty()) return Failure(verb, L"no file was made in " + manager.GetTempDirectory());
        PrintLine(path);
        return kOk;
    } catch (const std::exception& e) {
        return Failure(verb, opal::text::Widen(e.what(), CP_ACP));
    }
}

}  // namespace

bool DefaultTempFolders(std::wstring* root, std::wstring* own) {
    try {
        orvex::pal::OrvexTempFileManager manager;
        *own = manager.GetTempDirectory();
        *root = opal::temp::DefaultSweepRoot();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

const Command& TempCommand() {
    static const Command command{
        L"temp",
        L"the process folders below the temporary root, their clean-up, and new temporary files",
        {{L"temp root", {}, {},
          L"the default temporary root: the system temporary folder and OrvexSoft",
          L"The folder is found by the rule the library uses (wxFileName::GetTempDir: TMPDIR, TMP or TEMP when it "
          L"names a folder, else the system's), without loading the library.",
          ShowRoot},
         {L"temp list", {L"[ROOT]"}, {},
          L"the process folders below ROOT (default: the temporary root), each with its id and whether a sweep "
          L"removes it now",
          L"One line per folder: \"remove ID PATH\" when its process has ended, \"keep ID PATH\" when it runs, "
          L"\"keep - PATH\" when the name gives no id.\n"
          L"The list shows what a sweep would remove before anything sweeps it: this program loads OPal.dll only "
          L"at the first call of one of its functions (it is bound lazily, not at start), and temp list calls "
          L"none, so the library's load sweep does not run. The default root is found without the library, by "
          L"the same rule. With ROOT the ids are read as temp sweep ROOT reads them (signed 32-bit), without it "
          L"as the automatic sweeps read them (unsigned 32-bit).",
          List},
         {L"temp sweep", {L"[ROOT]"}, {},
          L"remove the folders of ended processes below ROOT (default: the temporary root); print each",
          L"Runs OrvexTempFileManager::CleanUp on ROOT. Loading the library runs its own load sweep of the default "
          L"root first; the folders that sweep removes are printed too.",
          Sweep},
         {L"temp new", {L"[SUBFOLDER]", L"[PREFIX]"}, {},
          L"make a temporary file and print its path",
          L"The file goes with this program's process folder when opal ends, unless SUBFOLDER is a rooted path.",
          New}},
        L"temp list shows what a sweep would remove before anything sweeps it: this program loads OPal.dll "
        L"only at the first call of one of its functions, and temp root and temp list call none, so the "
        L"library's load sweep has not run when they look."};
    return command;
}

}  // namespace opaltool
