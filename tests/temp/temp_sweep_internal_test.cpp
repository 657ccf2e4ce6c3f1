// The sweep over a listing that misses entries, as one taken while other
// processes rename entries of the same folder can: it lists again after a
// pass that claimed anything, until nothing of an ended process is left,
// and a folder that cannot be deleted ends it all the same.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_kit.h"
#include "temp/process_folders.h"
#include "temp/temp_folder_cleaner.h"

namespace {

using opal::temp::IdRange;
using opal::temp::ProcessFolder;
using opaltest::ScratchDir;

// Ids that no process can have here.
const wchar_t* const kGone[] = {L"1999999996", L"1999999992", L"1999999988", L"1999999984", L"1999999980"};

int g_Listings = 0;

// The library's listing, save that every first pass misses one folder: the
// first stale one it lists (in whatever order the folder gives them; this
// process's own is never the one missed).
std::vector<ProcessFolder> MissingTheFirst(const std::wstring& root, IdRange range) {
    std::vector<ProcessFolder> found = opal::temp::FindProcessFolders(root, range);
    if (g_Listings++ == 0) {
        for (auto it = found.begin(); it != found.end(); ++it) {
            if (it->id && *it->id != ::GetCurrentProcessId()) {
                found.erase(it);
                break;
            }
        }
    }
    return found;
}

void Sweep(const std::wstring& root) {
    opal::temp::SweepProcessFolders(root, {IdRange::Signed32, false}, &MissingTheFirst);
}

TEST(SweepOverAListingThatMisses, ListsAgainUntilNothingIsLeft) {
    ScratchDir root(L"sweep-misses");
    std::vector<std::wstring> stale;
    for (const wchar_t* id : kGone) {
        stale.push_back(root / (std::wstring(L"pid_") + id));
        opaltest::MakeDirs(stale.back() + L"\\sub");
        opaltest::WriteTextFile(stale.back() + L"\\sub\\a.tmp");
    }
    const std::wstring running = root / (L"pid_" + std::to_wstring(::GetCurrentProcessId()));
    opaltest::MakeDirs(running);
    g_Listings = 0;
    Sweep(root.path());
    for (const std::wstring& path : stale) EXPECT_FALSE(opaltest::Exists(path)) << opaltest::Narrow(path);
    EXPECT_TRUE(opaltest::DirExists(running));
    // A pass that missed one, one that claimed it, one that found nothing left.
    EXPECT_EQ(3, g_Listings);

    // Nothing stale at all: one listing.
    g_Listings = 1;
    Sweep(root.path());
    EXPECT_EQ(2, g_Listings);
}

TEST(SweepOverAListingThatMisses, AFolderThatStaysEndsTheSweep) {
    ScratchDir root(L"sweep-misses-stays");
    const std::wstring kept = root / (std::wstring(L"pid_") + kGone[0]);
    const std::wstring gone = root / (std::wstring(L"pid_") + kGone[1]);
    opaltest::MakeDirs(kept);
    opaltest::MakeDirs(gone);
    opaltest::WriteTextFile(kept + L"\\locked.tmp");
    opaltest::SetAttributes(kept + L"\\locked.tmp", FILE_ATTRIBUTE_READONLY);
    g_Listings = 1;  // nothing missed
    Sweep(root.path());
    EXPECT_FALSE(opaltest::Exists(gone));
    EXPECT_TRUE(opaltest::FileExists(kept + L"\\locked.tmp"));
    // The pass that claimed one, and one more that tries the other no more.
    EXPECT_EQ(3, g_Listings);
    ::SetFileAttributesW((kept + L"\\locked.tmp").c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
