// The worker body of the background load and the choice of the format loader.
#include "doc/loader.h"

#include "xml/xml_document.h"
#include "json/json_document.h"

#include <new>

namespace mv::detail {

void loadByFormat(bool isJson, bool isXml, const std::u16string& path, int64_t sizeLimit,
                  uint32_t parseMode, const CsvOptions& csvOptions,
                  const DecodeOptions& decodeOptions, LoadedDoc& doc) {
    if (isJson) {
        doc.json = loadJsonDocument(path, sizeLimit, parseMode, decodeOptions, doc.error);
    } else if (isXml) {
        doc.xml = loadXmlDocument(path, sizeLimit, decodeOptions, doc.error);
    } else {
        doc.csv = loadCsvDocument(path, sizeLimit, csvOptions, decodeOptions, doc.error);
    }
}

void runLoaderTask(LoaderTask& task) noexcept {
    if (!task.doc) {
        return;
    }
    LoadedDoc& doc = *task.doc;
    try {
        loadByFormat(task.isJson, task.isXml, task.path, task.sizeLimit, task.parseMode,
                     task.csvOptions, task.decodeOptions, doc);
    } catch (...) {
        // A file too large for the memory left (or any other failure inside a loader) is a
        // failed load; the partial document goes, the host lives on.
        doc.csv.reset();
        doc.json.reset();
        doc.xml.reset();
        try {
            doc.error.clear();
        } catch (...) {
        }
    }
}

} // namespace mv::detail
