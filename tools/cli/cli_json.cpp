// The command line for JSON and JSON Lines files: the JSON part of info, source and edit.
#include "cli.h"
#include "document_commands.h"
#include "tree_commands.h"

#include "doc/load_settings.h"
#include "text/file_io.h"
#include "text/text_encoding.h"
#include "json/json_document.h"
#include "json/json_path.h"
#include "json/json_writer.h"

#include <memory>
#include <string>

namespace mv::cli {

namespace {

// Supplies the JSON side of the command template that runJsonCommand instantiates. The struct
// holds no state: its members are static, and the document is passed to each of them that works on
// one. An edit's text is split at pathEnd, and setValue resolves the path to a node before
// changing it. Tree commands are forwarded to runJsonTreeCommand.
struct JsonFormat {
    using Document = JsonDocument;
    static constexpr char16_t Key[] = u"json";
    static constexpr char16_t Name[] = u"JSON";

    static std::unique_ptr<JsonDocument> load(std::u16string_view path, std::u16string& error) {
        return loadJsonDocument(path, loadSizeLimit(), static_cast<int32_t>(parseModeSetting()),
                                decodeOptionsFromSettings(u"", false), error);
    }

    static std::u16string infoLines(const JsonDocument& doc) {
        std::u16string out =
            u"nodes: " + decimalText(static_cast<int64_t>(doc.nodes.size())) + u"\n";
        out += u"root-kind: " + typeName(doc, doc.root) + u"\n";
        out += u"json-lines: " + decimalText(doc.jsonLines ? 1 : 0) + u"\n";
        out += u"malformed: " + decimalText(doc.malformed ? 1 : 0) + u"\n";
        return out;
    }

    // The first '=' outside a quoted ['key'] segment.
    static size_t pathEnd(std::u16string_view operation) {
        // In "$['a=b']=1" the equals sign at index 4 lies inside the quotes and is passed over, so
        // the result is 8. An unclosed quote hides all that follows and gives npos.
        bool quoted = false;
        for (size_t i = 0; i < operation.size(); ++i) {
            const char16_t c = operation[i];
            if (quoted) {
                if (c == u'\\') {
                    // Skips the escaped character, so \' does not end the key.
                    ++i;
                } else if (c == u'\'') {
                    quoted = false;
                }
            } else if (c == u'[' && i + 1 < operation.size() && operation[i + 1] == u'\'') {
                quoted = true;
                // Steps over the opening quote, which the next pass would otherwise take for the
                // closing one.
                ++i;
            } else if (c == u'=') {
                return i;
            }
        }
        return std::u16string_view::npos;
    }

    static int setValue(JsonDocument& doc, const std::u16string& path,
                        const std::u16string& value) {
        const int32_t node = nodeAtJsonPath(doc, path);
        // A path that names no node is a usage error, while a value that setJsonValue rejects
        // returns 1 with its message.
        if (node < 0) {
            return reportNoNode(path);
        }
        std::u16string error;
        if (!setJsonValue(doc, node, value, &error)) {
            writeErr(error + u"\n");
            return ExitLoadFailed;
        }
        return ExitOk;
    }

    static bool save(const JsonDocument& doc, std::u16string_view path) {
        return saveJsonDocument(doc, path);
    }

    static int runTree(const Invocation& invocation, JsonDocument& doc) {
        return runJsonTreeCommand(invocation, doc);
    }
};

} // namespace

// Members are bound at compile time, so a renamed one that the template uses breaks the build
// here.
int runJsonCommand(const Invocation& invocation) {
    return runDocumentCommand<JsonFormat>(invocation);
}

} // namespace mv::cli
