// The third-party corpora opened in the real viewer, one test per file: a file either shows a
// view a user can read (status bar, first cells, the Source tab, the tree pane and the value
// pane, each painted) or the viewer says one of its sentences in one box and closes itself.
// Either way the program lives on. ctest runs the program in shards (GTEST_SHARD_INDEX), and
// gtest deals the files of every folder round the shards, so each shard takes a spread of all.
#include "../corpus/corpus_files.h"
#include "grid_helpers.h"

#include "text/sentences.h"

#include <algorithm>
#include <cctype>
#include <cwchar>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

using namespace mv::uitest;
namespace fs = std::filesystem;

namespace {

constexpr int kTreeId = 1004;
constexpr int kSourceId = 1006;
// A load is awaited for far longer than any corpus file takes on a loaded machine: a file that
// runs into it has hung the loader.
constexpr int kLoadTimeoutMs = 120000;

// Wine on a display without a window manager waits two seconds for every managed top-level
// window it hides, which is every error box: this program's windows are left unmanaged. Wine reads
// the setting when the program first makes a window, which is after static initialisation; on
// Windows the key means nothing.
const bool unmanagedWindows = [] {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER,
                        L"Software\\Wine\\AppDefaults\\corpus_viewer_test.exe\\X11 Driver", 0,
                        nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const wchar_t no[] = L"N";
    RegSetValueExW(key, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(no), sizeof no);
    RegCloseKey(key);
    return true;
}();

struct CorpusFile {
    std::wstring path;
    std::string name; // the path below the corpus root, for the test's name and messages
};

void PrintTo(const CorpusFile& file, std::ostream* out) {
    *out << file.name;
}

// The corpus root as a Windows path: the build hands its Linux path over, which Wine's drive Z:
// maps.
std::wstring corpusRoot() {
    const std::string root = mv::test::corpusDir();
    if (root.empty()) {
        return L"";
    }
    std::wstring wide(root.begin(), root.end());
    if (!wide.empty() && wide[0] == L'/') {
        wide = L"Z:" + wide;
    }
    for (wchar_t& c : wide) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    return wide;
}

// The files of a corpus folder, sorted, every `stride`-th of them.
std::vector<CorpusFile> corpusFiles(const char* folder, size_t stride = 1) {
    std::vector<CorpusFile> files;
    const std::wstring root = corpusRoot();
    std::error_code error;
    const fs::path base = fs::path(root) / folder;
    if (root.empty() || !fs::is_directory(base, error)) {
        return files;
    }
    std::vector<fs::path> all;
    for (const auto& entry : fs::recursive_directory_iterator(base, error)) {
        if (entry.is_regular_file(error)) {
            all.push_back(entry.path());
        }
    }
    std::sort(all.begin(), all.end());
    for (size_t i = 0; i < all.size(); i += stride) {
        files.push_back({all[i].wstring(), all[i].lexically_relative(fs::path(root)).string()});
    }
    return files;
}

std::string narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

bool isLoadSentence(const std::wstring& text) {
    using namespace mv::sentence;
    for (const char16_t* sentence : {CouldNotLoad, CouldNotOpen, CouldNotRead, SizeUnknown,
                                     UnbalancedQuotes, NotJson, NotXml}) {
        if (text == reinterpret_cast<const wchar_t*>(sentence)) {
            return true;
        }
    }
    return false;
}

bool shown(HWND window) {
    return window != nullptr && (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

void paint(HWND viewer) {
    RedrawWindow(viewer, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void pressCtrl(HWND window, WPARAM key) {
    Modifiers ctrl({VK_CONTROL});
    pressKey(window, key);
}

// A click on a tab: the strip selects it and tells the viewer.
void selectTab(HWND viewer, int index) {
    HWND tabs = child(viewer, kTabsId);
    SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    NMHDR change{tabs, static_cast<UINT_PTR>(kTabsId), static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(viewer, WM_NOTIFY, kTabsId, reinterpret_cast<LPARAM>(&change));
}

// The visible rows the status bar counts (" Rows: shown/total"), -1 when it says none.
long long statusRows(const std::wstring& part) {
    const std::wstring prefix = L" Rows: ";
    if (part.compare(0, prefix.size(), prefix) != 0) {
        return -1;
    }
    return std::wcstoll(part.c_str() + prefix.size(), nullptr, 10);
}

// What a user reads of the data view: the status bar's parts and the first rows' cells.
void checkDataView(HWND viewer) {
    HWND grid = child(viewer, kGridId);
    ASSERT_TRUE(shown(grid));
    for (int part : {0, 1, 3}) {
        EXPECT_GT(statusText(viewer, part).find_first_not_of(L' '), 0u) << "status part " << part;
    }
    const int rows = rowCount(grid);
    EXPECT_EQ(statusRows(statusText(viewer, 3)), rows) << narrow(statusText(viewer, 3));
    const int columns = columnCount(grid);
    if (rows > 0) {
        EXPECT_GT(columns, 0); // an empty file may show no column at all
    }
    for (int row = 0; row < std::min(rows, 3); ++row) {
        for (int column = 0; column < std::min(columns, 8); ++column) {
            cellText(grid, row, column);
        }
    }
}

class CorpusViewer : public ::testing::TestWithParam<CorpusFile> {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(plugin().loaded());
        plugin().writeIni({});
    }
};

TEST_P(CorpusViewer, ShowsTheFileOrSaysWhyNot) {
    const CorpusFile& file = GetParam();
    MessageBoxCatcher catcher;
    OpenViewer open(file.path);
    ASSERT_NE(open.viewer, nullptr);
    ASSERT_TRUE(waitForLoad(open.viewer, kLoadTimeoutMs)) << "the load did not end";
    if (!IsWindow(open.viewer)) {
        ASSERT_EQ(catcher.boxes.size(), 1u);
        EXPECT_EQ(catcher.boxes[0].title, L"mirovel");
        EXPECT_TRUE(isLoadSentence(catcher.boxes[0].text)) << narrow(catcher.boxes[0].text);
        EXPECT_TRUE(IsWindow(open.lister.hwnd));
        return;
    }
    // A box after a load that went on to show the file is a failure reported as a success.
    pumpFor(0);
    EXPECT_TRUE(catcher.boxes.empty()) << narrow(catcher.boxes.front().text);
    checkDataView(open.viewer);
    paint(open.viewer);

    selectTab(open.viewer, 1);
    HWND source = child(open.viewer, kSourceId);
    ASSERT_TRUE(shown(source));
    // The lexer and the line index meet the whole text on the way to its end.
    pressCtrl(source, VK_END);
    paint(open.viewer);
    selectTab(open.viewer, 0);
    ASSERT_FALSE(shown(source));
    checkDataView(open.viewer);

    // The value pane (shown by default) on the first row's value, then off and on again.
    HWND grid = open.grid();
    if (rowCount(grid) > 0) {
        clickCell(grid, 0, std::min(columnCount(grid) - 1, 1));
    }
    paint(open.viewer);
    HWND pane = child(open.viewer, kValuePaneId);
    const bool paneShown = shown(pane);
    pressCtrl(grid, 'D');
    EXPECT_NE(shown(pane), paneShown);
    pressCtrl(grid, 'D');
    EXPECT_EQ(shown(pane), paneShown);
    paint(open.viewer);

    // The tree pane, JSON's and XML's, made on the first Ctrl+T.
    if (statusText(open.viewer, 1).find(L"Delimiter") == std::wstring::npos) {
        HWND tree = child(open.viewer, kTreeId);
        const bool before = shown(tree);
        pressCtrl(grid, 'T');
        tree = child(open.viewer, kTreeId);
        EXPECT_NE(shown(tree), before);
        paint(open.viewer);
        checkDataView(open.viewer);
        pressCtrl(grid, 'T');
        EXPECT_EQ(shown(tree), before);
        checkDataView(open.viewer);
    }
    EXPECT_TRUE(catcher.boxes.empty()) << narrow(catcher.boxes.front().text);
    plugin().listCloseWindow(open.viewer);
    EXPECT_FALSE(IsWindow(open.viewer));
    EXPECT_TRUE(IsWindow(open.lister.hwnd));
}

std::string testName(const ::testing::TestParamInfo<CorpusFile>& info) {
    std::string name = std::to_string(info.index) + "_";
    for (char c : info.param.name) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

#define MV_CORPUS_FOLDER(suite, folder, stride)                                                    \
    INSTANTIATE_TEST_SUITE_P(suite, CorpusViewer,                                                  \
                             ::testing::ValuesIn(corpusFiles(folder, stride)), testName)

// Every file of the small folders; of the large ones (and of those whose files repeat one
// document in several encodings) every n-th file of the sorted list, a sample that stays the
// same from run to run and reaches across the whole folder, so that the program stays short.
MV_CORPUS_FOLDER(JSONTestSuite, "JSONTestSuite", 2);
MV_CORPUS_FOLDER(SimdjsonData, "simdjson-data", 16);
MV_CORPUS_FOLDER(Libxml2, "libxml2", 3);
MV_CORPUS_FOLDER(Pugixml, "pugixml", 2);
MV_CORPUS_FOLDER(WinformsXml, "winforms-xml", 2);
MV_CORPUS_FOLDER(Gpxpy, "gpxpy", 2);
MV_CORPUS_FOLDER(CsvSpectrum, "csv-spectrum", 1);
MV_CORPUS_FOLDER(CommonsCsv, "commons-csv", 1);
MV_CORPUS_FOLDER(Frictionless, "frictionless", 1);
MV_CORPUS_FOLDER(RustCsv, "rust-csv", 1);
MV_CORPUS_FOLDER(W3cCsvw, "w3c-csvw", 12);
MV_CORPUS_FOLDER(Uchardet, "uchardet", 2);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusViewer);

TEST(CorpusViewerRoot, IsThereOrTheFilesAreSkipped) {
    if (corpusRoot().empty()) {
        GTEST_SKIP() << "no corpus at " << MV_CORPUS_DIR << ": the corpus files are not opened";
    }
    EXPECT_FALSE(corpusFiles("JSONTestSuite").empty()) << narrow(corpusRoot());
    EXPECT_TRUE(unmanagedWindows);
}

} // namespace
