// CsvModel: record index, cell texts, comment modes, the edit overlay and the writer.
#include "csv/csv_model.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::u16string>>;

// Options with the apostrophe as quote character, so that the cases need no escaped double quotes.
// The delimiter is set outright, which keeps detection on these very short texts out of the
// result.
mv::CsvOptions apostrophe(char16_t delimiter = u',') {
    mv::CsvOptions options;
    options.delimiter = delimiter;
    options.quoteChar = u'\'';
    return options;
}

// Every cell read through both accessors, which must agree, also one row and column beyond.
void expectViewsMatchTexts(const mv::CsvModel& model) {
    // One buffer serves all calls, so each view is compared at once, before the next call can
    // overwrite what it may point to.
    std::u16string scratch;
    // Both loops run from -1 up to and including the count: a table of 2 by 2 is probed at 16
    // positions, 12 of them outside. ASSERT_EQ needs a function returning void and leaves only
    // this helper, so the caller goes on after a mismatch.
    for (int32_t r = -1; r <= model.rowCount(); ++r) {
        for (int32_t c = -1; c <= model.columnCount(); ++c) {
            ASSERT_EQ(model.cellView(r, c, scratch), model.cellText(r, c)) << r << "," << c;
        }
    }
}

// Reads the visible table as a full rectangle after checking both accessors. A record shorter than
// the table shows up padded: `d` under `a,b,c` becomes `d` and two empty texts.
Rows cells(const mv::CsvModel& model) {
    expectViewsMatchTexts(model);
    Rows rows;
    for (int32_t r = 0; r < model.rowCount(); ++r) {
        std::vector<std::u16string> row;
        for (int32_t c = 0; c < model.columnCount(); ++c) {
            row.push_back(model.cellText(r, c));
        }
        rows.push_back(row);
    }
    return rows;
}

// Turns rows into bytes for failure messages: each cell is closed by a bar and each row by a line
// break. Line breaks inside a cell are passed on as they are, so one row can take several lines.
std::string show(const Rows& rows) {
    std::string out;
    for (const auto& row : rows) {
        for (const auto& cell : row) {
            for (const char16_t c : cell) {
                // Units from 0x80 up would not survive the cast to char as readable text, so they
                // are shown as a question mark.
                out += c < 0x80 ? static_cast<char>(c) : '?';
            }
            out += '|';
        }
        out += '\n';
    }
    return out;
}

// `trim` is handed to the options as trimValues; `expected` is the whole table, with short records
// padded.
struct CellCase {
    const char16_t* text;
    bool trim;
    Rows expected;
};

// A field is unquoted only when the quote is its very first unit: ` 'a' ` is trimmed but keeps its
// apostrophes, and so does `x'y'`. Between the outer quotes a doubled quote becomes one, while a
// single one stays: `'a'b'c'` reads as `a'b'c`, and `'a''''b''c'` as `a''b'c`. Blanks inside
// quotes survive trimming.
TEST(CsvModel, SplitsAndUnquotesFields) {
    const CellCase cases[] = {
        {u"a,'b''c',d", true, {{u"a", u"b'c", u"d"}}},
        {u"a,'x,y'", true, {{u"a", u"x,y"}}},
        {u"a,b'c'd,e", true, {{u"a", u"b'c'd", u"e"}}},
        {u"' a ', a ,b", true, {{u" a ", u"a", u"b"}}},
        {u" 'a' ,x", true, {{u"'a'", u"x"}}},
        {u"'  a  '", true, {{u"  a  "}}},
        {u" a ,b", false, {{u" a ", u"b"}}},
        {u"'a\r\nb',c\r\nd,e", true, {{u"a\r\nb", u"c"}, {u"d", u"e"}}},
        {u"'',''''", true, {{u"", u"'"}}},
        {u"'a'b'c',d", true, {{u"a'b'c", u"d"}}},
        {u"a,b,c\nd\ne,f", true, {{u"a", u"b", u"c"}, {u"d", u"", u""}, {u"e", u"f", u""}}},
        {u"a,\n,b", true, {{u"a", u""}, {u"", u"b"}}},
        {u"x'y',z", true, {{u"x'y'", u"z"}}},
        {u"'a''''b''c','''','x''y',b", true, {{u"a''b'c", u"'", u"x'y", u"b"}}},
    };
    for (const auto& c : cases) {
        mv::CsvModel model;
        mv::CsvOptions options = apostrophe();
        options.trimValues = c.trim;
        // An assertion, because the cells of a text that failed to parse would say nothing about
        // splitting.
        ASSERT_TRUE(model.parse(c.text, options)) << show(c.expected);
        EXPECT_EQ(cells(model), c.expected) << show(cells(model));
    }
}

// Each refused text holds an odd number of quotes, so quoting is still open at its end. `x,'y''`
// has three: the last two read as one doubled quote and nothing closes the field. A quote in
// mid-field, as in `a,b'c,d`, opens quoting too. The text with four quotes after the loop must be
// accepted.
TEST(CsvModel, ReportsUnbalancedQuotes) {
    for (const char16_t* text : {u"a,b'c,d", u"'abc", u"a\n'b,c\nd", u"x,'y''"}) {
        mv::CsvModel model;
        EXPECT_FALSE(model.parse(text, apostrophe()));
    }
    mv::CsvModel model;
    EXPECT_TRUE(model.parse(u"a,'b''c'\n", apostrophe()));
}

// The first line break names the model's line ending, so `a\nb\r\nc` gives LF; a text without any
// gives CR LF. A break at the end closes the last record and opens no further one: `\n\n` holds
// two empty records, not three.
TEST(CsvModel, FindsLineEndingAndRecords) {
    struct Case {
        const char16_t* text;
        const char16_t* lineEnding;
        size_t records;
    };
    const Case cases[] = {
        {u"a\r\nb", u"\r\n", 2}, {u"a\rb\r", u"\r", 2}, {u"a\nb\r\nc", u"\n", 3},
        {u"abc", u"\r\n", 1},    {u"a\r", u"\r", 1},    {u"", u"\r\n", 0},
        {u"\n\n", u"\n", 2},
    };
    for (const auto& c : cases) {
        mv::CsvModel model;
        ASSERT_TRUE(model.parse(c.text, {}));
        EXPECT_EQ(model.lineEnding(), c.lineEnding);
        EXPECT_EQ(model.records().size(), c.records);
    }
    mv::CsvModel model;
    ASSERT_TRUE(model.parse(u"a,b\r\nc\nd,e,f\r", {}));
    // A record's length leaves out its line break, which eolLength holds apart. The second record
    // therefore starts at 0 + 3 + 2 = 5.
    const auto& r = model.records();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].start, 0u);
    EXPECT_EQ(r[0].length, 3u);
    EXPECT_EQ(r[0].eolLength, 2);
    EXPECT_EQ(r[0].fieldCount, 2u);
    EXPECT_EQ(r[1].start, 5u);
    EXPECT_EQ(r[1].eolLength, 1);
    EXPECT_EQ(r[2].fieldCount, 3u);
    // The widest record sets the physical column count, here the third with its three fields.
    EXPECT_EQ(model.physicalColumnCount(), 3);
}

TEST(CsvModel, ScansLongRecordsAcrossBlocks) {
    // Quotes, delimiters and line breaks at every offset of the 32-unit blocks of the scan.
    std::u16string text;
    Rows expected;
    for (int row = 0; row < 40; ++row) {
        std::vector<std::u16string> values;
        std::u16string line;
        for (int col = 0; col < 7; ++col) {
            // Lengths run through 0 to 22 and move on by seven from row to row, so the special
            // characters drift across the block borders.
            std::u16string value(static_cast<size_t>((row * 7 + col) % 23), u'x');
            if ((row + col) % 3 == 0) {
                value += u",\"\n";
                // The value now ends in a comma, a quote and a line break. The last two are cut
                // off and written again with the quote doubled, so a value of `x` plus these three
                // units goes out as `"x,""`, a line break and the closing quote.
                line += u"\"" + value.substr(0, value.size() - 2) + u"\"\"\n\"";
            } else {
                line += value;
            }
            values.push_back(value);
            if (col < 6) {
                line += u',';
            }
        }
        // Alternating line breaks make the start of each record depend on the break length found
        // for the one before.
        text += line + (row % 2 ? u"\r\n" : u"\n");
        expected.push_back(values);
    }
    mv::CsvModel model;
    ASSERT_TRUE(model.parse(text, {}));
    EXPECT_EQ(cells(model), expected);
    // Nothing was edited, so the writer has to give back the source exactly, mixed line breaks
    // included.
    EXPECT_EQ(model.serialize(), text);
}

// Lines of quoted fields that span line breaks, doubled quotes, comments in every form, mixed
// line breaks and empty lines, so that the cuts between slices fall inside quotes and outside.
std::u16string trickyCsv(uint32_t seed, size_t lines, bool balanced) {
    // Some pieces are whole quoted fields with breaks inside, others carry comment starts or stray
    // quotes. Pieces are joined without regard to fields, so a quoted piece can also land in
    // mid-field.
    const char16_t* const pieces[] = {u"a",        u"bc",         u",",  u",",    u"\"x\n,y\"",
                                      u"\"\"\"\"", u"\"p\r\nq\"", u";",  u" ",    u"\"\n\n\n\"",
                                      u"#c\"",     u"sep=;",      u"\t", u"d\"e", u"\"f\"g"};
    const char16_t* const breaks[] = {u"\n", u"\r\n", u"\r", u"\n", u"\n\n"};
    std::u16string text;
    uint32_t state = seed;
    // A linear congruential generator whose unsigned arithmetic wraps by definition, so a seed
    // gives the same text on every platform. The result is taken from bits 16 to 30, as the low
    // bits of such a generator repeat after short periods.
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    for (size_t line = 0; line < lines; ++line) {
        // Zero to seven pieces; zero leaves an empty line.
        const size_t count = next() % 8;
        for (size_t k = 0; k < count; ++k) {
            const char16_t* piece = pieces[next() % 15];
            // A stray quote in mid-field opens quoting; left out where the text must balance.
            if (balanced && (piece == pieces[13] || piece == pieces[14] || piece == pieces[10])) {
                piece = pieces[0];
            }
            text += piece;
        }
        text += breaks[next() % 5];
    }
    return text;
}

TEST(CsvModel, SlicedScanMatchesTheOneThreadedScan) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        // Seeds 3 and 6 allow stray quotes, so the verdict on balance is compared for texts that
        // may end inside quoting as well.
        const std::u16string text = trickyCsv(seed, 60 + seed * 11, seed % 3 != 0);
        for (uint32_t mode = 0; mode < 4; ++mode) {
            std::vector<mv::CsvRecord> expected;
            // The reference: one slice as long as the text, which leaves no cut anywhere.
            const bool expectedBalanced =
                mv::detail::scanCsvRecordsSliced(text, u',', u'"', mode, 1, text.size(), expected);
            // One round of every slice count, and rounds of a few short slices each.
            const std::pair<unsigned, size_t> shapes[] = {
                {2, text.size()}, {3, text.size()},  {4, text.size()}, {5, text.size()},
                {7, text.size()}, {16, text.size()}, {40, 1},          {3, 60},
                {2, 150},         {1, 100}};
            for (const auto& [slices, sliceUnits] : shapes) {
                std::vector<mv::CsvRecord> records;
                const bool balanced = mv::detail::scanCsvRecordsSliced(text, u',', u'"', mode,
                                                                       slices, sliceUnits, records);
                // Set before the assertions so that each of them reports the seed, mode and shape
                // it failed with.
                SCOPED_TRACE(testing::Message() << "seed " << seed << " mode " << mode << " in "
                                                << slices << " slices of " << sliceUnits);
                ASSERT_EQ(balanced, expectedBalanced);
                ASSERT_EQ(records.size(), expected.size());
                for (size_t i = 0; i < records.size(); ++i) {
                    const mv::CsvRecord& a = records[i];
                    const mv::CsvRecord& b = expected[i];
                    // All fields go into one condition, so a difference ends the test at the first
                    // record that is wrong and reports only its index.
                    ASSERT_TRUE(a.start == b.start && a.length == b.length &&
                                a.eolLength == b.eolLength && a.isComment == b.isComment &&
                                a.singleCell == b.singleCell && a.fieldCount == b.fieldCount)
                        << "record " << i;
                }
            }
        }
    }
}

TEST(CsvModel, ParsesTheSameOnOneTwoAndManyThreads) {
    // Large enough for the scan's slices and rounds, with quoted line breaks across their cuts.
    std::u16string text;
    // Grows in chunks of 2000 lines, each from its own seed, until the text holds at least 9 *
    // 2^20 = 9437184 units. The balanced form is needed because parse refuses an open quote.
    for (uint32_t seed = 1; text.size() < (size_t(9) << 20); ++seed) {
        text += trickyCsv(seed, 2000, true);
    }
    std::vector<mv::CsvRecord> expected;
    // The null entry stands for a run without a set thread count; the failure messages call it
    // `all`.
    for (const char* threads : {"1", "2", static_cast<const char*>(nullptr)}) {
        // Has to exist before the model parses and last until serialize is done, so that both run
        // under the same thread count.
        const mv::test::ThreadBudget budget(threads);
        mv::CsvModel model;
        ASSERT_TRUE(model.parse(text, {}));
        const std::vector<mv::CsvRecord>& records = model.records();
        // Written back on the same threads, whose storage is faulted in on slices.
        ASSERT_TRUE(model.serialize() == text) << (threads ? threads : "all");
        // The first run, on one thread, becomes the reference. The text has records, so `expected`
        // is empty only on that pass.
        if (expected.empty()) {
            expected = records;
            continue;
        }
        ASSERT_EQ(records.size(), expected.size()) << (threads ? threads : "all");
        for (size_t i = 0; i < records.size(); ++i) {
            ASSERT_TRUE(records[i].start == expected[i].start &&
                        records[i].length == expected[i].length &&
                        records[i].fieldCount == expected[i].fieldCount &&
                        records[i].isComment == expected[i].isComment)
                << "record " << i;
        }
    }
}

// The tables over a long file's records (its width, its row order and the rows it shows) are
// made in slices: the same as on one thread, with the widest record in the last slice, with
// comment lines hidden and shown, and after rows are inserted and deleted.
TEST(CsvModel, TablesOfALongFileAreTheSameOnOneAndManyThreads) {
    std::u16string text = u"# title\n\nid,name\n";
    for (int i = 0; i < 700000; ++i) {
        // A comment line goes in at 0, 100000 and so on up to 600000, seven in all, spread over
        // the file so that hiding them shifts row numbers in many places.
        text += std::u16string(i % 100000 == 0 ? u"#note\n" : u"") + u"1,x\n";
    }
    // This lone seven-field record at the very end sets the width; a slice left out of the maximum
    // would give 2 instead.
    text += u"1,2,3,4,5,6,7\n";
    for (const uint32_t mode : {0u, 2u, 3u}) {
        mv::CsvOptions options;
        options.commentsMode = mode;
        // What one run shows of the tables, kept so that both runs can be compared after their
        // models are gone.
        struct Tables {
            int32_t rows, columns, physical, hidden;
            std::vector<std::u16string> cells;
        };
        std::vector<Tables> seen;
        for (const char* threads : {"1", static_cast<const char*>(nullptr)}) {
            const mv::test::ThreadBudget budget(threads);
            mv::CsvModel model;
            ASSERT_TRUE(model.parse(text, options));
            // One insertion near the start and one deletion in the middle, so that the row order
            // is no longer the order of the records. The new row is inserted first and therefore
            // counts in the middle that deleteRow gets.
            ASSERT_TRUE(model.insertRowBelow(5));
            ASSERT_TRUE(model.deleteRow(model.rowCount() / 2));
            Tables tables{model.rowCount(),
                          model.columnCount(),
                          model.physicalColumnCount(),
                          model.hiddenCommentCount(),
                          {}};
            // Steps of 49999 read about fifteen rows across the file; a shifted row order shows
            // where a sample meets a different line.
            for (int32_t row = 0; row < model.rowCount(); row += 49999) {
                tables.cells.push_back(model.cellText(row, 0) + u"|" + model.cellText(row, 1));
            }
            tables.cells.push_back(model.cellText(model.rowCount() - 1, 6));
            seen.push_back(tables);
        }
        SCOPED_TRACE(mode);
        EXPECT_EQ(seen[0].rows, seen[1].rows);
        EXPECT_EQ(seen[0].columns, seen[1].columns);
        EXPECT_EQ(seen[0].physical, 7);
        EXPECT_EQ(seen[1].physical, 7);
        EXPECT_EQ(seen[0].hidden, seen[1].hidden);
        EXPECT_EQ(seen[0].cells, seen[1].cells);
        // Out-of-range cells read as empty in both runs and would compare equal, so the expected
        // text itself is checked once as well.
        EXPECT_EQ(seen[1].cells.back(), u"7");
    }
}

// The report's first two lines are narrower than the three-column table below them, so they count
// as comment rows although neither starts with a comment character. They can be read but not
// edited. Mode 3 then drops them, and `id;name;qty` moves from row 2 to row 0.
TEST(CsvModel, AppliesCommentModes) {
    const std::u16string report = u"Report 2024\n\nid;name;qty\n1;x;5\n";
    mv::CsvOptions options;
    mv::CsvModel parsed;
    ASSERT_TRUE(parsed.parse(report, options));
    EXPECT_EQ(parsed.delimiter(), u';');
    EXPECT_EQ(parsed.physicalColumnCount(), 3);
    ASSERT_EQ(parsed.rowCount(), 4);
    EXPECT_TRUE(parsed.isCommentRow(0));
    EXPECT_TRUE(parsed.isCommentRow(1));
    EXPECT_FALSE(parsed.isCommentRow(2));
    EXPECT_EQ(parsed.cellText(0, 0), u"Report 2024");
    EXPECT_EQ(parsed.cellText(1, 0), u"");
    EXPECT_FALSE(parsed.isEditable(0, 0));
    EXPECT_EQ(parsed.hiddenCommentCount(), 0);

    options.commentsMode = 3;
    mv::CsvModel automatic;
    ASSERT_TRUE(automatic.parse(report, options));
    EXPECT_EQ(automatic.hiddenCommentCount(), 2);
    ASSERT_EQ(automatic.rowCount(), 2);
    EXPECT_EQ(automatic.cellText(0, 1), u"name");

    // Mode 1 shows each comment line as one cell, quotes and all; mode 2 hides comments and
    // empty lines; mode 3 only the leading ones.
    const std::u16string text = u"# it's, a note\na,b\n\n#x,y\nc,d\n";
    options.commentsMode = 1;
    mv::CsvModel raw;
    ASSERT_TRUE(raw.parse(text, options));
    EXPECT_EQ(
        cells(raw),
        (Rows{{u"# it's, a note", u""}, {u"a", u"b"}, {u"", u""}, {u"#x,y", u""}, {u"c", u"d"}}));
    options.commentsMode = 2;
    mv::CsvModel hidden;
    ASSERT_TRUE(hidden.parse(text, options));
    EXPECT_EQ(cells(hidden), (Rows{{u"a", u"b"}, {u"c", u"d"}}));
    // Three lines are gone from the table but the count is 2: the empty line between the records
    // is hidden without being counted as a comment.
    EXPECT_EQ(hidden.hiddenCommentCount(), 2);
    // Hiding affects only what the rows show; the writer still puts out the hidden lines.
    EXPECT_EQ(hidden.serialize(), text);
    options.commentsMode = 3;
    mv::CsvModel leading;
    ASSERT_TRUE(leading.parse(text, options));
    // Only the first line is hidden here. The empty line stays a row, and `#x,y` after the first
    // record is split at the comma like any other.
    EXPECT_EQ(leading.rowCount(), 4);
    EXPECT_EQ(leading.cellText(2, 0), u"#x");
    EXPECT_EQ(leading.cellText(2, 1), u"y");
    EXPECT_EQ(leading.hiddenCommentCount(), 1);

    // In mode 0 a comment's quote counts: the apostrophe opens quoting to the end.
    options.commentsMode = 0;
    mv::CsvModel strict;
    EXPECT_FALSE(strict.parse(u"# it's\na,b\n", apostrophe()));

    mv::CsvModel onlyComments;
    options.commentsMode = 2;
    // Hiding everything is no failure: parse succeeds and leaves a table without rows.
    ASSERT_TRUE(onlyComments.parse(u"# a\n# b\n", options));
    EXPECT_EQ(onlyComments.rowCount(), 0);
}

TEST(CsvModel, AnswersOutOfRange) {
    mv::CsvModel model;
    ASSERT_TRUE(model.parse(u"a,b\nc,d\n", {}));
    // The table is 2 by 2, so index 2 is the first one outside on either axis. The extreme values
    // would expose a bounds check that overflows before it compares.
    const int32_t probes[][2] = {{-1, 0}, {0, -1}, {2, 0}, {0, 2}, {INT32_MAX, 0}, {0, INT32_MIN}};
    for (const auto& p : probes) {
        EXPECT_EQ(model.cellText(p[0], p[1]), u"");
        EXPECT_FALSE(model.isEditable(p[0], p[1]));
        EXPECT_FALSE(model.setCell(p[0], p[1], u"x"));
    }
    EXPECT_FALSE(model.isCommentRow(-1));
    EXPECT_FALSE(model.isCommentRow(2));
    EXPECT_FALSE(model.insertRowBelow(2));
    EXPECT_FALSE(model.deleteRow(-1));
    EXPECT_FALSE(model.deleteColumn(2));
    uint32_t start = 0;
    uint32_t length = 0;
    EXPECT_FALSE(model.recordSpan(2, start, length));
    // A refused edit must leave no trace: the flag stays clear and the text is written as loaded.
    EXPECT_FALSE(model.modified());
    EXPECT_EQ(model.serialize(), u"a,b\nc,d\n");

    mv::CsvModel empty;
    ASSERT_TRUE(empty.parse(u"", {}));
    EXPECT_EQ(empty.rowCount(), 0);
    EXPECT_EQ(empty.columnCount(), 0);
    EXPECT_EQ(empty.cellText(0, 0), u"");
    EXPECT_EQ(empty.serialize(), u"");
}

// `edit` is a plain function pointer, so the lambdas can capture nothing and get their model as
// the argument.
struct EditCase {
    const char* name;
    const char16_t* text;
    void (*edit)(mv::CsvModel&);
    const char16_t* expected;
};

// Rows that no edit touches are copied from the source, while edited and inserted ones are put
// together from their cells. An inserted row takes the document's line ending when something
// follows it, but ends the text without a break when it is last: `a,b\n` with a new row gives
// `b\nq` after the first column is deleted.
TEST(CsvModel, WritesEditsBack) {
    const EditCase cases[] = {
        {"untouched rows keep their line endings and quoting", u"a,'b'\r\nc,d\ne,f",
         [](mv::CsvModel& m) { m.setCell(1, 1, u"D"); }, u"a,'b'\r\nc,D\ne,f"},
        {"an edit of a quoted field stays quoted", u"'a',b\n",
         [](mv::CsvModel& m) {
             // Cell 0 was quoted in the source and stays so, though `x` needs no quotes; cell 1
             // was bare and stays bare.
             m.setCell(0, 0, u"x");
             m.setCell(0, 1, u"y");
         },
         u"'x',y\n"},
        {"values that need quotes get them", u"a,b,c,d,e,f\n",
         [](mv::CsvModel& m) {
             m.setCell(0, 0, u"1,2");
             m.setCell(0, 1, u"it's");
             m.setCell(0, 2, u"x\ny");
             // Unquoted, a break would end the record; the blanks at the edges of the next two
             // values would be lost to a reader that trims.
             m.setCell(0, 3, u" lead");
             m.setCell(0, 4, u"trail\t");
             m.setCell(0, 5, u"x\ry");
         },
         u"'1,2','it''s','x\ny',' lead','trail\t','x\ry'\n"},
        {"an edit beyond the record's fields extends it", u"a,b,c\nd\n",
         [](mv::CsvModel& m) { m.setCell(1, 2, u"z"); }, u"a,b,c\nd,,z\n"},
        {"insert after a last line without a line break", u"a,b\nc,d",
         [](mv::CsvModel& m) {
             // The source's last line has no break, so one has to be written before the new row.
             // That row gets both columns, hence the comma after `e`.
             m.insertRowBelow(1);
             m.setCell(2, 0, u"e");
         },
         u"a,b\nc,d\ne,"},
        {"insert in the middle", u"a,b\r\nc,d\r\n",
         [](mv::CsvModel& m) {
             m.insertRowBelow(0);
             m.setCell(1, 1, u"x y");
         },
         u"a,b\r\n,x y\r\nc,d\r\n"},
        {"delete rows, inserted ones too", u"a\nb\nc\n",
         [](mv::CsvModel& m) {
             m.insertRowBelow(0);
             // This removes the row just inserted; `b` then moves back to index 1, where the
             // second call deletes it.
             m.deleteRow(1);
             m.deleteRow(1);
         },
         u"a\nc\n"},
        {"deleting a column keeps comment lines", u"# c,d\na,b,c\n'x,y',2,3\n",
         [](mv::CsvModel& m) { m.deleteColumn(1); }, u"# c,d\na,c\n'x,y',3\n"},
        {"deleted column with an inserted row", u"a,b\n",
         [](mv::CsvModel& m) {
             m.insertRowBelow(0);
             m.setCell(1, 0, u"p");
             m.setCell(1, 1, u"q");
             m.deleteColumn(0);
         },
         u"b\nq"},
        {"mixed line endings survive", u"a\r\nb\nc\rd",
         [](mv::CsvModel& m) { m.setCell(3, 0, u"D"); }, u"a\r\nb\nc\rD"},
        {"an emptied last row stays a row", u"x\ny", [](mv::CsvModel& m) { m.setCell(1, 0, u""); },
         u"x\n''"},
        {"an emptied row after a lone CR does not merge into CR LF", u"a\rb\nc",
         [](mv::CsvModel& m) { m.setCell(1, 0, u""); }, u"a\r''\nc"},
        {"an empty inserted row of one column", u"a\n",
         [](mv::CsvModel& m) { m.insertRowBelow(0); }, u"a\n''"},
        {"hidden rows are written", u"#h\na\n", [](mv::CsvModel& m) { m.setCell(0, 0, u"A"); },
         u"#h\nA\n"},
    };
    // An emptied cell alone in its row is written as two quotes. Bare, the last row of `x\ny`
    // would vanish behind the break, and in `a\r` followed by `\nc` the two breaks would read as a
    // single CR LF.
    for (const auto& c : cases) {
        mv::CsvModel model;
        mv::CsvOptions options = apostrophe();
        // Comment lines are hidden, so the row numbers in the edits count visible rows only: row 0
        // of `#h\na\n` is `a`.
        options.commentsMode = 2;
        ASSERT_TRUE(model.parse(c.text, options)) << c.name;
        c.edit(model);
        EXPECT_TRUE(model.modified()) << c.name;
        EXPECT_EQ(model.serialize(), c.expected) << c.name;
    }
}

TEST(CsvModel, EditingToTheSameTextChangesNothing) {
    mv::CsvModel model;
    ASSERT_TRUE(model.parse(u"a,'b'\n", apostrophe()));
    // The comparison is with the unquoted value: `b` equals the stored `'b'`, so the call succeeds
    // without marking the model.
    EXPECT_TRUE(model.setCell(0, 1, u"b"));
    EXPECT_FALSE(model.modified());
    ASSERT_TRUE(model.insertRowBelow(0));
    // Parsing again into the same model discards the inserted row and clears the flag.
    ASSERT_TRUE(model.parse(u"a,'b'\n", apostrophe()));
    EXPECT_FALSE(model.modified());
    EXPECT_EQ(model.rowCount(), 1);
}

// The writer quotes a first cell if the finished line would otherwise read as a comment. What
// counts is the line as a whole: `;x` is quoted beside `b`, but not beside `c;d`, whose semicolon
// already makes the line a record.
TEST(CsvModel, QuotesAFirstCellThatWouldReadAsAComment) {
    const EditCase cases[] = {
        {"edited first cell starting with #", u"a,b\n",
         [](mv::CsvModel& m) { m.setCell(0, 0, u"#1"); }, u"'#1',b\n"},
        {"sep= in any case", u"a\n", [](mv::CsvModel& m) { m.setCell(0, 0, u"SeP=x"); },
         u"'SeP=x'\n"},
        {"a lone semicolon field", u"a,b\n", [](mv::CsvModel& m) { m.setCell(0, 0, u";x"); },
         u"';x',b\n"},
        {"a semicolon line with a second semicolon is a record", u"a,b\n",
         [](mv::CsvModel& m) {
             // The second cell goes first, so the line already holds its other semicolon when the
             // first cell is set.
             m.setCell(0, 1, u"c;d");
             m.setCell(0, 0, u";x");
         },
         u";x,c;d\n"},
        {"inserted row", u"a,b\n",
         [](mv::CsvModel& m) {
             m.insertRowBelow(0);
             m.setCell(1, 0, u"#x");
         },
         u"a,b\n'#x',"},
        {"a first cell as read after a column deletion", u"a,#b,c\n",
         [](mv::CsvModel& m) { m.deleteColumn(0); }, u"'#b',c\n"},
        {"an unedited first cell elsewhere stays as read", u"a,#b\n",
         [](mv::CsvModel& m) { m.setCell(0, 1, u"#c"); }, u"a,#c\n"},
    };
    for (const auto& c : cases) {
        mv::CsvModel model;
        ASSERT_TRUE(model.parse(c.text, apostrophe())) << c.name;
        c.edit(model);
        const std::u16string written = model.serialize();
        EXPECT_EQ(written, c.expected) << c.name;
        // Reading the output back under the same options proves the purpose of the quotes: no
        // written record turns into a comment row.
        mv::CsvModel reread;
        ASSERT_TRUE(reread.parse(written, apostrophe())) << c.name;
        for (int32_t r = 0; r < reread.rowCount(); ++r) {
            EXPECT_FALSE(reread.isCommentRow(r)) << c.name;
        }
    }
}

TEST(CsvModel, RefusesEditsBeyondTheEditKeyColumns) {
    // A record of 2^20 + 2 fields: the last columns cannot be keyed without colliding with the
    // next record's first columns.
    std::u16string text(mv::CsvModel::EditableColumnLimit + 1, u',');
    text += u"\nfirst\n";
    mv::CsvModel model;
    ASSERT_TRUE(model.parse(std::move(text), {}));
    const int32_t limit = static_cast<int32_t>(mv::CsvModel::EditableColumnLimit);
    ASSERT_EQ(model.columnCount(), limit + 2);
    EXPECT_TRUE(model.isEditable(0, limit - 1));
    EXPECT_FALSE(model.isEditable(0, limit));
    EXPECT_FALSE(model.setCell(0, limit, u"x"));
    EXPECT_FALSE(model.modified());
    // The start of the next record is where a colliding key would show up, so it must still read
    // as loaded.
    EXPECT_EQ(model.cellText(1, 0), u"first");
    ASSERT_TRUE(model.insertRowBelow(1));
    // The limit holds for rows read from the source; an inserted row can be edited up to the last
    // column.
    EXPECT_TRUE(model.isEditable(2, limit + 1));
}

TEST(CsvModel, ReportsRecordSpansAndCommentRows) {
    mv::CsvModel model;
    ASSERT_TRUE(model.parse(u"#c\na,b\r\nc,d", {}));
    uint32_t start = 0;
    uint32_t length = 0;
    ASSERT_TRUE(model.recordSpan(1, start, length));
    // The comment line takes two units and its break one, so row 1 starts at 3. Its length of 3
    // leaves out the CR LF.
    EXPECT_EQ(start, 3u);
    EXPECT_EQ(length, 3u);
    ASSERT_TRUE(model.insertRowBelow(0));
    // An inserted row has no place in the source text, so there is no span to give. It pushes
    // `c,d` down to row 3, whose span still starts at 3 + 3 + 2 = 8.
    EXPECT_FALSE(model.recordSpan(1, start, length));
    EXPECT_FALSE(model.isCommentRow(1));
    EXPECT_TRUE(model.isEditable(1, 0));
    EXPECT_TRUE(model.isCommentRow(0));
    ASSERT_TRUE(model.recordSpan(3, start, length));
    EXPECT_EQ(start, 8u);
}

TEST(CsvModel, SamplesTheWidth) {
    // Only the first record is sampled: the wider one after it still widens the table but does
    // not make the first a preamble.
    mv::CsvOptions options;
    options.maxColumnSamples = 1;
    mv::CsvModel model;
    ASSERT_TRUE(model.parse(u"a,b\nc,d,e\n", options));
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_FALSE(model.isCommentRow(0));
    // A negative sample count must not reach the second line: `title` stays an ordinary row,
    // whereas with 1000 samples the wider line below makes it a comment row.
    options.maxColumnSamples = -5;
    ASSERT_TRUE(model.parse(u"title\na,b\n", options));
    EXPECT_FALSE(model.isCommentRow(0));
    options.maxColumnSamples = 1000;
    ASSERT_TRUE(model.parse(u"title\na,b\n", options));
    EXPECT_TRUE(model.isCommentRow(0));
}

TEST(CsvModel, CellViewsAgreeWithCellTexts) {
    // Random records of delimiters, quotes, blanks and comment starts, long enough to cross the
    // eight-unit steps of the quick field scan, in every comment mode, trimmed or not, before
    // and after edits.
    const char16_t alphabet[] = {u'a',  u'b', u',',  u',',  u';', u'\'',     u'"', u' ',
                                 u'\t', u'#', u'\n', u'\r', u'x', u'\u00e9', u'1', u','};
    uint32_t seed = 7;
    const auto next = [&seed](uint32_t n) {
        // Yields 0 to n - 1 from the high bits; the fixed seed makes a failing round repeatable.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 300; ++round) {
        std::u16string text;
        const uint32_t length = next(120);
        for (uint32_t i = 0; i < length; ++i) {
            text += alphabet[next(sizeof alphabet / sizeof alphabet[0])];
        }
        mv::CsvOptions options;
        options.delimiter = round % 5 == 4 ? u';' : u',';
        // Delimiter, quote, trimming and mode all follow from the round number and repeat after 60
        // rounds, so 300 rounds meet each combination five times. Quote and mode are tied
        // together: modes 0 and 2 come with the apostrophe, 1 and 3 with the double quote.
        options.quoteChar = round % 2 == 0 ? u'\'' : u'"';
        options.trimValues = round % 3 != 0;
        options.commentsMode = static_cast<uint32_t>(round % 4);
        mv::CsvModel model;
        // The result is ignored because random quotes are often unbalanced; whatever the model
        // then holds, both accessors must agree on it.
        model.parse(text, options);
        expectViewsMatchTexts(model);
        // An empty table has no cell to edit. The edits may be refused, for instance on a comment
        // row, which does not matter here: only the agreement afterwards is checked.
        if (model.rowCount() > 0 && model.columnCount() > 0) {
            model.setCell(0, 0, u"edited");
            model.insertRowBelow(0);
            model.setCell(1, model.columnCount() - 1, u"inserted");
            expectViewsMatchTexts(model);
        }
    }
}

} // namespace
