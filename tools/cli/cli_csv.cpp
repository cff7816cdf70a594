// The command line for CSV files.
#include "cli.h"

namespace mv::cli {

int runCsvCommand(const Invocation& invocation) {
    (void)invocation;
    writeErr(u"This command is not available for CSV files yet.\n");
    return ExitUsage;
}

} // namespace mv::cli
