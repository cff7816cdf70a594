// Saving a delimited file and the re-read of what was written.
#include "doc/document_save.h"

#include "csv/csv_model.h"
#include "text/file_io.h"
#include "text/text_encoding.h"

#include <string>

namespace mv {

bool saveCsvDocument(CsvModel& model, std::u16string_view path, const CsvOptions& readOptions) {
    std::u16string text = model.serialize();
    {
        std::string bytes;
        if (!encodeText(text, model.encoding(), bytes) || !writeFileSafely(path, bytes)) {
            return false;
        }
    }
    const TextEncoding encoding = model.encoding();
    CsvOptions written = model.options();
    written.delimiter = model.delimiter();
    CsvOptions options = readOptions;
    options.delimiter = written.delimiter;
    if (!model.parse(std::move(text), options)) {
        // The text was quoted with the model's own quote character; read with another one (the
        // setting changed since the load) it can end inside quotes, and a model holding only
        // part of the file would write only that part at the next save.
        std::u16string again = model.text();
        model.parse(std::move(again), written);
    }
    model.setEncoding(encoding);
    return true;
}

} // namespace mv
