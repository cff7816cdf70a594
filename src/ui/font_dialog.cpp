// The two font dialogs: the start values from the viewer, the choice written back and applied.
#include "ui/font_dialog.h"

#include "config/settings_store.h"
#include "ui/dpi.h"
#include "ui/fonts.h"
#include "ui/layout.h"
#include "ui/source_tab.h"
#include "ui/viewer_state.h"
#include "ui/wide.h"

#include <commdlg.h>

#include <algorithm>
#include <cwchar>

namespace mv {

// Runs the system font dialog and carries its answer into the viewer. chooseFont seeds a LOGFONTW
// from the viewer's state, or from the source font setting, and packs the answer into a
// ChosenFont; applyChosenFont stores it and then rebuilds the fonts. Both dialogs share one size,
// so choosing a source font also changes the size of the grid's fonts.
void chooseFont(ViewerState& state, bool source) {
    LOGFONTW font{};
    const std::u16string face =
        source ? getSettingString(u"source-font", u"Consolas") : state.fontFace;
    font.lfHeight = fontHeightPx(state.fontSize, state.dpi);
    font.lfWeight = source ? 0 : state.fontWeight;
    font.lfCharSet = DEFAULT_CHARSET;
    // At most LF_FACESIZE - 1 = 31 characters are copied, which leaves the last element for the
    // terminator.
    const size_t length = std::min(face.size(), static_cast<size_t>(LF_FACESIZE - 1));
    std::copy_n(face.begin(), length, font.lfFaceName);
    font.lfFaceName[length] = L'\0';

    CHOOSEFONTW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = state.hwnd;
    dialog.lpLogFont = &font;
    dialog.iPointSize = state.fontSize * 10;
    dialog.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_NOSCRIPTSEL;
    if (source) {
        dialog.Flags |= CF_FIXEDPITCHONLY;
    }
    // The handle is copied first because the modal dialog dispatches messages, so the viewer can
    // be closed while it is up; state is used afterwards only if viewerStillOpen agrees.
    HWND viewer = state.hwnd;
    if (!ChooseFontW(&dialog) || !viewerStillOpen(viewer, state)) {
        return;
    }
    ChosenFont chosen;
    chosen.face.assign(utf16(font.lfFaceName), wcsnlen(font.lfFaceName, LF_FACESIZE));
    chosen.weight = font.lfWeight;
    chosen.pointSizeTenths = dialog.iPointSize;
    applyChosenFont(state, source, chosen);
}

void applyChosenFont(ViewerState& state, bool source, const ChosenFont& chosen) {
    // The division drops the tenths, so 125 gives 12; 80 gives 8, which the clamp raises to 10.
    const int32_t size = std::clamp(chosen.pointSizeTenths / 10, MIN_FONT_SIZE, MAX_FONT_SIZE);
    if (source) {
        setSettingString(u"source-font", chosen.face);
    } else {
        state.fontFace = chosen.face;
        state.fontWeight = chosen.weight;
        setSettingString(u"font", chosen.face);
        // Rounds to the nearest hundred for readFontSettings to multiply back: 400 gives 450 / 100
        // = 4, 350 also gives 4, and 0 stays 0.
        setSettingInt(u"font-weight", chosen.weight != 0 ? (chosen.weight + 50) / 100 : 0);
    }
    setSettingInt(u"font-size", size);
    state.fontSize = size;
    if (!source) {
        remakeFontsAndColumns(state);
        return;
    }
    // The settings are written by now, which matters because makeFonts reads the source face from
    // them and not from state.
    createFonts(state);
    updateRowHeight(state);
    fillSourceView(state);
    layoutViewer(state);
}

} // namespace mv
