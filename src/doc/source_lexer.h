// The Source view's line lexers for JSON, XML and delimited text: token classes per unit, the
// lexer state at the start of every line, and a state-only pass that skips the classes.
#pragma once

#include "doc/source_lines.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace mv {

// Token classes; each is drawn in one palette entry.
enum class SourceClass : uint8_t {
    Text = 0,
    Comment = 1,
    Tag = 2,
    Attr = 3,
    String = 4,
    Number = 5,
    Keyword = 6,
    Punct = 7,
};

enum class SourceLanguage : uint32_t { Delimited = 0, Json = 1, Xml = 2 };

// JSON states: 0 normal, 1 inside a block comment.
// XML states: 0 content, 1 comment, 2 CDATA, 3 tag name, 4 attributes, 5 double-quoted value,
// 6 single-quoted value, 7 declaration.
// Delimited states: 0, 1 inside a quoted field.
namespace source_state {
constexpr uint8_t JsonBlockComment = 1;
constexpr uint8_t XmlContent = 0;
constexpr uint8_t XmlComment = 1;
constexpr uint8_t XmlCdata = 2;
constexpr uint8_t XmlTagName = 3;
constexpr uint8_t XmlAttributes = 4;
constexpr uint8_t XmlDoubleQuoted = 5;
constexpr uint8_t XmlSingleQuoted = 6;
constexpr uint8_t XmlDeclaration = 7;
constexpr uint8_t DelimitedQuoted = 1;
} // namespace source_state

// What the lexers need besides the text: the language, the delimiter of delimited text and
// whether the range is on the text's first line (its header line).
struct SourceLexer {
    SourceLanguage language = SourceLanguage::Delimited;
    char16_t delimiter = u',';

    // Lexes text[from, to) from `state` and returns the state at `to`. With `classes`, one
    // class per unit of the range is written (classes[0] for `from`); without, only the state
    // is followed, faster. Multi-unit literals ("*/", "-->", "true") are matched against the
    // text beyond `to` as well.
    uint8_t lex(std::u16string_view text, uint8_t state, uint32_t from, uint32_t to, bool firstLine,
                SourceClass* classes) const;
};

uint8_t lexJson(std::u16string_view text, uint8_t state, uint32_t from, uint32_t to,
                SourceClass* classes);
uint8_t lexXml(std::u16string_view text, uint8_t state, uint32_t from, uint32_t to,
               SourceClass* classes);
uint8_t lexDelimited(std::u16string_view text, uint8_t state, uint32_t from, uint32_t to,
                     char16_t delimiter, bool firstLine, SourceClass* classes);

// The lexer state at the start of every line: the first line starts in 0, each next one in
// the state its predecessor's content ends in.
std::vector<uint8_t> buildLineStates(std::u16string_view text, const SourceLines& lines,
                                     const SourceLexer& lexer);

} // namespace mv
