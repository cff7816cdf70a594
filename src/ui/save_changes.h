// The save question before a document goes away, and saving the shown document.
#pragma once

#include <string_view>

namespace mv {

struct ViewerState;

// The modified flag of the shown document; false without one.
bool isDocumentModified(const ViewerState& state);
// Before closing or reloading (`reason` "closing" or "reloading"): commits an open edit, asks
// Save changes to "NAME" before REASON? when the document is modified. True when the caller may
// go on: nothing to save, No, or Yes and the save succeeded. False for Cancel, a failed save, an
// edit that stays refused, or while another question is open.
bool askSaveChanges(ViewerState& state, std::u16string_view reason);
// Ctrl+S and the menu: writes the document back in its own encoding. On failure shows "The
// file could not be saved." and keeps the document and its changes.
bool saveDocument(ViewerState& state);

} // namespace mv
