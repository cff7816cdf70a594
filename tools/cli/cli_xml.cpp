// The command line for XML files: the XML part of info, source and edit.
#include "cli.h"
#include "document_commands.h"
#include "tree_commands.h"

#include "doc/load_settings.h"
#include "text/file_io.h"
#include "text/text_encoding.h"
#include "xml/xml_document.h"
#include "xml/xml_edit.h"
#include "xml/xml_path.h"

#include <memory>
#include <string>

namespace mv::cli {

namespace {

// Plugs XML into the shared template runDocumentCommand, which calls these static members by name.
// The template loads the document first, then prints infoLines or the document's text, applies
// setValue once for each --set and calls save, or hands the document to runTree. Edits change only
// the loaded document in memory, and save is reached only when every setValue has returned ExitOk.
struct XmlFormat {
    using Document = XmlDocument;
    static constexpr char16_t Key[] = u"xml";
    static constexpr char16_t Name[] = u"XML";

    static std::unique_ptr<XmlDocument> load(std::u16string_view path, std::u16string& error) {
        return loadXmlDocument(path, loadSizeLimit(), decodeOptionsFromSettings(u"", true), error);
    }

    static std::u16string infoLines(const XmlDocument& doc) {
        std::u16string out =
            u"nodes: " + decimalText(static_cast<int64_t>(doc.nodes.size())) + u"\n";
        out += u"attributes: " + decimalText(static_cast<int64_t>(doc.attributes.size())) + u"\n";
        out += u"malformed: " + decimalText(doc.malformed ? 1 : 0) + u"\n";
        return out;
    }

    // PATH ends at the first '='.
    static size_t pathEnd(std::u16string_view operation) { return operation.find(u'='); }

    static int setValue(XmlDocument& doc, const std::u16string& path, const std::u16string& value) {
        int32_t node = -1;
        int32_t attribute = -1;
        if (!findXPath(doc, path, node, attribute)) {
            return reportNoNode(path);
        }
        // `attribute` keeps its starting -1 unless the path led to an attribute, so an index from
        // 0 selects the attribute target and anything else the node itself.
        const XmlEditTarget target = attribute >= 0 ? editTargetForAttribute(doc, node, attribute)
                                                    : editTargetForNode(doc, node);
        std::u16string error;
        // A refused edit returns the same code as a failed load or save, whereas a path without a
        // node is a usage error through reportNoNode.
        if (!setXmlValue(doc, target, value, &error)) {
            writeErr(error + u"\n");
            return ExitLoadFailed;
        }
        return ExitOk;
    }

    static bool save(const XmlDocument& doc, std::u16string_view path) {
        return saveXmlDocument(doc, path);
    }

    static int runTree(const Invocation& invocation, XmlDocument& doc) {
        return runXmlTreeCommand(invocation, doc);
    }
};

} // namespace

int runXmlCommand(const Invocation& invocation) {
    return runDocumentCommand<XmlFormat>(invocation);
}

} // namespace mv::cli
