// The window's DPI as the system reports it.
#include "ui/dpi.h"

namespace mv {

uint32_t windowDpi(HWND window) {
    const UINT dpi = window ? GetDpiForWindow(window) : 0;
    return dpi != 0 ? dpi : BaseDpi;
}

} // namespace mv
