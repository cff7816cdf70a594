// Decoding with its decision order, the XML declaration, the name table and encoding for save.
#include "test_support.h"
#include "text/text_encoding.h"

#include <gtest/gtest.h>

using mv::DecodeOptions;
using mv::TextEncoding;
using mv::test::u8;

namespace {

// Carries the two results of decodeText, the text and the encoding it settled on, as one value.
// The encoding links both halves of these tests: decoding fills in name, mark and code page, and
// encodeText reads the same three to produce bytes again. The last test closes that loop by saving
// with exactly what decoding reported.
struct Decoded {
    std::u16string text;
    TextEncoding encoding;
};

// The length comes from the view, so bytes with embedded zeros must arrive as a std::string built
// with an explicit size. A plain literal would end at its first zero.
Decoded decode(std::string_view bytes, const DecodeOptions& options = DecodeOptions{}) {
    Decoded d;
    d.text = mv::decodeText(bytes.data(), bytes.size(), options, d.encoding);
    return d;
}

// Turns on reading of the XML declaration, which is off in default options. Tests pass a code page
// of their own to show that a declared one overrides it.
DecodeOptions xmlOptions(uint32_t ansiCodePage = 0) {
    DecodeOptions options;
    options.ansiCodePage = ansiCodePage;
    options.readXmlDeclaration = true;
    return options;
}

} // namespace

TEST(DecodeText, DetectionOrder) {
    struct Case {
        std::string bytes;
        std::u16string text;
        const char16_t* name;
        bool hasBom;
    };
    // The rows follow the order of decisions: a byte order mark, then the zero bytes of unmarked
    // UTF-16, then the UTF-8 test, and ANSI for what is left. The order matters because "A\0B\0"
    // is also valid UTF-8. Literals are split after a hex escape where the next letter is a hex
    // digit, since "\xBFa" would be read as one longer escape.
    const Case cases[] = {
        {"", u"", u"UTF-8", false},
        {"\xEF\xBB\xBF"
         "a\xC3\xA9",
         u"a\u00e9", u"UTF-8", true},
        {"\xEF\xBB\xBF", u"", u"UTF-8", true},
        {std::string("\xFF\xFE"
                     "A\0",
                     4),
         u"A", u"UTF-16LE", true},
        {std::string("\xFE\xFF\0A", 4), u"A", u"UTF-16BE", true},
        {std::string("A\0B\0", 4), u"AB", u"UTF-16LE", false},
        {std::string("\0A", 2), u"A", u"UTF-16BE", false},
        {std::string("A\0B", 3), u"A", u"UTF-16LE", false}, // odd last byte dropped
        {"plain ascii", u"plain ascii", u"UTF-8", false},
        {"caf\xC3\xA9", u"caf\u00e9", u"UTF-8", false},
        {"caf\xC3", u"caf\u00c3", u"ANSI", false}, // ends inside a sequence
        {"caf\xE9!", u"caf\u00e9!", u"ANSI", false},
        {"\x80", u"\u20ac", u"ANSI", false},
    };
    for (const Case& c : cases) {
        const Decoded d = decode(c.bytes);
        EXPECT_EQ(u8(d.text), u8(c.text)) << u8(c.name);
        EXPECT_EQ(d.encoding.name, c.name) << u8(c.text);
        EXPECT_EQ(d.encoding.hasBom, c.hasBom) << u8(c.text);
        // No option or declaration names a code page here, so it stays 0 even where the result is
        // ANSI.
        EXPECT_EQ(d.encoding.codePage, 0u);
    }
}

TEST(DecodeText, LenientUtf8TestAcceptsOverlongAndSurrogateForms) {
    // These pass the detection test and are converted by the system, which replaces them.
    for (const char* bytes : {"a\xC0\xAF", "a\xED\xA0\x80"}) {
        const Decoded d = decode(bytes);
        EXPECT_EQ(d.encoding.name, u"UTF-8");
        EXPECT_EQ(d.text.substr(0, 1), u"a");
        // How many replacement characters appear is left open. What counts is that there is at
        // least one and that nothing else follows the "a".
        EXPECT_GT(d.text.size(), 1u);
        EXPECT_EQ(d.text.find_first_not_of(u'\uFFFD', 1), std::u16string::npos);
    }
    // A lead byte of a five-byte form and a lead byte followed by a plain letter both fail the
    // UTF-8 test.
    EXPECT_EQ(decode("\xF8\x80\x80\x80\x80").encoding.name, u"ANSI");
    EXPECT_EQ(decode("\xC3\x41").encoding.name, u"ANSI");
}

TEST(DecodeText, AnsiCodePageOption) {
    DecodeOptions options;
    options.ansiCodePage = 1250;
    // 0x8A cannot start a UTF-8 sequence, so detection falls through to ANSI. The second byte
    // proves the page: 0xB9 is U+0105 in 1250 but a superscript one in 1252.
    const Decoded d = decode("\x8A\xB9", options);
    EXPECT_EQ(d.encoding.name, u"ANSI");
    EXPECT_EQ(d.encoding.codePage, 1250u);
    EXPECT_EQ(d.text, u"\u0160\u0105");
}

TEST(DecodeText, ForcedEncodings) {
    DecodeOptions options;
    // A forced name replaces detection, though a mark of that same encoding is still removed and
    // recorded, as the next case shows.
    options.forcedEncoding = u"UTF-8";
    // A mark of another encoding is data.
    Decoded d = decode(std::string("\xFF\xFE"
                                   "A\0",
                                   4),
                       options);
    EXPECT_EQ(d.encoding.name, u"UTF-8");
    EXPECT_FALSE(d.encoding.hasBom);
    EXPECT_EQ(d.text, std::u16string(u"\uFFFD\uFFFD"
                                     u"A") +
                          u'\0');

    d = decode("\xEF\xBB\xBFx", options);
    EXPECT_TRUE(d.encoding.hasBom);
    EXPECT_EQ(d.text, u"x");

    options.forcedEncoding = u"UTF-16BE";
    d = decode(std::string("\xFE\xFF\0A\0B", 6), options);
    EXPECT_TRUE(d.encoding.hasBom);
    EXPECT_EQ(d.text, u"AB");

    options.forcedEncoding = u"ANSI";
    options.ansiCodePage = 1251;
    // For ANSI the three bytes of a UTF-8 mark are data as well and become three Cyrillic-page
    // characters in front of the 0xC0.
    d = decode("\xEF\xBB\xBF\xC0", options);
    EXPECT_EQ(d.encoding.name, u"ANSI");
    EXPECT_EQ(d.encoding.codePage, 1251u);
    EXPECT_FALSE(d.encoding.hasBom);
    EXPECT_EQ(d.text, u"\u043f\u00bb\u0457\u0410");

    // The name is kept as given; only the exact names choose a Unicode conversion.
    options.forcedEncoding = u"utf-16le";
    options.ansiCodePage = 0;
    d = decode(std::string("\xFF\xFE"
                           "A\0",
                           4),
               options);
    EXPECT_EQ(d.encoding.name, u"utf-16le");
    // The mark is recognised and removed, but the two bytes after it are converted one by one,
    // giving "A" and a zero character.
    EXPECT_TRUE(d.encoding.hasBom);
    EXPECT_EQ(d.text, std::u16string(u"A") + u'\0');
}

TEST(DecodeText, XmlDeclarationChoosesTheCodePage) {
    // The declaration names 1250 while the options say 1252, so the page in the result tells which
    // of them won. The encoding name stays "ANSI" in both cases.
    const std::string xml = "<?xml version='1.0' encoding='windows-1250'?><r>\x8A\xB9</r>";
    Decoded d = decode(xml, xmlOptions(1252));
    EXPECT_EQ(d.encoding.name, u"ANSI");
    EXPECT_EQ(d.encoding.codePage, 1250u);
    // The last six characters are the two converted letters and the four of "</r>".
    EXPECT_EQ(d.text.substr(d.text.size() - 6), u"\u0160\u0105</r>");
    // Read as CSV, the declaration is not looked at.
    DecodeOptions csv;
    csv.ansiCodePage = 1252;
    d = decode(xml, csv);
    EXPECT_EQ(d.encoding.codePage, 1252u);

    struct Case {
        const char* declared;
        uint32_t codePage;
    };
    const Case cases[] = {
        {"ISO-8859-2", 28592}, {"KOI8-R", 20866}, {"cp1251", 1251},
        {"x-cp1253", 1253},    {"IBM437", 437}, // through the digit fall-back
        {"UTF-8", 0},          {"utf-16", 0},   // ignored: UTF-8, number below 37
        {"ISO-8859-3", 0}, // 8859 is not a code page: ignored, not an empty text
        {"latin", 0},          {"cp99999", 0},
    };
    for (const Case& c : cases) {
        // The 0xE9 before "<" is not valid UTF-8. It forces the ANSI path, where the declared page
        // matters.
        const std::string bytes =
            std::string("<?xml version=\"1.0\" encoding=\"") + c.declared + "\"?><r>\xE9</r>";
        d = decode(bytes, xmlOptions(0));
        EXPECT_EQ(d.encoding.codePage, c.codePage) << c.declared;
        EXPECT_FALSE(d.text.empty()) << c.declared;
    }
}

TEST(XmlDeclaredEncoding, ReadsOnlyAWellFormedHead) {
    struct Case {
        std::string bytes;
        std::u16string value;
    };
    // An empty result stands for a missing, broken or empty declaration alike, so a caller cannot
    // tell these apart. The closing quote must be the same character as the opening one, which is
    // why x' comes through whole. In the last row 5 + 250 characters put the attribute at offset
    // 255, so it runs past the 256 bytes that are searched.
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", u"UTF-8"},
        {"<?xml encoding = \t'latin1' ?>", u"latin1"},
        {"<?xml encoding=''?>", u""},
        {" <?xml encoding='a'?>", u""}, // not at the very start
        {"<?xml encoding='a'", u""},    // no end of the declaration
        {"<?xml version='1.0'?><r encoding='a'/>", u""},
        {"<?xml encoding=a?>", u""},
        {"<?xml encoding='a?>'", u""}, // closing quote after the end
        {"<?xml encoding=\"x'\"?>", u"x'"},
        {"<?xml" + std::string(250, ' ') + "encoding='a'?>", u""}, // beyond 256 bytes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mv::xmlDeclaredEncoding(c.bytes.data(), c.bytes.size()), c.value) << c.bytes;
    }
}

TEST(CodePageByName, TableWithoutCase) {
    EXPECT_EQ(mv::codePageByName(u"utf-8"), 65001u);
    EXPECT_EQ(mv::codePageByName(u"UTF8"), 65001u);
    EXPECT_EQ(mv::codePageByName(u"Shift_JIS"), 932u);
    EXPECT_EQ(mv::codePageByName(u"ISO-8859-15"), 28605u);
    EXPECT_EQ(mv::codePageByName(u"big5"), 950u);
    EXPECT_EQ(mv::codePageByName(u"GB18030"), 54936u);
    // Names are looked up whole: one that only resembles an entry, or carries a trailing blank,
    // gives 0 for unknown.
    EXPECT_EQ(mv::codePageByName(u"windows-1259"), 0u);
    EXPECT_EQ(mv::codePageByName(u""), 0u);
    EXPECT_EQ(mv::codePageByName(u"utf-8 "), 0u);
}

TEST(EncodeText, EachEncoding) {
    struct Case {
        std::u16string text;
        TextEncoding encoding;
        std::string bytes;
    };
    // The mark is written whenever hasBom is set, even in front of an empty text. Unlike a forced
    // name in decoding, "utf-8" in lower case does select UTF-8 here. For ANSI the third member
    // picks the code page.
    const Case cases[] = {
        {u"a\u00e9", {u"UTF-8", false, 0}, "a\xC3\xA9"},
        {u"a\u00e9",
         {u"utf-8", true, 0},
         "\xEF\xBB\xBF"
         "a\xC3\xA9"},
        {u"", {u"UTF-8", true, 0}, "\xEF\xBB\xBF"},
        {u"AB",
         {u"UTF-16LE", true, 0},
         std::string("\xFF\xFE"
                     "A\0B\0",
                     6)},
        {u"AB", {u"UTF-16BE", false, 0}, std::string("\0A\0B", 4)},
        {u"\u20ac", {u"ANSI", false, 0}, "\x80"},
        {u"\u0160", {u"ANSI", false, 1250}, "\x8A"},
        {u"", {u"ANSI", false, 1250}, ""},
        {u"\u3042", {u"ANSI", false, 932}, "\x82\xA0"},
    };
    for (const Case& c : cases) {
        // Filled beforehand to show that encodeText replaces the output instead of appending to
        // it.
        std::string bytes = "junk";
        ASSERT_TRUE(mv::encodeText(c.text, c.encoding, bytes)) << u8(c.text);
        EXPECT_EQ(bytes, c.bytes) << u8(c.text);
    }
}

TEST(EncodeText, Failures) {
    std::string bytes;
    // A character that the code page lacks fails the whole conversion and leaves the output empty;
    // it is not replaced by a question mark. An invalid page and an unknown encoding name fail
    // too.
    EXPECT_FALSE(mv::encodeText(u"\u0416", {u"ANSI", false, 1252}, bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(mv::encodeText(u"x", {u"ANSI", false, 8859}, bytes));
    EXPECT_FALSE(mv::encodeText(u"x", {u"EBCDIC", false, 0}, bytes));
    EXPECT_FALSE(mv::encodeText(u"x", {u"", false, 0}, bytes));
    // The same text saves as UTF-8.
    EXPECT_TRUE(mv::encodeText(u"\u0416", {u"UTF-8", false, 0}, bytes));
}

TEST(EncodeText, RoundTripsWhatItDecoded) {
    const std::string inputs[] = {
        "\xEF\xBB\xBF"
        "line\r\n\xE2\x82\xAC",
        std::string("\xFE\xFF\0x\0y", 6),
        "<?xml version='1.0' encoding='windows-1250'?><r>\x8A\xB9</r>",
    };
    // The third input is decoded as 1250 because of its declaration. Had the 1252 from the options
    // been recorded, U+0105 could not be written back.
    for (const std::string& input : inputs) {
        TextEncoding encoding;
        const std::u16string text =
            mv::decodeText(input.data(), input.size(), xmlOptions(1252), encoding);
        std::string bytes;
        ASSERT_TRUE(mv::encodeText(text, encoding, bytes));
        EXPECT_EQ(bytes, input);
    }
}
