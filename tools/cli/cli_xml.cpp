// The command line for XML files.
#include "cli.h"

namespace mv::cli {

int runXmlCommand(const Invocation& invocation) {
    (void)invocation;
    writeErr(u"This command is not available for XML files yet.\n");
    return ExitUsage;
}

} // namespace mv::cli
