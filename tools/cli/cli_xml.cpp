// The command line for XML files: info, source and edit.
#include "cli.h"
#include "tree_commands.h"

#include "config/settings_store.h"
#include "doc/file_io.h"
#include "doc/text_encoding.h"
#include "platform/platform.h"
#include "xml/xml_document.h"
#include "xml/xml_edit.h"
#include "xml/xml_path.h"

#include <memory>
#include <string>

namespace mv::cli {

namespace {

std::u16string number(int64_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// Loads the file as the viewer's loader would, with the same settings.
std::unique_ptr<XmlDocument> load(const Invocation& invocation) {
    DecodeOptions options;
    options.ansiCodePage = static_cast<uint32_t>(getSettingInt(u"ansi-codepage", 0));
    options.readXmlDeclaration = true;
    std::u16string error;
    std::unique_ptr<XmlDocument> document =
        loadXmlDocument(invocation.file, loadSizeLimit(), options, error);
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
    const std::unique_ptr<XmlDocument> doc = load(invocation);
    if (!doc) {
        return ExitLoadFailed;
    }
    std::u16string out = u"format: xml\n";
    out += u"encoding: " + doc->encoding.name + u"\n";
    out += u"bom: " + number(doc->encoding.hasBom ? 1 : 0) + u"\n";
    out += u"codepage: " + number(doc->encoding.codePage) + u"\n";
    out += u"nodes: " + number(static_cast<int64_t>(doc->nodes.size())) + u"\n";
    out += u"attributes: " + number(static_cast<int64_t>(doc->attributes.size())) + u"\n";
    out += u"malformed: " + number(doc->malformed ? 1 : 0) + u"\n";
    writeOut(out);
    return ExitOk;
}

// The text the Source tab shows: the loaded text (or the edited document), cut at the limit.
std::u16string sourceText(const XmlDocument& doc) {
    std::u16string text = doc.modified ? writeXmlDocument(doc) : doc.text;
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
    const std::unique_ptr<XmlDocument> doc = load(invocation);
    if (!doc) {
        return ExitLoadFailed;
    }
    writeOut(sourceText(*doc));
    return ExitOk;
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
            const size_t equals = operation.find(u'=');
            if (equals == std::u16string::npos) {
                writeErr(u"--set needs PATH=VALUE\n");
                return ExitUsage;
            }
            sets.emplace_back(operation.substr(0, equals), operation.substr(equals + 1));
        } else if (options[i] == "--out") {
            out = platform::fromUtf8(options[++i]);
        } else {
            writeErr(u"unknown option for XML edit: " + platform::fromUtf8(options[i]) + u"\n");
            return ExitUsage;
        }
    }
    if (out.empty()) {
        writeErr(u"edit needs --out FILE\n");
        return ExitUsage;
    }
    const std::unique_ptr<XmlDocument> doc = load(invocation);
    if (!doc) {
        return ExitLoadFailed;
    }
    for (const auto& [path, value] : sets) {
        int32_t node = -1;
        int32_t attribute = -1;
        if (!findXPath(*doc, path, node, attribute)) {
            writeErr(u"no node at " + path + u"\n");
            return ExitUsage;
        }
        const XmlEditTarget target = attribute >= 0 ? editTargetForAttribute(*doc, node, attribute)
                                                    : editTargetForNode(*doc, node);
        std::u16string error;
        if (!setXmlValue(*doc, target, value, &error)) {
            writeErr(error + u"\n");
            return ExitLoadFailed;
        }
    }
    if (!saveXmlDocument(*doc, out)) {
        writeErr(u"The file could not be saved.\n");
        return ExitLoadFailed;
    }
    return ExitOk;
}

} // namespace

int runXmlCommand(const Invocation& invocation) {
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
        const std::unique_ptr<XmlDocument> doc = load(invocation);
        return doc ? runXmlTreeCommand(invocation, *doc) : ExitLoadFailed;
    }
    writeErr(u"This command is not available for XML files yet.\n");
    return ExitUsage;
}

} // namespace mv::cli
