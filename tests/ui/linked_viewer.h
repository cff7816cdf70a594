// A viewer made by the viewer code linked into the test program, with its settings from an INI
// file of the test's own, for tests that reach into the viewer's state.
#pragma once

#include "ui_harness.h"

#include "config/settings_store.h"
#include "ui/viewer_state.h"
#include "ui/viewer_window.h"

#include <string>
#include <vector>

namespace mv::uitest {

class LinkedViewerTest : public ::testing::Test {
protected:
    explicit LinkedViewerTest(const wchar_t* iniName) : iniName_(iniName) {}
    void SetUp() override {
        mv::detail::resetSettingsStore();
        ini_ = plugin().file(iniName_);
        mv::setPluginIniPath(std::u16string(reinterpret_cast<const char16_t*>(ini_.c_str())));
        writeIni({});
    }
    void TearDown() override {
        if (IsWindow(viewer_)) {
            DestroyWindow(viewer_);
        }
    }
    void writeIni(const std::vector<std::string>& lines) {
        std::string text = "[mirovel]\r\n";
        for (const std::string& line : lines) {
            text += line + "\r\n";
        }
        Plugin::writeFile(ini_, text);
    }
    std::string iniText() const { return fileBytes(ini_); }
    // Writes the file, opens a viewer on it and waits for the load.
    mv::ViewerState& open(const std::wstring& name, const std::string& bytes) {
        const std::wstring path = plugin().file(name);
        Plugin::writeFile(path, bytes);
        viewer_ = mv::createViewer(sharedLister().hwnd,
                                   reinterpret_cast<const char16_t*>(path.c_str()), 0);
        EXPECT_NE(viewer_, nullptr);
        EXPECT_TRUE(waitForLoad(viewer_));
        mv::ViewerState* state = mv::viewerFromWindow(viewer_);
        EXPECT_NE(state, nullptr);
        return *state;
    }

    std::wstring ini_;
    HWND viewer_ = nullptr;

private:
    const wchar_t* iniName_;
};

} // namespace mv::uitest
