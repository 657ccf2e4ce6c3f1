// Raw data resources of a module built with RCDATA (fixtures/resources.rc)
// and of this program itself (fixtures/executable.rc).

#include <windows.h>

#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "opal/resource_data_loader.h"
#include "support/test_kit.h"

namespace opaltest {
namespace {

using orvex::pal::CResourceDataLoader;

std::string Bytes(const CResourceDataLoader& loader) {
    if (loader.GetData() == nullptr) return "<null>";
    return std::string(reinterpret_cast<const char*>(loader.GetData()), loader.GetSize());
}

class Resources : public ::testing::Test {
protected:
    void SetUp() override {
        module_ = ::LoadLibraryW((opaltest::ExeFolder() + L"\\loc_resources.dll").c_str());
        ASSERT_NE(nullptr, module_);
    }
    void TearDown() override {
        if (module_ != nullptr) ::FreeLibrary(module_);
    }
    HMODULE module_ = nullptr;
};

TEST_F(Resources, FoundByNameAndByIntegerIdOnlyAsRawData) {
    const struct {
        const wchar_t* module;
        const wchar_t* resource;
        std::string bytes;
    } cases[] = {
        {L"loc_resources.dll", L"GREETING", "hello, resources"},
        {L"loc_resources.dll", L"greeting", "hello, resources"},  // names are found without regard to case
        {L"loc_resources", L"GREETING", "hello, resources"},
        {L"loc_resources.dll", MAKEINTRESOURCEW(42), "\x01\x02\x03\x04\x05"},
        {L"loc_resources.dll", L"#42", "\x01\x02\x03\x04\x05"},
        // Present only as another type, or not at all.
        {L"loc_resources.dll", L"ONLYTEXT", "<null>"},
        {L"loc_resources.dll", L"MISSING", "<null>"},
        {L"loc_resources.dll", MAKEINTRESOURCEW(43), "<null>"},
        // The executable: by a null module name, and by the name of a module
        // that is not loaded.
        {nullptr, L"EXEONLY", "in the executable"},
        {L"loc_not_loaded.dll", L"EXEONLY", "in the executable"},
        {L"loc_not_loaded.dll", L"GREETING", "<null>"},
        {nullptr, L"GREETING", "<null>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(IS_INTRESOURCE(c.resource) ? std::to_string(reinterpret_cast<ULONG_PTR>(c.resource))
                                                 : opaltest::Narrow(c.resource));
        const CResourceDataLoader loader(c.module, c.resource);
        EXPECT_EQ(c.bytes, Bytes(loader));
        if (loader.GetData() == nullptr) {
            EXPECT_EQ(0u, loader.GetSize());
        }
    }
}

TEST_F(Resources, TheBytesLieInTheModuleImage) {
    const CResourceDataLoader loader(L"loc_resources.dll", L"GREETING");
    ASSERT_NE(nullptr, loader.GetData());
    MEMORY_BASIC_INFORMATION info{};
    ASSERT_NE(0u, ::VirtualQuery(loader.GetData(), &info, sizeof info));
    EXPECT_EQ(module_, info.AllocationBase);
}

TEST_F(Resources, AssignmentSharesTheBytesAndTheyOutliveTheLoader) {
    CResourceDataLoader target(L"loc_resources.dll", L"MISSING");
    ASSERT_EQ(nullptr, target.GetData());
    const unsigned char* kept = nullptr;
    {
        const CResourceDataLoader source(L"loc_resources.dll", MAKEINTRESOURCEW(42));
        CResourceDataLoader& self = (target = source);
        EXPECT_EQ(&target, &self);
        EXPECT_EQ(source.GetData(), target.GetData());
        EXPECT_EQ(source.GetSize(), target.GetSize());
        const CResourceDataLoader copy(source);
        EXPECT_EQ(source.GetData(), copy.GetData());
        kept = source.GetData();
    }
    EXPECT_EQ(std::string("\x01\x02\x03\x04\x05"), std::string(reinterpret_cast<const char*>(kept), 5));
    EXPECT_EQ(kept, target.GetData());
    // A failed loader assigned over a found one empties it.
    target = CResourceDataLoader(L"loc_resources.dll", L"ONLYTEXT");
    EXPECT_EQ(nullptr, target.GetData());
    EXPECT_EQ(0u, target.GetSize());
}

// The class has the caller-visible shape of its header: two fields, no
// virtual table.
struct TwoFields {
    const void* data;
    unsigned int size;
};
static_assert(sizeof(CResourceDataLoader) == sizeof(TwoFields), "two fields");
static_assert(!std::is_polymorphic<CResourceDataLoader>::value, "no virtual members");

}  // namespace
}  // namespace opaltest
