// The text of the Source tab: the limit with its notice, and the text written from edits.
#include "csv/csv_model.h"
#include "doc/source_text.h"
#include "xml/xml_document.h"
#include "json/json_document.h"
#include "json/json_writer.h"

#include <gtest/gtest.h>

namespace {

// Checks the last step of building the tab's content, the cut, and then buildSourceContent as a
// whole. That function takes the text as loaded or writes it from the model, records language and
// delimiter, and applies the limit. The notice comes on top of the limit: 20 characters cut to 10
// end up as 66.
TEST(SourceText, LimitCutsAndAppendsTheNotice) {
    EXPECT_EQ(mv::SourceTruncationNotice.size(), 56u);
    const std::u16string twenty = u"abcdefghijklmnopqrst";
    std::u16string text = twenty;
    mv::limitSourceText(text, 10);
    EXPECT_EQ(text, u"abcdefghij\r\n[--- source view truncated; see source-view-limit ---]");
    // Zero and negative limits mean no limit, and a text exactly as long as the limit is not cut.
    for (int64_t limit : {int64_t{0}, int64_t{-5}, int64_t{20}, int64_t{21}}) {
        text = twenty;
        mv::limitSourceText(text, limit);
        EXPECT_EQ(text, twenty) << limit;
    }
}

TEST(SourceText, LoadedTextUnlessModifiedOrFromEdits) {
    mv::JsonDocument json;
    ASSERT_TRUE(mv::parseJsonText(json, u"{\"a\":1}", false, 0));
    mv::SourceContent content = mv::buildSourceContent(nullptr, &json, nullptr, false, 0);
    EXPECT_EQ(content.text, u"{\"a\":1}");
    EXPECT_EQ(content.language, mv::SourceLanguage::Json);
    // Node 1 is the value of "a". Changing it marks the document as modified, which is enough to
    // switch to the written text although the flag passed below stays false.
    ASSERT_TRUE(mv::setJsonValue(json, 1, u"2"));
    content = mv::buildSourceContent(nullptr, &json, nullptr, false, 0);
    EXPECT_EQ(content.text, mv::writeJsonDocument(json));
    EXPECT_NE(content.text.find(u"2"), std::u16string::npos);

    mv::XmlDocument xml;
    ASSERT_TRUE(mv::parseXmlText(xml, u"<r a='1'/>"));
    content = mv::buildSourceContent(nullptr, nullptr, &xml, false, 4);
    // The limit of 4 keeps "<r a"; the cut pays no attention to markup.
    EXPECT_EQ(content.text, std::u16string(u"<r a") + std::u16string(mv::SourceTruncationNotice));
    EXPECT_EQ(content.language, mv::SourceLanguage::Xml);

    mv::CsvModel csv;
    mv::CsvOptions options;
    options.delimiter = u';';
    ASSERT_TRUE(csv.parse(u"a;b\n1;2\n", options));
    content = mv::buildSourceContent(&csv, nullptr, nullptr, false, 0);
    EXPECT_EQ(content.text, u"a;b\n1;2\n");
    EXPECT_EQ(content.delimiter, u';');
    EXPECT_EQ(content.language, mv::SourceLanguage::Delimited);
    // A structural edit leaves no modified value behind, but the tab shows the written table.
    content = mv::buildSourceContent(&csv, nullptr, nullptr, true, 0);
    EXPECT_EQ(content.text, csv.serialize());
}

} // namespace
