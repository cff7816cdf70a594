// The Source tab through the viewer's own functions, linked in: Locate from every view, the
// text written from edits, and the control alone (painting only the visible lines, caret keys,
// mouse, wheel and hostile texts).
#include "linked_viewer.h"

#include "config/settings_store.h"
#include "table/json_table_view.h"
#include "table/row_view.h"
#include "table/tree_table_view.h"
#include "table/xml_table_view.h"
#include "ui/source_tab.h"
#include "ui/source_view.h"
#include "ui/tab_strip.h"
#include "ui/viewer_state.h"
#include "ui/viewer_window.h"
#include "xml/xml_document.h"
#include "json/json_document.h"
#include "json/json_writer.h"

#include <string>

using namespace mv::uitest;

namespace {

constexpr int kSourceId = 1006;

// --- the viewer's functions, linked in ----------------------------------------------------

class SourceFunctions : public LinkedViewerTest {
protected:
    SourceFunctions() : LinkedViewerTest(L"source.ini") {}
    // The selection of the state's source view, as text.
    static std::u16string selected(const mv::ViewerState& state) {
        const mv::SourceViewState* view = mv::sourceViewFromWindow(state.sourceView);
        // A missing view yields a text that no expectation contains, so the comparison fails with
        // a readable message instead of reading through a null pointer.
        if (view == nullptr) {
            return u"(no view)";
        }
        return view->text.substr(view->selectionStart(),
                                 view->selectionEnd() - view->selectionStart());
    }
};

// The expected text is the row as written in the file: the quotes stay doubled, and the line end
// is not part of the selection.
TEST_F(SourceFunctions, LocateSelectsTheCurrentRowOfACsvFile) {
    mv::ViewerState& state = open(L"rows.csv", "id,name\r\n1,one\r\n2,\"t\"\"wo\"\r\n3,three\r\n");
    ASSERT_TRUE(state.loaded);
    state.currentRow = 1; // the second data row
    mv::locateInSource(state);
    EXPECT_EQ(state.currentTab, 1);
    EXPECT_EQ(selected(state), u"2,\"t\"\"wo\"");
    // No current row: the tab stays, the previous selection too.
    state.currentRow = -1;
    // Going back to tab 0 first shows that locateInSource itself switches to tab 1, even when the
    // current row is -1.
    mv::switchTab(state, 0);
    mv::locateInSource(state);
    EXPECT_EQ(state.currentTab, 1);
    EXPECT_EQ(selected(state), u"2,\"t\"\"wo\"");
}

TEST_F(SourceFunctions, LocateSelectsTheOutlineNode) {
    mv::ViewerState& state =
        open(L"outline.json", "{\n  \"name\": \"x\",\n  \"list\": [1, 2]\n}\n");
    ASSERT_TRUE(state.outlineMode());
    int32_t listRow = -1;
    // The row is looked up by its name, so the test does not depend on how the outline numbers its
    // rows. If no row matches, listRow stays -1 and the assertion below ends the test before it is
    // used.
    for (int32_t row = 0; row < state.rowView->visibleRowCount(); ++row) {
        if (state.rowView->visibleCellText(row, 0).find(u"list") != std::u16string::npos) {
            listRow = row;
        }
    }
    ASSERT_GE(listRow, 0);
    state.currentRow = listRow;
    mv::locateInSource(state);
    // The selection of a named node starts at the quote of its key and ends with its value,
    // without the indentation before it.
    EXPECT_EQ(selected(state), u"\"list\": [1, 2]");
}

TEST_F(SourceFunctions, LocateSelectsAJsonRecord) {
    mv::ViewerState& state = open(L"records.json", "[{\"a\": 1}, {\"a\": 2, \"b\": 3}]");
    ASSERT_TRUE(state.jsonDocument);
    // The record table over the root array, as the tree pane shows it.
    state.treeOutline = false;
    state.jsonRecordsNode = 0;
    // The table receives a raw pointer to the document, and the row view one to the table. The
    // state keeps ownership of all three, so the table has to be stored there before the view is
    // built on it.
    state.jsonRecords =
        std::make_unique<mv::JsonTableView>(state.jsonDocument.get(), 0, u"N/A", false);
    state.rowView = std::make_unique<mv::RowView>(state.jsonRecords.get(), true);
    state.currentRow = 1;
    mv::locateInSource(state);
    EXPECT_EQ(selected(state), u"{\"a\": 2, \"b\": 3}");
    state.currentRow = -1; // no current row: the table's own node
    mv::locateInSource(state);
    EXPECT_EQ(selected(state), u"[{\"a\": 1}, {\"a\": 2, \"b\": 3}]");
}

TEST_F(SourceFunctions, LocateSelectsAnXmlRecordOrTheTablesElement) {
    mv::ViewerState& state =
        open(L"records.xml", "<r>\n <i id=\"1\">a</i>\n <i id=\"2\">b</i>\n</r>\n");
    ASSERT_TRUE(state.xmlDocument);
    state.treeOutline = false;
    state.xmlRecordsNode = mv::rootElement(*state.xmlDocument);
    // The records are the "i" children of the root element, so row 1 is the second of them.
    // Without a current row the whole root element is selected, but not the line end after it.
    state.xmlRecords =
        std::make_unique<mv::XmlTableView>(state.xmlDocument.get(), state.xmlRecordsNode, u"i");
    state.rowView = std::make_unique<mv::RowView>(state.xmlRecords.get(), true);
    state.currentRow = 1;
    mv::locateInSource(state);
    EXPECT_EQ(selected(state), u"<i id=\"2\">b</i>");
    state.currentRow = -1;
    mv::locateInSource(state);
    EXPECT_EQ(selected(state), u"<r>\n <i id=\"1\">a</i>\n <i id=\"2\">b</i>\n</r>");
}

TEST_F(SourceFunctions, AfterAnEditTheTabShowsTheWrittenDocumentAndLocateOnlySwitches) {
    mv::ViewerState& state = open(L"edit.json", "{\"a\":1}");
    ASSERT_TRUE(state.outlineMode());
    // The tab is shown once before the edit, so it already holds the original text. Only then does
    // the later switch prove that stale text is replaced.
    mv::switchTab(state, 1);
    ASSERT_TRUE(mv::setJsonValue(*state.jsonDocument, 1, u"5"));
    // The value was set directly in the document, so the test marks the source text as outdated
    // itself.
    state.sourceStale = true;
    mv::switchTab(state, 0);
    state.currentRow = 1;
    mv::locateInSource(state);
    EXPECT_EQ(state.currentTab, 1);
    const mv::SourceViewState* view = mv::sourceViewFromWindow(state.sourceView);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->text, mv::writeJsonDocument(*state.jsonDocument));
    // Row 1 is a valid current row, yet nothing is selected: after an edit Locate only switches
    // the tab.
    EXPECT_EQ(view->selectionStart(), view->selectionEnd());
}

// --- the control alone --------------------------------------------------------------------

class SourceControl : public ::testing::Test {
protected:
    // The view is a child of the shared Lister window, and it is shown at a fixed size because the
    // tests below paint it and click at pixel positions. A failed assertion here skips the test
    // body.
    void SetUp() override {
        view_ = mv::createSourceView(sharedLister().hwnd, kSourceId);
        ASSERT_NE(view_, nullptr);
        SetWindowPos(view_, HWND_TOP, 0, 0, 600, 400, SWP_SHOWWINDOW);
        state_ = mv::sourceViewFromWindow(view_);
        ASSERT_NE(state_, nullptr);
    }
    // This also runs when SetUp failed. DestroyWindow then gets a null handle and merely returns
    // an error.
    void TearDown() override { DestroyWindow(view_); }
    // Paints the whole client area now and returns the text runs drawn.
    uint64_t paint() {
        // RDW_UPDATENOW has the window painted before the call returns, so paintedRuns already
        // belongs to this paint. The tests compare it between paints, which relies on it counting
        // one paint and not a running total.
        RedrawWindow(view_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return state_->paintedRuns;
    }
    void key(WPARAM code, bool shift = false) {
        // The modifier object has to live until SendMessageW returns, so that the view sees Shift
        // held while it handles the key.
        Modifiers held(shift ? std::vector<int>{VK_SHIFT} : std::vector<int>{});
        SendMessageW(view_, WM_KEYDOWN, code, keyLParam(code));
    }
    static std::u16string lines(size_t count) {
        std::u16string text;
        for (size_t i = 0; i < count; ++i) {
            // Each line is 24 characters long with its line feed. WheelScrollsBothWays computes
            // offsets from that number, so a change here has to be repeated there.
            text += u"{\"key\": 12, \"v\": true},\n";
        }
        return text;
    }
    HWND view_ = nullptr;
    mv::SourceViewState* state_ = nullptr;
};

TEST_F(SourceControl, OnlyTheVisibleLinesArePainted) {
    mv::setSourceText(view_, lines(100), mv::SourceLanguage::Json, 0);
    const uint64_t shortText = paint();
    ASSERT_GT(shortText, 0u);
    mv::setSourceText(view_, lines(2000000), mv::SourceLanguage::Json, 0);
    // Twenty thousand times as many lines must cost the same number of runs, as the window shows
    // equally many of them. At the bottom the last page may be less full, hence the "at most"
    // below.
    EXPECT_EQ(paint(), shortText);
    SendMessageW(view_, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_LE(paint(), shortText);
    EXPECT_GT(state_->topLine, 1000000);
}

TEST_F(SourceControl, CaretKeysKeepTheColumnAndStepOverCrLf) {
    mv::setSourceText(view_, u"\tx\r\nabcdefg\r\nend", mv::SourceLanguage::Delimited, 0);
    SendMessageW(view_, EM_SETSEL, 9, 9); // line 1, column 5
    key(VK_UP);
    EXPECT_EQ(state_->caret, 2u); // the end of "\tx"
    key(VK_RIGHT);
    EXPECT_EQ(state_->caret, 4u); // CR LF as one
    key(VK_LEFT);
    EXPECT_EQ(state_->caret, 2u);
    key(VK_END, true);
    EXPECT_EQ(state_->anchor, 2u);
    key(VK_DOWN, true);
    EXPECT_EQ(state_->caret, 9u);
    EXPECT_EQ(state_->anchor, 2u);
    {
        // The block releases Ctrl before the Home key below, which has to go to the start of the
        // line, 13, and not to the start of the text.
        Modifiers ctrl({VK_CONTROL});
        SendMessageW(view_, WM_KEYDOWN, VK_END, keyLParam(VK_END));
    }
    EXPECT_EQ(state_->caret, 16u);
    EXPECT_EQ(state_->anchor, 16u);
    key(VK_HOME);
    EXPECT_EQ(state_->caret, 13u);
}

TEST_F(SourceControl, DoubleClickSelectsAWordAndDragSelects) {
    mv::setSourceText(view_, u"alpha beta_2 gamma", mv::SourceLanguage::Delimited, 0);
    const int gutter = 3 * state_->charWidth;
    const int y = state_->lineHeight / 2;
    const auto at = [&](int column) {
        // The extra pixel puts the point just inside the character, so that it counts for this
        // column and not for the one before.
        return MAKELPARAM(gutter + column * state_->charWidth + 1, y);
    };
    // Column 8 is inside "beta_2", which covers 6 to 11. The caret ends behind it at 12, and the
    // underscore and the digit count as parts of the word.
    SendMessageW(view_, WM_LBUTTONDBLCLK, MK_LBUTTON, at(8));
    EXPECT_EQ(state_->anchor, 6u);
    EXPECT_EQ(state_->caret, 12u);
    SendMessageW(view_, WM_LBUTTONDBLCLK, MK_LBUTTON, at(5)); // the blank
    EXPECT_EQ(state_->anchor, 6u);                            // nothing changed

    SendMessageW(view_, WM_LBUTTONDOWN, MK_LBUTTON, at(1));
    EXPECT_TRUE(state_->mouseSelecting);
    EXPECT_EQ(GetCapture(), view_);
    SendMessageW(view_, WM_MOUSEMOVE, MK_LBUTTON, at(4));
    SendMessageW(view_, WM_LBUTTONUP, 0, at(4));
    EXPECT_FALSE(state_->mouseSelecting);
    EXPECT_EQ(state_->anchor, 1u);
    EXPECT_EQ(state_->caret, 4u);
}

TEST_F(SourceControl, WheelScrollsBothWays) {
    // The long last line gives the view something to scroll sideways; the short lines alone might
    // fit into the window.
    mv::setSourceText(view_, lines(500) + std::u16string(3000, u'x'), mv::SourceLanguage::Json, 0);
    // The wheel distance is a signed 16-bit value in the high word, so a negative one, here
    // towards the end of the text, is cast to WORD before it is packed.
    SendMessageW(view_, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA * 2)), 0);
    EXPECT_GT(state_->topLine, 0);
    const int32_t top = state_->topLine;
    SendMessageW(view_, WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(state_->topLine, top);
    // One notch with Shift scrolls eight characters to the right. The horizontal wheel adds
    // another eight, with a positive distance meaning right.
    EXPECT_EQ(state_->scrollX, 8 * state_->charWidth);
    SendMessageW(view_, WM_MOUSEHWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(state_->scrollX, 16 * state_->charWidth);
    SendMessageW(view_, WM_HSCROLL, SB_LEFT, 0);
    EXPECT_EQ(state_->scrollX, 0);
    mv::selectRange(view_, 400 * 24, 3); // centred: line 400 a third down
    RECT client{};
    GetClientRect(view_, &client);
    const int32_t visible = client.bottom / state_->lineHeight;
    EXPECT_EQ(state_->topLine, 400 - visible / 3);
}

// Texts that could stall a paint, a caret move or a hit test.
TEST_F(SourceControl, HostileTextsDoNotHang) {
    // One endless line of brackets, very many empty lines, characters that would end a C string,
    // and one line of nothing but tabs.
    const std::u16string texts[] = {std::u16string(16000000, u'{'), std::u16string(100000, u'\r'),
                                    std::u16string(100000, u'\0'), std::u16string(2000000, u'\t')};
    for (const std::u16string& text : texts) {
        mv::setSourceText(view_, text, mv::SourceLanguage::Json, 0);
        paint();
        // Ctrl stays held until the end of the pass, so the Up key and the click are sent with it
        // as well.
        Modifiers ctrl({VK_CONTROL});
        SendMessageW(view_, WM_KEYDOWN, VK_END, keyLParam(VK_END));
        paint();
        SendMessageW(view_, WM_KEYDOWN, VK_UP, keyLParam(VK_UP));
        SendMessageW(view_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(590, 390));
        SendMessageW(view_, WM_LBUTTONUP, 0, MAKELPARAM(590, 390));
        SendMessageW(view_, WM_HSCROLL, SB_PAGERIGHT, 0);
        // The limit is the same for every text: the work of a paint has to depend on the window,
        // not on the length of a line. The caret must not pass the end of the text either,
        // wherever the click landed.
        EXPECT_LE(paint(), 400u);
        EXPECT_LE(state_->caret, text.size());
    }
}

} // namespace
