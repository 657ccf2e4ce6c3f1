// No exception crosses the C boundary. Every export is called with its Nth
// C++ heap allocation failing, for N = 1, 2, ... until a call runs without a
// failure: the answer is the export's failure answer or its normal one, the
// caller's buffer holds the normal result, the empty text or what it held
// before (never a write past its capacity: it lies against a guard page),
// and the process goes on.

#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_kit.h"
#include "opal/opal.h"
#include "opal/identity.h"
#include "opal/resource_data_loader.h"
#include "opal/temp_file_manager.h"
#include "support/failing_allocations.h"
#include "support/guarded_buffer.h"

namespace {

using orvex::pal::OrvexTempFileManager;

// Both the size of each destination and the capacity the calls are told, so a write at index 300
// already lies outside the buffer. Change it here alone: a call told more than its buffer holds
// would fault for the test's own mistake. It must also leave room for results made from the
// scratch folder's path, or the normal run would itself be a refusal and the row would prove
// little.
constexpr unsigned kCapacity = 300;
// Has to be the character a new GuardedBuffer is filled with, because AllAre(kUntouched) is how
// the test recognises a destination the call left alone.
constexpr wchar_t kUntouched = L'#';

// The files and folders the calls work on. Their paths are made before any
// allocation is made to fail: the calls themselves allocate nothing of the
// test's own.
struct Scene {
    // Declared first because members are initialised in declaration order and each path below is
    // built from it.
    opaltest::ScratchDir dir;
    const std::wstring file = dir / L"file.txt";
    const std::wstring moved = dir / L"moved.txt";
    const std::wstring tree = dir / L"tree";
    const std::wstring treeSub = dir / L"tree\\sub";
    const std::wstring treeFileA = dir / L"tree\\a.txt";
    const std::wstring treeFileB = dir / L"tree\\sub\\b.txt";
    const std::wstring made = dir / L"made";
    const std::wstring madeDeeper = dir / L"made\\deeper";
    // Holds a folder step and its undoing, so that opal_Path_GetFullPath has something to resolve.
    // The folder x is not created by any preparation here.
    const std::wstring dotted = dir / L"x\\..\\y.txt";
};

// One row of the table. The rows are written as aggregates in member order, so a new member
// belongs at the end with a default, as sameResult has.
struct ExportCall {
    const char* name;
    // Puts on disk what the call needs; runs before every attempt.
    std::function<void(Scene&)> prepare;
    // The call; its answer as a number.
    std::function<long long(Scene&, wchar_t* dest)> call;
    // The answer accepted when an allocation failed. Where it equals the normal answer, as in the
    // rows that return a fixed 1, the answer can't tell the two apart and the row mainly checks
    // that no exception gets out.
    long long failure;
    // Whether a run without a failure writes the same result every time (a
    // new temporary file has a new name).
    bool sameResult = true;
};

// What Manager answers when the constructor threw, as it may: a standard
// exception is its one way to fail.
constexpr long long kConstructorThrew = -1;

// Serves as both callbacks of the traversal. It allocates nothing, so it adds nothing to the
// allocations counted during the call.
int OPAL_CALL Accept(const opal_char*, void*) { return 1; }

// The protected sweep, reached as a derived class may.
struct Sweeper : OrvexTempFileManager {
    // CleanUp is called without an object, so no manager is constructed and no constructor
    // allocation is counted in that row.
    static void Run(const wchar_t* root) { CleanUp(root); }
};

// Fills the prepare slot of rows that need nothing on disk. An empty std::function there would
// throw std::bad_function_call when the test calls it.
void NoPreparation(Scene&) {}

void Tree(Scene& s) {
    // An earlier attempt may have deleted all of the tree, part of it or nothing, so it is rebuilt
    // from the ground up. The order matters: CreateDirectoryW makes one level only, so tree must
    // exist before sub, and both before their files.
    opaltest::RemoveTree(s.tree);
    ::CreateDirectoryW(s.tree.c_str(), nullptr);
    ::CreateDirectoryW(s.treeSub.c_str(), nullptr);
    opaltest::WriteTextFile(s.treeFileA);
    opaltest::WriteTextFile(s.treeFileB);
}

// Undoes what a previous delete or move did: the move's target goes away and the source is written
// again, so each attempt starts from the same state.
void AFile(Scene& s) {
    ::DeleteFileW(s.moved.c_str());
    opaltest::WriteTextFile(s.file);
}

// The class interface answers as the flat one does; the constructor alone
// throws, and then only standard exceptions.
long long Manager(const std::function<long long(OrvexTempFileManager&)>& use) {
    try {
        // A new manager is made for each attempt, while allocations are armed, so the
        // constructor's own allocations are among those made to fail. For small n the failure may
        // therefore strike before the method under test is reached.
        OrvexTempFileManager manager(L"alloc-failure");
        return use(manager);
    } catch (const std::exception&) {
        // Differs from the 0 and 1 the rows use, so a constructor that threw can't be taken for a
        // method's answer. Exceptions not derived from std::exception pass through to the test's
        // catch-all and count as a failure.
        return kConstructorThrew;
    }
}

// Built once, on first use. The test first asks for it before anything is armed, so the
// allocations of the table and its std::function objects are not made to fail.
const std::vector<ExportCall>& Calls() {
    static const std::vector<ExportCall> calls = {
        {"opal_Path_Combine", NoPreparation,
         [](Scene&, wchar_t* d) { return opal_Path_Combine(L"C:\\docs", L"a\\report.pdf", kCapacity, d); }, 0},
        {"opal_Path_ChangeExtension", NoPreparation,
         [](Scene&, wchar_t* d) { return opal_Path_ChangeExtension(L"C:\\docs\\r.txt", L"pdf", kCapacity, d); }, 0},
        {"opal_Path_GetExtension", NoPreparation,
         [](Scene&, wchar_t* d) { return opal_Path_GetExtension(L"C:\\docs\\r.final.pdf", kCapacity, d); }, 0},
        {"opal_Path_GetFileName", NoPreparation,
         [](Scene&, wchar_t* d) { return opal_Path_GetFileName(L"C:\\docs\\r.final.pdf", kCapacity, d); }, 0},
        {"opal_Path_GetFileNameWithoutExtension", NoPreparation,
         [](Scene&, wchar_t* d) {
             return opal_Path_GetFileNameWithoutExtension(L"C:\\docs\\r.final.pdf", kCapacity, d);
         },
         0},
        {"opal_Path_GetDirectoryName", NoPreparation,
         [](Scene&, wchar_t* d) { return opal_Path_GetDirectoryName(L"C:\\docs\\r.pdf", kCapacity, d); }, 0},
        {"opal_Path_GetFullPath", NoPreparation,
         [](Scene& s, wchar_t* d) { return opal_Path_GetFullPath(s.dotted.c_str(), kCapacity, d); },
         0},
        {"opal_Path_IsRooted", NoPreparation, [](Scene&, wchar_t*) { return opal_Path_IsRooted(L"C:\\docs"); }, 0},
        {"opal_Path_IsValid", NoPreparation, [](Scene&, wchar_t*) { return opal_Path_IsValid(L"C:\\a.txt"); }, 0},
        {"opal_Path_RelativeTo", NoPreparation,
         [](Scene&, wchar_t* d) { return opal_Path_RelativeTo(L"C:\\a\\b", L"C:\\a\\c\\d.txt", d, kCapacity); }, 0},
        {"opal_PathAddBackslash", NoPreparation,
         [](Scene&, wchar_t* d) { return opal_PathAddBackslash(L"C:\\docs", kCapacity, d); }, 0},
        {"opal_PathQuoteSpaces", NoPreparation,
         [](Scene&, wchar_t* d) { return opal_PathQuoteSpaces(L"C:\\my docs", kCapacity, d); }, 0},
        {"opal_PathCompactPath", NoPreparation,
         [](Scene&, wchar_t* d) {
             // Fetched in the row's normal run, before arming, and then reused by each attempt.
             static HDC dc = ::GetDC(nullptr);
             return opal_PathCompactPath(dc, L"C:\\a\\very\\long\\path\\name.txt", 60, kCapacity, d);
         },
         0},
        {"opal_File_Exists", AFile, [](Scene& s, wchar_t*) { return opal_File_Exists(s.file.c_str()); },
         0},
        {"opal_File_Delete", AFile, [](Scene& s, wchar_t*) { return opal_File_Delete(s.file.c_str()); },
         0},
        {"opal_File_Move", AFile,
         [](Scene& s, wchar_t*) {
             return opal_File_Move(s.file.c_str(), s.moved.c_str(), 0);
         },
         0},
        {"opal_Directory_Exists", NoPreparation,
         [](Scene& s, wchar_t*) { return opal_Directory_Exists(s.dir.path().c_str()); }, 0},
        {"opal_Directory_CreateDirectory", [](Scene& s) { opaltest::RemoveTree(s.made); },
         [](Scene& s, wchar_t*) { return opal_Directory_CreateDirectory(s.madeDeeper.c_str()); }, 0},
        {"opal_Directory_GetCurrentDirectory", NoPreparation,
         [](Scene&, wchar_t* d) { return opal_Directory_GetCurrentDirectory(d, kCapacity); }, 0},
        {"opal_Directory_GetHomeDirectory", NoPreparation,
         [](Scene&, wchar_t* d) { return opal_Directory_GetHomeDirectory(d, kCapacity); }, 0},
        {"opal_Directory_Traverse", Tree,
         [](Scene& s, wchar_t*) {
             return opal_Directory_Traverse(s.tree.c_str(), nullptr, Accept, Accept, nullptr, 1, 1);
         },
         0},
        {"opal_Directory_Delete", Tree,
         [](Scene& s, wchar_t*) { return opal_Directory_Delete(s.tree.c_str()); }, 0},
        {"opal_Directory_GetSupportDirectory", NoPreparation,
         [](Scene&, wchar_t* d) { return opal_Directory_GetSupportDirectory(d, kCapacity); }, 0},
        {"opal_Directory_GetSupportResourcesDirectory", NoPreparation,
         [](Scene&, wchar_t* d) { return opal_Directory_GetSupportResourcesDirectory(d, kCapacity); }, 0},
        {"opal_Directory_GetCMapDirectory", NoPreparation,
         [](Scene&, wchar_t* d) { return opal_Directory_GetCMapDirectory(d, kCapacity); }, 0},
        {"opal_Directory_GetColorProfileDirectory", NoPreparation,
         [](Scene&, wchar_t* d) { return opal_Directory_GetColorProfileDirectory(d, kCapacity); }, 0},
        {"opal_Directory_GetFontDirectory", NoPreparation,
         [](Scene&, wchar_t* d) { return opal_Directory_GetFontDirectory(d, kCapacity); }, 0},
        {"opal_Directory_SetCMapDirectory", NoPreparation,
         [](Scene&, wchar_t*) { return opal_Directory_SetCMapDirectory(L"C:\\cmaps\\"); }, 0},
        {"opal_Directory_SetColorProfileDirectory", NoPreparation,
         [](Scene&, wchar_t*) { return opal_Directory_SetColorProfileDirectory(L""); }, 0},
        {"opal_Directory_SetFontDirectory", NoPreparation,
         [](Scene&, wchar_t*) { return opal_Directory_SetFontDirectory(L"C:\\fonts"); }, 0},
        {"opal_LoadLibraryW", NoPreparation,
         [](Scene&, wchar_t*) {
             // A module handle is an address that may differ between runs, so it is reduced to 1
             // or 0 for the comparison. Freeing it balances the load, so that references don't
             // pile up over the attempts.
             HMODULE module = static_cast<HMODULE>(opal_LoadLibraryW(L"version"));
             if (module != nullptr) ::FreeLibrary(module);
             return module != nullptr ? 1 : 0;
         },
         0},
        {"opal_LoadLibraryA", NoPreparation,
         [](Scene&, wchar_t*) {
             HMODULE module = static_cast<HMODULE>(opal_LoadLibraryA("version"));
             if (module != nullptr) ::FreeLibrary(module);
             return module != nullptr ? 1 : 0;
         },
         0},
        {"opal_LoadSupportLibrary", NoPreparation,
         [](Scene&, wchar_t*) {
             HMODULE module = static_cast<HMODULE>(opal_LoadSupportLibrary(L"C:\\windows\\system32\\version"));
             if (module != nullptr) ::FreeLibrary(module);
             return module != nullptr ? 1 : 0;
         },
         0},
        {"opal_PdfTime2LocalTime", NoPreparation,
         [](Scene&, wchar_t* d) { return opal_PdfTime2LocalTime(L"D:20230415103000+02'00'", kCapacity, d, 1); }, 0},
        {"opal_GetSystemTime", NoPreparation,
         [](Scene&, wchar_t*) {
             // The call's outcome isn't compared: the fixed 1 is both the normal and the failure
             // answer, and the row fails only if an exception escapes.
             opal_SystemTime record{};
             opal_GetSystemTime(&record);
             return 1;
         },
         1},
        {"opal_DoMD5", NoPreparation,
         [](Scene&, wchar_t*) {
             unsigned char digest[16] = {};
             opal_DoMD5("abc", digest);
             return 1;
         },
         1},
        {"CResourceDataLoader", NoPreparation,
         [](Scene&, wchar_t*) {
             // Null data answers 1, which is also the failure answer, so a loader that failed to
             // allocate and one that found no resource look alike here.
             orvex::pal::CResourceDataLoader loader(nullptr, L"NOSUCHRESOURCE");
             return loader.GetData() == nullptr ? 1 : 0;
         },
         1},
        {"orvex::platform::CreateUID", NoPreparation,
         [](Scene&, wchar_t*) {
             unsigned char id[16];
             return orvex::platform::CreateUID(id);
         },
         0},
        {"orvex::platform::CreateUniqueStringW", NoPreparation,
         [](Scene&, wchar_t*) { return orvex::platform::CreateUniqueStringW().size() == 36 ? 1 : 0; }, 0},
        {"orvex::platform::CreateUniqueStringA", NoPreparation,
         [](Scene&, wchar_t*) { return orvex::platform::CreateUniqueStringA().size() == 36 ? 1 : 0; }, 0},
        {"OrvexTempFileManager::GetTempDirectory(size, buffer)", NoPreparation,
         [](Scene&, wchar_t* d) { return Manager([&](auto& m) { return m.GetTempDirectory(kCapacity, d); }); }, 0},
        {"OrvexTempFileManager::GetTempFile(size, buffer, prefix)", NoPreparation,
         [](Scene&, wchar_t* d) {
             // Each successful call yields a new file name, hence the false at the end of the row:
             // the text isn't compared with that of the normal run.
             return Manager([&](auto& m) { return m.GetTempFile(kCapacity, d, L"abc"); });
         },
         0, false},
        {"OrvexTempFileManager::GetTempFile(prefix)", NoPreparation,
         [](Scene&, wchar_t*) { return Manager([](auto& m) { return m.GetTempFile(L"abc").empty() ? 0 : 1; }); },
         0},
        {"OrvexTempFileManager::DeleteContentTempDirectory", NoPreparation,
         [](Scene&, wchar_t*) { return Manager([](auto& m) { return m.DeleteContentTempDirectory(); }); }, 0},
        {"OrvexTempFileManager::SetTempFolderPrefix", NoPreparation,
         [](Scene&, wchar_t*) {
             // Called on the class and not through Manager, so an exception from it reaches the
             // test's catch-all instead of becoming kConstructorThrew.
             OrvexTempFileManager::SetTempFolderPrefix(L"OrvexSoft");
             return 1;
         },
         1},
        {"OrvexTempFileManager::CleanUp", Tree,
         [](Scene& s, wchar_t*) {
             // The sweep is given the scratch tree, which Tree rebuilds before each attempt. What
             // it removes is not checked, only that it returns without an exception.
             Sweeper::Run(s.tree.c_str());
             return 1;
         },
         1},
    };
    return calls;
}

// Each row first runs unarmed to record its normal answer and text, then again with allocation 1,
// 2, 3 and so on failing. A call that makes three allocations takes four armed runs: in the fourth
// the count stays at 3, below n, and the row ends.
TEST(AllocationFailure, NoExportLetsAnExceptionOutOrWritesPastTheBuffer) {
    // C++ allocations fail (operator new, the standard strings' growth):
    // they are what throws. wxWidgets' and OpenSSL's own C allocations are
    // left alone.
    opaltest::FailingAllocations failing({});
    Scene scene;
    for (const ExportCall& c : Calls()) {
        // The normal answer and result.
        opaltest::GuardedBuffer normal(kCapacity);
        c.prepare(scene);
        // Runs unarmed, so one-time setup inside the call, such as the device context above, is
        // done before failures begin.
        const long long expected = c.call(scene, normal.data());
        // The length is bounded because rows that ignore the destination leave no terminator in
        // it. Their result is then 300 fill characters, and later attempts compare equal to that.
        const std::wstring result(normal.data(), wcsnlen(normal.data(), kCapacity));

        for (unsigned n = 1;; ++n) {
            // A fresh buffer for each attempt, so text left by an earlier one can't pass for this
            // one's result.
            opaltest::GuardedBuffer dest(kCapacity);
            c.prepare(scene);
            long long answer = 0;
            // Armed only after the buffer and the preparation are done: their allocations must
            // neither fail nor shift the count.
            failing.Arm(n);
            try {
                answer = c.call(scene, dest.data());
            } catch (...) {
                // Disarmed before the failure is reported, since building the message allocates
                // too.
                failing.Disarm();
                ADD_FAILURE() << c.name << ": an exception left the call at allocation " << n;
                break;
            }
            // Disarmed before the string below is built, for the same reason. The count is kept to
            // tell whether the nth allocation was reached at all.
            const unsigned made = failing.Disarm();
            const std::wstring written(dest.data(), wcsnlen(dest.data(), kCapacity));
            if (answer == expected) {
                // An equal answer doesn't prove that the text was written, because in some rows
                // success and failure answer alike. An untouched or empty destination is therefore
                // accepted as well.
                EXPECT_TRUE(written == result || !c.sameResult || dest.AllAre(kUntouched) || written.empty())
                    << c.name << " at allocation " << n;
            } else {
                // For GetTempFile(prefix), normally 1, a failure in the constructor gives -1 and
                // an empty name gives 0; both pass, while any other number is an error.
                EXPECT_TRUE(answer == c.failure || answer == kConstructorThrew)
                    << c.name << " at allocation " << n << " answered " << answer;
                // A failed call may not leave part of a result behind: the buffer is either all
                // fill characters or starts with the terminator.
                EXPECT_TRUE(dest.AllAre(kUntouched) || written.empty()) << c.name << " at allocation " << n;
            }
            if (made < n) {
                // This run had no failure, so a different answer would mean that the earlier
                // failed attempts left something broken behind.
                EXPECT_EQ(expected, answer) << c.name << ": a run without a failure answers as usual";
                break;
            }
            // Ends the whole test, not just the row, if a call keeps reaching its nth allocation;
            // without this bound the loop might not end.
            ASSERT_LT(n, 100000u) << c.name << " never ran without a failure";
        }
    }
}

}  // namespace
