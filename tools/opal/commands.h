// The commands of the opal tool; each lives in a cmd_*.cpp of its own and
// declares its usage there, once.
#pragma once

#include "args.h"

namespace opaltool {

const Command& InfoCommand();
const Command& PathCommand();
const Command& LsCommand();
const Command& RmtreeCommand();
const Command& TempCommand();
const Command& TraceCommand();
const Command& CharCommand();

}  // namespace opaltool
