// Choosing the format of a file from its extension or its first characters.
#include "doc/format_kind.h"
#include "test_support.h"

#include <gtest/gtest.h>

using mv::FormatKind;

// Each file holds content that points to a different format from its name: the XML names get "{",
// the CSV and JSON names get "<r/>". A detector that looked at the bytes first would therefore
// fail every case.
TEST(FormatKind, ExtensionsDecideWithoutOpeningTheFile) {
    struct Case {
        const char16_t* name;
        FormatKind kind;
    };
    // The mixed-case names require a comparison that ignores case, and x.tar.svg requires that the
    // last extension decides.
    const Case cases[] = {
        {u"a.csv", FormatKind::Csv},     {u"a.TSV", FormatKind::Csv},
        {u"a.tab", FormatKind::Csv},     {u"a.json", FormatKind::Json},
        {u"a.NDJSON", FormatKind::Json}, {u"a.har", FormatKind::Json},
        {u"a.json5", FormatKind::Json},  {u"a.xml", FormatKind::Xml},
        {u"a.Csproj", FormatKind::Xml},  {u"a.runsettings", FormatKind::Xml},
        {u"x.tar.svg", FormatKind::Xml},
    };
    mv::test::TempDir dir;
    for (const Case& c : cases) {
        // The content would say otherwise: the extension wins.
        const std::u16string path = dir.file(c.name);
        ASSERT_TRUE(mv::test::writeBytes(path, c.kind == FormatKind::Xml ? "{" : "<r/>"));
        EXPECT_EQ(mv::detectFormatKind(path), c.kind) << mv::test::u8(c.name);
    }
    // A missing file with a known extension needs no file.
    EXPECT_EQ(mv::detectFormatKind(dir.file(u"missing.json")), FormatKind::Json);
}

TEST(FormatKind, ContentDecidesOtherwise) {
    struct Case {
        const char16_t* name;
        // A std::string rather than a char pointer, because h.txt contains NUL bytes that must
        // reach the file.
        std::string bytes;
        FormatKind kind;
    };
    // Leading whitespace, comments and a byte order mark must not hide the first telling
    // character. A slash that starts no comment, as in "/x", is ordinary text. h.txt is "<r" in
    // UTF-16LE after its mark, and needs the explicit length 6 because a plain literal would end
    // at the first NUL.
    const Case cases[] = {
        {u"a.txt", " \r\n\t{\"a\":1}", FormatKind::Json},
        {u"b.txt", "[1]", FormatKind::Json},
        {u"c.txt", "// comment\n{}", FormatKind::Json},
        {u"d.txt", "/* c */ {}", FormatKind::Json},
        {u"e.txt", "/x", FormatKind::Csv},
        {u"f.html", "<!DOCTYPE html><html/>", FormatKind::Xml},
        {u"g.config", "\xEF\xBB\xBF<configuration/>", FormatKind::Xml},
        {u"noext", "name;age;city\nBo;4;X\n", FormatKind::Csv},
        {u"h.txt", std::string("\xFF\xFE<\0r\0", 6), FormatKind::Xml},
        {u"i.txt", "", FormatKind::Csv},
        {u"j.txt", "  \n\n", FormatKind::Csv},
        {u"k.txt", std::string(5000, ' ') + "{", FormatKind::Csv}, // beyond the first 4096 bytes
    };
    mv::test::TempDir dir;
    for (const Case& c : cases) {
        const std::u16string path = dir.file(c.name);
        ASSERT_TRUE(mv::test::writeBytes(path, c.bytes));
        EXPECT_EQ(mv::detectFormatKind(path), c.kind) << mv::test::u8(c.name);
    }
    // With nothing to read, whether the path is missing or names a directory, the answer is still
    // Csv rather than an error.
    EXPECT_EQ(mv::detectFormatKind(dir.file(u"missing.txt")), FormatKind::Csv);
    EXPECT_EQ(mv::detectFormatKind(dir.path()), FormatKind::Csv);
}
