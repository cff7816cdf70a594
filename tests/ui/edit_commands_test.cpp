// The table commands of edit mode, the save question of the reload commands and what a save does
// to the row view, through the viewer's own functions linked into the test.
#include "edit_helpers.h"

#include "config/settings_store.h"
#include "csv/csv_model.h"
#include "table/row_view.h"
#include "ui/columns.h"
#include "ui/edit_commands.h"
#include "ui/grid.h"
#include "ui/load.h"
#include "ui/save_changes.h"
#include "ui/status_bar.h"
#include "ui/viewer_state.h"
#include "ui/viewer_window.h"

#include <string>

using namespace mv::uitest;

namespace {

// Each test gets a fresh ini file and drives one viewer through the viewer's own functions.
// Settings other than the default are written with writeIni before open creates the viewer.
class EditCommands : public ::testing::Test {
protected:
    void SetUp() override {
        mv::detail::resetSettingsStore();
        ini_ = plugin().file(L"commands.ini");
        mv::setPluginIniPath(std::u16string(reinterpret_cast<const char16_t*>(ini_.c_str())));
        writeIni({});
    }
    void TearDown() override { close(); }
    // Edit mode on unless the lines say otherwise.
    void writeIni(std::vector<std::string> lines) {
        std::string text = "[mirovel]\r\n";
        // Looks at the first line alone, so a test that wants another start mode must put it first
        // in the list.
        if (lines.empty() || lines[0].rfind("start-mode=", 0) != 0) {
            text += "start-mode=edit\r\n";
        }
        for (const std::string& line : lines) {
            text += line + "\r\n";
        }
        Plugin::writeFile(ini_, text);
    }
    mv::ViewerState& open(const std::wstring& name, const std::string& bytes) {
        path_ = writeSample(name, bytes);
        viewer_ = mv::createViewer(sharedLister().hwnd,
                                   reinterpret_cast<const char16_t*>(path_.c_str()), 0);
        EXPECT_NE(viewer_, nullptr);
        EXPECT_TRUE(waitForLoad(viewer_));
        mv::ViewerState* state = mv::viewerFromWindow(viewer_);
        EXPECT_NE(state, nullptr);
        // The reference belongs to the viewer window: do not use it after close().
        return *state;
    }
    // Drops the viewer without a question, whatever it holds.
    void close() {
        // IsWindow is false for null and for a destroyed window, so TearDown may call this after a
        // test that opened nothing or closed its viewer itself.
        if (IsWindow(viewer_)) {
            DestroyWindow(viewer_);
        }
    }
    std::vector<std::wstring> column(int gridColumn) const {
        return columnCells(mv::viewerFromWindow(viewer_)->grid, gridColumn);
    }
    std::wstring ini_;
    std::wstring path_;
    HWND viewer_ = nullptr;
};

TEST_F(EditCommands, InsertBelowTheLastLineOfAFileWithoutFinalBreak) {
    mv::ViewerState& state = open(L"tail.csv", "a,b\n1,2\n3,4");
    // Grid rows leave out the header line: row 1 is "3,4", the last line of the file.
    mv::setCurrentCell(state, 1, 0);
    mv::insertRowBelowCurrent(state);
    EXPECT_EQ(column(0), (std::vector<std::wstring>{L"1", L"3", L""}));
    EXPECT_EQ(state.currentRow, 2);
    EXPECT_EQ(state.currentColumn, 0);
    EXPECT_EQ(selectedRow(state.grid), 2);
    EXPECT_TRUE(mv::isDocumentModified(state));
    ASSERT_TRUE(mv::saveDocument(state));
    // The break goes in front of the new row and none is added after it, so the file still ends
    // without one. Two empty cells are written as a single comma.
    EXPECT_EQ(fileBytes(path_), "a,b\n1,2\n3,4\n,");
    EXPECT_FALSE(mv::isDocumentModified(state));

    // Inserted in a sorted view, the new row is found wherever the sort puts it.
    mv::setCurrentCell(state, 0, 1);
    state.rowView->setSort(0, -1);
    mv::insertRowBelowCurrent(state);
    ASSERT_GE(state.currentRow, 0);
    // Model rows count the header as row 0. The sort puts "3,4", model row 2, at the top of the
    // grid, so the row inserted below it is model row 3, wherever it is shown.
    EXPECT_EQ(state.rowView->modelRow(state.currentRow), 3);
    EXPECT_EQ(state.currentColumn, 1);
}

TEST_F(EditCommands, DeleteColumnAsksWithNoPreselected) {
    mv::ViewerState& state = open(L"cols.csv", "id,name,qty\r\n1,a,3\r\n2,b,4\r\n");
    state.hiddenColumns.assign(3, false);
    // Hides "qty", which moves from column 2 to column 1 once "name" is deleted; its width is
    // checked there afterwards.
    state.hiddenColumns[2] = true;
    mv::setCurrentCell(state, 0, 1);
    {
        BoxAnswers box({IDNO});
        mv::deleteCurrentColumn(state);
        ASSERT_EQ(box.boxes.size(), 1u);
        EXPECT_EQ(box.boxes[0].title, L"mirovel");
        EXPECT_EQ(box.boxes[0].text, L"Delete column \"name\"?");
        // With No as the default button, a stray Enter keeps the column.
        EXPECT_EQ(box.boxes[0].defaultButton, IDNO);
    }
    EXPECT_EQ(columnCount(state.grid), 3);
    EXPECT_FALSE(mv::isDocumentModified(state));

    // Leaves one of the two rows in view, so the count of 2 after the deletion shows that the
    // filter went with the old row view.
    state.rowView->setFilterText(0, u"1");
    {
        BoxAnswers box({IDYES});
        mv::deleteCurrentColumn(state);
        EXPECT_EQ(box.boxes.size(), 1u);
    }
    ASSERT_EQ(columnCount(state.grid), 2);
    EXPECT_EQ(columnTitle(state.grid, 1), L"qty");
    // A new row view: the filter is gone; every column is shown again.
    EXPECT_EQ(rowCount(state.grid), 2);
    EXPECT_EQ(state.hiddenColumns, std::vector<bool>(2, false));
    EXPECT_GT(ListView_GetColumnWidth(state.grid, 1), 0);
    // The current cell was in the deleted column, and -1 stands for no current column.
    EXPECT_EQ(state.currentColumn, -1);
    EXPECT_TRUE(state.sourceStale);
    EXPECT_TRUE(state.sourceFromEdits);
    ASSERT_TRUE(mv::saveDocument(state));
    EXPECT_EQ(fileBytes(path_), "id,qty\r\n1,3\r\n2,4\r\n");
}

TEST_F(EditCommands, TableCommandsNeedEditModeAndADelimitedFile) {
    writeIni({"start-mode=default"});
    mv::ViewerState& state = open(L"view.csv", "a\r\n1\r\n2\r\n");
    // A current cell is set in both halves, so a missing one cannot be why the insertion does
    // nothing: here it is the mode, below the file type.
    mv::setCurrentCell(state, 0, 0);
    mv::insertRowBelowCurrent(state);
    mv::deleteSelectedRows(state);
    EXPECT_EQ(rowCount(state.grid), 2);
    EXPECT_FALSE(mv::isDocumentModified(state));
    close();
    writeIni({});
    mv::ViewerState& json = open(L"view.json", "[1,2]");
    mv::setCurrentCell(json, 1, 1);
    mv::insertRowBelowCurrent(json);
    mv::deleteSelectedRows(json);
    EXPECT_FALSE(mv::isDocumentModified(json));
}

TEST_F(EditCommands, ReloadingAModifiedFileAsksAndCancelKeepsEverything) {
    mv::ViewerState& state = open(L"orders.csv", "id,total\r\n1,10\r\n");
    ASSERT_TRUE(state.csvModel->setCell(1, 1, u"12"));
    // setCell changes the model alone; this brings the grid up to date, which is read further down
    // to see that Cancel kept the edit.
    mv::refreshAfterDataChange(state);
    {
        BoxAnswers box({IDCANCEL});
        EXPECT_FALSE(mv::runReloadCommand(state, mv::ReloadCommand::EncodingUtf16Le));
        ASSERT_GE(box.boxes.size(), 1u);
        EXPECT_EQ(box.boxes[0].text, L"Save changes to \"orders.csv\" before reloading?");
    }
    EXPECT_EQ(state.encodingName, u"UTF-8");
    EXPECT_TRUE(mv::isDocumentModified(state));
    EXPECT_EQ(cellText(state.grid, 0, 1), L"12");
    EXPECT_EQ(fileBytes(path_), "id,total\r\n1,10\r\n");

    // No reloads without saving; the changes go with the old document.
    {
        BoxAnswers box({IDNO});
        // Read with semicolons, "1,10" has no delimiter and becomes one cell, which is why the
        // next edit at row 1, column 0 replaces the whole line.
        EXPECT_TRUE(mv::runReloadCommand(state, mv::ReloadCommand::DelimiterSemicolon));
        EXPECT_EQ(box.boxes.size(), 1u);
    }
    EXPECT_FALSE(mv::isDocumentModified(state));
    EXPECT_EQ(fileBytes(path_), "id,total\r\n1,10\r\n");

    // Yes saves first.
    ASSERT_TRUE(state.csvModel->setCell(1, 0, u"1;5"));
    {
        BoxAnswers box({IDYES});
        EXPECT_TRUE(mv::runReloadCommand(state, mv::ReloadCommand::DelimiterComma));
    }
    // The save still uses the semicolon, so "1;5" needs quotes. The comma applies from the reload
    // on, which reads the quoted field back as one cell.
    EXPECT_EQ(fileBytes(path_), "id,total\r\n\"1;5\"\r\n");
    EXPECT_EQ(cellText(state.grid, 0, 0), L"1;5");
}

TEST_F(EditCommands, ASaveReReadsWithTheQuoteCharacterAndStartsWithoutFilterOrSort) {
    writeIni({"quote-char='"});
    mv::ViewerState& state = open(L"quoted.csv", "a,b\r\n'x,y',1\r\nz,2\r\nw,3\r\n");
    ASSERT_EQ(cellText(state.grid, 0, 0), L"x,y");
    HWND box = GetDlgItem(state.hwnd, kFilterBase);
    ASSERT_NE(box, nullptr);
    // The filter hides the row "z" and leaves two of three, so the later count of 3 proves that it
    // was dropped.
    SetWindowTextW(box, L"!z");
    state.rowView->setSort(1, -1);
    // setSort on the row view does not set the header arrow by itself; without this call the check
    // for a cleared arrow at the end would prove nothing.
    mv::updateSortArrows(state);
    ASSERT_EQ(rowCount(state.grid), 2);
    // The text holds the quote character, so the save must wrap it in quotes and double the inner
    // one: it's becomes 'it''s'.
    ASSERT_TRUE(state.csvModel->setCell(1, 1, u"it's"));
    mv::refreshAfterDataChange(state);
    ASSERT_TRUE(mv::saveDocument(state));
    EXPECT_EQ(fileBytes(path_), "a,b\r\n'x,y','it''s'\r\nz,2\r\nw,3\r\n");
    EXPECT_EQ(state.csvModel->options().quoteChar, u'\'');
    // Re-read with the standard double quote, 'x,y' would split at its comma and this cell would
    // be y' instead.
    EXPECT_EQ(state.csvModel->cellText(1, 1), u"it's");
    EXPECT_EQ(state.rowView->sortColumn(), -1);
    EXPECT_EQ(rowCount(state.grid), 3);
    EXPECT_EQ(column(0), (std::vector<std::wstring>{L"x,y", L"z", L"w"}));
    // Neither the filter box nor the header claims a filter or sort that no longer applies.
    box = GetDlgItem(state.hwnd, kFilterBase);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(windowText(box), L"");
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    Header_GetItem(state.header, 1, &item);
    EXPECT_EQ(item.fmt & (HDF_SORTUP | HDF_SORTDOWN), 0);
    EXPECT_TRUE(state.sourceStale);
    EXPECT_TRUE(state.sourceFromEdits);
}

TEST_F(EditCommands, ASecondQuestionWhileOneIsOpenRefuses) {
    mv::ViewerState& state = open(L"twice.csv", "a\r\n1\r\n");
    ASSERT_TRUE(state.csvModel->setCell(1, 0, u"2"));
    // Stands in for a question already on screen. No BoxAnswers exists yet, so the refusal has to
    // come without a message box, which would wait for an answer.
    state.promptOpen = true;
    EXPECT_FALSE(mv::askSaveChanges(state, u"closing"));
    state.promptOpen = false;
    BoxAnswers box({IDNO});
    // No counts as leave to go on: the result is true although nothing was saved. False is kept
    // for Cancel and for the refusal above.
    EXPECT_TRUE(mv::askSaveChanges(state, u"closing"));
    EXPECT_FALSE(state.promptOpen);
}

} // namespace
