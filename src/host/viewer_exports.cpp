// The Lister entry points that open, close and search viewer windows.
#include "config/settings_store.h"
#include "ui/host_search.h"
#include "ui/save_changes.h"
#include "ui/viewer_state.h"
#include "ui/viewer_window.h"
#include "ui/wide.h"

#include <windows.h>

#include <string>

namespace {

// The whole ANSI text, however long: a name cut at a fixed length could name another file.
std::u16string fromAnsi(const char* text) {
    if (text == nullptr) {
        return {};
    }
    // A length of -1 makes the count include the terminator, so 1 means an empty text and 0 a
    // failed conversion; both give an empty string.
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 1) {
        return {};
    }
    // The buffer needs room for the terminator, which the second call writes too; it is dropped
    // afterwards. "abc" is counted as 4 units and ends as 3.
    std::u16string converted(static_cast<size_t>(length), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, mv::wide(converted.data()), length);
    converted.resize(static_cast<size_t>(length) - 1);
    return converted;
}

std::u16string fromWide(const wchar_t* text) {
    return text == nullptr ? std::u16string() : std::u16string(mv::utf16(text));
}

// Shared by both load exports. The INI path is set again here, so loading does not depend on
// ListSetDefaultParams having been called before.
HWND loadViewer(HWND parent, const std::u16string& path, int showFlags) {
    const mv::SettingsReadScope settings;
    mv::setPluginIniPath(mv::pluginIniPathFromModule());
    mv::writeTemplateIfMissing();
    return mv::createViewer(parent, path, showFlags);
}

// Declared early because the search exports call it; the unnamed namespace at the end of the file
// is the same one and defines it.
int searchViewer(HWND viewer, const std::u16string& text, int flags);

} // namespace

extern "C" {

HWND __stdcall ListLoadW(HWND parent, wchar_t* fileToLoad, int showFlags) {
    try {
        return loadViewer(parent, fromWide(fileToLoad), showFlags);
    } catch (...) {
        // An exception must not cross into the host, so it becomes a null window.
        return nullptr;
    }
}

HWND __stdcall ListLoad(HWND parent, char* fileToLoad, int showFlags) {
    try {
        return loadViewer(parent, fromAnsi(fileToLoad), showFlags);
    } catch (...) {
        return nullptr;
    }
}

void __stdcall ListCloseWindow(HWND listWin) {
    try {
        if (!IsWindow(listWin)) {
            return;
        }
        const mv::SettingsReadScope settings;
        mv::ViewerState* state = mv::viewerFromWindow(listWin);
        // A window without viewer state is destroyed without a question, and the null test keeps
        // `*state` from being reached. When askSaveChanges returns false, the window stays open.
        if (state == nullptr || mv::askSaveChanges(*state, u"closing")) {
            DestroyWindow(listWin);
        }
    } catch (...) {
    }
}

int __stdcall ListSearchTextW(HWND listWin, wchar_t* searchString, int searchParameter) {
    try {
        return searchViewer(listWin, fromWide(searchString), searchParameter);
    } catch (...) {
        return 0;
    }
}

int __stdcall ListSearchText(HWND listWin, char* searchString, int searchParameter) {
    try {
        return searchViewer(listWin, fromAnsi(searchString), searchParameter);
    } catch (...) {
        return 0;
    }
}

} // extern "C"

namespace {

int searchViewer(HWND viewer, const std::u16string& text, int flags) {
    const mv::SettingsReadScope settings;
    return mv::findText(viewer, text, static_cast<uint32_t>(flags));
}

} // namespace
