// Helpers of the edit-mode UI tests: message boxes answered through a CBT hook, the cell editor,
// the bytes of a saved file.
#pragma once

#include "grid_helpers.h"

#include <deque>
#include <string>
#include <vector>

namespace mv::uitest {

constexpr int kCellEditorId = 4000;

// Answers the message boxes this thread opens while it lives: a thread-local WH_CBT hook reads
// each box as it is activated (title, text, default button) and presses the next answer.
class BoxAnswers {
public:
    explicit BoxAnswers(std::vector<int> answers = {}) : answers_(answers.begin(), answers.end()) {
        active() = this;
        hook_ = SetWindowsHookExW(WH_CBT, procedure, nullptr, GetCurrentThreadId());
    }
    ~BoxAnswers() {
        UnhookWindowsHookEx(hook_);
        active() = nullptr;
    }
    BoxAnswers(const BoxAnswers&) = delete;
    BoxAnswers& operator=(const BoxAnswers&) = delete;

    struct Box {
        std::wstring title;
        std::wstring text;
        int defaultButton = 0; // the button drawn as the default one
    };
    std::vector<Box> boxes;

private:
    static BoxAnswers*& active() {
        static BoxAnswers* current = nullptr;
        return current;
    }
    static LRESULT CALLBACK procedure(int code, WPARAM wParam, LPARAM lParam) {
        BoxAnswers* self = active();
        if (code == HCBT_ACTIVATE && self != nullptr) {
            HWND box = reinterpret_cast<HWND>(wParam);
            wchar_t className[64] = {};
            GetClassNameW(box, className, 64);
            if (std::wstring(className) == L"#32770") {
                self->answer(box);
            }
        }
        return CallNextHookEx(self != nullptr ? self->hook_ : nullptr, code, wParam, lParam);
    }
    // The box sets its default button once it runs, so it is read from the box's own loop.
    void answer(HWND box) {
        pending_ = box;
        timer_ = SetTimer(nullptr, 0, 1, onTimer);
    }
    static void CALLBACK onTimer(HWND, UINT, UINT_PTR timer, DWORD) {
        KillTimer(nullptr, timer);
        BoxAnswers* self = active();
        if (self == nullptr || !IsWindow(self->pending_)) {
            return;
        }
        HWND box = self->pending_;
        self->pending_ = nullptr;
        Box seen;
        seen.title = windowText(box);
        seen.text = windowText(GetDlgItem(box, 0xFFFF));
        for (int button : {IDOK, IDCANCEL, IDYES, IDNO}) {
            HWND item = GetDlgItem(box, button);
            if (item != nullptr &&
                (GetWindowLongPtrW(item, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
                seen.defaultButton = button;
            }
        }
        self->boxes.push_back(seen);
        int id = IDOK;
        if (!self->answers_.empty()) {
            id = self->answers_.front();
            self->answers_.pop_front();
        }
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
    }

    HHOOK hook_ = nullptr;
    HWND pending_ = nullptr;
    UINT_PTR timer_ = 0;
    std::deque<int> answers_;
};

// The names of the files in a folder (with a trailing separator), sorted.
inline std::vector<std::wstring> folderFiles(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                names.push_back(found.cFileName);
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline HWND cellEditor(HWND grid) {
    return GetDlgItem(grid, kCellEditorId);
}

inline void pressCtrlKey(HWND window, WPARAM key) {
    Modifiers ctrl({VK_CONTROL});
    pressKey(window, key);
}

// Makes (row, column) the current cell with a click, then F2 in the grid: the editor, or null.
inline HWND editCell(HWND grid, int row, int column) {
    clickCell(grid, row, column);
    focusGrid(grid);
    pressKey(grid, VK_F2);
    return cellEditor(grid);
}

// Replaces the editor's text as typing over its selection would, then presses `key` in it.
inline void typeIntoEditor(HWND editor, const std::wstring& text, WPARAM key) {
    focusOn(editor);
    SendMessageW(editor, EM_SETSEL, 0, -1);
    SendMessageW(editor, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    if (key != 0) {
        pressKey(editor, key);
    }
}

} // namespace mv::uitest
