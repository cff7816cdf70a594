// Loading an XML file: read under the size limit, decode, check that its nodes fit, scan.
#include "xml/xml_document.h"

#include "text/file_io.h"
#include "text/load_memory.h"
#include "text/sentences.h"

namespace mv {

std::unique_ptr<XmlDocument> loadXmlDocument(std::u16string_view path, int64_t maxFileSize,
                                             const DecodeOptions& options, std::u16string& error) {
    error.clear();
    auto document = std::make_unique<XmlDocument>();
    document->root = -1;
    std::u16string text;
    if (!readDecodedFile(path, maxFileSize, options, text, document->encoding, error)) {
        return nullptr;
    }
    // A node opens at each '<', an attribute at each '='.
    if (!structureFits(text, maxFileSize, {{u'<', sizeof(XmlNode)}, {u'=', sizeof(XmlAttribute)}},
                       error)) {
        return nullptr;
    }
    if (!parseXmlText(*document, std::move(text))) {
        error = sentence::NotXml;
        return nullptr;
    }
    return document;
}

} // namespace mv
