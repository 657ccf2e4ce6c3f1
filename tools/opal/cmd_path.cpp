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

// Both the size BufferVerb allocates and the capacity each operation tells the library. The two
// must stay equal, or the library could be told of room that is not there.
constexpr unsigned kCapacity = 32768;

using Args = std::vector<std::wstring>;

// An operation that writes a buffer of kCapacity characters.
struct BufferOperation {
    // The word after "path" on the command line; BufferVerb adds the prefix.
    const wchar_t* name;
    // The operands by position. An entry must name as many as its run function reads: combine
    // names two and reads a[0] and a[1].
    std::vector<std::wstring> args;
    const wchar_t* summary;
    // A plain function pointer, so the lambdas in the table cannot capture anything. It returns
    // the library's answer unchanged for Report to judge.
    int (*run)(const Args& a, wchar_t* out);
};

// A new buffer operation needs only an entry here, since MakeCommand turns each one into a verb in
// table order. The lambdas also hide a difference in parameter order: relativeto passes the buffer
// before its capacity, the others after it.
const BufferOperation kOperations[] = {
    {L"combine", {L"FIRST", L"SECOND"}, L"SECOND joined to FIRST (SECOND alone when it is rooted)",
     [](const Args& a, wchar_t* out) { return opal_Path_Combine(a[0].c_str(), a[1].c_str(), kCapacity, out); }},
    {L"changeextension", {L"PATH", L"EXTENSION"}, L"PATH with its extension replaced",
     [](const Args& a, wchar_t* out) {
         // An empty EXTENSION reaches the library as an empty string, while removeextension passes
         // null, so the two remain different requests.
         return opal_Path_ChangeExtension(a[0].c_str(), a[1].c_str(), kCapacity, out);
     }},
    {L"removeextension", {L"PATH"}, L"PATH without its extension",
     [](const Args& a, wchar_t* out) { return opal_Path_ChangeExtension(a[0].c_str(), nullptr, kCapacity, out); }},
    {L"extension", {L"PATH"}, L"the extension of PATH, with its dot",
     [](const Args& a, wchar_t* out) { return opal_Path_GetExtension(a[0].c_str(), kCapacity, out); }},
    {L"filename", {L"PATH"}, L"the last component of PATH",
     [](const Args& a, wchar_t* out) { return opal_Path_GetFileName(a[0].c_str(), kCapacity, out); }},
    {L"stem", {L"PATH"}, L"the last component of PATH without its extension",
     [](const Args& a, wchar_t* out) {
         return opal_Path_GetFileNameWithoutExtension(a[0].c_str(), kCapacity, out);
     }},
    {L"directoryname", {L"PATH"}, L"PATH without its last component",
     [](const Args& a, wchar_t* out) { return opal_Path_GetDirectoryName(a[0].c_str(), kCapacity, out); }},
    {L"fullpath", {L"PATH"}, L"PATH made absolute and normalised",
     [](const Args& a, wchar_t* out) { return opal_Path_GetFullPath(a[0].c_str(), kCapacity, out); }},
    {L"relativeto", {L"BASE", L"PATH"}, L"PATH relative to the folder BASE",
     [](const Args& a, wchar_t* out) { return opal_Path_RelativeTo(a[0].c_str(), a[1].c_str(), out, kCapacity); }},
    {L"addbackslash", {L"PATH"}, L"PATH with a final backslash",
     [](const Args& a, wchar_t* out) { return opal_PathAddBackslash(a[0].c_str(), kCapacity, out); }},
    {L"quotespaces", {L"PATH"}, L"PATH in quotes when it holds a space",
     [](const Args& a, wchar_t* out) { return opal_PathQuoteSpaces(a[0].c_str(), kCapacity, out); }},
};

// The result of a buffer operation, or a failure when the library answers 0.
int Report(const Verb& verb, int answer, const wchar_t* result) {
    // Only exactly 1 counts as success. For other answers the result text is ignored, whatever the
    // buffer holds.
    if (answer != 1) return Failure(verb, L"no result (the library answered " + std::to_wstring(answer) + L")");
    PrintLine(result);
    return kOk;
}

// The lambda captures a copy of the function pointer, not a reference to op, so the verb does not
// depend on the table entry after this returns.
Verb BufferVerb(const BufferOperation& op) {
    return {std::wstring(L"path ") + op.name, op.args, {}, op.summary, L"",
            [run = op.run](const Verb& verb, const Parsed& parsed) {
                // A new zero-filled buffer for each run, so it reads as an empty string until the
                // library writes to it.
                std::vector<wchar_t> out(kCapacity, L'\0');
                const int answer = run(parsed.Args(), out.data());
                return Report(verb, answer, out.data());
            }};
}

// A question: exit status 0 for true, 1 for false, nothing printed.
Verb Question(const wchar_t* name, const wchar_t* summary, int (*test)(const opal_char*)) {
    // An answer other than 1 counts as false, and false shares its exit status with failure, so a
    // script cannot tell the two apart by status.
    return {std::wstring(L"path ") + name, {L"PATH"}, {}, summary,
            L"Prints nothing: the exit status is 0 for true, 1 for false.",
            [test](const Verb&, const Parsed& parsed) { return test(parsed.Args()[0].c_str()) == 1 ? kOk : kFailed; }};
}

int RemoveBackslash(const Verb& verb, const Parsed& parsed) {
    // The library edits the path in place, so it gets a writable copy. Copying by iterators leaves
    // out the terminator, which the next line adds.
    std::vector<wchar_t> path(parsed.Args()[0].begin(), parsed.Args()[0].end());
    path.push_back(L'\0');
    // This function answers with a pointer, so null is translated into the 0 that Report turns
    // into a failure message. The pointer serves only for this test; the text printed is the
    // edited buffer from its start.
    if (opal_PathRemoveBackslash(path.data()) == nullptr) return Report(verb, 0, L"");
    PrintLine(path.data());
    return kOk;
}

// The screen's device context, released when it goes.
class ScreenDC {
public:
    // A null window asks for the device context of the whole screen. It can fail, which is why the
    // destructor tests before releasing.
    ScreenDC() : m_DC(::GetDC(nullptr)) {}
    ~ScreenDC() {
        if (m_DC != nullptr) ::ReleaseDC(nullptr, m_DC);
    }
    // A copy would release the same device context a second time.
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    HDC get() const { return m_DC; }

private:
    HDC m_DC;
};

int CompactPath(const Verb& verb, const Parsed& parsed) {
    // The upper limit is the largest signed 32-bit value, so the cast to unsigned below keeps the
    // number unchanged. Zero is accepted.
    const auto width = ParseNumber(parsed.Args()[1], 0, 0x7FFFFFFF);
    if (!width) return UsageError(verb, L"WIDTH: not a number of pixels: '" + parsed.Args()[1] + L"'");
    std::vector<wchar_t> out(kCapacity, L'\0');
    // Held until the function returns, so it outlasts the library call that measures with it and
    // is released whatever the answer.
    const ScreenDC dc;
    const int answer = opal_PathCompactPath(dc.get(), parsed.Args()[0].c_str(), static_cast<unsigned>(*width),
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
    // The table's verbs come first. Those added by hand below do not fit its shape: they edit in
    // place, need a number and a device context, answer by status or take no operand.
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
    // Built once, at the first call. MakeCommand reads kOperations, whose vectors are set up at
    // program start, so this must not be called from the initialiser of a global in another source
    // file.
    static const Command command = MakeCommand();
    return command;
}

}  // namespace opaltool
