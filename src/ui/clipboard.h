// Plain text onto the Windows clipboard.
#pragma once

#include <windows.h>

#include <string_view>

namespace mv {

// The one way text reaches the clipboard (CF_UNICODETEXT). The memory is filled before the
// clipboard is opened, so a text that cannot be held leaves the clipboard as it was; an empty
// text empties it and puts an empty string there. False when nothing was put there.
bool setClipboardText(HWND owner, std::u16string_view text);

} // namespace mv
