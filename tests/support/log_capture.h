// Points this process's tracer block at a log file of the test for error
// reports (level 3, log-file output) and puts the block back afterwards, and
// reads the error records back from the log.
#pragma once

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "opal/opal.h"
#include "opal/tracer.h"
#include "support/test_kit.h"

namespace opaltest {

class LogCapture {
public:
    explicit LogCapture(const std::wstring& logFile) : m_Path(logFile) {
        m_Block = static_cast<orvex::trace::TracerSettings*>(opal_GetTracerMemBlock());
        if (m_Block == nullptr) return;
        m_Saved = *m_Block;
        m_Block->Level = orvex::trace::kTrace;
        m_Block->OutputMode = orvex::trace::kOutputLogFile;
        std::fill(std::begin(m_Block->LogFile), std::end(m_Block->LogFile), L'\0');
        m_Path.copy(m_Block->LogFile, orvex::trace::kPathUnits - 1);
    }
    ~LogCapture() {
        if (m_Block != nullptr) *m_Block = m_Saved;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool mapped() const { return m_Block != nullptr; }
    // The log as written (8-bit text, line feeds stored as CR LF).
    std::string Content() const { return ReadFileBytes(m_Path); }

    // The records of the error-report form in the log: each follows a line
    // break and is "[hh:mm:ss:mmm]: ", a tab and the message; line feeds
    // inside a message are stored as CR LF like every other.
    static std::vector<std::string> ErrorRecords(const std::string& log) {
        std::vector<std::string> records;
        const std::string start = "\r\n[";
        size_t at = log.find(start);
        while (at != std::string::npos) {
            const size_t next = NextRecord(log, at + start.size());
            const std::string record = log.substr(at + 2, (next == std::string::npos ? log.size() : next) - at - 2);
            if (IsTimeStamped(record)) records.push_back(Unix(record.substr(17)));
            at = next;
        }
        return records;
    }

private:
    static bool IsTimeStamped(const std::string& r) {
        static const char pattern[] = "[00:00:00:000]: \t";
        if (r.size() < sizeof pattern - 1) return false;
        for (size_t i = 0; i + 1 < sizeof pattern; ++i) {
            if (pattern[i] == '0' ? !(r[i] >= '0' && r[i] <= '9') : r[i] != pattern[i]) return false;
        }
        return true;
    }
    // The next line break that begins a time-stamped record.
    static size_t NextRecord(const std::string& log, size_t from) {
        for (size_t at = log.find("\r\n", from); at != std::string::npos; at = log.find("\r\n", at + 2))
            if (IsTimeStamped(log.substr(at + 2, 17))) return at;
        return std::string::npos;
    }
    static std::string Unix(std::string text) {
        for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) text.erase(at, 1);
        return text;
    }

    std::wstring m_Path;
    orvex::trace::TracerSettings* m_Block = nullptr;
    orvex::trace::TracerSettings m_Saved{};
};

}  // namespace opaltest
