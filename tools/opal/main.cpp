// opal: a console front end to OPal.dll for people.

#include <string>

#include "commands.h"
#include "console.h"

namespace opaltool {
namespace {

const Command kCommands[] = {
    {L"info", L"", L"the library's and this program's paths and system facts", RunInfo},
    {L"path", L"OPERATION ARGS...", L"run a path operation (opal path help lists them)", RunPath},
    {L"ls", L"DIR [PATTERN] [--recurse] [--hidden]", L"list what a directory walk reports, in its order, and the count",
     RunLs},
    {L"rmtree", L"DIR", L"delete a directory with everything in it; links inside are never followed; refuses ., .., a root and the current directory",
     RunRmtree},
    {L"temp", L"list | sweep [ROOT] | new [SUBFOLDER] [PREFIX]", L"temporary folders and files", RunTemp},
    {L"trace", L"show|set|setup ARGS...",
     L"show or change a process's tracer settings block; switch tracing on or off for an executable", RunTrace},
    {L"md5", L"TEXT [--utf8]", L"MD5 digest of the text's bytes in the active code page (or UTF-8), in hex", RunMd5},
    {L"uuid", L"[--binary]", L"a new unique identifier, as text or as its 16 record bytes", RunUuid},
    {L"now", L"", L"the current UTC date and time, field by field", RunNow},
    {L"pdfdate", L"DATE [--utc]", L"the text of a PDF date string (D:YYYYMMDDHHmmSS), optionally moved to UTC",
     RunPdfDate},
    {L"convert", L"--to CP TEXT | --from CP HEXBYTES", L"text to a code page's bytes (hex) or back", RunConvert},
    {L"alert", L"MESSAGE [CAPTION]", L"show a message box and wait until it is dismissed", RunAlert},
    {L"load", L"NAME [--support]", L"load a library as the framework does and show the file loaded", RunLoad},
    {L"resource", L"MODULE NAME|#ID", L"size and first bytes of a raw data resource of a module", RunResource},
    {L"char", L"CP... [--names] | --utf8 HEXBYTES [--names]",
     L"case mappings, UTF-8 bytes and properties of code points (CP: U+XXXX or a character)", RunChar},
};

int Help() {
    PrintLine(L"opal: use the OPal platform library from the command line\n\nusage: opal COMMAND [ARGS...]\n");
    for (const auto& c : kCommands)
        PrintLine(std::wstring(L"  opal ") + c.name + (*c.usage ? L" " : L"") + c.usage + L"\n      " + c.summary);
    PrintLine(L"  opal --version\n      this program's version and that of the OPal.dll it uses");
    return kOk;
}

}  // namespace
}  // namespace opaltool

int wmain(int argc, wchar_t** argv) {
    using namespace opaltool;
    if (argc < 2) {
        Help();
        return kUsage;
    }
    const std::wstring name = argv[1];
    if (name == L"help" || name == L"--help" || name == L"-h" || name == L"/?") return Help();
    if (name == L"--version") return RunVersion(argc - 1, argv + 1);
    for (const auto& c : kCommands)
        if (name == c.name) return c.run(argc - 1, argv + 1);
    PrintError(L"opal: unknown command '" + name + L"' (opal help lists the commands)");
    return kUsage;
}
