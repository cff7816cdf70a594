// The viewer's error box.
#include "ui/message_box.h"

#include "ui/wide.h"

#include <string>

namespace mv {

void showErrorBox(HWND owner, std::u16string_view sentence) {
    const std::u16string text(sentence);
    MessageBoxW(owner, wide(text), L"mirovel", MB_OK | MB_ICONERROR);
}

} // namespace mv
