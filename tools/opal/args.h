// The opal tool's one grammar: every command and subcommand declares its
// usage once (a Verb), and one parser reads its arguments, answers --help and
// -h, and turns every wrong argument into a usage error that names it.
//
//   opal COMMAND [SUBCOMMAND] [OPTIONS] [--] ARGS...
//
// An argument that begins with '-' (other than "-" alone) is an option:
// unknown ones are usage errors, and "--" ends the options, so that an
// option is never taken for a path. Options that take a value accept it as
// the next argument or after '=' (--level=3).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace opaltool {

struct Option {
    const wchar_t* name;   // "--level"
    const wchar_t* value;  // the value's placeholder ("L"), or null for a flag
    const wchar_t* help;   // one line
};

// What the parser found: options by name, then the positional arguments.
class Parsed {
public:
    bool Has(std::wstring_view option) const;
    // The value of an option, or null when it was not given.
    const std::wstring* Value(std::wstring_view option) const;
    const std::vector<std::wstring>& Args() const { return m_Args; }

    void Set(std::wstring option, std::wstring value) { m_Options.emplace_back(std::move(option), std::move(value)); }
    void Add(std::wstring arg) { m_Args.push_back(std::move(arg)); }

private:
    std::vector<std::pair<std::wstring, std::wstring>> m_Options;
    std::vector<std::wstring> m_Args;
};

// One command or subcommand: `opal NAME ...`.
struct Verb {
    std::wstring name;     // "ls", "trace set"
    // The positional arguments: "NAME" required, "[NAME]" optional,
    // "NAME..." one or more, "[NAME...]" any number.
    std::vector<std::wstring> args;
    std::vector<Option> options;
    std::wstring summary;  // one line
    std::wstring details;  // further help text, may be empty
    std::function<int(const Verb&, const Parsed&)> run;
    // Replaces the synopsis built from the options and arguments.
    std::wstring synopsis = std::wstring();

    std::wstring Synopsis() const;
};

// A command of the tool: one verb of its own name, or subcommands.
struct Command {
    std::wstring name;
    std::wstring summary;
    std::vector<Verb> verbs;
    std::wstring details = std::wstring();  // the help of a command with subcommands

    bool HasSubcommands() const { return !(verbs.size() == 1 && verbs[0].name == name); }
    const Verb* Find(std::wstring_view subcommand) const;
};

// Runs a command; argv[0] is its name.
int RunCommand(const Command& command, int argc, wchar_t** argv);
// The help of a command, or of one of its subcommands, on standard output.
int PrintHelp(const Command& command);
int PrintHelp(const Verb& verb);

// A usage error: "opal NAME: PROBLEM" and the verb's usage on standard
// error; answers 2.
int UsageError(const Verb& verb, const std::wstring& problem);
int UsageError(const Command& command, const std::wstring& problem);

// A failure: "opal NAME: WHAT" on standard error; answers 1.
int Failure(const Verb& verb, const std::wstring& what);
// The same with the system's message for the error code.
int SystemFailure(const Verb& verb, const std::wstring& what, unsigned long error);

// A whole decimal number within [low, high] (digits with an optional sign,
// nothing else), or nothing.
std::optional<long long> ParseNumber(std::wstring_view text, long long low, long long high);

// A number within [low, high] or one of the names, each with its value
// (case-insensitive); nothing for anything else.
struct NamedValue {
    const wchar_t* name;
    int value;
};
std::optional<int> ParseNamedNumber(std::wstring_view text, int low, int high, const std::vector<NamedValue>& names);

}  // namespace opaltool
