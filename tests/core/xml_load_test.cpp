// Tests of loading XML files (errors, declared encodings) and saving them back in their encoding.
#include "xml/xml_document.h"
#include "xml/xml_edit.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace mv {
namespace {

using test::u8;

// Writes bytes to a temporary file, loads them as an XML document and checks the error text, the
// encoding found and the bytes saved after an edit. loadBytes uses one file name, so each call in
// a test overwrites the input of the call before. It turns on the reading of the XML declaration,
// which the code page test depends on.
std::unique_ptr<XmlDocument> loadBytes(const test::TempDir& dir, const std::string& bytes,
                                       std::u16string& error, int64_t limit = 0) {
    const std::u16string path = dir.file(u"doc.xml");
    EXPECT_TRUE(test::writeBytes(path, bytes));
    DecodeOptions options;
    options.readXmlDeclaration = true;
    return loadXmlDocument(path, limit, options, error);
}

TEST(XmlLoad, ReportsWhyAFileGivesNoDocument) {
    test::TempDir dir;
    std::u16string error;
    DecodeOptions options;
    EXPECT_FALSE(loadXmlDocument(dir.file(u"missing.xml"), 0, options, error));
    EXPECT_EQ(error, u"The file could not be opened.");
    // All four inputs can be read but hold no element, the last being a bare UTF-8 mark, so they
    // share one message.
    for (const char* bytes : {"", "just text", "<!-- only a comment -->", "\xEF\xBB\xBF"}) {
        SCOPED_TRACE(bytes);
        EXPECT_FALSE(loadBytes(dir, bytes, error));
        EXPECT_EQ(error, u"Not a valid XML document");
    }
    EXPECT_FALSE(loadBytes(dir, "<r>too big</r>", error, 4));
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the message and leaves its tail open.
    EXPECT_EQ(u8(error).rfind("The file could not be loaded because it exceeds", 0), 0u);
    // The string still holds the size message at this point, so finding it empty below proves that
    // a successful load clears it.
    const auto doc = loadBytes(dir, "<r/>", error);
    ASSERT_TRUE(doc);
    EXPECT_EQ(error, u"");
    EXPECT_EQ(doc->root, 0);
    EXPECT_EQ(doc->encoding.name, u"UTF-8");
}

TEST(XmlLoad, TheDeclarationChoosesTheCodePageAndSavingKeepsIt) {
    test::TempDir dir;
    const std::string bytes = "<?xml version='1.0' encoding='windows-1250'?>\r\n"
                              "<r a='\xE8'>\x9A<i>x</i></r>";
    std::u16string error;
    auto doc = loadBytes(dir, bytes, error);
    ASSERT_TRUE(doc) << u8(error);
    EXPECT_EQ(doc->encoding.name, u"ANSI");
    EXPECT_EQ(doc->encoding.codePage, 1250u);
    // Byte E8 is U+010D in windows-1250 but U+00E8 in windows-1252, so this value shows that the
    // declared page was used.
    EXPECT_EQ(attributeValue(*doc, 0), u"\u010D");
    EXPECT_EQ(nodeValue(*doc, 2), u"\u0161");
    // Node 3 is the i element: the declaration takes no number, r is 1 and its text is 2.
    ASSERT_TRUE(setXmlValue(*doc, editTargetForNode(*doc, 3), u"\u0159 & \u017E"));
    const std::u16string out = dir.file(u"out.xml");
    ASSERT_TRUE(saveXmlDocument(*doc, out));
    std::string saved;
    ASSERT_TRUE(test::readBytes(out, saved));
    EXPECT_EQ(saved, "<?xml version='1.0' encoding='windows-1250'?>\r\n"
                     "<r a='\xE8'>\x9A<i>\xF8 &amp; \x9E</i></r>");
    // A character the code page cannot hold fails the save and leaves the file alone.
    ASSERT_TRUE(setXmlValue(*doc, editTargetForNode(*doc, 3), u"\u4E16"));
    EXPECT_FALSE(saveXmlDocument(*doc, out));
    ASSERT_TRUE(test::readBytes(out, saved));
    EXPECT_NE(saved.find("\xF8 &amp; \x9E"), std::string::npos);
}

TEST(XmlLoad, SavesUtf16WithItsMark) {
    test::TempDir dir;
    const std::u16string text = u"<r k=\"v\">\u00e9</r>";
    std::string bytes = "\xFF\xFE";
    for (const char16_t c : text) {
        // The low byte goes first, as the FF FE mark announces: U+00E9 becomes E9 00.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    std::u16string error;
    auto doc = loadBytes(dir, bytes, error);
    ASSERT_TRUE(doc) << u8(error);
    EXPECT_EQ(doc->text, text);
    EXPECT_EQ(doc->encoding.name, u"UTF-16LE");
    EXPECT_TRUE(doc->encoding.hasBom);
    ASSERT_TRUE(setXmlValue(*doc, editTargetForAttribute(*doc, 1, 0), u"w"));
    const std::u16string out = dir.file(u"out.xml");
    ASSERT_TRUE(saveXmlDocument(*doc, out));
    std::string saved;
    ASSERT_TRUE(test::readBytes(out, saved));
    // Two mark bytes, then two bytes for each unit: the v is unit 6, so its low byte is at 14. All
    // other bytes must be unchanged.
    bytes[2 + 2 * 6] = 'w';
    EXPECT_EQ(saved, bytes);
}

} // namespace
} // namespace mv
