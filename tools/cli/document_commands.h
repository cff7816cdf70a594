// The JSON and XML command lines: info, source and edit over a format's part, and what they share.
#pragma once

#include "cli.h"
#include "tree_commands.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mv::cli {

// True when the command was given no options; else "COMMAND takes no options" on stderr.
bool takesNoOptions(const Invocation& invocation);

// The text the Source tab shows: the document's text cut at the setting source-view-limit, with
// the note that says so.
std::u16string sourceViewText(std::u16string_view text);

struct EditOptions {
    std::vector<std::pair<std::u16string, std::u16string>> sets; // PATH, VALUE in their order
    std::u16string out;
};

// `edit [--set PATH=VALUE]... --out FILE`. `pathEnd` finds the '=' that ends PATH (npos when
// there is none); `format` names the format in the message for an unknown option. ExitOk, or
// ExitUsage with the message written.
int parseEditOptions(const Invocation& invocation, std::u16string_view format,
                     size_t (*pathEnd)(std::u16string_view operation), EditOptions& edit);

// A format's part, as a struct of static members:
//   Document; Key ("json", for the format line of info); Name ("JSON", in messages);
//   load(path, error): the document loaded as the viewer's loader would, with the same settings;
//   infoLines(document): the lines of info after the encoding lines;
//   pathEnd(operation): the '=' that ends PATH in PATH=VALUE;
//   setValue(document, path, value): one edit, ExitOk or the exit code with the message written;
//   save(document, path); runTree(invocation, document): the tree commands.
template <class Format>
std::unique_ptr<typename Format::Document> loadDocument(const Invocation& invocation) {
    std::u16string error;
    std::unique_ptr<typename Format::Document> document = Format::load(invocation.file, error);
    if (!document) {
        reportLoadError(error);
    }
    return document;
}

template <class Format> int runDocumentCommand(const Invocation& invocation) {
    const std::string& command = invocation.command;
    if (command == "info" || command == "source") {
        if (!takesNoOptions(invocation)) {
            return ExitUsage;
        }
        const auto doc = loadDocument<Format>(invocation);
        if (!doc) {
            return ExitLoadFailed;
        }
        if (command == "info") {
            writeOut(u"format: " + std::u16string(Format::Key) + u"\n" +
                     encodingLines(doc->encoding) + Format::infoLines(*doc));
        } else {
            // Nothing edits a document this command loads: the loaded text is what the tab
            // shows.
            writeOut(sourceViewText(doc->text));
        }
        return ExitOk;
    }
    if (command == "edit") {
        // The edits in order, then the document saved to FILE.
        EditOptions edit;
        const int parsed = parseEditOptions(invocation, Format::Name, Format::pathEnd, edit);
        if (parsed != ExitOk) {
            return parsed;
        }
        const auto doc = loadDocument<Format>(invocation);
        if (!doc) {
            return ExitLoadFailed;
        }
        for (const auto& [path, value] : edit.sets) {
            const int status = Format::setValue(*doc, path, value);
            if (status != ExitOk) {
                return status;
            }
        }
        if (!Format::save(*doc, edit.out)) {
            writeErr(u"The file could not be saved.\n");
            return ExitLoadFailed;
        }
        return ExitOk;
    }
    if (isTreeCommand(command)) {
        const auto doc = loadDocument<Format>(invocation);
        return doc ? Format::runTree(invocation, *doc) : ExitLoadFailed;
    }
    writeErr(u"This command is not available for " + std::u16string(Format::Name) +
             u" files yet.\n");
    return ExitUsage;
}

} // namespace mv::cli
