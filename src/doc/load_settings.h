// The settings a load reads, taken from the store at the moment a load or reload starts; the
// viewer and the command line build their loads from the same functions.
#pragma once

#include "csv/csv_model.h"
#include "text/text_encoding.h"

#include <cstdint>
#include <string>

namespace mv {

// The `max-file-size` setting when it is a valid non-negative number, else defaultSizeLimit().
int64_t loadSizeLimit();
// `default-column-delimiter` as one character ("TAB" or \t mean a tab); 0 means detect.
char16_t configuredDelimiter();
// `parse-mode`: JSON chunk recovery on or off.
uint32_t parseModeSetting();
// The delimited-file options: `quote-char`, `trim-values`, `max-column-samples`, with the
// delimiter (0 detects) and comments mode the caller holds.
CsvOptions csvOptionsFromSettings(char16_t delimiter, uint32_t commentsMode);
// `ansi-codepage`, the encoding a reload forces (empty: detect), and whether an XML
// declaration may name the encoding.
DecodeOptions decodeOptionsFromSettings(std::u16string forcedEncoding, bool readXmlDeclaration);

} // namespace mv
