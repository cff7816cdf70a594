// The `mirovel` command: `mirovel [--ini FILE] COMMAND FILE [OPTIONS]`, options anywhere,
// dispatched by format.
#include "cli.h"

#include "config/settings_store.h"
#include "doc/format_kind.h"
#include "platform/platform.h"

#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

// Turns the program's arguments into an Invocation and passes it to the JSON, XML or CSV commands.
// The platform's entry point converts the arguments to UTF-16 without the program name, runGuarded
// turns exceptions into a failed load, and run separates the options from COMMAND and FILE. run
// checks the whole command line before it touches the file, and sets the INI path before it
// detects the format, so settings read from then on come from that INI file.
const char16_t* const Usage = u"usage: mirovel [--ini FILE] COMMAND FILE [OPTIONS]\n"
                              u"commands: info, table, outline, source, copy, edit\n"
                              u"mirovel --help prints every command and option.\n";

// Goes to stdout with ExitOk when asked for, while the short Usage goes to stderr with an error.
const char16_t* const Help =
    u"usage: mirovel [--ini FILE] COMMAND FILE [OPTIONS]\n"
    u"Prints what the mirovel viewer shows of FILE (delimited text, JSON, JSON Lines or XML).\n"
    u"Options may stand before or after COMMAND and FILE; `--` ends the options.\n"
    u"Exit status: 0 success, 1 the file could not be loaded or saved or an edit was refused,\n"
    u"2 a usage error.\n"
    u"\n"
    u"  --ini FILE            read the settings from this plug-in INI file\n"
    u"  -h, --help            print this text\n"
    u"\n"
    u"commands:\n"
    u"  info FILE             format, encoding, byte-order mark, code page and counts\n"
    u"  table FILE            the grid as TSV: column titles, then the visible rows\n"
    u"    --filter N=TEXT     filter model column N (from 1); repeatable\n"
    u"    --sort N[:desc]     sort by column N, ascending or descending\n"
    u"    --header 0|1        the first row is (1) or is not (0) the header row\n"
    u"    --node PATH         JSON and XML: the node whose record table to show\n"
    u"  outline FILE          JSON and XML: the outline, one row a line\n"
    u"    --expand-all        every node expanded\n"
    u"    --filter-name TEXT  only rows whose name contains TEXT\n"
    u"    --filter-value TEXT only rows whose value contains TEXT\n"
    u"  source FILE           the text of the Source tab\n"
    u"  copy FILE             JSON and XML: the \"Copy node as\" text of one node\n"
    u"    --node PATH         the node ($.a[1], /r/i[2], /r/j/@id)\n"
    u"    --as json|xml|path  which text\n"
    u"  edit FILE --out OUT   apply the edits in order, then write the document to OUT\n"
    u"    --set ROW,COL=VALUE delimited text: set a cell (rows and columns from 1)\n"
    u"    --set PATH=VALUE    JSON and XML: set the value at a path\n"
    u"    --insert-below ROW  delimited text: a new empty row below ROW (0: the header row)\n"
    u"    --delete-row ROW    delimited text: delete row ROW (from 1)\n"
    u"    --delete-col COL    delimited text: delete column COL (from 1)\n";

// The comparison is exact, so `Info` is unknown. Whether a known command suits the file's format
// is decided later by that format's own code.
bool isCommand(const std::string& command) {
    for (const char* known : {"info", "table", "outline", "source", "copy", "edit"}) {
        if (command == known) {
            return true;
        }
    }
    return false;
}

// Options that take a value; every other option stands alone.
bool takesValue(std::u16string_view option) {
    // This list covers all formats together: `--delete-row` passes here for an XML file too and is
    // refused later by parseEditOptions. A new option must be added here or to isFlag, or run
    // rejects it as unknown.
    for (const char16_t* known :
         {u"--filter", u"--sort", u"--header", u"--node", u"--filter-name", u"--filter-value",
          u"--as", u"--set", u"--insert-below", u"--delete-row", u"--delete-col", u"--out"}) {
        if (option == known) {
            return true;
        }
    }
    return false;
}

// A flag takes no `=` form: `--expand-all=1` matches neither this test nor takesValue and is
// reported as unknown.
bool isFlag(std::u16string_view option) {
    return option == u"--expand-all";
}

// Returns the exit code so that a caller can report and leave in one statement.
int usageError(std::u16string_view message) {
    mv::cli::writeErr(std::u16string(message) + u"\n");
    mv::cli::writeErr(Usage);
    return mv::cli::ExitUsage;
}

int run(const std::vector<std::u16string>& args) {
    using namespace mv::cli;
    // Options may stand anywhere: COMMAND and FILE are the first two arguments that are no
    // option nor an option's value.
    std::vector<std::u16string> positional;
    // A flat list in which the name of an option is followed directly by its value, the layout the
    // commands' parsers step through.
    std::vector<std::u16string> options;
    std::u16string ini;
    bool optionsEnd = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::u16string& arg = args[i];
        // An empty argument and a lone `-` count as positional. A file named `-x.json` needs `--`
        // before it, or it is read as an option.
        if (optionsEnd || arg.size() < 2 || arg[0] != u'-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == u"--") {
            optionsEnd = true;
        } else if (arg == u"--help" || arg == u"-h") {
            // Takes effect as soon as it is reached: `--help --bogus` prints the help, but
            // `--bogus --help` fails at the first option.
            writeOut(Help);
            return ExitOk;
        } else if (arg == u"--ini") {
            // An empty name is refused because an empty `ini` means further down that no --ini was
            // given.
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                return usageError(u"--ini needs a file name.");
            }
            ini = args[++i];
        } else if (takesValue(arg)) {
            if (i + 1 >= args.size()) {
                return usageError(arg + u" needs a value.");
            }
            // The next argument is taken as the value whatever it looks like, so `--filter-value
            // -5` passes `-5`, and a `--` in this place does not end the options.
            options.push_back(arg);
            options.push_back(args[++i]);
        } else if (isFlag(arg)) {
            options.push_back(arg);
        } else if (const size_t equals = arg.find(u'=');
                   equals != std::u16string::npos && takesValue(arg.substr(0, equals))) {
            // `--name=VALUE` reaches the commands as `--name VALUE`.
            options.push_back(arg.substr(0, equals));
            // Only the first '=' splits: `--set=/r/a=5` becomes `--set` and `/r/a=5`, and the
            // second '=' is left for the edit command to find.
            options.push_back(arg.substr(equals + 1));
        } else {
            return usageError(u"Unknown option: " + arg);
        }
    }
    if (positional.size() < 2) {
        writeErr(Usage);
        return ExitUsage;
    }
    if (positional.size() > 2) {
        return usageError(u"Unexpected argument: " + positional[2]);
    }
    Invocation invocation;
    invocation.command = mv::platform::toUtf8(positional[0]);
    invocation.file = positional[1];
    if (!isCommand(invocation.command)) {
        return usageError(u"Unknown command: " + positional[0]);
    }
    if (invocation.file.empty()) {
        writeErr(Usage);
        return ExitUsage;
    }
    // Option names and values travel on as UTF-8, while the file name stays UTF-16.
    for (const std::u16string& option : options) {
        invocation.options.push_back(mv::platform::toUtf8(option));
    }
    if (!ini.empty()) {
        mv::setPluginIniPath(ini);
    }
    // With no default label, a compiler that checks switches over enums can point out a FormatKind
    // added later. Csv leaves by `break` and shares the final return, which also ends the function
    // for any value not listed.
    switch (mv::detectFormatKind(invocation.file)) {
    case mv::FormatKind::Json:
        return runJsonCommand(invocation);
    case mv::FormatKind::Xml:
        return runXmlCommand(invocation);
    case mv::FormatKind::Csv:
        break;
    }
    return runCsvCommand(invocation);
}

// Like the viewer, the command never dies of a file: running out of memory is a failed load.
int runGuarded(const std::vector<std::u16string>& args) {
    // bad_alloc derives from std::exception, so its handler has to come first to be reached.
    // Output written before the exception stays on stdout; the message and the exit code are what
    // tell the caller that it is incomplete.
    try {
        return run(args);
    } catch (const std::bad_alloc&) {
        mv::cli::writeErr(u"The file could not be loaded.\n");
    } catch (const std::exception&) {
        mv::cli::writeErr(u"The file could not be loaded.\n");
    }
    return mv::cli::ExitLoadFailed;
}

} // namespace

#ifdef _WIN32
// The wide entry point (linked with -municode) receives the arguments as UTF-16, so file names
// outside the ANSI code page arrive intact.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::u16string> args;
    // Starts at 1 to leave out the program name, which run would otherwise take for COMMAND.
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg(argv[i]);
        // wchar_t is a 16-bit UTF-16 unit on Windows, so copying unit by unit keeps surrogate
        // pairs intact.
        args.emplace_back(arg.begin(), arg.end());
    }
    return runGuarded(args);
}
#else
// POSIX arguments are UTF-8 bytes.
int main(int argc, char** argv) {
    std::vector<std::u16string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(mv::platform::fromUtf8(argv[i]));
    }
    return runGuarded(args);
}
#endif
