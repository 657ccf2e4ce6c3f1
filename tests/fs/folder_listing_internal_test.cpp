// The listing that the sweeps walk other processes' folders with: every
// entry once, without the dots, in as many batches as it takes; clear
// errors; and a folder being listed can still be removed or renamed by its
// owner.

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/folder_listing.h"
#include "support/test_kit.h"

namespace {

using opal::FolderListing;
using opaltest::ScratchDir;

// Checks a folder listing against real scratch folders. Constructing the listing opens the folder,
// its truth value tells whether that worked, Error gives the reason if not, and Next fills an
// entry until it returns false. ListAll drains a listing into these name-and-kind records and
// sorts them, so whole folders can be compared as vectors whatever order the system reports.
struct Listed {
    std::wstring name;
    bool folder;
    bool operator==(const Listed& other) const { return name == other.name && folder == other.folder; }
    bool operator<(const Listed& other) const { return name < other.name; }
};

// Uses the listing up: after this, Next has nothing more to give.
std::vector<Listed> ListAll(FolderListing& listing) {
    std::vector<Listed> listed;
    FolderListing::Entry entry;
    // One Entry serves every round, so its name is copied into a string of its own before the next
    // call fills it again.
    while (listing.Next(entry))
        listed.push_back({std::wstring(entry.name), (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    std::sort(listed.begin(), listed.end());
    return listed;
}

TEST(FolderListing, GivesEveryEntryOnceWithoutTheDots) {
    ScratchDir dir(L"listing");
    opaltest::WriteTextFile(dir / L"b.txt");
    opaltest::WriteTextFile(dir / L"a.txt");
    opaltest::WriteTextFile(dir / L"hidden");
    ::SetFileAttributesW((dir / L"hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);
    opaltest::MakeDirs(dir / L"sub\\deeper");

    FolderListing listing(dir.path());
    ASSERT_TRUE(listing);
    // sub appears but deeper does not, since a listing covers one level only; the hidden file is
    // not skipped.
    const std::vector<Listed> expected = {{L"a.txt", false}, {L"b.txt", false}, {L"hidden", false}, {L"sub", true}};
    EXPECT_EQ(expected, ListAll(listing));
    FolderListing::Entry entry;
    EXPECT_FALSE(listing.Next(entry)) << "the end stays the end";
    EXPECT_TRUE(listing);

    // An empty folder opens successfully and simply has no entries, which keeps it distinct from
    // one that cannot be listed.
    FolderListing empty(dir / L"sub\\deeper");
    EXPECT_TRUE(empty);
    EXPECT_EQ(std::vector<Listed>{}, ListAll(empty));
}

TEST(FolderListing, AFolderOfManyEntriesTakesSeveralBatches) {
    ScratchDir dir(L"listing-many");
    std::vector<Listed> expected;
    // Counting from 1000 to 1399 keeps every suffix at four digits, so each name is distinct and
    // 124 characters long.
    for (int i = 0; i < 400; ++i) {
        // Long names: a few dozen entries fill a batch.
        const std::wstring name = std::wstring(120, L'n') + std::to_wstring(1000 + i);
        opaltest::WriteTextFile(dir / name);
        expected.push_back({name, false});
    }
    std::sort(expected.begin(), expected.end());
    FolderListing listing(dir.path());
    // An entry lost or repeated where one batch ends and the next begins would make the sorted
    // vectors differ.
    EXPECT_EQ(expected, ListAll(listing));
    // Running out of entries is the normal end and must not turn the listing into a failed one.
    EXPECT_TRUE(listing);
}

TEST(FolderListing, WhatCannotBeListedSaysWhy) {
    ScratchDir dir(L"listing-errors");
    opaltest::WriteTextFile(dir / L"file.txt");
    const struct {
        std::wstring path;
        // Any one of these codes is accepted; only the empty path has several.
        std::vector<DWORD> errors;
    } cases[] = {
        {dir / L"missing", {ERROR_FILE_NOT_FOUND}},
        {dir / L"missing\\deeper", {ERROR_PATH_NOT_FOUND}},
        {dir / L"file.txt", {ERROR_DIRECTORY}},
        {L"", {ERROR_PATH_NOT_FOUND, ERROR_FILE_NOT_FOUND, ERROR_INVALID_NAME}},
    };
    for (const auto& c : cases) {
        FolderListing listing(c.path);
        EXPECT_FALSE(listing) << opaltest::Narrow(c.path);
        EXPECT_NE(c.errors.end(), std::find(c.errors.begin(), c.errors.end(), listing.Error()))
            << opaltest::Narrow(c.path) << ": " << listing.Error();
        // Next on a listing that never opened must return false, so a caller's loop ends even
        // without checking first.
        FolderListing::Entry entry;
        EXPECT_FALSE(listing.Next(entry));
    }
}

TEST(FolderListing, TheOwnerRemovesOrRenamesAFolderWhileItIsListed) {
    ScratchDir dir(L"listing-owner");
    const std::wstring removed = dir / L"removed", renamed = dir / L"renamed";
    opaltest::MakeDirs(removed);
    opaltest::MakeDirs(renamed);
    {
        // Both listings stay open while their folders are removed and renamed. Windows allows that
        // only if open handles share delete access, so a listing that did not share it would block
        // the folder's owner.
        FolderListing first(removed), second(renamed);
        ASSERT_TRUE(first && second);
        EXPECT_TRUE(::RemoveDirectoryW(removed.c_str())) << ::GetLastError();
        EXPECT_TRUE(::MoveFileExW(renamed.c_str(), (dir / L"moved").c_str(), 0)) << ::GetLastError();
    }
    // Checked after the block, when the listings are gone: a folder removed while a handle is open
    // may keep its name until the last handle closes.
    EXPECT_FALSE(opaltest::Exists(removed));
    EXPECT_FALSE(opaltest::Exists(renamed));
    EXPECT_TRUE(opaltest::DirExists(dir / L"moved"));
}

}  // namespace
