// CsvReadIndex: the records found as a large file is read and decoded on several threads, held
// against the one-threaded parse of the same text.
#include "csv/csv_model.h"
#include "csv/csv_read_index.h"
#include "test_support.h"
#include "text/file_io.h"
#include "text/text_encoding.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

using mv::test::TempDir;

namespace {

// UTF-8 lines of fields with characters of two to four bytes, quoted fields that hold
// delimiters, doubled quotes and line breaks of every kind, comment lines (some with a stray
// quote), empty lines and all three line breaks, so that wherever the parts and chunks are cut,
// some cuts fall inside quotes, between a CR and its LF and inside characters.
std::string trickyUtf8Csv(uint32_t seed, size_t size) {
    const char* const fields[] = {"a",
                                  "\xC3\xA9t\xC3\xA9",
                                  "\xE2\x82\xAC"
                                  "12",
                                  "\xF0\x9F\x98\x80",
                                  "\"x,\ny\"",
                                  "\"\"\"\"",
                                  "\"p\r\nq\"",
                                  "\"\r\"",
                                  "\"\xE4\xB8\xAD\r\n\r\n\"",
                                  "",
                                  "42",
                                  "\"long \"\"quoted\"\" text, with commas\"",
                                  "d\"e"};
    const char* const comments[] = {"#note", "#odd \" quote", "; lone", "sep=,"};
    const char* const breaks[] = {"\n", "\r\n", "\r", "\r\n", "\n\n"};
    std::string text = "id,name,price,icon,remark\r\n";
    uint32_t state = seed;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    for (uint64_t line = 0; text.size() < size; ++line) {
        if (next() % 23 == 0) {
            text += comments[next() % 4];
        } else {
            const size_t count = 3 + next() % 4;
            for (size_t k = 0; k < count; ++k) {
                text += k == 0 ? std::to_string(line) : fields[next() % 13];
                if (k + 1 < count) {
                    text += ',';
                }
            }
        }
        text += breaks[next() % 5];
    }
    return text;
}

struct Shape {
    unsigned threads;
    mv::detail::PartSizes sizes;
};

// Reader shapes whose parts and chunks are small, with a head (which is also the size from which
// a file is read in parts) small enough for these files, so that the edges fall on every kind of
// place in the text; one with the reader's own part sizes, and one thread, which reads without
// the index along.
constexpr size_t Head = 8u << 10;
const Shape Shapes[] = {{2, {997, 61, Head}},     {3, {4096, 1000, Head}}, {8, {1500, 1500, Head}},
                        {5, {16384, 4093, Head}}, {4, {256, 256, Head}},   {3, {0, 0, Head}},
                        {1, {0, 0, Head}}};

void expectSameModel(const mv::CsvModel& model, const mv::CsvModel& reference) {
    ASSERT_TRUE(model.text() == reference.text());
    EXPECT_EQ(model.delimiter(), reference.delimiter());
    EXPECT_EQ(model.rowCount(), reference.rowCount());
    EXPECT_EQ(model.columnCount(), reference.columnCount());
    EXPECT_EQ(model.hiddenCommentCount(), reference.hiddenCommentCount());
    const std::vector<mv::CsvRecord>& a = model.records();
    const std::vector<mv::CsvRecord>& b = reference.records();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_TRUE(a[i].start == b[i].start && a[i].length == b[i].length &&
                    a[i].eolLength == b[i].eolLength && a[i].isComment == b[i].isComment &&
                    a[i].hidden == b[i].hidden && a[i].singleCell == b[i].singleCell &&
                    a[i].fieldCount == b[i].fieldCount)
            << "record " << i << " at " << b[i].start;
    }
}

// Loads `bytes` in every shape and in the comment modes given and holds each model against the
// parse of the decoded text on one thread; `along` is whether the parallel shapes index as they
// read.
void expectLikeTheOneThreadedParse(const std::string& bytes, bool along,
                                   std::initializer_list<uint32_t> modes = {0, 1, 2, 3},
                                   mv::CsvOptions options = {}) {
    TempDir dir;
    const std::u16string path = dir.file(u"tricky.csv");
    ASSERT_TRUE(mv::test::writeBytes(path, bytes));
    for (const uint32_t mode : modes) {
        options.commentsMode = mode;
        mv::CsvModel reference;
        bool balanced = false;
        {
            const mv::test::ThreadBudget one("1");
            mv::TextEncoding encoding;
            balanced = reference.parse(
                mv::decodeText(bytes.data(), bytes.size(), mv::DecodeOptions{}, encoding), options);
        }
        for (const Shape& shape : Shapes) {
            SCOPED_TRACE(testing::Message()
                         << "mode " << mode << ", " << shape.threads << " threads, parts of "
                         << shape.sizes.partBytes << ", chunks of " << shape.sizes.chunkBytes);
            std::u16string error;
            bool indexedAlong = !along;
            const auto model =
                mv::detail::loadCsvDocument(path, 0, options, mv::DecodeOptions{}, error,
                                            shape.threads, shape.sizes, &indexedAlong);
            EXPECT_EQ(indexedAlong, along && shape.threads > 1);
            if (!balanced) {
                EXPECT_EQ(model, nullptr);
                EXPECT_EQ(error, u"The file could not be parsed (unbalanced quotes).");
                continue;
            }
            ASSERT_NE(model, nullptr) << mv::test::u8(error);
            expectSameModel(*model, reference);
        }
    }
}

} // namespace

TEST(CsvReadIndex, FindsTheRecordsOfTheOneThreadedParse) {
    for (const uint32_t seed : {1u, 2u}) {
        SCOPED_TRACE(seed);
        expectLikeTheOneThreadedParse(trickyUtf8Csv(seed, 40u << 10), true);
    }
}

// The edges of the text: a quote left open at the end, a last record without a line break, a CR
// as the last byte, and a file that ends inside a quoted field that the stray quote of a comment
// line would close if comments were not raw.
TEST(CsvReadIndex, EndsOfTheTextAsTheOneThreadedParse) {
    const std::string body = trickyUtf8Csv(3, 30u << 10);
    const std::string cases[] = {body + "9,\"open to the end\n\nstill,open", body + "9,last,record",
                                 body + "9,cr\r", body + "#odd \" quote\n9,\"x\n"};
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.substr(body.size()));
        expectLikeTheOneThreadedParse(bytes, true, {0, 2});
    }
}

// Lines longer than the parts (quoted fields of thousands of units), old Mac line breaks
// only, a semicolon file and a given delimiter: the parts without any cut of their own join
// into the stretches around them.
TEST(CsvReadIndex, LongLinesAndOtherBreaksAndDelimiters) {
    std::string longLines = "a,b\n";
    for (int i = 0; longLines.size() < (40u << 10); ++i) {
        longLines += std::to_string(i) + ",\"" + std::string(5000 + i * 37 % 3000, 'x') + "\n" +
                     std::string(i % 7, ',') + "\"\n" + std::to_string(i) + ",short\r\n";
    }
    std::string macBreaks = trickyUtf8Csv(4, 30u << 10);
    for (char& c : macBreaks) {
        c = c == '\n' ? '\r' : c;
    }
    std::string semicolons = trickyUtf8Csv(5, 30u << 10);
    for (char& c : semicolons) {
        c = c == ',' ? ';' : c;
    }
    // Their sampled lines do not fit in the head: the delimiter is given.
    mv::CsvOptions commas;
    commas.delimiter = u',';
    expectLikeTheOneThreadedParse(longLines, true, {0, 3}, commas);
    expectLikeTheOneThreadedParse(macBreaks, true, {0, 3});
    expectLikeTheOneThreadedParse(semicolons, true, {0, 3});
    mv::CsvOptions tabs;
    tabs.delimiter = u'\t';
    expectLikeTheOneThreadedParse(trickyUtf8Csv(6, 30u << 10), true, {0}, tabs);
}

// Files the index leaves to the parse after the read: a byte-order mark, text that turns out not
// to be UTF-8 late in the file, a first line too long for the head to decide the delimiter, and
// a quote character outside ASCII; each loads as the one-threaded parse does.
TEST(CsvReadIndex, FallsBackWhereItCannotIndexAlong) {
    const std::string body = trickyUtf8Csv(7, 30u << 10);
    std::string ansi = body;
    ansi.insert(ansi.size() - 1000, "caf\xE9");
    std::string longHead = "\"" + std::string(Head + 10, 'h') + "\",b\n" + body;
    expectLikeTheOneThreadedParse("\xEF\xBB\xBF" + body, false, {0});
    expectLikeTheOneThreadedParse(ansi, false, {0});
    expectLikeTheOneThreadedParse(longHead, false, {0});
    mv::CsvOptions guillemets;
    guillemets.quoteChar = u'\u00AB';
    expectLikeTheOneThreadedParse(body, false, {0}, guillemets);
}
