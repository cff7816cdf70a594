// TextEncoding and DecodeOptions: how a file's bytes become text and how text goes back to bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mv {

// How a file was decoded; saving writes the same form back.
struct TextEncoding {
    std::u16string name; // "ANSI", "UTF-8", "UTF-16LE", "UTF-16BE", or a forced name as given
    bool hasBom = false;
    uint32_t codePage = 0; // used when `name` is "ANSI"; 0 = the system ANSI code page
};

struct DecodeOptions {
    std::u16string forcedEncoding; // empty = detect
    uint32_t ansiCodePage = 0;     // what "ANSI" means; 0 = the system ANSI code page
    bool readXmlDeclaration = false;
};

// Never fails: undecodable bytes become U+FFFD or, at worst, the text is empty.
std::u16string decodeText(const char* bytes, size_t length, const DecodeOptions& options,
                          TextEncoding& encoding);
// The `encoding` pseudo-attribute of an XML declaration at the very start, or empty.
std::u16string xmlDeclaredEncoding(const char* bytes, size_t length);
// 0 when the name is not in the table; names compare without regard to case.
uint32_t codePageByName(std::u16string_view name);
// False when the text cannot be represented or the encoding name is unknown.
bool encodeText(std::u16string_view text, const TextEncoding& encoding, std::string& bytes);

} // namespace mv
