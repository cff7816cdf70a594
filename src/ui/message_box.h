// The viewer's message boxes, at the bottom of the viewer so that any part may report.
#pragma once

#include <windows.h>

#include <string_view>

namespace mv {

// The viewer's error box: the sentence, titled "mirovel", with the error icon.
void showErrorBox(HWND owner, std::u16string_view sentence);

} // namespace mv
