// Delimiter detection and the comment-line test over the dialect cases that decide real files.
#include "csv/csv_dialect.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One text for the detector; `why` is what a failing expectation prints, since the text itself is
// not shown.
struct DelimiterCase {
    const char16_t* text;
    char16_t quote;
    char16_t expected;
    const char* why;
};

// Each text goes whole through detectDelimiter with the quote character of its case. In the
// decimal comma case a line holds three commas and two semicolons, so the comma wins although the
// semicolon separates the values. In the last case five lines of one comma fill the sample, so the
// six semicolons of the sixth line count for nothing.
TEST(CsvDialect, DetectsDelimiter) {
    const DelimiterCase cases[] = {
        {u"sep=;\na,b,c,d\n1,2,3,4\n", u'"', u';', "a hint line wins over more commas"},
        {u"sep=|\r\na,b\r\n", u'"', u'|', "hint followed by CR LF"},
        {u"SEP=,\na;b;c\n", u'"', u',', "hint in upper case"},
        {u"sep=x", u'"', u'x', "a hint of exactly five characters, odd character taken as is"},
        {u"sep=;x\na,b\nc,d\n", u'"', u',', "a sixth character makes it no hint"},
        {u"1,5;2,5;3,5\n1,5;2,5;3,5\n1,5;2,5;3,5\n1,5;2,5;3,5\n1,5;2,5;3,5\n", u'"', u',',
         "decimal commas: 325 against 300"},
        {u"a,b,c;d\na,b,c;d\na,b,c;d\na,b,c;d\na,b,c;d\n", u'"', u',', "3 commas beat 1 semicolon"},
        {u"# a;b;c;d\nTitle line\nx\ty\nx\ty\n", u'"', u'\t',
         "comment and candidate-free lines take no sample row"},
        {u"\"a,b,c\";x\n\"d,\r\ne,f\";y\n", u'"', u';', "commas inside quotes are not counted"},
        {u"'a,b''c,d';x\n", u'\'', u';', "doubled quotes stay inside quoting"},
        {u"\n\r\n\n", u'"', u',', "only blank lines"},
        {u"alpha\nbeta\n", u'"', u',', "no candidate at all"},
        {u"", u'"', u',', "empty text"},
        {u"a\tb:c\na\tb:c\na\tb:c\na\tb:c\na\tb:c\n", u'"', u'\t', "tab wins its tie with colon"},
        {u"a|b|c\na|b|c\nx,y\n", u'"', u'|', "consistent bars beat a single comma line"},
        {u"1,2\n3,4\n5,6\n7,8\n9,10\na;b;c;d;e;f;g\n", u'"', u',', "only five lines are sampled"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mv::detectDelimiter(c.text, c.quote), c.expected) << c.why;
    }
}

// The start of a longer text decides the delimiter only when the lines it samples end inside it;
// then every text that goes on from it gives the same delimiter.
TEST(CsvDialect, AHeadDecidesOnlyWithItsSampledLinesEnded) {
    // `decides` tells whether the head alone must settle the delimiter, whatever text goes on from
    // it.
    struct Case {
        const char16_t* head;
        bool decides;
        const char* why;
    };
    const Case cases[] = {
        {u"a;b\na;b\na;b\na;b\na;b\n", true, "five sampled lines, each ended"},
        {u"a;b\na;b\na;b\na;b\na;b", false, "the fifth line may go on"},
        {u"a;b\na;b\n", false, "fewer than five lines"},
        {u"# x,y\n\na;b\n\"q\na;b\";c\na;b\na;b\na;b\n", true,
         "comments, blank lines and quoted breaks inside it"},
        {u"a;b\n\"open\n,,,,,", false, "a quoted field that the head cuts"},
        {u"; note", false, "a comment that may hold a second semicolon further on"},
        {u"sep=|\n", true, "a hint line"},
        {u"sep=|", false, "a hint that may go on"},
        {u"a;b\na;b\na;b\na;b\na;b\r", true, "a CR ends a line"},
    };
    // Each tail follows straight on the head. The empty one makes the head the whole text; the
    // others add commas, semicolons, bars, tabs and an unclosed quote, which would shift the
    // result if they were still sampled.
    const char16_t* const tails[] = {u"", u",,,,,,,,\n", u";;;;;;\n;\n", u"|\"\n\t\t\t\n"};
    for (const Case& c : cases) {
        char16_t delimiter = 0;
        EXPECT_EQ(mv::detectDelimiterInHead(c.head, u'"', delimiter), c.decides) << c.why;
        // An undecided head promises no delimiter, so there is nothing to compare: `; note` alone
        // is a comment, but becomes a record once `;x` follows on its line.
        if (!c.decides) {
            continue;
        }
        for (const char16_t* tail : tails) {
            EXPECT_EQ(mv::detectDelimiter(std::u16string(c.head) + tail, u'"'), delimiter) << c.why;
        }
    }
}

TEST(CsvDialect, ScoresLikeTheWorkedNumbers) {
    // One semicolon line among four comma lines: comma 4 consistent lines (4*4*12 + 4*5 = 212),
    // semicolon 30 + 1: the comma wins; with the semicolon in every line and the comma in one,
    // the semicolon does.
    EXPECT_EQ(mv::detectDelimiter(u"a,b,c\na,b,c\na,b,c\na,b,c\nx;y\n", u'"'), u',');
    EXPECT_EQ(mv::detectDelimiter(u"a;b\na;b\na;b\na;b,c\na;b\n", u'"'), u';');
}

// `position` is the index in `text` at which the line under test starts.
struct CommentCase {
    const char16_t* text;
    uint32_t position;
    bool expected;
};

TEST(CsvDialect, RecognisesCommentLines) {
    // Position 4 in `a,b\n#c` is the `#` after the line break; 3 and 99 lie at and beyond the end
    // of `a,b` and must answer false. In `;x\r;y` the CR ends the line, so the second semicolon
    // does not turn the first line into a record as it does in `;a;b`.
    const CommentCase cases[] = {
        {u"#x", 0, true},         {u"sep=;", 0, true}, {u"SeP=", 0, true},  {u"sep", 0, false},
        {u";note\na;b", 0, true}, {u";a;b", 0, false}, {u";", 0, true},     {u";\n;", 0, true},
        {u"a,b\n#c", 4, true},    {u"a,b", 3, false},  {u"a,b", 99, false}, {u" #x", 0, false},
        {u";x\r;y", 0, true},     {u"", 0, false},
    };
    for (const auto& c : cases) {
        // The message gives the text's length and the position, enough to narrow down the failing
        // case without printing UTF-16.
        EXPECT_EQ(mv::isCommentLine(c.text, c.position), c.expected)
            << std::u16string(c.text).size() << " at " << c.position;
    }
}

// TAB in either case and a backslash with `t` give the tab, but only as the whole setting: `tabs`
// falls through to its first character, as `|x` does. An empty setting gives 0.
TEST(CsvDialect, ReadsTheDelimiterSetting) {
    EXPECT_EQ(mv::delimiterFromSetting(u""), 0);
    EXPECT_EQ(mv::delimiterFromSetting(u"TAB"), u'\t');
    EXPECT_EQ(mv::delimiterFromSetting(u"tAb"), u'\t');
    EXPECT_EQ(mv::delimiterFromSetting(u"\\t"), u'\t');
    EXPECT_EQ(mv::delimiterFromSetting(u";"), u';');
    EXPECT_EQ(mv::delimiterFromSetting(u"|x"), u'|');
    EXPECT_EQ(mv::delimiterFromSetting(u"tabs"), u't');
}

} // namespace
