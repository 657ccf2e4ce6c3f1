// opal path OPERATION ARGS...: runs one path operation of the library and
// prints its result alone. An answer of 0 is exit status 1 with a message
// on standard error; the questions (isrooted, isvalid) answer by the exit
// status alone.

#include <windows.h>

#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "opal/opal.h"

namespace opaltool {
namespace {

// Implements the subcommands of one command, nearly all from a table: each row of kOperations
// pairs a library call with its help text and, for some rows, a function that explains a failure.
// MakeCommand turns the rows into verbs through BufferVerb and adds by hand the ones that don't
// fit that shape. When a verb runs, its handler calls the library, and Report or the handler
// itself turns the answer into one printed line or a failure. Handlers index their arguments
// unchecked, so they depend on the argument names each verb declares.
constexpr unsigned kCapacity = 32768;

using Args = std::vector<std::wstring>;

// An operation that writes a buffer of kCapacity characters, and the cause
// it names when the library answers 0 (null: the answer alone).
struct BufferOperation {
    const wchar_t* name;
    // Must declare as many required arguments as `run` and `cause` index: a function reading a[1]
    // needs two names here.
    std::vector<std::wstring> args;
    const wchar_t* summary;
    // A plain function pointer, so the table's lambdas can't capture anything; all they work on
    // arrives through `a` and `out`.
    int (*run)(const Args& a, wchar_t* out);
    std::wstring (*cause)(const Args& a) = nullptr;
};

// The volume of a full path: "C:" for a drive, "\\server\share" for a
// network path, empty for anything else.
std::wstring VolumeOf(const std::wstring& path) {
    // Zero-filled, and the answer of the call below is not looked at: if nothing is written, the
    // text reads as empty and so does the volume.
    std::vector<wchar_t> full(kCapacity, L'\0');
    opal_Path_GetFullPath(path.c_str(), kCapacity, full.data());
    const std::wstring text(full.data());
    if (text.size() >= 2 && text[1] == L':') return text.substr(0, 2);
    const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    if (text.size() > 2 && separator(text[0]) && separator(text[1])) {
        // Takes two components after the leading separators. For "\\server\share\x" the first pass
        // stops at 8 and steps over the separator to 9, the second stops at 14, giving
        // "\\server\share". With only "\\server" the end stays at 8 and the whole text is
        // returned.
        std::size_t end = 2;
        for (int parts = 0; parts < 2 && end <= text.size(); ++parts) {
            while (end < text.size() && !separator(text[end])) ++end;
            if (parts == 0 && end < text.size()) ++end;
        }
        return text.substr(0, end);
    }
    return L"";
}

// Ordinal comparison, independent of the user's locale, so "C:" and "c:" count as one volume.
bool SameNoCase(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                  TRUE) == CSTR_EQUAL;
}

// Works out the reason after the fact by resolving both paths again and comparing their volumes.
// C:\a and D:\b give "different drives (C: and D:)"; two paths on the same volume fall through to
// the general message.
std::wstring NoRelativePath(const Args& a) {
    const std::wstring from = VolumeOf(a[0]), to = VolumeOf(a[1]);
    if (!SameNoCase(from, to)) {
        // Two characters can only be a drive here, since a network volume from VolumeOf has at
        // least three.
        const bool drives = from.size() == 2 && to.size() == 2;
        return std::wstring(L"no relative path between ") + (drives ? L"different drives" : L"different volumes") +
               L" (" + (from.empty() ? L"none" : from) + L" and " + (to.empty() ? L"none" : to) + L")";
    }
    return L"no relative path from '" + a[0] + L"' to '" + a[1] + L"'";
}

std::wstring EmptyPath(const Args&) { return L"the path is empty"; }

const BufferOperation kOperations[] = {
    {L"combine", {L"FIRST", L"SECOND"}, L"SECOND joined to FIRST (SECOND alone when it is rooted)",
     [](const Args& a, wchar_t* out) { return opal_Path_Combine(a[0].c_str(), a[1].c_str(), kCapacity, out); },
     [](const Args& a) {
         // Deduced from the arguments alone: the library's 0 doesn't tell these cases apart.
         return std::wstring(a[0].empty() && a[1].empty() ? L"both paths are empty" : L"the result is too long");
     }},
    {L"changeextension", {L"PATH", L"EXTENSION"}, L"PATH with its extension replaced",
     [](const Args& a, wchar_t* out) {
         return opal_Path_ChangeExtension(a[0].c_str(), a[1].c_str(), kCapacity, out);
     }},
    {L"removeextension", {L"PATH"}, L"PATH without its extension",
     [](const Args& a, wchar_t* out) { return opal_Path_ChangeExtension(a[0].c_str(), nullptr, kCapacity, out); }},
    {L"extension", {L"PATH"}, L"the extension of PATH, with its dot",
     [](const Args& a, wchar_t* out) { return opal_Path_GetExtension(a[0].c_str(), kCapacity, out); }},
    {L"filename", {L"PATH"}, L"the last component of PATH",
     [](const Args& a, wchar_t* out) { return opal_Path_GetFileName(a[0].c_str(), kCapacity, out); },
     EmptyPath},
    {L"stem", {L"PATH"}, L"the last component of PATH without its extension",
     [](const Args& a, wchar_t* out) {
         return opal_Path_GetFileNameWithoutExtension(a[0].c_str(), kCapacity, out);
     },
     EmptyPath},
    {L"directoryname", {L"PATH"}, L"PATH without its last component",
     [](const Args& a, wchar_t* out) { return opal_Path_GetDirectoryName(a[0].c_str(), kCapacity, out); },
     EmptyPath},
    {L"fullpath", {L"PATH"}, L"PATH made absolute and normalised",
     [](const Args& a, wchar_t* out) { return opal_Path_GetFullPath(a[0].c_str(), kCapacity, out); }},
    {L"relativeto", {L"BASE", L"PATH"}, L"PATH relative to the folder BASE",
     [](const Args& a, wchar_t* out) { return opal_Path_RelativeTo(a[0].c_str(), a[1].c_str(), out, kCapacity); },
     NoRelativePath},
    {L"addbackslash", {L"PATH"}, L"PATH with a final backslash",
     [](const Args& a, wchar_t* out) { return opal_PathAddBackslash(a[0].c_str(), kCapacity, out); },
     EmptyPath},
    {L"quotespaces", {L"PATH"}, L"PATH in quotes when it holds a space",
     [](const Args& a, wchar_t* out) { return opal_PathQuoteSpaces(a[0].c_str(), kCapacity, out); },
     [](const Args& a) { return std::wstring(a[0].empty() ? L"the path is empty" : L"the path holds no space"); }},
};

// The result of a buffer operation, or a failure naming its cause when the
// library answers 0.
int Report(const Verb& verb, int answer, const wchar_t* result, const std::wstring& cause = L"") {
    // Success is exactly 1; any other answer fails, and `result` is then ignored.
    if (answer != 1)
        return Failure(verb, cause.empty() ? L"no result (the library answered " + std::to_wstring(answer) + L")"
                                           : cause);
    PrintLine(result);
    return kOk;
}

Verb BufferVerb(const BufferOperation& op) {
    return {std::wstring(L"path ") + op.name, op.args, {}, op.summary, L"",
            [run = op.run, cause = op.cause](const Verb& verb, const Parsed& parsed) {
                std::vector<wchar_t> out(kCapacity, L'\0');
                const int answer = run(parsed.Args(), out.data());
                // The cause is computed only after a failure, because it may call the library
                // again, and only when the row has one, because calling a null pointer would
                // crash.
                return Report(verb, answer, out.data(),
                              answer != 1 && cause != nullptr ? cause(parsed.Args()) : std::wstring());
            }};
}

// A question: exit status 0 for true, 1 for false, nothing printed.
Verb Question(const wchar_t* name, const wchar_t* summary, int (*test)(const opal_char*)) {
    return {std::wstring(L"path ") + name, {L"PATH"}, {}, summary,
            L"Prints nothing: the exit status is 0 for true, 1 for false.",
            [test](const Verb&, const Parsed& parsed) { return test(parsed.Args()[0].c_str()) == 1 ? kOk : kFailed; }};
}

int RemoveBackslash(const Verb& verb, const Parsed& parsed) {
    // The library edits the text in place, while the parsed arguments are const, so it gets a
    // writable copy with its own terminator.
    std::vector<wchar_t> path(parsed.Args()[0].begin(), parsed.Args()[0].end());
    path.push_back(L'\0');
    // A null answer is reported as an empty path; the 0 passed here only selects Report's failure
    // branch.
    if (opal_PathRemoveBackslash(path.data()) == nullptr) return Report(verb, 0, L"", EmptyPath({}));
    PrintLine(path.data());
    return kOk;
}

// The screen's device context, released when it goes.
class ScreenDC {
public:
    // A null window asks for the whole screen's context. GetDC can fail, so m_DC may be null, and
    // the destructor then releases nothing.
    ScreenDC() : m_DC(::GetDC(nullptr)) {}
    ~ScreenDC() {
        if (m_DC != nullptr) ::ReleaseDC(nullptr, m_DC);
    }
    // A copy would release the same context twice.
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    HDC Get() const { return m_DC; }

private:
    HDC m_DC;
};

int CompactPath(const Verb& verb, const Parsed& parsed) {
    // The upper bound keeps the cast to unsigned below lossless. "-1" and "12px" both end as usage
    // errors, before any device context is taken.
    const auto width = ParseNumber(parsed.Args()[1], 0, 0x7FFFFFFF);
    if (!width) return UsageError(verb, L"WIDTH: not a number of pixels: '" + parsed.Args()[1] + L"'");
    std::vector<wchar_t> out(kCapacity, L'\0');
    // Has to outlive the call below, which is handed its context; it is released on return.
    const ScreenDC dc;
    const int answer = opal_PathCompactPath(dc.Get(), parsed.Args()[0].c_str(), static_cast<unsigned>(*width),
                                            kCapacity, out.data());
    return Report(verb, answer, out.data());
}

int Separator(const Verb&, const Parsed&) {
    PrintLine(opal_Path_DirectorySeparatorChar_ToString());
    return kOk;
}

Command MakeCommand() {
    Command command{L"path", L"path operations of the library: one result per line, or an answer by exit status",
                    {}, L"A result that the library refuses (it answers 0) is exit status 1, with a message on "
                        L"standard error."};
    for (const auto& op : kOperations) command.verbs.push_back(BufferVerb(op));
    command.verbs.push_back({L"path removebackslash", {L"PATH"}, {}, L"PATH without one final backslash", L"",
                             RemoveBackslash});
    command.verbs.push_back({L"path compactpath", {L"PATH", L"WIDTH"}, {},
                             L"PATH shortened with an ellipsis to fit WIDTH pixels on the screen", L"", CompactPath});
    command.verbs.push_back(Question(L"isrooted", L"is PATH rooted?", opal_Path_IsRooted));
    command.verbs.push_back(Question(L"isvalid", L"is PATH a valid path?", opal_Path_IsValid));
    command.verbs.push_back({L"path separator", {}, {}, L"the directory separator", L"", Separator});
    return command;
}

}  // namespace

const Command& PathCommand() {
    // Built once, on the first call, and the reference stays good until the program exits. It
    // reads kOperations, which is itself constructed at startup, so another file's static
    // initialiser must not call this.
    static const Command command = MakeCommand();
    return command;
}

}  // namespace opaltool
