// What the JSON and XML command lines share: option checks, the Source text and edit's options.
#include "document_commands.h"

#include "doc/source_text.h"
#include "platform/platform.h"

namespace mv::cli {

// Checks the options of info, source and edit, and prepares the text that source prints.
// runDocumentCommand calls takesNoOptions or parseEditOptions before it loads the file, so a wrong
// option costs no load and ends in ExitUsage. parseEditOptions fills an EditOptions whose edits
// the template later applies in the order typed.
bool takesNoOptions(const Invocation& invocation) {
    if (invocation.options.empty()) {
        return true;
    }
    writeErr(platform::fromUtf8(invocation.command) + u" takes no options\n");
    return false;
}

std::u16string sourceViewText(std::u16string_view text) {
    std::u16string shown(text);
    limitSourceText(shown, sourceViewLimit());
    return shown;
}

int parseEditOptions(const Invocation& invocation, std::u16string_view format,
                     size_t (*pathEnd)(std::u16string_view operation), EditOptions& edit) {
    const std::vector<std::string>& options = invocation.options;
    for (size_t i = 0; i < options.size(); ++i) {
        // Tested ahead of both branches below, because each reads options[++i] without a check of
        // its own.
        if ((options[i] == "--set" || options[i] == "--out") && i + 1 >= options.size()) {
            writeErr(platform::fromUtf8(options[i]) + u" needs a value\n");
            return ExitUsage;
        }
        if (options[i] == "--set") {
            const std::u16string operation = platform::fromUtf8(options[++i]);
            const size_t equals = pathEnd(operation);
            if (equals == std::u16string::npos) {
                writeErr(u"--set needs PATH=VALUE\n");
                return ExitUsage;
            }
            // With a `pathEnd` that finds the first '=', `/r/a=x=y` gives the path `/r/a` and the
            // value `x=y`. `/r/a=` gives an empty value, since substr may start at the end of the
            // string.
            edit.sets.emplace_back(operation.substr(0, equals), operation.substr(equals + 1));
        } else if (options[i] == "--out") {
            edit.out = platform::fromUtf8(options[++i]);
        } else {
            writeErr(u"unknown option for " + std::u16string(format) + u" edit: " +
                     platform::fromUtf8(options[i]) + u"\n");
            return ExitUsage;
        }
    }
    // `--out ""` counts as missing too. An edit without --set is accepted and simply saves the
    // loaded document.
    if (edit.out.empty()) {
        writeErr(u"edit needs --out FILE\n");
        return ExitUsage;
    }
    return ExitOk;
}

} // namespace mv::cli
