// Storing cell edits per shown table, and saving a delimited file with the re-read of its text.
#include "csv/csv_model.h"
#include "doc/cell_edit.h"
#include "doc/document_save.h"
#include "table/json_table_view.h"
#include "table/tree_table_view.h"
#include "table/xml_table_view.h"
#include "text/text_encoding.h"
#include "xml/xml_document.h"
#include "xml/xml_edit.h"
#include "json/json_document.h"
#include "json/json_writer.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace mv {
namespace {

using test::u16;

// Checks how a cell edit reaches the model behind a shown table, and what saving a delimited file
// does to the file and the model. The edit tests point an EditableTable at a CSV model, a JSON
// record table, an outline or an XML record table, call storeCellEdit and look at the value and
// the modified flag. The save tests edit a parsed literal, call saveCsvDocument on a path in a
// temporary directory, then compare the bytes written and the state of the model, which is read
// again from the saved text. csvFrom sets no delimiter, so the parser finds it.
CsvModel csvFrom(const char* text, char16_t quote = u'"', uint32_t commentsMode = 0) {
    CsvModel model;
    CsvOptions options;
    options.quoteChar = quote;
    options.commentsMode = commentsMode;
    EXPECT_TRUE(model.parse(u16(text), options));
    return model;
}

TEST(CellEditTest, CsvCellsGoThroughTheOverlay) {
    // With comments mode 0 the "#note" line stays a row of its own, so the line "1,2" is row 2.
    CsvModel model = csvFrom("a,b\r\n#note\r\n1,2\r\n");
    EditableTable table;
    table.csvModel = &model;
    // The current text is accepted and changes nothing.
    EXPECT_TRUE(storeCellEdit(table, 0, 1, u"b"));
    EXPECT_FALSE(model.modified());
    // A comment row and rows or columns out of range refuse.
    EXPECT_FALSE(storeCellEdit(table, 1, 0, u"x"));
    EXPECT_FALSE(storeCellEdit(table, -1, 0, u"x"));
    EXPECT_FALSE(storeCellEdit(table, 0, -1, u"x"));
    EXPECT_FALSE(storeCellEdit(table, 9, 0, u"x"));
    EXPECT_FALSE(model.modified());
    EXPECT_TRUE(storeCellEdit(table, 2, 1, u"two"));
    EXPECT_EQ(model.cellText(2, 1), u"two");
    EXPECT_TRUE(model.modified());
}

TEST(CellEditTest, JsonRecordTableAndOutlineCheckTheKind) {
    JsonDocument document;
    // Row 0 of the record table holds the titles and rows 1 and 2 the two objects, with "n" as
    // column 0. The second object has no "n", so cell (2, 0) is a gap.
    ASSERT_TRUE(parseJsonText(document, u16("[{\"n\":1,\"s\":\"x\"},{\"s\":\"y\"}]"), false, 0));
    const JsonTableView records(&document, document.root, u"N/A", false);
    EditableTable table;
    table.jsonRecords = &records;
    table.jsonDocument = &document;
    EXPECT_FALSE(storeCellEdit(table, 1, 0, u"abc")); // not a number
    EXPECT_FALSE(storeCellEdit(table, 2, 0, u"5"));   // a missing member has no node
    EXPECT_FALSE(storeCellEdit(table, 0, 0, u"5"));   // the title row
    EXPECT_FALSE(document.modified);
    EXPECT_TRUE(storeCellEdit(table, 1, 0, u"2.5"));
    // The view was built before the edit and still shows the new value, so it reads the document
    // and needs no rebuild.
    EXPECT_EQ(records.cellText(1, 0), u"2.5");
    EXPECT_TRUE(document.modified);

    TreeTableView outline(&document, 1000);
    EditableTable outlineTable;
    outlineTable.outline = &outline;
    // The row is looked up by its value in column 1, so the test does not depend on how many rows
    // the outline puts before it. The assertion below stops the test before -1 could be used as a
    // row.
    int32_t stringRow = -1;
    for (int32_t row = 0; row < outline.rowCount(); ++row) {
        if (outline.cellText(row, 1) == u"y") {
            stringRow = row;
        }
    }
    ASSERT_GE(stringRow, 0);
    EXPECT_FALSE(storeCellEdit(outlineTable, stringRow, 0, u"name")); // names are not values
    EXPECT_TRUE(storeCellEdit(outlineTable, stringRow, 1, u"z"));
    // Reading through the node index shows that the edit reached the document itself, not just the
    // outline's text.
    EXPECT_EQ(valueText(document, outline.rowAt(stringRow).node), u"z");
}

TEST(CellEditTest, XmlRecordTableEditsTargetsOnly) {
    XmlDocument document;
    ASSERT_TRUE(parseXmlText(document, u16("<r><i id=\"1\"><t>x</t></i><i/></r>")));
    // Node 0 is the Document node, so its first child is <r>. The two <i> children become rows 1
    // and 2 under the titles "@id" and "t".
    const XmlTableView records(&document, document.nodes[0].firstChild, u"");
    ASSERT_EQ(records.cellText(0, 0), u"@id");
    EditableTable table;
    table.xmlRecords = &records;
    table.xmlDocument = &document;
    EXPECT_FALSE(storeCellEdit(table, 2, 0, u"2")); // a missing attribute has no target
    EXPECT_FALSE(document.modified);
    EXPECT_TRUE(storeCellEdit(table, 1, 0, u"a<b"));
    EXPECT_TRUE(storeCellEdit(table, 1, 1, u"y"));
    // The typed '<' comes out as an entity, while the markup outside the two edited ranges, such
    // as the empty <i/>, is written as it was loaded.
    EXPECT_EQ(writeXmlDocument(document), u"<r><i id=\"a&lt;b\"><t>y</t></i><i/></r>");
    EXPECT_TRUE(document.modified);
}

// The path is built from dir, so dir must stay declared before it. No file exists there until a
// test writes or saves one, and bytes() reads it afresh at each call.
struct SavedFile {
    test::TempDir dir;
    std::u16string path = dir.file(u"data.csv");
    std::string bytes() const {
        std::string read;
        EXPECT_TRUE(test::readBytes(path, read));
        return read;
    }
};

TEST(DocumentSaveTest, WritesTheOverlayAndReadsTheTextBack) {
    SavedFile file;
    ASSERT_TRUE(test::writeBytes(file.path, "a;b\n1;2"));
    CsvModel model = csvFrom("a;b\n1;2");
    ASSERT_EQ(model.delimiter(), u';');
    ASSERT_TRUE(model.insertRowBelow(1));
    ASSERT_TRUE(model.setCell(2, 0, u"x;y"));
    CsvOptions readOptions; // delimiter 0: the model's own is kept, not detected again
    ASSERT_TRUE(saveCsvDocument(model, file.path, readOptions));
    // The value holds the delimiter and is therefore quoted. The ';' after it belongs to the empty
    // second cell of the inserted row. The loaded text had no final line break, so one is put
    // before the new row and none after it.
    EXPECT_EQ(file.bytes(), "a;b\n1;2\n\"x;y\";");
    EXPECT_FALSE(model.modified());
    EXPECT_EQ(model.delimiter(), u';');
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.cellText(2, 0), u"x;y");
    // The model now holds the written text itself, so the row that was an overlay edit is parsed
    // from it, with its quotes undone.
    EXPECT_EQ(model.text(), u"a;b\n1;2\n\"x;y\";");
}

TEST(DocumentSaveTest, ReadsBackWithTheGivenOptions) {
    SavedFile file;
    CsvModel model = csvFrom("a,b\r\n#c\r\n'q,1',2\r\n", u'\'');
    // csvFrom keeps comments as rows, so "#c" is row 1 and the data line is row 2 until the save.
    ASSERT_TRUE(model.setCell(2, 1, u"it's"));
    CsvOptions readOptions;
    readOptions.quoteChar = u'\'';
    readOptions.commentsMode = 2;
    // csvFrom sets neither this option nor the sample count, so finding both in the model later
    // shows that the save took over the options it was given.
    readOptions.trimValues = false;
    readOptions.maxColumnSamples = 7;
    ASSERT_TRUE(saveCsvDocument(model, file.path, readOptions));
    // The quote character is the apostrophe here, so the one inside the value is doubled and the
    // cell is quoted. The untouched cell keeps its quotes as loaded.
    EXPECT_EQ(file.bytes(), "a,b\r\n#c\r\n'q,1','it''s'\r\n");
    EXPECT_EQ(model.options().quoteChar, u'\'');
    EXPECT_EQ(model.options().commentsMode, 2u);
    EXPECT_FALSE(model.options().trimValues);
    EXPECT_EQ(model.options().maxColumnSamples, 7);
    EXPECT_EQ(model.hiddenCommentCount(), 1);
    // The re-read hides "#c" under comments mode 2, so the line edited as row 2 is now row 1.
    EXPECT_EQ(model.cellText(1, 0), u"q,1");
    EXPECT_EQ(model.cellText(1, 1), u"it's");
}

TEST(DocumentSaveTest, AQuoteCharacterChangedSinceTheLoadDoesNotCutTheModel) {
    SavedFile file;
    CsvModel model = csvFrom("a,b\n'x\"y',1\nlast,2\n", u'\'');
    ASSERT_EQ(model.rowCount(), 3);
    ASSERT_TRUE(model.setCell(2, 1, u"3"));
    CsvOptions readOptions; // read with the double quote, the text would end inside quotes
    ASSERT_TRUE(saveCsvDocument(model, file.path, readOptions));
    EXPECT_EQ(model.rowCount(), 3);
    // A model cut short would write a shorter file the next time. The second edit and save
    // therefore check that the last row, with its 3, is still there.
    ASSERT_TRUE(model.setCell(0, 0, u"A"));
    ASSERT_TRUE(saveCsvDocument(model, file.path, readOptions));
    EXPECT_EQ(file.bytes(), "A,b\n'x\"y',1\nlast,3\n");
}

TEST(DocumentSaveTest, KeepsEachEncoding) {
    struct Case {
        const char* name;
        TextEncoding encoding;
        std::string bytes; // "é,1" then the edited form
        std::string edited;
    };
    // The UTF-16 strings contain zero bytes, so they are built with an explicit length of 8: two
    // bytes of BOM and three units of two bytes. "\0001" is the octal escape \000 followed by the
    // digit 1; a shorter escape would swallow the digit.
    const Case cases[] = {
        {"utf-8", {u"UTF-8", false, 0}, "\xC3\xA9,1", "\xC3\xA9,\xC3\xBC"},
        {"utf-8 bom",
         {u"UTF-8", true, 0},
         "\xEF\xBB\xBF\xC3\xA9,1",
         "\xEF\xBB\xBF\xC3\xA9,\xC3\xBC"},
        {"utf-16le",
         {u"UTF-16LE", true, 0},
         std::string("\xFF\xFE\xE9\0,\0001\0", 8),
         std::string("\xFF\xFE\xE9\0,\0\xFC\0", 8)},
        {"utf-16be",
         {u"UTF-16BE", true, 0},
         std::string("\xFE\xFF\0\xE9\0,\0001", 8),
         std::string("\xFE\xFF\0\xE9\0,\0\xFC", 8)},
        {"cp1252", {u"ANSI", false, 1252}, "\xE9,1", "\xE9,\xFC"},
    };
    for (const Case& c : cases) {
        SavedFile file;
        // The model is parsed from the same text in each case and only then given its encoding, so
        // the cases differ just in how the save encodes.
        CsvModel model = csvFrom("\xC3\xA9,1");
        model.setEncoding(c.encoding);
        ASSERT_TRUE(model.setCell(0, 1, u"\u00FC")) << c.name;
        ASSERT_TRUE(saveCsvDocument(model, file.path, CsvOptions{})) << c.name;
        EXPECT_EQ(file.bytes(), c.edited) << c.name;
        // The name and the BOM flag must outlast the re-read, or the next save would write the
        // file differently.
        EXPECT_EQ(model.encoding().name, c.encoding.name) << c.name;
        EXPECT_EQ(model.encoding().hasBom, c.encoding.hasBom) << c.name;
    }
}

TEST(DocumentSaveTest, AFailedSaveLeavesFileAndModelAsTheyWere) {
    SavedFile file;
    ASSERT_TRUE(test::writeBytes(file.path, "a,b"));
    CsvModel model = csvFrom("a,b");
    model.setEncoding({u"ANSI", false, 1252});
    ASSERT_TRUE(model.setCell(0, 0, u"\u4E00")); // not in code page 1252
    EXPECT_FALSE(saveCsvDocument(model, file.path, CsvOptions{}));
    // The text cannot be encoded, so the old file stays whole, and the edit stays in the model for
    // another try.
    EXPECT_EQ(file.bytes(), "a,b");
    EXPECT_TRUE(model.modified());
    EXPECT_EQ(model.cellText(0, 0), u"\u4E00");

    CsvModel other = csvFrom("a,b");
    ASSERT_TRUE(other.setCell(0, 0, u"c"));
    // This time the text can be encoded and the write is what fails, because the target directory
    // does not exist. The edit must survive that too.
    EXPECT_FALSE(saveCsvDocument(other, file.dir.file(u"missing/data.csv"), CsvOptions{}));
    EXPECT_TRUE(other.modified());
}

} // namespace
} // namespace mv
