// Loading a delimited file (read, decode, parse) and saving one back through its encoding.
#include "csv/csv_model.h"

#include "text/file_io.h"
#include "text/sentences.h"

namespace mv {

// Turns a file into a parsed CsvModel and a model back into a file. Loading hands the encoding
// found while decoding to the model, and saving encodes the serialized text with it again. A
// failed read or unbalanced quotes give a null model.
std::unique_ptr<CsvModel> loadCsvDocument(std::u16string_view path, int64_t sizeLimit,
                                          const CsvOptions& options,
                                          const DecodeOptions& decodeOptions,
                                          std::u16string& error) {
    std::u16string text;
    TextEncoding encoding;
    if (!readDecodedFile(path, sizeLimit, decodeOptions, text, encoding, error)) {
        return nullptr;
    }
    auto model = std::make_unique<CsvModel>();
    model->setEncoding(encoding);
    if (!model->parse(std::move(text), options)) {
        error = sentence::UnbalancedQuotes;
        return nullptr;
    }
    return model;
}

bool CsvModel::saveCsv(std::u16string_view path) const {
    std::string bytes;
    // Encoding comes first, so text that cannot be encoded returns before the file write starts.
    if (!encodeText(serialize(), encoding_, bytes)) {
        return false;
    }
    return writeFileSafely(path, bytes);
}

} // namespace mv
