// The `mirovel` command: `mirovel [--ini FILE] COMMAND FILE [OPTIONS]`, dispatched by format.
#include "cli.h"

#include "config/settings_store.h"
#include "doc/format_kind.h"
#include "platform/platform.h"

#include <exception>
#include <new>
#include <string>
#include <vector>

namespace {

const char16_t* const Usage = u"usage: mirovel [--ini FILE] COMMAND FILE [OPTIONS]\n"
                              u"commands: info, table, outline, source, copy, edit\n";

bool isCommand(const std::string& command) {
    for (const char* known : {"info", "table", "outline", "source", "copy", "edit"}) {
        if (command == known) {
            return true;
        }
    }
    return false;
}

int run(const std::vector<std::u16string>& args) {
    using namespace mv::cli;
    size_t next = 0;
    if (next < args.size() && args[next] == u"--ini") {
        if (next + 1 >= args.size() || args[next + 1].empty()) {
            writeErr(u"--ini needs a file name\n");
            writeErr(Usage);
            return ExitUsage;
        }
        mv::setPluginIniPath(args[next + 1]);
        next += 2;
    }
    if (next + 2 > args.size()) {
        writeErr(Usage);
        return ExitUsage;
    }
    Invocation invocation;
    invocation.command = mv::platform::toUtf8(args[next]);
    invocation.file = args[next + 1];
    for (size_t i = next + 2; i < args.size(); ++i) {
        invocation.options.push_back(mv::platform::toUtf8(args[i]));
    }
    if (!isCommand(invocation.command)) {
        writeErr(u"Unknown command: " + args[next] + u"\n");
        writeErr(Usage);
        return ExitUsage;
    }
    if (invocation.file.empty()) {
        writeErr(Usage);
        return ExitUsage;
    }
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
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg(argv[i]);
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
