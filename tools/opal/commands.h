// The commands of the opal tool; each lives in a cmd_*.cpp of its own and
// declares its usage there, once.
#pragma once

#include <windows.h>

#include "args.h"

namespace opaltool {

const Command& InfoCommand();
const Command& PathCommand();
const Command& LsCommand();
const Command& RmtreeCommand();
const Command& TempCommand();
const Command& TraceCommand();
const Command& Md5Command();
const Command& UuidCommand();
const Command& NowCommand();
const Command& PdfDateCommand();
const Command& ConvertCommand();
const Command& AlertCommand();
const Command& LoadCommand();
const Command& ResourceCommand();
const Command& CharCommand();

// opal --version: this program's version and the library's.
int PrintVersion();

// OPal.dll, loaded at the first use (delay_load.cpp); null when it cannot be.
HMODULE LibraryModule();

}  // namespace opaltool
