// The CSV model over the third-party corpora: stated records and cells, and byte-exact
// round trips of every delimited file.
#include "csv/csv_model.h"
#include "test_support.h"
#include "text/text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Loads with default decode options. Callers test the pointer before using the model and print
// `error` when it is null.
std::unique_ptr<mv::CsvModel> load(const fs::path& path, const mv::CsvOptions& options,
                                   std::u16string& error) {
    return mv::loadCsvDocument(mv::test::u16(path.string()), 0, options, mv::DecodeOptions{},
                               error);
}

// Finds the record behind a row by its span, because `records()` can also hold hidden records, so
// a row number is not an index into it. The result is empty when the row has no span.
std::vector<std::u16string> recordCells(mv::CsvModel& model, int32_t row) {
    // A record's own fields, not padded to the table width.
    std::vector<std::u16string> cells;
    uint32_t start = 0;
    uint32_t length = 0;
    if (!model.recordSpan(row, start, length)) {
        return cells;
    }
    uint32_t fields = 0;
    // Start and length together identify the record. With no match `fields` stays 0 and no cell is
    // read.
    for (const auto& record : model.records()) {
        if (record.start == start && record.length == length) {
            fields = record.fieldCount;
            break;
        }
    }
    for (uint32_t c = 0; c < fields; ++c) {
        cells.push_back(model.cellText(row, static_cast<int32_t>(c)));
    }
    return cells;
}

// Just enough JSON for csv-spectrum's expectations: an array of objects of strings.
class SpectrumJson {
public:
    // The parser owns its text, so a temporary can be passed in. One object serves one `parse`
    // call, since the position is not reset.
    explicit SpectrumJson(std::u16string text) : text_(std::move(text)) {}

    // Adds one entry to `rows` per object and keeps the members in file order, which the column
    // comparison relies on. `[{"a":"1"},{}]` gives one row holding the pair a, 1 and then an empty
    // row. It returns false at the first mismatch, leaving the rows read so far in place, and does
    // not look at text after the closing bracket.
    bool parse(std::vector<std::vector<std::pair<std::u16string, std::u16string>>>& rows) {
        skip();
        if (!eat(u'[')) {
            return false;
        }
        skip();
        // The empty array is taken here because the loop below demands an object on its first
        // pass.
        if (eat(u']')) {
            return true;
        }
        do {
            skip();
            if (!eat(u'{')) {
                return false;
            }
            // The row is added before its members are read, so an empty object still counts as a
            // row.
            rows.emplace_back();
            skip();
            if (!eat(u'}')) {
                do {
                    std::u16string key;
                    std::u16string value;
                    skip();
                    if (!string(key)) {
                        return false;
                    }
                    skip();
                    if (!eat(u':')) {
                        return false;
                    }
                    skip();
                    if (!string(value)) {
                        return false;
                    }
                    rows.back().emplace_back(key, value);
                    // `eat` looks only at the current character, so spaces before a comma or
                    // closing brace have to be passed first.
                    skip();
                } while (eat(u','));
                if (!eat(u'}')) {
                    return false;
                }
            }
            skip();
        } while (eat(u','));
        skip();
        return eat(u']');
    }

private:
    void skip() {
        while (at_ < text_.size() && (text_[at_] == u' ' || text_[at_] == u'\n' ||
                                      text_[at_] == u'\r' || text_[at_] == u'\t')) {
            ++at_;
        }
    }
    // The position moves only on a match, so after a false result the caller can try another
    // character at the same place.
    bool eat(char16_t c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // Appends to `out`, so callers pass an empty string. False means there was no opening quote,
    // or the text ended before the closing one.
    bool string(std::u16string& out) {
        if (!eat(u'"')) {
            return false;
        }
        // Only an unescaped quote ends the loop. An escaped one is consumed in the body together
        // with its backslash, so `"a\"b"` yields a"b.
        while (at_ < text_.size() && text_[at_] != u'"') {
            char16_t c = text_[at_++];
            if (c == u'\\' && at_ < text_.size()) {
                const char16_t e = text_[at_++];
                switch (e) {
                case u'n':
                    c = u'\n';
                    break;
                case u'r':
                    c = u'\r';
                    break;
                case u't':
                    c = u'\t';
                    break;
                case u'u':
                    c = static_cast<char16_t>(std::stoi(
                        mv::test::u8(std::u16string_view(text_).substr(at_, 4)), nullptr, 16));
                    at_ += 4;
                    break;
                // An escaped quote, backslash or slash stands for itself.
                default:
                    c = e;
                }
            }
            out += c;
        }
        return eat(u'"');
    }

    std::u16string text_;
    // Index of the next unread character, shared by all the helpers. It only moves forward.
    size_t at_ = 0;
};

// Use it only after SKIP_WITHOUT_CORPUS: with no corpus the path is empty, and paths joined to it
// would be relative to the working directory.
fs::path corpus() {
    return fs::path(mv::test::corpusDir());
}

// This has to be a macro because GTEST_SKIP returns from the function it stands in. Inside a
// helper function it would leave only the helper, and the test would run on.
#define SKIP_WITHOUT_CORPUS()                                                                      \
    if (mv::test::corpusDir().empty()) {                                                           \
        GTEST_SKIP() << "corpus folder absent";                                                    \
    }

// Pairs each file in csvs with the JSON of the same stem. The JSON keys are the expected header,
// row 0, and the values of object r are the expected cells of row r + 1.
TEST(CsvCorpus, CsvSpectrumRecords) {
    SKIP_WITHOUT_CORPUS();
    const fs::path root = corpus() / "csv-spectrum";
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(root / "csvs")) {
        const std::string name = entry.path().stem().string();
        if (name == "location_coordinates") {
            continue; // its expectation does not match its CSV upstream
        }
        std::string json;
        ASSERT_TRUE(
            mv::test::readBytes(mv::test::u16((root / "json" / (name + ".json")).string()), json));
        std::vector<std::vector<std::pair<std::u16string, std::u16string>>> expected;
        ASSERT_TRUE(SpectrumJson(mv::test::u16(json)).parse(expected)) << name;
        std::u16string error;
        mv::CsvOptions options;
        // Cells are compared character for character with the JSON strings, so surrounding spaces
        // must survive.
        options.trimValues = false;
        auto model = load(entry.path(), options, error);
        ASSERT_TRUE(model) << name << ": " << mv::test::u8(error);
        // The header is a row in the model but not an object in the JSON, so three objects mean
        // four rows.
        ASSERT_EQ(model->rowCount(), static_cast<int32_t>(expected.size()) + 1) << name;
        for (size_t r = 0; r < expected.size(); ++r) {
            // The loop below runs over the expected members only, so without this check an extra
            // CSV column would go unnoticed.
            ASSERT_EQ(static_cast<size_t>(model->columnCount()), expected[r].size()) << name;
            for (size_t c = 0; c < expected[r].size(); ++c) {
                EXPECT_EQ(model->cellText(0, static_cast<int32_t>(c)), expected[r][c].first)
                    << name;
                EXPECT_EQ(model->cellText(static_cast<int32_t>(r) + 1, static_cast<int32_t>(c)),
                          expected[r][c].second)
                    << name << " row " << r << " column " << c;
            }
        }
        ++checked;
    }
    // Keeps the test from passing on an empty or nearly empty folder.
    EXPECT_GE(checked, 10);
}

// The first line of a control file names the CSV file and its settings, and the records start at
// the third line, written as `2:[a, b]`. The model's rows are put into the same form and the two
// lists compared as text.
TEST(CsvCorpus, CommonsCsvControlFiles) {
    SKIP_WITHOUT_CORPUS();
    // The control files without comment handling, whose semantics this parser shares: RFC 4180
    // quoting, spaces kept, empty lines as one empty field or ignored.
    const fs::path root = corpus() / "commons-csv" / "CSVFileParser";
    for (const char* control : {"test_rfc4180.txt", "test_default.txt"}) {
        std::string bytes;
        ASSERT_TRUE(mv::test::readBytes(mv::test::u16((root / control).string()), bytes));
        std::vector<std::string> lines;
        size_t at = 0;
        while (at < bytes.size()) {
            // A last line without a line feed makes `find` return npos, which is cut to the size.
            // For "ab\ncd" the second pass takes 2 characters from offset 3, and then `at` is 6
            // and the loop ends.
            const size_t end = std::min(bytes.find('\n', at), bytes.size());
            lines.push_back(bytes.substr(at, end - at));
            at = end + 1;
        }
        const std::string head = lines.at(0);
        const bool ignoreEmpty = head.find("IgnoreEmpty=true") != std::string::npos;
        mv::CsvOptions options;
        options.trimValues = false;
        // Setting the delimiter keeps detection out of this comparison.
        options.delimiter = u',';
        std::u16string error;
        // The file name runs up to the first space. With no space `find` gives npos and the whole
        // line is taken.
        auto model = load(root / head.substr(0, head.find(' ')), options, error);
        ASSERT_TRUE(model) << control;
        std::vector<std::string> actual;
        for (int32_t r = 0; r < model->rowCount(); ++r) {
            uint32_t start = 0;
            uint32_t length = 0;
            model->recordSpan(r, start, length);
            // The model keeps an empty line as a row, so the IgnoreEmpty setting is applied here
            // and not in the parser.
            if (ignoreEmpty && length == 0) {
                continue;
            }
            const auto cells = recordCells(*model, r);
            // The field count comes first and distinguishes records that would otherwise read the
            // same: one field "a, b" gives `1:[a, b]`, two fields give `2:[a, b]`.
            std::string line = std::to_string(cells.size()) + ":[";
            for (size_t c = 0; c < cells.size(); ++c) {
                line += (c > 0 ? ", " : "") + mv::test::u8(cells[c]);
            }
            actual.push_back(line + "]");
        }
        std::vector<std::string> expected;
        for (size_t i = 2; i < lines.size(); ++i) {
            if (!lines[i].empty() && lines[i][0] != '#') {
                expected.push_back(lines[i]);
            }
        }
        // Where the two parsers differ by design: a field is unquoted only when it starts and
        // ends with the quote character, so `" l " ` (a space after the closing quote) stays as
        // written; commons-csv drops its quotes.
        for (auto& line : expected) {
            if (line == "4:[ i ,  \" j \" ,  \" k \",  l ]") {
                // Only the last field changes: after the separator it now keeps both quotes and
                // the space behind them. The j and k fields begin with a space, so the control
                // file already shows their quotes.
                line = "4:[ i ,  \" j \" ,  \" k \", \" l \" ]";
            }
        }
        EXPECT_EQ(actual, expected) << control;
    }
}

// Only the quote character is set. The delimiter is left to detection, and the detected one is
// checked.
TEST(CsvCorpus, StatedShapes) {
    SKIP_WITHOUT_CORPUS();
    struct Case {
        const char* file;
        char16_t quote;
        char16_t delimiter; // detected
        // The header counts as a row. A negative value skips both the row and the column check.
        int32_t rows;
        int32_t columns;
        int32_t row;
        int32_t column;
        // Null skips the cell check.
        const char* cell;
    };
    // In dialect.csv the quote is # and the bar must still be detected as the delimiter. For
    // test010.csv only loading and the detected delimiter are checked.
    const Case cases[] = {
        {"frictionless/delimiter.csv", u'"', u';', 3, 2, 2, 1, "中国人"},
        {"frictionless/issue-1009-semicolon.csv", u'"', u';', 2, 2, 1, 0, "0123"},
        {"frictionless/table.tsv", u'"', u'\t', 4, 2, 3, 1, "\\N"},
        {"frictionless/dialect.csv", u'#', u'|', 3, 3, 1, 1, "english"},
        {"frictionless/bom.csv", u'"', u',', 3, 2, 0, 0, "id"},
        {"frictionless/latin1.csv", u'"', u',', 3, 2, 2, 1, "©"},
        {"frictionless/matrix-with-comment.csv", u'"', u',', 6, 4, 5, 3, "44"},
        {"rust-csv/smallpop-colon.csv", u'"', u':', 11, 4, 1, 0, "Southborough"},
        {"rust-csv/uspop.csv", u'"', u',', 101, 5, 0, 0, "City"},
        {"w3c-csvw/tests/test010.csv", u'"', u',', -1, -1, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        mv::CsvOptions options;
        options.quoteChar = c.quote;
        std::u16string error;
        auto model = load(corpus() / c.file, options, error);
        ASSERT_TRUE(model) << c.file << ": " << mv::test::u8(error);
        EXPECT_EQ(model->delimiter(), c.delimiter) << c.file;
        if (c.rows >= 0) {
            EXPECT_EQ(model->rowCount(), c.rows) << c.file;
            EXPECT_EQ(model->columnCount(), c.columns) << c.file;
        }
        if (c.cell != nullptr) {
            EXPECT_EQ(mv::test::u8(model->cellText(c.row, c.column)), c.cell) << c.file;
        }
    }
}

TEST(CsvCorpus, W3cDialectCases) {
    SKIP_WITHOUT_CORPUS();
    // The csvw dialect cases this model has a setting for: a tab delimiter (detected), trimming,
    // "#" comment lines above and inside the table. Cell strings only.
    struct Case {
        const char* file;
        uint32_t commentsMode;
        bool trim;
        int32_t rows;
        int32_t hiddenComments;
        // Row and column are written as decimal strings so that they fit in one list with the
        // expected text. The check converts them with `std::stoi`.
        std::vector<std::vector<const char*>> cells; // row, column, expected text
    };
    // test052.csv shows the two comment modes side by side. Mode 2 gives 3 rows and 2 hidden
    // comments, mode 3 gives 5 rows and none hidden. Hidden lines take no row number, so row 1 is
    // the ADDISON AV record in mode 2 and a comment line in mode 3.
    const Case cases[] = {
        {"tree-ops.tsv", 0, true, 3, 0, {{"0", "1", "On Street"}, {"1", "1", "ADDISON AV"}}},
        {"test020.csv", 0, true, 3, 0, {{"1", "0", "1"}, {"1", "4", "10/18/2010"}}},
        {"test020.csv", 0, false, 3, 0, {{"1", "1", " ADDISON AV "}}},
        {"test051.csv", 2, true, 3, 2, {{"0", "0", "GID"}, {"2", "1", "EMERSON ST"}}},
        {"test052.csv", 2, true, 3, 2, {{"0", "0", "GID"}, {"1", "1", "ADDISON AV"}}},
        {"test052.csv", 3, true, 5, 0, {{"1", "0", "# publisher City of Palo Alto"}}},
        {"test058.csv",
         2,
         true,
         4,
         1,
         {{"0", "0", "GID"}, {"1", "2", "Celtis australis"}, {"2", "0", ""}, {"3", "0", "2"}}},
    };
    for (const auto& c : cases) {
        mv::CsvOptions options;
        options.commentsMode = c.commentsMode;
        options.trimValues = c.trim;
        std::u16string error;
        auto model = load(corpus() / "w3c-csvw" / "tests" / c.file, options, error);
        ASSERT_TRUE(model) << c.file << ": " << mv::test::u8(error);
        EXPECT_EQ(model->rowCount(), c.rows) << c.file << " mode " << c.commentsMode;
        // The width is 5 in every case, also where comment lines are shown as rows.
        EXPECT_EQ(model->columnCount(), 5) << c.file;
        EXPECT_EQ(model->hiddenCommentCount(), c.hiddenComments) << c.file;
        for (const auto& cell : c.cells) {
            EXPECT_EQ(mv::test::u8(model->cellText(std::stoi(cell[0]), std::stoi(cell[1]))),
                      cell[2])
                << c.file << " mode " << c.commentsMode << " at " << cell[0] << "," << cell[1];
        }
    }
}

// Files whose bytes cannot come back from their text (bytes that decoding replaced by U+FFFD,
// an odd last byte of UTF-16). Every file of these corpora decodes reversibly, so none is
// listed; a file added here must say why.
const std::map<std::string, std::string>& lossyFiles() {
    // The key is the path below the corpus root with forward slashes, the value the reason for a
    // reader. The round-trip test requires a listed file to differ after writing, so an outdated
    // entry fails.
    static const std::map<std::string, std::string> files = {};
    return files;
}

// Files that do not load because the text ends inside a quoted field, with the reason.
const std::map<std::string, std::string>& unbalancedFiles() {
    // Keys have the same form as in `lossyFiles`. A listed file must fail to load with default
    // options, so an entry has to go once its file loads.
    static const std::map<std::string, std::string> files = {
        {"commons-csv/CSVFileParser/test_default.txt", "control file: odd quotes in its records"},
        {"commons-csv/CSVFileParser/test_default_comment.txt", "control file, as above"},
        {"commons-csv/CSVFileParser/test_rfc4180.txt", "control file, as above"},
        {"commons-csv/CSVFileParser/test_rfc4180_trim.txt", "control file, as above"},
        {"commons-csv/CSVFileParser/testCSV85_default.txt", "control file, as above"},
        {"commons-csv/CSVFileParser/testCSV85_ignoreEmpty.txt", "control file, as above"},
        {"commons-csv/CSVFileParser/testCSV246_checkWithNoComment.txt", "control file"},
        {"frictionless/escaping.csv", "backslash-escaped quotes, which this dialect lacks"},
    };
    return files;
}

bool isDataFile(const fs::path& path) {
    const std::string name = path.filename().string();
    const std::string ext = path.extension().string();
    // Names are tested before extensions, because SOURCE.txt and its like would otherwise pass as
    // .txt data. The `rfind` call at position 0 is a prefix test, so LICENSE-MIT is excluded too.
    if (name == "SOURCE.txt" || name == "README.txt" || name.rfind("LICENSE", 0) == 0 ||
        name == "NOTICE.txt" || name == "COPYING" || name == "UNLICENSE") {
        return false;
    }
    return ext == ".csv" || ext == ".tsv" || ext == ".txt";
}

// The plain load of each file is the reference. The sliced scan and the loads in parts must give
// the same records, and then the model is serialized, encoded and compared with the bytes on disk.
TEST(CsvCorpus, EveryFileRoundTrips) {
    SKIP_WITHOUT_CORPUS();
    int files = 0;
    // Counts the loads that report having indexed while reading. A file can add up to four: two
    // size shapes, each with the delimiter detected and given.
    int indexedAlong = 0;
    for (const char* folder :
         {"csv-spectrum", "commons-csv", "frictionless", "rust-csv", "w3c-csvw"}) {
        for (const auto& entry : fs::recursive_directory_iterator(corpus() / folder)) {
            if (!entry.is_regular_file() || !isDataFile(entry.path())) {
                continue;
            }
            // The generic form uses forward slashes on Windows too, as the keys of the two
            // exception lists do.
            const std::string name = fs::relative(entry.path(), corpus()).generic_string();
            std::string bytes;
            ASSERT_TRUE(mv::test::readBytes(mv::test::u16(entry.path().string()), bytes));
            std::u16string error;
            auto model = load(entry.path(), mv::CsvOptions{}, error);
            // This comes before the general load check, since for these files a null model is the
            // expected result.
            if (unbalancedFiles().count(name) != 0) {
                EXPECT_FALSE(model) << name << " now loads";
                continue;
            }
            EXPECT_TRUE(model) << name << ": " << mv::test::u8(error);
            if (!model) {
                continue;
            }
            // The scan in slices as small as the file's lines allow finds the same records.
            for (const unsigned slices : {2u, 5u, 64u}) {
                std::vector<mv::CsvRecord> sliced;
                EXPECT_TRUE(mv::detail::scanCsvRecordsSliced(model->text(), model->delimiter(),
                                                             u'"', 0, slices, 16, sliced));
                // Equal sizes are required before the loop, which uses one index for both lists.
                ASSERT_EQ(sliced.size(), model->records().size()) << name << " in " << slices;
                for (size_t i = 0; i < sliced.size(); ++i) {
                    const mv::CsvRecord& a = sliced[i];
                    const mv::CsvRecord& b = model->records()[i];
                    ASSERT_TRUE(a.start == b.start && a.length == b.length &&
                                a.eolLength == b.eolLength && a.fieldCount == b.fieldCount)
                        << name << " record " << i << " in " << slices;
                }
            }
            // Read on several threads in parts and chunks of a few bytes, with a head that
            // leaves parts to read, and indexed as it is read: with the delimiter detected where
            // the head decides it, and with the detected one given. The same records and rows.
            const size_t part = std::max<size_t>(7, bytes.size() / 40);
            // A 4000-byte file gives a part of 100, so the shapes are 100, 33, 2000 and 500, 16,
            // 40. For a 200-byte file the lower limits apply: 200 / 40 = 5 is raised to 7, and 7 /
            // 3 = 2 to 3.
            const mv::detail::PartSizes shapes[] = {
                {part, std::max<size_t>(3, part / 3), bytes.size() / 2}, {part * 5, 16, 40}};
            for (const mv::detail::PartSizes& sizes : shapes) {
                for (const bool given : {false, true}) {
                    mv::CsvOptions options;
                    // Zero asks for detection.
                    options.delimiter = given ? model->delimiter() : 0;
                    std::u16string partsError;
                    bool along = false;
                    const auto parts = mv::detail::loadCsvDocument(
                        mv::test::u16(entry.path().string()), 0, options, mv::DecodeOptions{},
                        partsError, 3, sizes, &along);
                    ASSERT_TRUE(parts) << name << ": " << mv::test::u8(partsError);
                    indexedAlong += along ? 1 : 0;
                    // Compared with == inside ASSERT_TRUE so that a failure does not print two
                    // whole documents.
                    ASSERT_TRUE(parts->text() == model->text()) << name;
                    ASSERT_EQ(parts->records().size(), model->records().size()) << name;
                    for (size_t i = 0; i < parts->records().size(); ++i) {
                        const mv::CsvRecord& a = parts->records()[i];
                        const mv::CsvRecord& b = model->records()[i];
                        ASSERT_TRUE(a.start == b.start && a.length == b.length &&
                                    a.eolLength == b.eolLength && a.isComment == b.isComment &&
                                    a.hidden == b.hidden && a.fieldCount == b.fieldCount)
                            << name << " record " << i << " in parts of " << sizes.partBytes;
                    }
                    EXPECT_EQ(parts->rowCount(), model->rowCount()) << name;
                    EXPECT_EQ(parts->columnCount(), model->columnCount()) << name;
                }
            }
            std::string written;
            // Written in the encoding the model reports for the file, since another one would give
            // different bytes for the same text.
            ASSERT_TRUE(mv::encodeText(model->serialize(), model->encoding(), written)) << name;
            if (lossyFiles().count(name) != 0) {
                EXPECT_NE(written, bytes) << name << " now round-trips";
                continue;
            }
            EXPECT_TRUE(written == bytes)
                << name << " (" << mv::test::u8(model->encoding().name) << ")";
            // Counts the files whose bytes were compared. Those listed as unbalanced or lossy
            // never get here.
            ++files;
        }
    }
    EXPECT_GE(files, 100);
    // Most files are UTF-8 without a byte-order mark, each read four times in parts.
    EXPECT_GE(indexedAlong, files);
}

} // namespace
