// The command line for JSON files.
#include "cli.h"

namespace mv::cli {

int runJsonCommand(const Invocation& invocation) {
    (void)invocation;
    writeErr(u"This command is not available for JSON files yet.\n");
    return ExitUsage;
}

} // namespace mv::cli
