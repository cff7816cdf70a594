// The worker body of the background load and the choice of the format loader.
#include "doc/loader.h"

#include "text/sentences.h"
#include "xml/xml_document.h"
#include "json/json_document.h"

namespace mv::detail {

namespace {

void clearAfterFailure(LoadedDoc& doc) noexcept {
    doc.csv.reset();
    doc.json.reset();
    doc.xml.reset();
    try {
        doc.error = sentence::CouldNotLoad;
    } catch (...) {
        // Not even the sentence fits: the viewer shows the same one for an empty error.
        doc.error.clear();
    }
}

} // namespace

void loadByFormat(bool isJson, bool isXml, const std::u16string& path, int64_t sizeLimit,
                  uint32_t parseMode, const CsvOptions& csvOptions,
                  const DecodeOptions& decodeOptions, LoadedDoc& doc) noexcept {
    // The format loaders let exceptions through; a file too large for the memory left (or any
    // other failure inside a loader) is a failed load here, whether a load or a reload asked.
    try {
        if (isJson) {
            doc.json = loadJsonDocument(path, sizeLimit, parseMode, decodeOptions, doc.error);
        } else if (isXml) {
            doc.xml = loadXmlDocument(path, sizeLimit, decodeOptions, doc.error);
        } else {
            doc.csv = loadCsvDocument(path, sizeLimit, csvOptions, decodeOptions, doc.error);
        }
    } catch (...) {
        clearAfterFailure(doc);
    }
}

void runLoaderTask(LoaderTask& task) noexcept {
    if (!task.doc) {
        return;
    }
    loadByFormat(task.isJson, task.isXml, task.path, task.sizeLimit, task.parseMode,
                 task.csvOptions, task.decodeOptions, *task.doc);
}

} // namespace mv::detail
