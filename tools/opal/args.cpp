/*
 * Turns the arguments of one command into a call of its verb's run function, or into help or an
 * error message with an exit code. RunCommand picks the verb and has Parse sort the arguments into
 * a Parsed, so run sees only declared options and a fitting number of positional arguments. What
 * those values mean is left to run, which can check them with ParseNumber and ParseNamedNumber.
 * Help and usage texts are built from the same Verb that Parse checks against.
 */
#include "args.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cwchar>

#include "console.h"

namespace opaltool {
namespace {

bool IsHelp(std::wstring_view arg) { return arg == L"--help" || arg == L"-h"; }
// A lone "-" is positional, but "--" and "-5" count as options, so a negative positional number
// must come after "--".
bool IsOption(std::wstring_view arg) { return arg.size() > 1 && arg[0] == L'-'; }

// Lengths are passed explicitly because a view need not end in a null. The ordinal comparison
// ignores case without depending on the user's locale.
bool SameName(std::wstring_view a, std::wstring_view b) {
    return a.size() == b.size() && ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                                          static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// "NAME", "[NAME]", "NAME..." or "[NAME...]".
bool IsOptional(const std::wstring& arg) { return !arg.empty() && arg[0] == L'['; }
bool IsRepeated(const std::wstring& arg) { return arg.find(L"...") != std::wstring::npos; }
// Brackets go first because the dots stand inside them: "[NAME...]" becomes "NAME...", then
// "NAME". The dots must come last, since three characters are cut from the end.
std::wstring BareName(std::wstring arg) {
    if (IsOptional(arg)) arg = arg.substr(1, arg.size() - 2);
    if (IsRepeated(arg)) arg.resize(arg.size() - 3);
    return arg;
}

// Option names match exactly, case included, unlike subcommands. The pointer leads into
// verb.options.
const Option* FindOption(const Verb& verb, std::wstring_view name) {
    for (const auto& option : verb.options)
        if (name == option.name) return &option;
    return nullptr;
}

std::wstring Padded(std::wstring text, std::size_t width) {
    if (text.size() < width) text.resize(width, L' ');
    return text;
}

// The options and positional arguments of argv, checked against the verb;
// the problem (empty when none) names the argument that is wrong.
std::wstring Parse(const Verb& verb, int argc, wchar_t** argv, Parsed& parsed, bool& help) {
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (optionsEnded || !IsOption(arg)) {
            parsed.Add(arg);
            continue;
        }
        if (arg == L"--") {
            optionsEnded = true;
            continue;
        }
        // Ends parsing at once, so "--help --bogus" shows help while "--bogus --help" reports the
        // unknown option.
        if (IsHelp(arg)) {
            help = true;
            return std::wstring();
        }
        // Only the first '=' splits: "--level=3" has it at 7, giving "--level" and "3". Without
        // one, substr up to npos keeps the whole argument as the name.
        const std::size_t equals = arg.find(L'=');
        const std::wstring name = arg.substr(0, equals);
        const Option* option = FindOption(verb, name);
        if (option == nullptr) return L"unknown option '" + arg + L"'";
        // Value() finds only the first entry of a name, so a repeated option would otherwise be
        // ignored silently.
        if (parsed.Has(name)) return L"option '" + name + L"' given twice";
        if (option->value == nullptr) {
            if (equals != std::wstring::npos) return L"option '" + name + L"' takes no value";
            parsed.Set(name, std::wstring());
        } else if (equals != std::wstring::npos) {
            parsed.Set(name, arg.substr(equals + 1));
        } else if (i + 1 < argc) {
            // Takes the next argument whatever it looks like: "--level -5" yields "-5", and even
            // "--" or "--help" would become the value.
            parsed.Set(name, argv[++i]);
        } else {
            return L"option '" + name + L"' needs a value " + option->value;
        }
    }
    std::size_t required = 0, most = 0;
    bool unlimited = false;
    for (const auto& arg : verb.args) {
        if (!IsOptional(arg)) ++required;
        ++most;
        unlimited = unlimited || IsRepeated(arg);
    }
    const auto& given = parsed.Args();
    // Positional arguments fill the places from the left. With {"A", "B"} and one given, the
    // search starts at 1 and names B. Fewer given than required means a required place remains
    // from there on, so this loop always returns.
    if (given.size() < required) {
        for (std::size_t i = given.size(); i < verb.args.size(); ++i)
            if (!IsOptional(verb.args[i])) return L"missing " + BareName(verb.args[i]);
    }
    if (!unlimited && given.size() > most) return L"unexpected argument '" + given[most] + L"'";
    return std::wstring();
}

std::wstring UsageLines(const Command& command) {
    if (!command.HasSubcommands()) return L"usage: opal " + command.verbs[0].Synopsis();
    std::wstring text;
    // The seven blanks match the width of "usage: ", which lines up the synopses.
    for (const auto& verb : command.verbs) text += (text.empty() ? L"usage: opal " : L"\n       opal ") + verb.Synopsis();
    return text;
}

// The text wrapped at 78 columns; a line that begins with a blank is kept
// as it is (an example).
std::wstring Wrapped(const std::wstring& text, std::size_t indent = 0) {
    constexpr std::size_t kWidth = 78;
    std::wstring out;
    std::size_t start = 0;
    // The bound includes size() so that an empty text or a final newline still yields a line. For
    // "a\nb", start goes 0, 2, 4 and the loop ends.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(L'\n', start), text.size());
        const std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line[0] == L' ') {
            out += line + L"\n";
        } else {
            std::wstring current(indent, L' ');
            std::size_t at = 0;
            while (at < line.size()) {
                std::size_t next = line.find(L' ', at);
                if (next == std::wstring::npos) next = line.size();
                const std::wstring word = line.substr(at, next - at);
                // The 1 is the blank before the word: 70 columns and a word of 7 make 78 and stay,
                // a word of 8 moves down. A word too long for any line is kept whole, because an
                // empty line is never broken.
                if (current.size() > indent && current.size() + 1 + word.size() > kWidth) {
                    out += current + L"\n";
                    current.assign(indent, L' ');
                }
                if (current.size() > indent) current += L' ';
                current += word;
                at = next + 1;
            }
            out += current + L"\n";
        }
        start = end + 1;
    }
    return out;
}

std::wstring HelpHint(const std::wstring& name) { return L"(opal help " + name + L" says more)"; }

}  // namespace

bool Parsed::Has(std::wstring_view option) const { return Value(option) != nullptr; }

// The pointer leads into m_Options, so a later Set may invalidate it.
const std::wstring* Parsed::Value(std::wstring_view option) const {
    for (const auto& [name, value] : m_Options)
        if (name == option) return &value;
    return nullptr;
}

std::wstring Verb::Synopsis() const {
    if (!synopsis.empty()) return name + L" " + synopsis;
    std::wstring text = name;
    for (const auto& option : options)
        text += std::wstring(L" [") + option.name + (option.value ? std::wstring(L" ") + option.value : L"") + L"]";
    for (const auto& arg : args) text += L" " + arg;
    return text;
}

// A subcommand's verb carries the full name: for "trace", substr(6) of "trace set" is "set". The
// size test keeps substr in range.
const Verb* Command::Find(std::wstring_view subcommand) const {
    for (const auto& verb : verbs)
        if (verb.name.size() > name.size() &&
            SameName(std::wstring_view(verb.name).substr(name.size() + 1), subcommand))
            return &verb;
    return nullptr;
}

int PrintHelp(const Verb& verb) {
    std::wstring text = L"usage: opal " + verb.Synopsis() + L"\n\n" + Wrapped(verb.summary);
    if (!verb.options.empty()) {
        text += L"\noptions:\n";
        for (const auto& option : verb.options) {
            const std::wstring left =
                std::wstring(L"  ") + option.name + (option.value ? std::wstring(L" ") + option.value : L"");
            text += Padded(left, 20) + option.help + L"\n";
        }
    }
    if (!verb.details.empty()) text += L"\n" + Wrapped(verb.details);
    Print(text);
    return kOk;
}

int PrintHelp(const Command& command) {
    if (!command.HasSubcommands()) return PrintHelp(command.verbs[0]);
    std::wstring text = L"usage: opal " + command.name + L" SUBCOMMAND [ARGS...]\n\n" + Wrapped(command.summary) +
                        L"\nsubcommands:\n";
    for (const auto& verb : command.verbs) text += L"  opal " + verb.Synopsis() + L"\n" + Wrapped(verb.summary, 6);
    if (!command.details.empty()) text += L"\n" + Wrapped(command.details);
    text += L"\nopal help " + command.name + L" SUBCOMMAND, or opal " + command.name +
            L" SUBCOMMAND --help, describes one.\n";
    Print(text);
    return kOk;
}

int UsageError(const Verb& verb, const std::wstring& problem) {
    PrintError(L"opal " + verb.name + L": " + problem + L"\nusage: opal " + verb.Synopsis() + L"\n" +
               HelpHint(verb.name));
    return kUsage;
}

int UsageError(const Command& command, const std::wstring& problem) {
    PrintError(L"opal " + command.name + L": " + problem + L"\n" + UsageLines(command) + L"\n" +
               HelpHint(command.name));
    return kUsage;
}

int Failure(const Verb& verb, const std::wstring& what) {
    PrintError(L"opal " + verb.name + L": " + what);
    return kFailed;
}

int SystemFailure(const Verb& verb, const std::wstring& what, unsigned long error) {
    return Failure(verb, what + L": " + SystemMessage(error));
}

int RunCommand(const Command& command, int argc, wchar_t** argv) {
    const Verb* verb = nullptr;
    int first = 1;
    if (!command.HasSubcommands()) {
        verb = &command.verbs[0];
    } else {
        if (argc < 2) return UsageError(command, L"missing SUBCOMMAND");
        const std::wstring sub = argv[1];
        if (IsHelp(sub)) return PrintHelp(command);
        // Options belong after the subcommand; "--" is refused here too.
        if (IsOption(sub)) return UsageError(command, L"unknown option '" + sub + L"'");
        verb = command.Find(sub);
        if (verb == nullptr) return UsageError(command, L"unknown subcommand '" + sub + L"'");
        first = 2;
    }
    Parsed parsed;
    bool help = false;
    const std::wstring problem = Parse(*verb, argc - first, argv + first, parsed, help);
    // Parse reports help with an empty problem, so without this test the verb would run with
    // half-read arguments.
    if (help) return PrintHelp(*verb);
    if (!problem.empty()) return UsageError(*verb, problem);
    return verb->run(*verb, parsed);
}

std::optional<long long> ParseNumber(std::wstring_view text, long long low, long long high) {
    const std::wstring copy(text);
    // 24 characters leave ample room for a sign and the 19 digits of the largest value; longer
    // text is refused even if it is all leading zeros.
    if (copy.empty() || copy.size() > 24) return std::nullopt;
    std::size_t at = copy[0] == L'-' || copy[0] == L'+' ? 1 : 0;
    if (at == copy.size()) return std::nullopt;
    // wcstoll would skip leading blanks and stop quietly at other characters, so " 5" and "5x" are
    // refused beforehand.
    for (std::size_t i = at; i < copy.size(); ++i)
        if (copy[i] < L'0' || copy[i] > L'9') return std::nullopt;
    wchar_t* end = nullptr;
    // wcstoll sets errno on overflow but does not clear it on success. 9223372036854775808 passes
    // the digit check and is caught only by this.
    errno = 0;
    const long long value = std::wcstoll(copy.c_str(), &end, 10);
    if (errno != 0 || *end != L'\0' || value < low || value > high) return std::nullopt;
    return value;
}

std::optional<int> ParseNamedNumber(std::wstring_view text, int low, int high, const std::vector<NamedValue>& names) {
    // Names come before numbers and skip the range check, so a name may stand for a value outside
    // [low, high].
    for (const auto& named : names)
        if (SameName(text, named.name)) return named.value;
    const auto number = ParseNumber(text, low, high);
    if (!number) return std::nullopt;
    return static_cast<int>(*number);
}

}  // namespace opaltool
