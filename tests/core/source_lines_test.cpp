// The Source view's line index, columns, gutter, hit tests and caret arithmetic.
#include "doc/source_caret.h"
#include "doc/source_lexer.h"
#include "doc/source_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Pins the line index that the hit tests, caret moves and line states further down take as input.
// buildSourceLines turns a text into the start offset of each line and the widest line in columns.
// The index stores offsets and no text, so callers pass both together and must rebuild the index
// when the text changes. sourceLineEnd and sourceLineOf then go from line to offset and back.
TEST(SourceLines, BreaksColumnsAndLineEnds) {
    struct Case {
        const char* what;
        std::u16string text;
        std::vector<uint32_t> starts;
        // Counted with tabs expanded and breaks left out: in "\tab\t" the first tab reaches column
        // 4, "ab" reaches 6 and the second tab reaches 8.
        int64_t maxColumns;
    };
    const Case cases[] = {
        {"CR, LF and CR LF are one break each", u"a\rbb\nc\r\nd", {0, 2, 5, 8}, 2},
        {"a text ending with a break has a last, empty line", u"x\n", {0, 2}, 1},
        {"an empty text has one line", u"", {0}, 0},
        {"tabs go to the next stop of 4", u"\tab\t\nx", {0, 5}, 8},
        {"two CRs are two breaks", u"\r\r", {0, 1, 2}, 0},
        {"LF CR is two breaks", u"a\n\rb", {0, 2, 3}, 1},
    };
    for (const Case& c : cases) {
        const mv::SourceLines lines = mv::buildSourceLines(c.text, 4);
        EXPECT_EQ(lines.starts, c.starts) << c.what;
        EXPECT_EQ(lines.maxColumns, c.maxColumns) << c.what;
    }
    const std::u16string text = u"ab\r\ncd\n";
    const mv::SourceLines lines = mv::buildSourceLines(text, 4);
    EXPECT_EQ(mv::sourceLineEnd(text, lines, 0), 2u);
    EXPECT_EQ(mv::sourceLineEnd(text, lines, 1), 6u);
    EXPECT_EQ(mv::sourceLineEnd(text, lines, 2), 7u);
    EXPECT_EQ(mv::sourceLineOf(lines, 3), 0);
    EXPECT_EQ(mv::sourceLineOf(lines, 4), 1);
    EXPECT_EQ(mv::sourceLineOf(lines, 99), 2);
    EXPECT_EQ(mv::buildSourceLines(u"\tx", 8).maxColumns, 9);
    EXPECT_EQ(mv::buildSourceLines(u"\tx", 0).maxColumns, 2); // clamped to 1
}

TEST(SourceLines, GutterHoldsTheDigitsAndTwoMore) {
    mv::SourceGeometry geometry;
    // With a character one pixel wide, the gutter width reads directly as a count of characters:
    // 100000 has six digits, so 8.
    geometry.charWidth = 1;
    EXPECT_EQ(geometry.gutterWidth(1), 3);
    EXPECT_EQ(geometry.gutterWidth(9), 3);
    EXPECT_EQ(geometry.gutterWidth(10), 4);
    EXPECT_EQ(geometry.gutterWidth(100000), 8);
}

TEST(SourceCaret, HitTestRoundsToTheNearestColumnAndStopsBeforeATab) {
    const std::u16string text = u"ab\tc\nxyz";
    const mv::SourceLines lines = mv::buildSourceLines(text, 4);
    mv::SourceGeometry geometry;
    geometry.charWidth = 10;
    geometry.lineHeight = 16;
    const int gutter = 30; // two lines: one digit plus two
    struct Case {
        int x;
        int y;
        uint64_t position;
    };
    // The gutter is subtracted first, then the rest is rounded to a column: 14 gives column 1, 16
    // gives column 2. The tab covers columns 2 to 4, so 25 stays at offset 2 before it, while 36
    // rounds to column 4 and lands behind it at offset 3. Points outside the text are pinned to
    // the nearest line and to its start or end.
    const Case cases[] = {
        {gutter, 0, 0},         {gutter + 14, 0, 1},  {gutter + 16, 0, 2}, {gutter + 25, 0, 2},
        {gutter + 36, 0, 3},    {gutter + 999, 0, 4}, {0, 0, 0},           {gutter + 11, 16, 6},
        {gutter + 999, 500, 8}, {gutter + 11, -5, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mv::sourceHitTest(text, lines, geometry, c.x, c.y), c.position)
            << c.x << "," << c.y;
    }
    // Scrolled by two characters, the left edge of the text area shows column 2.
    geometry.scrollX = 20;
    EXPECT_EQ(mv::sourceHitTest(text, lines, geometry, gutter, 0), 2u);
    EXPECT_EQ(mv::sourceHitTest(u"", mv::buildSourceLines(u"", 4), geometry, 50, 50), 0u);
}

TEST(SourceCaret, StepsAndLineMoves) {
    const std::u16string text = u"a\r\nb";
    EXPECT_EQ(mv::sourceStepLeft(text, 3), 1u); // Left after CR LF lands before the CR
    // A CR LF is one step in both directions, so the caret does not stop between the two. At
    // either end of the text a step stays where it is.
    EXPECT_EQ(mv::sourceStepRight(text, 1), 3u);
    EXPECT_EQ(mv::sourceStepRight(text, 4), 4u);
    EXPECT_EQ(mv::sourceStepLeft(text, 0), 0u);
    EXPECT_EQ(mv::sourceStepLeft(u"a\n\rb", 3), 2u); // LF CR is two breaks

    // Up and Down keep the column across a tab; a tab that crosses it stops before the tab.
    const std::u16string tabbed = u"\tx\nabcdefg\n";
    const mv::SourceLines lines = mv::buildSourceLines(tabbed, 4);
    EXPECT_EQ(mv::sourceCaretOnLine(tabbed, lines, 8, 0, 4), 2u);  // column 5: the line end
    EXPECT_EQ(mv::sourceCaretOnLine(tabbed, lines, 5, 0, 4), 0u);  // column 2: before the tab
    EXPECT_EQ(mv::sourceCaretOnLine(tabbed, lines, 1, 1, 4), 7u);  // column 4
    EXPECT_EQ(mv::sourceCaretOnLine(tabbed, lines, 1, 9, 4), 11u); // clamped to the last line
    EXPECT_EQ(mv::sourceCaretOnLine(tabbed, lines, 8, -3, 4), 2u);
}

TEST(SourceCaret, WordsCopyTextAndScrolling) {
    uint64_t start = 0;
    uint64_t end = 0;
    // Letters, digits and the underscore form a word, accented letters included. The end offset is
    // exclusive: "ab_1" is 0 to 4.
    const std::u16string text = u"ab_1 c\u00e9d.";
    EXPECT_TRUE(mv::sourceWordAt(text, 1, start, end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 4u);
    EXPECT_FALSE(mv::sourceWordAt(text, 4, start, end)); // a blank selects nothing
    EXPECT_TRUE(mv::sourceWordAt(text, 6, start, end));
    EXPECT_EQ(start, 5u);
    EXPECT_EQ(end, 8u);
    EXPECT_FALSE(mv::sourceWordAt(text, 8, start, end));
    EXPECT_FALSE(mv::sourceWordAt(text, 99, start, end));

    // Copied text gets CR LF for each kind of break, and an end beyond the text is cut to its
    // size. A range that starts on the LF of a pair sees a lone LF, which also becomes CR LF.
    EXPECT_EQ(mv::sourceCopyText(u"a\rb\nc\r\nd", 0, 99), u"a\r\nb\r\nc\r\nd");
    EXPECT_EQ(mv::sourceCopyText(u"a\r\nb", 2, 4), u"\r\nb");
    EXPECT_EQ(mv::sourceCopyText(u"abc", 2, 1), u"");

    EXPECT_EQ(mv::topLineShowing(100, 0, 30, true), 90);
    EXPECT_EQ(mv::topLineShowing(10, 0, 30, true), 0);
    EXPECT_EQ(mv::topLineShowing(100, 0, 30, false), 71);
    EXPECT_EQ(mv::topLineShowing(5, 50, 30, false), 5);
    // A position left of the view becomes the new scroll offset. One to the right leaves two
    // characters of room: 300 + 2 * 8 - 200 = 116. A visible one changes nothing.
    EXPECT_EQ(mv::scrollXShowing(80, 100, 200, 8), 80);
    EXPECT_EQ(mv::scrollXShowing(300, 100, 200, 8), 116);
    EXPECT_EQ(mv::scrollXShowing(150, 100, 200, 8), 100);
}

// Texts that could stall a view: the walks are capped, nothing grows without bound.
TEST(SourceCaret, HostileTextsStayBounded) {
    const std::u16string oneLine(16000000, u'x');
    mv::SourceLines lines = mv::buildSourceLines(oneLine, 4);
    EXPECT_EQ(lines.count(), 1u);
    EXPECT_EQ(lines.maxColumns, 16000000);
    mv::SourceGeometry geometry;
    geometry.scrollX = int64_t{8} * 15000000;
    // The index knows the full width, but finding a column walks the line from its start and gives
    // up after SourceColumnWalkLimit characters. On longer lines the caret therefore lands on the
    // limit.
    EXPECT_EQ(mv::sourceHitTest(oneLine, lines, geometry, 100, 0), mv::SourceColumnWalkLimit);
    EXPECT_EQ(mv::sourceCaretOnLine(oneLine, lines, 15999999, 0, 4), mv::SourceColumnWalkLimit);
    EXPECT_EQ(mv::buildLineStates(oneLine, lines, {mv::SourceLanguage::Json, u','}).size(), 1u);

    const std::u16string tabs(2000000, u'\t');
    lines = mv::buildSourceLines(tabs, 4);
    EXPECT_EQ(lines.maxColumns, 8000000);
    // The cap counts characters, not columns, so a walk over tabs of width 4 ends at four times
    // the limit.
    EXPECT_EQ(mv::sourceColumnOf(tabs, 0, tabs.size(), 4), 4 * int64_t{mv::SourceColumnWalkLimit});
    EXPECT_EQ(mv::sourceCaretOnLine(tabs, lines, tabs.size(), 0, 4), mv::SourceColumnWalkLimit);

    const std::u16string crs(1000000, u'\r');
    lines = mv::buildSourceLines(crs, 4);
    EXPECT_EQ(lines.count(), 1000001u);
    EXPECT_EQ(mv::sourceStepLeft(crs, crs.size()), crs.size() - 1);
    // There is one state for each line, including the empty one after the last break.
    EXPECT_EQ(mv::buildLineStates(crs, lines, {mv::SourceLanguage::Xml, u','}).size(),
              lines.count());

    // A zero is an ordinary character here: it breaks no line, belongs to no word and does not end
    // the copied text.
    const std::u16string nuls(100000, u'\0');
    lines = mv::buildSourceLines(nuls, 4);
    EXPECT_EQ(lines.count(), 1u);
    uint64_t start = 0;
    uint64_t end = 0;
    EXPECT_FALSE(mv::sourceWordAt(nuls, 5, start, end));
    EXPECT_EQ(mv::sourceCopyText(nuls, 0, 3), std::u16string(3, u'\0'));
}

} // namespace
