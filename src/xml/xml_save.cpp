// Saving an edited XML document: the spliced text, encoded as loaded, through a temporary file.
#include "xml/xml_edit.h"

#include "text/file_io.h"
#include "text/text_encoding.h"

#include <new>

namespace mv {

bool saveXmlDocument(const XmlDocument& document, std::u16string_view path) {
    try {
        std::string bytes;
        if (!encodeText(writeXmlDocument(document), document.encoding, bytes)) {
            return false;
        }
        return writeFileSafely(path, bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace mv
