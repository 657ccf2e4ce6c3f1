// The kit's part for the tracer tests: settings blocks of their own, files
// in a folder of the test process, the tracer's registry values put back as
// they were, and the tracer's child program.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "opal/tracer.h"
#include "support/test_kit.h"

namespace opaltest {

// An id that no process has, different for every call and every test
// process: its section is a block of the test's own.
std::uint32_t FreshProcessId();

// A tracer on a new block of its own: as created (from the defaults and
// this program's registry values), or set to a level, an output mode and a
// log file when one is given.
struct ScratchTracer {
    ScratchTracer();
    explicit ScratchTracer(std::int32_t level, std::int32_t mode = 0, const std::wstring& log = L"");
    std::uint32_t m_Id;
    orvex::trace::Tracer m_Tracer;
    orvex::trace::TracerSettings& Block() { return *m_Tracer.GetBlock(); }
};

// Attaches the module tracer of the test program to a block of its own for
// the lifetime of the object.
struct ScratchModuleTracer {
    explicit ScratchModuleTracer(std::int32_t level, std::int32_t mode, const std::wstring& log);
    ~ScratchModuleTracer();
};

// A folder of this test process under the temporary folder, removed with
// everything in it at the end of the program. NewPath gives a file name in
// it that no earlier call gave.
std::wstring TestFolder();
std::wstring NewPath(const std::wstring& stem, const std::wstring& extension = L".log");

// Registry values under HKCU\Software\OrvexSoft, each put back as it was
// (or deleted) when the object goes; the key itself is removed when it did
// not exist before and is left empty.
class TracerRegistry {
public:
    TracerRegistry();
    ~TracerRegistry();
    TracerRegistry(const TracerRegistry&) = delete;
    TracerRegistry& operator=(const TracerRegistry&) = delete;

    void SetText(const std::wstring& name, const std::wstring& value);
    void SetNumber(const std::wstring& name, DWORD value);
    void Delete(const std::wstring& name);
    bool Has(const std::wstring& name) const;
    std::wstring Text(const std::wstring& name) const;
    DWORD Number(const std::wstring& name) const;
    // Removes the key for a while; false when it holds values that are not
    // this object's to remove.
    bool RemoveKey();

    // "trace_tests_Log", "trace_tests_pid".
    static std::wstring LogValue();
    static std::wstring PidValue();

private:
    struct Saved {
        std::wstring m_Name;
        bool m_Existed;
        DWORD m_Type;
        std::vector<BYTE> m_Data;
    };
    void Remember(const std::wstring& name);

    bool m_KeyExisted = false;
    std::vector<Saved> m_Saved;
};

std::wstring TraceChildProgram();  // trace_child.exe beside the test program

}  // namespace opaltest
