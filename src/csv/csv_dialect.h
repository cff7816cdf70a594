// Dialect detection of delimited text: the field delimiter and which lines are comments.
#pragma once

#include <cstdint>
#include <string_view>

namespace mv {

// The delimiter of a text: a leading "sep=X" hint line decides; else the candidate (comma,
// semicolon, vertical bar, tab, colon) that occurs most consistently over the first five lines
// that hold any of them; the comma when none does. Quoted runs are not counted.
char16_t detectDelimiter(std::u16string_view text, char16_t quoteChar);
// detectDelimiter over the start of a longer text: true when the lines it samples all end inside
// `head`, so that the whole text gives the same delimiter.
bool detectDelimiterInHead(std::u16string_view head, char16_t quoteChar, char16_t& delimiter);

// True when the line that starts at `position` is a comment: it starts with "#", with a
// "sep=" hint (any letter case), or with ";" and holds no further ";".
bool isCommentLine(std::u16string_view text, uint32_t position);

// The delimiter a `default-column-delimiter` value asks for: 0 (detect) when empty, a tab for
// "TAB" in any letter case or the two characters \t, else the value's first character.
char16_t delimiterFromSetting(std::u16string_view value);

} // namespace mv
