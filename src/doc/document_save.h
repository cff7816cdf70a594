// Saving a delimited file and reading the written text back into its model.
#pragma once

#include <string_view>

namespace mv {

class CsvModel;
struct CsvOptions;

// Writes the model with its overlay through a temporary file in the file's own encoding, then
// parses the very text it wrote into the same model with `readOptions` and the model's
// delimiter (no new detection), so the overlay is empty and nothing is modified. On failure the
// file and the model stay as they were.
bool saveCsvDocument(CsvModel& model, std::u16string_view path, const CsvOptions& readOptions);

} // namespace mv
