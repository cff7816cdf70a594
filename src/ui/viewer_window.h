// The viewer window: creation with its children, the window procedure and teardown.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string_view>

namespace mv {

struct ViewerState;

// Show flag of the host that forces the viewer to take the focus.
constexpr int LISTER_FORCE_SHOW = 0x10;

// Creates the viewer as a child filling `parent`'s client area and schedules its load; null
// when the window cannot be created.
HWND createViewer(HWND parent, std::u16string_view path, int showFlags);

// Takes back the window classes of the viewer, its Source view and its help window, which
// belong to the plug-in's module: a host that unloads the plug-in and loads it again registers
// them anew with the procedures of the new load. Fails harmlessly for a class that still has
// windows.
void unregisterWindowClasses();

} // namespace mv
