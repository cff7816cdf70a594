// The command line for XML files: info, source and edit.
#include "cli.h"
#include "document_commands.h"
#include "tree_commands.h"

#include "config/settings_store.h"
#include "doc/file_io.h"
#include "doc/text_encoding.h"
#include "xml/xml_document.h"
#include "xml/xml_edit.h"
#include "xml/xml_path.h"

#include <memory>
#include <string>

namespace mv::cli {

namespace {

// Loads the file as the viewer's loader would, with the same settings.
std::unique_ptr<XmlDocument> load(const Invocation& invocation) {
    DecodeOptions options;
    options.ansiCodePage = static_cast<uint32_t>(getSettingInt(u"ansi-codepage", 0));
    options.readXmlDeclaration = true;
    std::u16string error;
    std::unique_ptr<XmlDocument> document =
        loadXmlDocument(invocation.file, loadSizeLimit(), options, error);
    if (!document) {
        reportLoadError(error);
    }
    return document;
}

int info(const Invocation& invocation) {
    if (!takesNoOptions(invocation)) {
        return ExitUsage;
    }
    const std::unique_ptr<XmlDocument> doc = load(invocation);
    if (!doc) {
        return ExitLoadFailed;
    }
    std::u16string out = u"format: xml\n";
    out += encodingLines(doc->encoding);
    out += u"nodes: " + decimal(static_cast<int64_t>(doc->nodes.size())) + u"\n";
    out += u"attributes: " + decimal(static_cast<int64_t>(doc->attributes.size())) + u"\n";
    out += u"malformed: " + decimal(doc->malformed ? 1 : 0) + u"\n";
    writeOut(out);
    return ExitOk;
}

int source(const Invocation& invocation) {
    if (!takesNoOptions(invocation)) {
        return ExitUsage;
    }
    const std::unique_ptr<XmlDocument> doc = load(invocation);
    if (!doc) {
        return ExitLoadFailed;
    }
    // Nothing edits a document this command loads: the loaded text is what the tab shows.
    writeOut(sourceViewText(doc->text));
    return ExitOk;
}

// PATH ends at the first '='.
size_t xpathEnd(std::u16string_view operation) {
    return operation.find(u'=');
}

// `edit [--set PATH=VALUE]... --out FILE`: the edits in order, then the document saved to FILE.
int edit(const Invocation& invocation) {
    EditOptions edit;
    const int parsed = parseEditOptions(invocation, u"XML", xpathEnd, edit);
    if (parsed != ExitOk) {
        return parsed;
    }
    const std::unique_ptr<XmlDocument> doc = load(invocation);
    if (!doc) {
        return ExitLoadFailed;
    }
    for (const auto& [path, value] : edit.sets) {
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
    if (!saveXmlDocument(*doc, edit.out)) {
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
