// Output helpers shared by the opal tool's commands.
#pragma once

#include <string>

namespace opaltool {

// Writes text to standard output: to the console as UTF-16, elsewhere
// (pipes, files) as UTF-8.
void Print(const std::wstring& text);
void PrintLine(const std::wstring& text = std::wstring());
void PrintError(const std::wstring& text);

// The system's message for an error code (FormatMessageW), without its
// final line break; "error N" when the system has none.
std::wstring SystemMessage(unsigned long error);

// Exit codes.
constexpr int kOk = 0;       // success, or the answer "true"
constexpr int kFailed = 1;   // a failure, or the answer "false"
constexpr int kUsage = 2;    // a wrong command line

}  // namespace opaltool
