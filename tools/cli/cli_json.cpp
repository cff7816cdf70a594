// The command line for JSON and JSON Lines files: info, source and edit.
#include "cli.h"
#include "tree_commands.h"

#include "config/settings_store.h"
#include "doc/file_io.h"
#include "doc/text_encoding.h"
#include "platform/platform.h"
#include "json/json_document.h"
#include "json/json_path.h"
#include "json/json_writer.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mv::cli {

namespace {

std::u16string number(int64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// Loads the file as the viewer's loader would, with the same settings.
std::unique_ptr<JsonDocument> load(const Invocation& invocation) {
    DecodeOptions options;
    options.ansiCodePage = static_cast<uint32_t>(getSettingInt(u"ansi-codepage", 0));
    const int32_t parseMode = getSettingInt(u"parse-mode", 0);
    std::u16string error;
    std::unique_ptr<JsonDocument> document =
        loadJsonDocument(invocation.file, loadSizeLimit(), parseMode, options, error);
    if (!document) {
        writeErr((error.empty() ? std::u16string(u"The file could not be loaded.") : error) +
                 u"\n");
    }
    return document;
}

int info(const Invocation& invocation) {
    if (!invocation.options.empty()) {
        writeErr(u"info takes no options\n");
        return ExitUsage;
    }
    const std::unique_ptr<JsonDocument> doc = load(invocation);
    if (!doc) {
        return ExitLoadFailed;
    }
    std::u16string out = u"format: json\n";
    out += u"encoding: " + doc->encoding.name + u"\n";
    out += u"bom: " + number(doc->encoding.hasBom ? 1 : 0) + u"\n";
    out += u"codepage: " + number(doc->encoding.codePage) + u"\n";
    out += u"nodes: " + number(static_cast<int64_t>(doc->nodes.size())) + u"\n";
    out += u"root-kind: " + typeName(*doc, doc->root) + u"\n";
    out += u"json-lines: " + number(doc->jsonLines ? 1 : 0) + u"\n";
    out += u"malformed: " + number(doc->malformed ? 1 : 0) + u"\n";
    writeOut(out);
    return ExitOk;
}

// The text the Source tab shows: the loaded text (or the edited document), cut at the limit.
std::u16string sourceText(const JsonDocument& doc) {
    std::u16string text = doc.modified ? writeJsonDocument(doc) : doc.text;
    int32_t limit = getSettingInt(u"source-view-limit", 16000000);
    if (limit < 0) {
        limit = 0;
    }
    if (limit > 0 && text.size() > static_cast<size_t>(limit)) {
        text.resize(static_cast<size_t>(limit));
        text += u"\r\n[--- source view truncated; see source-view-limit ---]";
    }
    return text;
}

int source(const Invocation& invocation) {
    if (!invocation.options.empty()) {
        writeErr(u"source takes no options\n");
        return ExitUsage;
    }
    const std::unique_ptr<JsonDocument> doc = load(invocation);
    if (!doc) {
        return ExitLoadFailed;
    }
    writeOut(sourceText(*doc));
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
    std::vector<std::pair<std::u16string, std::u16string>> sets;
    std::u16string out;
    const std::vector<std::string>& options = invocation.options;
    for (size_t i = 0; i < options.size(); ++i) {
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
            sets.emplace_back(operation.substr(0, equals), operation.substr(equals + 1));
        } else if (options[i] == "--out") {
            out = platform::fromUtf8(options[++i]);
        } else {
            writeErr(u"unknown option for JSON edit: " + platform::fromUtf8(options[i]) + u"\n");
            return ExitUsage;
        }
    }
    if (out.empty()) {
        writeErr(u"edit needs --out FILE\n");
        return ExitUsage;
    }
    const std::unique_ptr<JsonDocument> doc = load(invocation);
    if (!doc) {
        return ExitLoadFailed;
    }
    for (const auto& [path, value] : sets) {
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
    if (!saveJsonDocument(*doc, out)) {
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
