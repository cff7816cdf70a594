// The viewer's side of loading: the background start, the completion and the synchronous reload.
#pragma once

#include <memory>
#include <string>

namespace mv {

struct ViewerState;
class ITableModel;
class RowView;

// A row view over the model with the header-row choice and `filter-case-sensitive`; filters and
// sort start empty.
std::unique_ptr<RowView> newRowView(const ITableModel* model, bool headerRow);

// On WM_APP_START_LOAD (or the TIMER_START_LOAD tick when that could not be posted): takes the
// settings snapshot, names the file in the loading label and starts the loader.
void startLoad(ViewerState& state);
// On the TIMER_START_LOAD tick while the loader runs: sets up the views that stay hidden until
// the load completes, and the filter boxes of the first screen while the loader still runs.
void prepareWhileLoading(ViewerState& state);
// On WM_APP_LOADED: joins the loader and installs the document, or shows the error and closes.
void completeLoad(ViewerState& state);
// Re-reads the file with the current encoding, delimiter and comment choice; true when the new
// document is installed. On failure the shown document stays.
bool reloadDocument(ViewerState& state);

// The reload commands; each puts everything back and reports "The file could not be reloaded."
// when the reload fails.
enum class ReloadCommand {
    EncodingAnsi,
    EncodingUtf8,
    EncodingUtf16Le,
    EncodingUtf16Be,
    DelimiterComma,
    DelimiterSemicolon,
    DelimiterPipe,
    DelimiterTab,
    DelimiterColon,
    DelimiterAuto,
    CommentsParse,
    CommentsNoParse,
    CommentsHide,
    CommentsAuto,
};
bool runReloadCommand(ViewerState& state, ReloadCommand command);

// "Loading data.csv (4.7 MB)…" for a file of `size` bytes; without the size part when size < 0.
std::u16string loadingLabelText(const std::u16string& path, long long size);

} // namespace mv
