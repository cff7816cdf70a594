// Loading a delimited file (read, decode, parse) and saving one back through its encoding.
#include "csv/csv_model.h"

#include "csv/csv_read_index.h"
#include "text/file_io.h"
#include "text/sentences.h"

namespace mv {

std::unique_ptr<CsvModel> loadCsvDocument(std::u16string_view path, int64_t sizeLimit,
                                          const CsvOptions& options,
                                          const DecodeOptions& decodeOptions,
                                          std::u16string& error) {
    return detail::loadCsvDocument(path, sizeLimit, options, decodeOptions, error, 0, {}, nullptr);
}

std::unique_ptr<CsvModel> detail::loadCsvDocument(std::u16string_view path, int64_t sizeLimit,
                                                  const CsvOptions& options,
                                                  const DecodeOptions& decodeOptions,
                                                  std::u16string& error, unsigned threads,
                                                  PartSizes sizes, bool* indexedAlong) {
    std::u16string text;
    TextEncoding encoding;
    // Built from the same options as the model below, because its records and delimiter may stand
    // in for the model's own scan.
    CsvReadIndex index(options);
    if (!detail::readDecodedFile(path, sizeLimit, decodeOptions, text, encoding, error, threads,
                                 &index.along(), sizes)) {
        return nullptr;
    }
    auto model = std::make_unique<CsvModel>();
    // Parsing does not reset the encoding, so it can be set first; saveCsv later writes with it.
    model->setEncoding(encoding);
    std::vector<CsvRecord> records;
    bool balanced = false;
    // Must run before the text is moved into the model. The records hold offsets into that text,
    // so it has to reach parseIndexed unchanged.
    const bool along = index.finish(text, records, balanced);
    if (indexedAlong != nullptr) {
        *indexedAlong = along;
    }
    // Just one branch runs, so the text is moved once. Without usable records, parse detects the
    // delimiter and scans the text itself.
    const bool parsed = along ? model->parseIndexed(std::move(text), options, index.delimiter(),
                                                    std::move(records), balanced)
                              : model->parse(std::move(text), options);
    // Both parses build the whole table before they report unbalanced quotes; the model is then
    // dropped and the caller gets null.
    if (!parsed) {
        error = sentence::UnbalancedQuotes;
        return nullptr;
    }
    return model;
}

bool CsvModel::saveCsv(std::u16string_view path) const {
    std::string bytes;
    // Encoding the whole text in memory first means that a failure here returns before the file at
    // `path` is touched.
    if (!encodeText(serialize(), encoding_, bytes)) {
        return false;
    }
    return writeFileSafely(path, bytes);
}

} // namespace mv
