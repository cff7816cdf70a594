// The data grid as a user sees it: columns, cells, line numbers, sorting, hiding, keys, type-ahead.
#include "grid_helpers.h"

#include "csv/csv_model.h"
#include "table/row_view.h"
#include "ui/cell_text.h"
#include "ui/columns.h"
#include "ui/viewer_state.h"

#include <algorithm>

using namespace mv::uitest;

namespace {

// The tests work on three levels. The first call the number and sampling functions directly. The
// GridMeasure tests fill a viewer record by hand with a parsed model, a row view, a hidden list
// view and a known font, and compare the measured widths with GDI's own; they destroy that window
// themselves. The GridTest cases open sample files in the real plug-in, send clicks and keys to
// its windows, pump messages so that the viewer can react, and read the result from the list view,
// its header or the value pane. Settings have to be written before the viewer is opened.
TEST(GridNumbers, DecimalNumbersAndIntegers) {
    struct Case {
        std::u16string_view text;
        bool decimal;
        bool integer;
        std::u16string_view integerPart;
    };
    // A decimal needs digits on both sides of a single point or comma; a leading sign and
    // surrounding blanks or tabs are allowed. The sign belongs to the integer part, as in "-12,5"
    // giving "-12". "1,234.56" has two separators and is neither kind of number.
    const Case cases[] = {
        {u"3.14", true, false, u"3"},    {u"-12,5", true, false, u"-12"},
        {u"\t2.50 ", true, false, u"2"}, {u"7", false, true, u""},
        {u" -7 ", false, true, u""},     {u"+42", false, true, u""},
        {u"n/a", false, false, u""},     {u".5", false, false, u""},
        {u"5.", false, false, u""},      {u"+.5", false, false, u""},
        {u"1.2.3", false, false, u""},   {u"1,234.56", false, false, u""},
        {u"+", false, false, u""},       {u"", false, false, u""},
        {u"1-2", false, false, u""},     {u"1e5", false, false, u""},
    };
    for (const Case& c : cases) {
        mv::detail::DecimalParts parts;
        // The texts are ASCII, so narrowing each unit to a char keeps them readable in a failure
        // message.
        const std::string label(c.text.begin(), c.text.end());
        EXPECT_EQ(mv::detail::splitDecimalNumber(c.text, parts), c.decimal) << label;
        EXPECT_EQ(mv::detail::isIntegerText(c.text), c.integer) << label;
        // The integer part is compared for decimals alone; for other texts the content of parts is
        // not checked.
        if (c.decimal) {
            EXPECT_TRUE(parts.integerPart == c.integerPart) << label;
        }
    }
}

TEST(GridNumbers, SamplesSpreadFromFirstToLastRow) {
    // No rows or a cap of zero gives no samples; otherwise the smaller of rows and cap counts, as
    // long as the columns are few.
    EXPECT_EQ(mv::detail::columnSampleCount(0, 1000, 3), 0);
    EXPECT_EQ(mv::detail::columnSampleCount(5, 0, 3), 0);
    EXPECT_EQ(mv::detail::columnSampleCount(5, 1000, 3), 5);
    EXPECT_EQ(mv::detail::columnSampleCount(5000, 1000, 3), 1000);
    EXPECT_EQ(mv::detail::columnSampleCount(5000, 1000, 200), 1000);
    // Thousands of columns share the budget; every column keeps at least one sample.
    EXPECT_EQ(mv::detail::columnSampleCount(5000, 1000, 10000), 25);
    // 25 samples in 10000 columns make 250000 cells. Spread over a million columns that would
    // round down to none, so the minimum of one applies.
    EXPECT_EQ(mv::detail::columnSampleCount(5000, 1000, 1000000), 1);
    EXPECT_EQ(mv::detail::columnSampleRow(5000, 1000, 0), 0);
    EXPECT_EQ(mv::detail::columnSampleRow(5000, 1000, 999), 4999);
    // An even spread puts sample i at i * (rows - 1) / (count - 1): here 1 * 9 / 2 = 4.5, cut down
    // to 4.
    EXPECT_EQ(mv::detail::columnSampleRow(10, 3, 1), 4);
    // With a single sample, count - 1 is zero, so this spread has nothing to divide by; row 0 is
    // expected.
    EXPECT_EQ(mv::detail::columnSampleRow(1, 1, 0), 0);
    // 64-bit products: a sample near the end of a very long table stays in range.
    EXPECT_EQ(mv::detail::columnSampleRow(2000000000, 1000, 999), 1999999999);
}

// Gives the width of a text in pixels in the font the control itself reports, so expected column
// widths follow whatever font the viewer chose. It works for the header too, which has its own
// font.
int textWidth(HWND grid, const wchar_t* text) {
    HDC dc = GetDC(grid);
    // A new device context does not carry the control's font, so the font is selected before
    // measuring, and the old one goes back before the context is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(grid, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
    SelectObject(dc, old);
    ReleaseDC(grid, dc);
    return size.cx;
}

// The same measurement for a font that belongs to no window, taken on the screen's device context.
int fontTextWidth(HFONT font, const wchar_t* text) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
}

// The measurement behind decimal alignment, on a viewer record of this test's own.
TEST(GridMeasure, NumericColumnsFollowTheirSampledCells) {
    mv::ViewerState state;
    state.csvModel = std::make_unique<mv::CsvModel>();
    mv::CsvOptions options;
    // With semicolons between the fields, the comma in "-12,5" stays inside its cell as a decimal
    // separator.
    options.delimiter = u';';
    ASSERT_TRUE(state.csvModel->parse(u"a;b;c\r\n3.14;x;1\r\n-12,5;y;22\r\n7;z;-333\r\nn/a;w;4\r\n",
                                      options));
    // The row view gets a plain pointer to the model, which stays owned by the state.
    state.rowView = std::make_unique<mv::RowView>(state.csvModel.get(), true);
    // The window lacks WS_VISIBLE, so nothing appears on the screen.
    state.grid = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_POPUP | LVS_REPORT | LVS_OWNERDATA, 0, 0,
                                 400, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(state.grid, nullptr);
    // A fixed font and size make the expected widths independent of the user's settings; the
    // negative height asks for the character height, not the cell height.
    state.gridFont.reset(CreateFontW(-20, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                     DEFAULT_PITCH, L"Tahoma"));
    state.loaded = true;

    mv::measureNumericColumns(state);
    // The first column counts as numeric although one of its four cells is "n/a".
    EXPECT_EQ(state.numericColumns, (std::vector<bool>{true, false, true}));
    ASSERT_EQ(state.intPartWidths.size(), 3u);
    // Of the integer parts 3, -12 and 7, "-12" is the widest. A whole number counts with its full
    // text, hence "-333" for the third column, and a text column stays at 0.
    EXPECT_EQ(state.intPartWidths[0], fontTextWidth(state.gridFont.get(), L"-12"));
    EXPECT_EQ(state.intPartWidths[1], 0);
    EXPECT_EQ(state.intPartWidths[2], fontTextWidth(state.gridFont.get(), L"-333"));

    state.showLineNumbers = true; // the "#" column is never numeric
    mv::measureNumericColumns(state);
    // The line number column comes first in the grid, so the flags of the data columns move up by
    // one place.
    EXPECT_EQ(state.numericColumns, (std::vector<bool>{false, true, false, true}));

    state.decimalAlign = false;
    mv::measureNumericColumns(state);
    // Switched off, alignment still leaves one entry for each grid column: "#" and the three of
    // the file.
    EXPECT_EQ(state.numericColumns, (std::vector<bool>(4, false)));
    DestroyWindow(state.grid);
    // The test made the window and so destroys it; the handle is cleared so that the state does
    // not keep a dead one.
    state.grid = nullptr;
}

// Aligned numbers need the widest integer part beside the widest fraction, even when the two
// come from different cells: none of them may end in an ellipsis.
TEST(GridMeasure, AlignedNumbersGetTheWidthTheirDrawingNeeds) {
    mv::ViewerState state;
    state.csvModel = std::make_unique<mv::CsvModel>();
    mv::CsvOptions options;
    options.delimiter = u',';
    // The widest integer part (1234) and the widest fraction (.00001) sit in different rows on
    // purpose.
    ASSERT_TRUE(state.csvModel->parse(u"v,w\r\n1234.5,x\r\n0.00001,y\r\n-7,z\r\n", options));
    state.rowView = std::make_unique<mv::RowView>(state.csvModel.get(), true);
    state.grid = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_POPUP | LVS_REPORT | LVS_OWNERDATA, 0, 0,
                                 400, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(state.grid, nullptr);
    state.gridFont.reset(CreateFontW(-20, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                     DEFAULT_PITCH, L"Tahoma"));
    HFONT font = state.gridFont.get();
    // 24 pixels of padding plus both widest parts; the point is measured with the fraction.
    const int aligned = 24 + fontTextWidth(font, L"1234") + fontTextWidth(font, L".00001");
    // Makes sure the aligned width really differs from that of the longest single text, or the
    // next check could not tell the two apart.
    ASSERT_GT(aligned, 24 + fontTextWidth(font, L"0.00001"));
    // measureNumericColumns is not called first, so computeColumnWidths has to work out by itself
    // which columns are aligned.
    EXPECT_EQ(mv::computeColumnWidths(state)[0], aligned);
    // Without alignment the plain texts decide.
    state.decimalAlign = false;
    EXPECT_EQ(mv::computeColumnWidths(state)[0], 24 + fontTextWidth(font, L"0.00001"));
    DestroyWindow(state.grid);
    state.grid = nullptr;
}

TEST(GridMeasure, PadsAndCapsScaleWithTheDpi) {
    mv::ViewerState state;
    state.csvModel = std::make_unique<mv::CsvModel>();
    mv::CsvOptions options;
    options.delimiter = u',';
    // Far wider than the cap at either DPI, so the first column's width has to be the cap itself.
    const std::u16string wide(200, u'w');
    ASSERT_TRUE(state.csvModel->parse(u"title,t\r\n" + wide + u",t\r\n", options));
    state.rowView = std::make_unique<mv::RowView>(state.csvModel.get(), true);
    state.grid = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_POPUP | LVS_REPORT | LVS_OWNERDATA, 0, 0,
                                 400, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(state.grid, nullptr);
    state.gridFont.reset(CreateFontW(-20, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                     DEFAULT_PITCH, L"Tahoma"));
    // The font stays the same in both rounds, so the text widths do not change and just the pads
    // and the cap grow: at 144 DPI 26 becomes 39, 12 becomes 18 and 300 becomes 450.
    for (const uint32_t dpi : {96u, 144u}) {
        state.dpi = dpi;
        state.showLineNumbers = false;
        std::vector<int32_t> widths = mv::computeColumnWidths(state);
        ASSERT_EQ(widths.size(), 2u);
        EXPECT_EQ(widths[0], 300 * static_cast<int>(dpi) / 96) << dpi; // max-column-width
        // The title "t" is wider than its cell: insets and the sort arrow's room, 26 pixels.
        EXPECT_EQ(widths[1],
                  26 * static_cast<int>(dpi) / 96 + fontTextWidth(state.gridFont.get(), L"t"))
            << dpi;
        state.showLineNumbers = true;
        widths = mv::computeColumnWidths(state);
        ASSERT_EQ(widths.size(), 3u);
        // There is one row, so the column has to hold "#" or "1", whichever is wider.
        EXPECT_EQ(widths[0], 12 * static_cast<int>(dpi) / 96 +
                                 std::max(fontTextWidth(state.gridFont.get(), L"#"),
                                          fontTextWidth(state.gridFont.get(), L"1")))
            << dpi;
        // The flags count the file's columns without "#", so index 1 hides grid column 2, the one
        // checked below.
        state.hiddenColumns = {false, true};
        EXPECT_EQ(mv::computeColumnWidths(state)[2], 0) << dpi;
        // Shown again, or the next round would measure a hidden column.
        state.hiddenColumns.clear();
    }
    DestroyWindow(state.grid);
    state.grid = nullptr;
}

// Starts each test with empty settings; a test that needs others writes them again before it opens
// a viewer.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin().loaded());
        plugin().writeIni({});
    }
};

TEST_F(GridTest, ShowsTitlesAndCells) {
    OpenViewer view(writeSample(L"people.csv", "name,age,city\r\nAnna,31,Oslo\r\nBen,27,Bergen\r\n"
                                               "Cleo,45,Tromso\r\n"));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    ASSERT_EQ(columnCount(grid), 3);
    EXPECT_EQ(columnTitle(grid, 0), L"name");
    EXPECT_EQ(columnTitle(grid, 2), L"city");
    EXPECT_EQ(rowCount(grid), 3);
    EXPECT_EQ(cellText(grid, 1, 2), L"Bergen");
    EXPECT_EQ(cellText(grid, 2, 1), L"45");
}

TEST_F(GridTest, LineNumbersCountTheVisibleRows) {
    plugin().writeIni({"show-line-numbers=1"});
    OpenViewer view(writeSample(L"numbered.csv", "word\r\nax\r\nb\r\ncx\r\nd\r\nex\r\n"));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    ASSERT_EQ(columnCount(grid), 2);
    EXPECT_EQ(columnTitle(grid, 0), L"#");
    // The line number column cannot be filtered, so it has no box, and the box of the first data
    // column is found at index 1.
    EXPECT_EQ(filterBox(view.viewer, 0), nullptr);
    ASSERT_NE(filterBox(view.viewer, 1), nullptr);
    typeFilter(view.viewer, 1, L"x");
    ASSERT_EQ(rowCount(grid), 3);
    // The numbers belong to the places in the filtered view, not to the file: "cx" is the third
    // row of the file but gets 2.
    EXPECT_EQ(columnCells(grid, 0), (std::vector<std::wstring>{L"1", L"2", L"3"}));
    EXPECT_EQ(columnCells(grid, 1), (std::vector<std::wstring>{L"ax", L"cx", L"ex"}));
    // Measured when the columns were built, over five rows.
    EXPECT_EQ(ListView_GetColumnWidth(grid, 0),
              12 + std::max(textWidth(grid, L"#"), textWidth(grid, L"5")));
}

TEST_F(GridTest, HeaderClicksSortAscendingDescendingThenFileOrder) {
    OpenViewer view(writeSample(L"sort.csv", "name,n\r\nb,2\r\nc,10\r\na,1\r\n"));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    clickHeader(grid, 1);
    // The column sorts by value; as text, "10" would come before "2".
    EXPECT_EQ(columnCells(grid, 1), (std::vector<std::wstring>{L"1", L"2", L"10"}));
    clickHeader(grid, 1);
    EXPECT_EQ(columnCells(grid, 1), (std::vector<std::wstring>{L"10", L"2", L"1"}));
    clickHeader(grid, 1);
    EXPECT_EQ(columnCells(grid, 1), (std::vector<std::wstring>{L"2", L"10", L"1"}));
    // A click on another column starts again with ascending order, whatever state the previous one
    // was left in.
    clickHeader(grid, 0);
    EXPECT_EQ(columnCells(grid, 0), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    Header_GetItem(ListView_GetHeader(grid), 0, &item);
    EXPECT_NE(item.fmt & HDF_SORTUP, 0);
}

TEST_F(GridTest, TheLineNumberColumnNeitherSortsNorHides) {
    plugin().writeIni({"show-line-numbers=1"});
    OpenViewer view(writeSample(L"numbers.csv", "v\r\nb\r\na\r\n"));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    const int width = ListView_GetColumnWidth(grid, 0);
    clickHeader(grid, 0);
    EXPECT_EQ(columnCells(grid, 1), (std::vector<std::wstring>{L"b", L"a"}));
    {
        // Ctrl is held for this block alone, and clickHeader reads its state. Still held, the
        // later click on column 1 would hide that column, not sort it.
        Modifiers ctrl({VK_CONTROL});
        clickHeader(grid, 0);
    }
    EXPECT_EQ(ListView_GetColumnWidth(grid, 0), width);
    clickHeader(grid, 1);
    EXPECT_EQ(columnCells(grid, 1), (std::vector<std::wstring>{L"a", L"b"}));
    // After sorting, the numbers still run from the top; they do not travel with their rows.
    EXPECT_EQ(columnCells(grid, 0), (std::vector<std::wstring>{L"1", L"2"}));
}

TEST_F(GridTest, CtrlClickHidesAColumnAndCtrlSpaceShowsAll) {
    OpenViewer view(writeSample(L"hide.csv", "a,b,c\r\n1,2,3\r\n"));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    const int before = ListView_GetColumnWidth(grid, 1);
    ASSERT_GT(before, 0);
    {
        Modifiers ctrl({VK_CONTROL});
        clickHeader(grid, 1);
    }
    // A hidden column stays in the list view with width 0, so the columns after it keep their
    // indexes, and so do their boxes.
    EXPECT_EQ(ListView_GetColumnWidth(grid, 1), 0);
    EXPECT_FALSE(IsWindowVisible(filterBox(view.viewer, 1)));
    EXPECT_TRUE(IsWindowVisible(filterBox(view.viewer, 2)));
    // Hiding does not sort.
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    Header_GetItem(ListView_GetHeader(grid), 1, &item);
    EXPECT_EQ(item.fmt & (HDF_SORTUP | HDF_SORTDOWN), 0);

    focusGrid(grid);
    {
        Modifiers ctrl({VK_CONTROL});
        pressKey(grid, VK_SPACE);
    }
    pumpFor(20);
    // The width from before the hiding comes back, not a new default.
    EXPECT_EQ(ListView_GetColumnWidth(grid, 1), before);
    EXPECT_TRUE(IsWindowVisible(filterBox(view.viewer, 1)));
}

TEST_F(GridTest, ArrowKeysMoveTheCurrentCell) {
    OpenViewer view(writeSample(L"arrows.csv", "a,b,c,d\r\n1,2,3,4\r\n5,6,7,8\r\n9,10,11,12\r\n"));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    {
        Modifiers ctrl({VK_CONTROL});
        clickHeader(grid, 2); // hidden columns are stepped over
    }
    // The steps below start from this cell, which the click makes current.
    clickCell(grid, 0, 0);
    focusGrid(grid);
    EXPECT_EQ(valuePaneText(view.viewer), L"1");
    struct Step {
        WPARAM key;
        bool ctrl;
        const wchar_t* value;
        int row;
    };
    // Each step starts where the one before ended, so their order matters. Right goes from "2" to
    // "4" because the column with "3" is hidden, and a further Right stays at the edge. Left from
    // "8" lands on "6" in the same way. Ctrl with an arrow jumps to the last or first row or
    // visible column, and the plain key after such a jump up or down stays put.
    const Step steps[] = {
        {VK_RIGHT, false, L"2", 0}, {VK_RIGHT, false, L"4", 0}, {VK_RIGHT, false, L"4", 0},
        {VK_DOWN, false, L"8", 1},  {VK_LEFT, false, L"6", 1},  {VK_DOWN, true, L"10", 2},
        {VK_DOWN, false, L"10", 2}, {VK_UP, true, L"2", 0},     {VK_UP, false, L"2", 0},
        {VK_RIGHT, true, L"4", 0},  {VK_LEFT, true, L"1", 0},
    };
    int index = 0;
    for (const Step& step : steps) {
        focusGrid(grid);
        if (step.ctrl) {
            // Ctrl is released at the end of this branch, so it cannot leak into a following plain
            // key.
            Modifiers ctrl({VK_CONTROL});
            pressKey(grid, step.key);
        } else {
            pressKey(grid, step.key);
        }
        pumpFor(5);
        EXPECT_EQ(valuePaneText(view.viewer), step.value) << "step " << index;
        EXPECT_EQ(selectedRow(grid), step.row) << "step " << index;
        ++index;
    }
}

TEST_F(GridTest, TypeAheadFindsTheNextRowByPrefixInAnyCase) {
    OpenViewer view(writeSample(L"typeahead.csv", "name\r\napple\r\nAbacus\r\nbanana\r\nabba\r\n"));
    ASSERT_TRUE(view.load());
    HWND grid = view.grid();
    LVFINDINFOW find{};
    find.flags = LVFI_STRING | LVFI_PARTIAL;
    find.psz = L"ab";
    // A start of -1 searches from the first row; any other start begins after the given one.
    // "Abacus" in row 1 matches despite its capital, and from row 2 on the next match is "abba" in
    // row 3.
    EXPECT_EQ(ListView_FindItem(grid, -1, &find), 1);
    EXPECT_EQ(ListView_FindItem(grid, 2, &find), 3);
    find.psz = L"zz";
    EXPECT_EQ(ListView_FindItem(grid, -1, &find), -1);

    focusGrid(grid);
    SendMessageW(grid, WM_CHAR, L'b', 1);
    pumpFor(10);
    // "banana" is the first name that starts with b; "Abacus" merely contains one.
    EXPECT_EQ(selectedRow(grid), 2);
}

TEST_F(GridTest, WidthsFollowTheCapAndTheTitles) {
    plugin().writeIni({"max-column-width=50"});
    const std::string longText(60, 'w');
    {
        OpenViewer view(writeSample(L"one.csv", "only\r\n" + longText + "\r\n"));
        ASSERT_TRUE(view.load());
        EXPECT_GT(ListView_GetColumnWidth(view.grid(), 0), 50); // one column is never capped
    }
    {
        OpenViewer view(writeSample(L"two.csv", "a,b\r\n" + longText + "," + longText + "\r\n"));
        ASSERT_TRUE(view.load());
        // Both texts are far longer than the cap, so with two columns each is cut to exactly 50
        // pixels.
        EXPECT_EQ(ListView_GetColumnWidth(view.grid(), 0), 50);
        EXPECT_EQ(ListView_GetColumnWidth(view.grid(), 1), 50);
    }
    // Drops the cap of 50 before the viewer for the title widths opens.
    plugin().writeIni({});
    {
        OpenViewer view(writeSample(L"titles.csv", "alpha,beta\r\n"));
        ASSERT_TRUE(view.load());
        HWND grid = view.grid();
        EXPECT_EQ(rowCount(grid), 0);
        // Titles are measured as drawn: in the header's bold font, inset by 6 pixels at each
        // side and with 14 pixels kept for the sort arrow.
        HWND header = ListView_GetHeader(grid);
        // The 26 pixels are the two insets of 6 and the 14 for the arrow. The file has no rows, so
        // the titles alone decide.
        EXPECT_EQ(ListView_GetColumnWidth(grid, 0), 26 + textWidth(header, L"alpha"));
        EXPECT_EQ(ListView_GetColumnWidth(grid, 1), 26 + textWidth(header, L"beta"));
        // Sorted, a title still has room beside its arrow.
        clickHeader(grid, 0);
        RECT item{};
        Header_GetItemRect(header, 0, &item);
        EXPECT_GE(item.right - item.left - 6 - 6 - 14, textWidth(header, L"alpha"));
    }
}

// A file of ten thousand columns opens, scrolls to its last column, and makes filter boxes only
// for the columns a user has seen.
TEST_F(GridTest, TenThousandColumnsOpenAndScroll) {
    constexpr int kColumns = 10000;
    std::string text;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            // Each cell names its place: the titles run from "hc0" to "hc9999", and the first data
            // row from "r1c0" to "r1c9999", so a wrong row or column shows at once.
            text += (row == 0 ? "h" : "r" + std::to_string(row)) + "c" + std::to_string(column);
            text += column + 1 < kColumns ? "," : "\r\n";
        }
    }
    OpenViewer view(writeSample(L"wide.csv", text));
    // The viewer handle is checked first, because waitForLoad is given that handle, here with a
    // long limit for the wide file.
    ASSERT_TRUE(view.viewer != nullptr && waitForLoad(view.viewer, 120000));
    HWND grid = view.grid();
    // The first screens of columns stand with the first paint, the rest are appended after it.
    EXPECT_GE(columnCount(grid), 5);
    // The remaining columns arrive while messages are being handled, so the test has to pump until
    // they are there.
    ASSERT_TRUE(pumpUntil([grid] { return columnCount(grid) >= kColumns; }, 120000));
    ASSERT_EQ(columnCount(grid), kColumns);
    EXPECT_EQ(columnTitle(grid, 5000), L"hc5000");
    EXPECT_EQ(columnTitle(grid, kColumns - 1), L"hc9999");
    // Counts the boxes that exist, visible or not; GetDlgItem gives null for a column whose box
    // has not been made.
    auto boxes = [&] {
        int made = 0;
        for (int column = 0; column < kColumns; ++column) {
            made += filterBox(view.viewer, column) != nullptr ? 1 : 0;
        }
        return made;
    };
    const int first = boxes();
    EXPECT_GE(first, 1);
    // Far fewer boxes than columns: making 10000 edit controls at load is what this limit rules
    // out.
    EXPECT_LT(first, 100);

    clickCell(grid, 0, 0);
    focusGrid(grid);
    {
        Modifiers ctrl({VK_CONTROL});
        pressKey(grid, VK_RIGHT);
    }
    pumpFor(20);
    // Ctrl+Right went straight to the last column and stayed in the first data row.
    EXPECT_EQ(valuePaneText(view.viewer), L"r1c9999");
    HWND last = filterBox(view.viewer, kColumns - 1);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(IsWindowVisible(last));
    EXPECT_FALSE(IsWindowVisible(filterBox(view.viewer, 0)));
    // The box sits over its header item, which is scrolled far beyond the 32767 pixels a
    // window's place can take: the item's place comes from the scroll position.
    RECT box{};
    RECT item{};
    GetWindowRect(last, &box);
    Header_GetItemRect(ListView_GetHeader(grid), kColumns - 1, &item);
    POINT client{0, 0};
    ClientToScreen(grid, &client);
    // Here item.left counts from the start of the first column, so the scroll position is
    // subtracted before the client's screen position is added.
    EXPECT_EQ(box.left, client.x + item.left - GetScrollPos(grid, SB_HORZ));
    // The jump may add about one more screenful of boxes for the columns now in view, but none for
    // the thousands passed over.
    EXPECT_LT(boxes(), 2 * first + 2);
    // The header stays over the grid and answers for the titles shown there.
    HWND header = ListView_GetHeader(grid);
    RECT headerRect{};
    GetWindowRect(header, &headerRect);
    EXPECT_EQ(headerRect.left, client.x);
    HDHITTESTINFO hit{};
    // A point in the middle of the last box, 2 pixels below the header's top edge, turned into
    // header coordinates for the hit test.
    hit.pt = POINT{(box.left + box.right) / 2, headerRect.top + 2};
    ScreenToClient(header, &hit.pt);
    EXPECT_EQ(SendMessageW(header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), kColumns - 1);
    // A click on that title sorts by the last column.
    const LPARAM at = MAKELPARAM(hit.pt.x, hit.pt.y);
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(header, WM_LBUTTONUP, 0, at);
    pumpFor(20);
    HDITEMW sorted{};
    sorted.mask = HDI_FORMAT;
    Header_GetItem(header, kColumns - 1, &sorted);
    EXPECT_NE(sorted.fmt & HDF_SORTUP, 0);

    typeFilter(view.viewer, kColumns - 1, L"r2c");
    // Among "r1c9999", "r2c9999" and "r3c9999" one cell contains "r2c", and the first cell of that
    // row confirms that the right one is left.
    EXPECT_EQ(rowCount(grid), 1);
    EXPECT_EQ(cellText(grid, 0, 0), L"r2c0");
}

} // namespace
