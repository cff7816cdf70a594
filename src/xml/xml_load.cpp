// Loading an XML file: read under the size limit, decode, scan.
#include "xml/xml_document.h"

#include "doc/file_io.h"

#include <new>

namespace mv {

std::unique_ptr<XmlDocument> loadXmlDocument(std::u16string_view path, int64_t maxFileSize,
                                             const DecodeOptions& options, std::u16string& error) {
    error.clear();
    try {
        std::string bytes;
        if (!readWholeFile(path, maxFileSize, bytes, error)) {
            return nullptr;
        }
        auto document = std::make_unique<XmlDocument>();
        document->encoding.name = u"UTF-8";
        document->root = -1;
        std::u16string text = decodeText(bytes.data(), bytes.size(), options, document->encoding);
        std::string().swap(bytes); // the raw bytes are not needed once decoded
        if (!parseXmlText(*document, std::move(text))) {
            error = u"Not a valid XML document";
            return nullptr;
        }
        return document;
    } catch (const std::bad_alloc&) {
        error = u"The file could not be loaded.";
        return nullptr;
    }
}

} // namespace mv
