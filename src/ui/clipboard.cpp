// setClipboardText: the text into movable global memory, then onto the clipboard.
#include "ui/clipboard.h"

#include <cstring>
#include <limits>

namespace mv {

// Copies the text and a terminating zero into a movable global block and offers it to the
// clipboard, freeing the block itself on each path where it was not taken.
bool setClipboardText(HWND owner, std::u16string_view text) {
    // Keeps the byte count below, terminator included, from wrapping around.
    if (text.size() >= std::numeric_limits<SIZE_T>::max() / sizeof(char16_t) - 1) {
        return false;
    }
    const SIZE_T bytes = (text.size() + 1) * sizeof(char16_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr) {
        return false;
    }
    void* target = GlobalLock(memory);
    if (target == nullptr) {
        GlobalFree(memory);
        return false;
    }
    std::memcpy(target, text.data(), text.size() * sizeof(char16_t));
    static_cast<char16_t*>(target)[text.size()] = u'\0';
    GlobalUnlock(memory);
    if (!OpenClipboard(owner)) {
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    // On success the system owns the block, so it must not be freed or written afterwards.
    const bool handedOver = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    if (!handedOver) {
        GlobalFree(memory); // the clipboard did not take it
    }
    CloseClipboard();
    return handedOver;
}

} // namespace mv
