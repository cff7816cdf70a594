// Placeholder entry of the command line until the dispatcher lands.
#include "cli.h"
int main() { return mv::cli::ExitUsage; }
