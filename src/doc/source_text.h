// What the Source tab shows: the loaded text or the document written out with its edits, cut at
// the setting source-view-limit, with the language and delimiter that colour it.
#pragma once

#include "doc/source_lexer.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace mv {

class CsvModel;
struct JsonDocument;
struct XmlDocument;

// Appended (56 units) where a text longer than the limit was cut.
constexpr std::u16string_view SourceTruncationNotice =
    u"\r\n[--- source view truncated; see source-view-limit ---]";

// The setting source-view-limit: 0 means no limit, and a negative value counts as 0.
int64_t sourceViewLimit();
// Cuts the text to `limit` units and appends the notice when it is longer; a limit of 0 or
// less keeps it whole.
void limitSourceText(std::u16string& text, int64_t limit);

struct SourceContent {
    std::u16string text;
    SourceLanguage language = SourceLanguage::Delimited;
    char16_t delimiter = u',';
};

// A document is modified when its own flag says so.
bool sourceDocumentModified(const CsvModel* csv, const JsonDocument* json, const XmlDocument* xml);

// The text for the Source tab from whichever document is given (XML, else JSON, else CSV).
// When the document is modified or `fromEdits` is set it is written out as it would be saved;
// otherwise the decoded text as loaded. Then cut at `limit`.
SourceContent buildSourceContent(const CsvModel* csv, const JsonDocument* json,
                                 const XmlDocument* xml, bool fromEdits, int64_t limit);

} // namespace mv
