// Output and argument helpers shared by the opal tool's commands.
#pragma once

#include <string>

namespace opaltool {

// Writes text to standard output: to the console as UTF-16, elsewhere
// (pipes, files) as UTF-8.
void Print(const std::wstring& text);
void PrintLine(const std::wstring& text = std::wstring());
void PrintError(const std::wstring& text);

// Exit codes.
constexpr int kOk = 0;
constexpr int kFailed = 1;   // the library answered failure
constexpr int kUsage = 2;    // unknown command or missing arguments

// Prints "usage: opal USAGE" to standard error and answers kUsage.
int UsageError(const std::wstring& usage);

// One command of the tool: `opal NAME ARGS...`.
struct Command {
    const wchar_t* name;
    const wchar_t* usage;    // arguments, after the name
    const wchar_t* summary;  // one line for the help text
    int (*run)(int argc, wchar_t** argv);  // argv[0] is the command name
};

}  // namespace opaltool
