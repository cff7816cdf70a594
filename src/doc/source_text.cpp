// The text of the Source tab.
#include "doc/source_text.h"

#include "config/setting_keys.h"
#include "csv/csv_model.h"
#include "xml/xml_document.h"
#include "xml/xml_edit.h"
#include "json/json_document.h"
#include "json/json_writer.h"

#include <algorithm>

namespace mv {

// Chooses the text behind the Source tab. buildSourceContent takes the first non-null document,
// gets its loaded or newly written text, and passes that to limitSourceText as the last step. No
// state is kept between calls, and the caller supplies the limit.
int64_t sourceViewLimit() {
    return std::max<int64_t>(0, getSetting(setting::SourceViewLimit));
}

void limitSourceText(std::u16string& text, int64_t limit) {
    // Without the test for 0, every non-empty text would be cut down to the bare notice.
    if (limit <= 0 || text.size() <= static_cast<uint64_t>(limit)) {
        return;
    }
    // The notice comes on top of the limit: with a limit of 100, a text of 101 units ends up 156
    // units long.
    text.resize(static_cast<size_t>(limit));
    text += SourceTruncationNotice;
}

bool sourceDocumentModified(const CsvModel* csv, const JsonDocument* json, const XmlDocument* xml) {
    return (xml != nullptr && xml->modified) || (json != nullptr && json->modified) ||
           (csv != nullptr && csv->modified());
}

SourceContent buildSourceContent(const CsvModel* csv, const JsonDocument* json,
                                 const XmlDocument* xml, bool fromEdits, int64_t limit) {
    SourceContent content;
    const bool written = fromEdits || sourceDocumentModified(csv, json, xml);
    if (xml != nullptr) {
        content.language = SourceLanguage::Xml;
        content.text = written ? writeXmlDocument(*xml) : xml->text;
    } else if (json != nullptr) {
        content.language = SourceLanguage::Json;
        content.text = written ? writeJsonDocument(*json) : json->text;
    } else if (csv != nullptr) {
        // CSV leaves `language` at its default, Delimited; the other branches leave the comma in
        // `delimiter`.
        content.delimiter = csv->delimiter();
        content.text = written ? csv->serialize() : csv->text();
    }
    limitSourceText(content.text, limit);
    return content;
}

} // namespace mv
