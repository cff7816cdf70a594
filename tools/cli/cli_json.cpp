// The command line for JSON and JSON Lines files: info, source and edit.
#include "cli.h"
#include "document_commands.h"
#include "tree_commands.h"

#include "config/settings_store.h"
#include "doc/file_io.h"
#include "doc/text_encoding.h"
#include "json/json_document.h"
#include "json/json_path.h"
#include "json/json_writer.h"

#include <memory>
#include <string>

namespace mv::cli {

namespace {

// Loads the file as the viewer's loader would, with the same settings.
std::unique_ptr<JsonDocument> load(const Invocation& invocation) {
    DecodeOptions options;
    options.ansiCodePage = static_cast<uint32_t>(getSettingInt(u"ansi-codepage", 0));
    const int32_t parseMode = getSettingInt(u"parse-mode", 0);
    std::u16string error;
    std::unique_ptr<JsonDocument> document =
        loadJsonDocument(invocation.file, loadSizeLimit(), parseMode, options, error);
    if (!document) {
        reportLoadError(error);
    }
    return document;
}

int info(const Invocation& invocation) {
    if (!takesNoOptions(invocation)) {
        return ExitUsage;
    }
    const std::unique_ptr<JsonDocument> doc = load(invocation);
    if (!doc) {
        return ExitLoadFailed;
    }
    std::u16string out = u"format: json\n";
    out += encodingLines(doc->encoding);
    out += u"nodes: " + decimal(static_cast<int64_t>(doc->nodes.size())) + u"\n";
    out += u"root-kind: " + typeName(*doc, doc->root) + u"\n";
    out += u"json-lines: " + decimal(doc->jsonLines ? 1 : 0) + u"\n";
    out += u"malformed: " + decimal(doc->malformed ? 1 : 0) + u"\n";
    writeOut(out);
    return ExitOk;
}

int source(const Invocation& invocation) {
    if (!takesNoOptions(invocation)) {
        return ExitUsage;
    }
    const std::unique_ptr<JsonDocument> doc = load(invocation);
    if (!doc) {
        return ExitLoadFailed;
    }
    // Nothing edits a document this command loads: the loaded text is what the tab shows.
    writeOut(sourceViewText(doc->text));
    return ExitOk;
}

// The '=' that ends PATH in PATH=VALUE: the first one outside a quoted ['key'] segment.
size_t pathEnd(std::u16string_view operation) {
    bool quoted = false;
    for (size_t i = 0; i < operation.size(); ++i) {
        const char16_t c = operation[i];
        if (quoted) {
            if (c == u'\\') {
                ++i;
            } else if (c == u'\'') {
                quoted = false;
            }
        } else if (c == u'[' && i + 1 < operation.size() && operation[i + 1] == u'\'') {
            quoted = true;
            ++i;
        } else if (c == u'=') {
            return i;
        }
    }
    return std::u16string_view::npos;
}

// `edit [--set PATH=VALUE]... --out FILE`: the edits in order, then the document saved to FILE.
int edit(const Invocation& invocation) {
    EditOptions edit;
    const int parsed = parseEditOptions(invocation, u"JSON", pathEnd, edit);
    if (parsed != ExitOk) {
        return parsed;
    }
    const std::unique_ptr<JsonDocument> doc = load(invocation);
    if (!doc) {
        return ExitLoadFailed;
    }
    for (const auto& [path, value] : edit.sets) {
        const int32_t node = nodeAtJsonPath(*doc, path);
        if (node < 0) {
            writeErr(u"no node at " + path + u"\n");
            return ExitUsage;
        }
        std::u16string error;
        if (!setJsonValue(*doc, node, value, &error)) {
            writeErr(error + u"\n");
            return ExitLoadFailed;
        }
    }
    if (!saveJsonDocument(*doc, edit.out)) {
        writeErr(u"The file could not be saved.\n");
        return ExitLoadFailed;
    }
    return ExitOk;
}

} // namespace

int runJsonCommand(const Invocation& invocation) {
    if (invocation.command == "info") {
        return info(invocation);
    }
    if (invocation.command == "source") {
        return source(invocation);
    }
    if (invocation.command == "edit") {
        return edit(invocation);
    }
    if (isTreeCommand(invocation.command)) {
        const std::unique_ptr<JsonDocument> doc = load(invocation);
        return doc ? runJsonTreeCommand(invocation, *doc) : ExitLoadFailed;
    }
    writeErr(u"This command is not available for JSON files yet.\n");
    return ExitUsage;
}

} // namespace mv::cli
