// Uses OPal's class interface and the tracer from C++17: a temporary file in
// the process's own folder, an exception across the DLL boundary, and the
// tracer linked into this program tracing by the same per-process settings
// as OPal.dll. Exits 0 when every answer is the expected one.
#include <cstdio>
#include <exception>
#include <string>

#include <opal/opal.h>
#include <opal/temp_file_manager.h>
#include <opal/tracer.h>

namespace {

int failures = 0;

void Expect(bool ok, const char* what) {
    if (!ok) {
        std::printf("FAILED: %s\n", what);
        ++failures;
    }
}

}  // namespace

int main() {
    try {
        orvex::pal::OrvexTempFileManager temp(L"consumer");
        const std::wstring file = temp.GetTempFile(L"page");
        Expect(!file.empty() && opal_File_Exists(file.c_str()) == 1, "a new temporary file exists");
        Expect(temp.DeleteContentTempDirectory() == 1, "the folder goes with its files");
        Expect(opal_File_Exists(file.c_str()) == 0, "the file went with its folder");
    } catch (const std::exception& e) {
        std::printf("FAILED: the temporary-file manager threw: %s\n", e.what());
        ++failures;
    }

    // A Tracer of this program maps the same settings block as the DLL's.
    orvex::trace::Tracer tracer;
    const auto* dllBlock = static_cast<const orvex::trace::TracerSettings*>(opal_GetTracerMemBlock());
    std::int32_t level = 0;
    Expect(dllBlock != nullptr && tracer.GetLevel(level), "both tracers have the block");
    Expect(tracer.SetLevel(orvex::trace::kWarning) && dllBlock != nullptr && dllBlock->Level == orvex::trace::kWarning,
           "a level set here is the level OPal.dll sees");
    tracer.SetLevel(level);

    std::printf("OPal %s from C++: temporary files and tracer\n", OPAL_VERSION_STRING);
    return failures == 0 ? 0 : 1;
}
