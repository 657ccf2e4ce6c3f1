// opal: a console front end to OPal.dll for people and scripts.

#include <exception>
#include <string>

#include "commands.h"
#include "console.h"
#include "base/text.h"

namespace opaltool {
namespace {

// Holds functions, not objects, so that each command is built when first asked for. The order here
// is the order of the help listing, and a command missing from this table cannot be run.
const Command& (*const kCommands[])() = {
    InfoCommand, PathCommand, LsCommand, RmtreeCommand, TempCommand, TraceCommand, Md5Command, UuidCommand,
    NowCommand, PdfDateCommand, ConvertCommand, AlertCommand, LoadCommand, ResourceCommand, CharCommand,
};

// Compares names exactly, case included, and returns null when none matches.
const Command* FindCommand(const std::wstring& name) {
    for (auto command : kCommands)
        if (command().name == name) return &command();
    return nullptr;
}

std::wstring Overview() {
    std::wstring text =
        L"opal: use the OPal platform library from the command line\n\n"
        L"usage: opal COMMAND [ARGS...]\n"
        L"       opal help [COMMAND [SUBCOMMAND]]    (or opal COMMAND [SUBCOMMAND] --help)\n"
        L"       opal --version                      this program's version and the library's\n\n"
        L"commands:\n";
    for (auto command : kCommands) {
        std::wstring name = command().name;
        // Pads short names to eight columns so that the summaries line up: "ls" gets six spaces.
        // The larger of the two sizes is used because a plain resize to 8 would cut a longer name.
        name.resize(name.size() < 8 ? 8 : name.size(), L' ');
        text += L"  " + name + L" " + command().summary + L"\n";
    }
    text +=
        L"\nResults go to standard output, one value per line; questions answer by the exit status alone.\n"
        L"Exit status: 0 success or true, 1 failure or false (the reason on standard error),\n"
        L"2 a wrong command line (the argument at fault on standard error).\n"
        L"An argument that begins with '-' is an option; '--' ends the options.\n";
    return text;
}

int OverviewError(const std::wstring& problem) {
    PrintError(L"opal: " + problem + L"\nusage: opal COMMAND [ARGS...]\n(opal help lists the commands)");
    return kUsage;
}

// opal help [COMMAND [SUBCOMMAND]]
int Help(int argc, wchar_t** argv) {
    // Main has moved argv on by one, so argv[0] is the word "help" itself and the command's name
    // is argv[1].
    if (argc < 2) {
        Print(Overview());
        return kOk;
    }
    const Command* command = FindCommand(argv[1]);
    if (command == nullptr) return OverviewError(std::wstring(L"unknown command '") + argv[1] + L"'");
    if (argc == 2) return PrintHelp(*command);
    // The argument at fault sits at a different index in each case: in "help md5 x" it is argv[2],
    // in "help trace set x" argv[3]. After this test the command has subcommands and argv[2]
    // exists.
    if (!command->HasSubcommands() || argc > 3)
        return OverviewError(std::wstring(L"unexpected argument '") + argv[command->HasSubcommands() ? 3 : 2] + L"'");
    const Verb* verb = command->Find(argv[2]);
    if (verb == nullptr) return UsageError(*command, std::wstring(L"unknown subcommand '") + argv[2] + L"'");
    return PrintHelp(*verb);
}

int Main(int argc, wchar_t** argv) {
    if (argc < 2) return OverviewError(L"missing COMMAND");
    const std::wstring name = argv[1];
    // Help and version are matched before the table, so a command of the same name could not be
    // reached.
    if (name == L"help" || name == L"--help" || name == L"-h") return Help(argc - 1, argv + 1);
    if (name == L"--version") return argc == 2 ? PrintVersion() : OverviewError(L"--version takes no argument");
    // The command receives its own name as argv[0], with its arguments after it.
    if (const Command* command = FindCommand(name)) return RunCommand(*command, argc - 1, argv + 1);
    // A lone "-" is too short to count as an option and is reported as an unknown command.
    if (name.size() > 1 && name[0] == L'-') return OverviewError(L"unknown option '" + name + L"'");
    return OverviewError(L"unknown command '" + name + L"'");
}

}  // namespace
}  // namespace opaltool

int wmain(int argc, wchar_t** argv) {
    using namespace opaltool;
    try {
        return Main(argc, argv);
    } catch (const std::exception& e) {
        PrintError(L"opal: " + opal::text::Widen(e.what(), CP_ACP));
        return kFailed;
    }
}
