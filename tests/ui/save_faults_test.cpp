// Saves that cannot succeed lose nothing: a read-only file, a file held open without sharing, a
// read-only folder, a full disk and a failing write, flush or replace leave the original byte for
// byte, no temporary file beside it, say "The file could not be saved." and keep the document
// modified for a second try.
#include "edit_helpers.h"

#include <cstdlib>

using namespace mv::uitest;

namespace {

const char kOriginal[] = "id,name\r\n1,a\r\n";
const char kSaved[] = "id,name\r\n1,changed\r\n";

class SaveFaults : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin().loaded());
        plugin().writeIni({"start-mode=edit"});
    }
};

std::wstring environmentFolder(const wchar_t* name) {
    wchar_t value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(value) : std::wstring();
}

// A folder of its own beside the plug-in holding one file with `bytes`.
std::wstring fileInNewFolder(const std::wstring& folderName, const std::string& bytes) {
    const std::wstring folder = plugin().file(folderName) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring path = folder + L"data.csv";
    Plugin::writeFile(path, bytes);
    return path;
}

std::wstring folderOfFile(const std::wstring& path) {
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

std::wstring positionPart(HWND viewer) {
    return statusText(viewer, 4);
}

// Edits the name of row 1 in an open viewer, then Ctrl+S; the message boxes it showed.
std::vector<BoxAnswers::Box> editAndSave(OpenViewer& view, const wchar_t* value) {
    HWND grid = view.grid();
    HWND editor = editCell(grid, 0, 1);
    EXPECT_NE(editor, nullptr);
    if (editor != nullptr) {
        typeIntoEditor(editor, value, VK_RETURN);
    }
    BoxAnswers boxes({IDOK});
    focusGrid(grid);
    pressCtrlKey(grid, 'S');
    return boxes.boxes;
}

std::vector<BoxAnswers::Box> saveAgain(OpenViewer& view) {
    BoxAnswers boxes({IDOK});
    focusGrid(view.grid());
    pressCtrlKey(view.grid(), 'S');
    return boxes.boxes;
}

// What every refused save must show: the sentence, the original file, no stray file, the
// document still modified.
void expectNothingLost(OpenViewer& view, const std::vector<BoxAnswers::Box>& boxes,
                       const std::wstring& path, const std::string& original) {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, L"mirovel");
    EXPECT_EQ(boxes[0].text, L"The file could not be saved.");
    EXPECT_EQ(fileBytes(path), original);
    EXPECT_EQ(folderFiles(folderOfFile(path)), std::vector<std::wstring>{L"data.csv"});
    const std::wstring position = positionPart(view.viewer);
    EXPECT_EQ(position.substr(position.size() - 7), L" EDIT *") << position;
    EXPECT_EQ(cellText(view.grid(), 0, 1), L"changed");
}

void closeWithoutSaving(OpenViewer& view) {
    BoxAnswers boxes({IDNO});
    plugin().listCloseWindow(view.viewer);
}

TEST_F(SaveFaults, AReadOnlyFileStaysAsItWas) {
    const std::wstring path = fileInNewFolder(L"readonly-file", kOriginal);
    OpenViewer view(path);
    ASSERT_TRUE(view.load());
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    expectNothingLost(view, editAndSave(view, L"changed"), path, kOriginal);
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(saveAgain(view).empty());
    EXPECT_EQ(fileBytes(path), kSaved);
}

// The file layer's fault hook (MV_FILE_FAULT, read by the plug-in at each step): the write,
// the flush, or the replace after the whole new file was written. Either way the old file
// stays whole, never part of the new one.
TEST_F(SaveFaults, AFailingWriteFlushOrReplaceLeavesTheOldFileWhole) {
    for (const wchar_t* fault : {L"write:1", L"flush", L"replace"}) {
        SCOPED_TRACE(std::wstring(fault));
        const std::wstring path = fileInNewFolder(std::wstring(L"fault-") + fault[0], kOriginal);
        OpenViewer view(path);
        ASSERT_TRUE(view.load());
        SetEnvironmentVariableW(L"MV_FILE_FAULT", fault);
        const std::vector<BoxAnswers::Box> boxes = editAndSave(view, L"changed");
        SetEnvironmentVariableW(L"MV_FILE_FAULT", nullptr);
        expectNothingLost(view, boxes, path, kOriginal);
        EXPECT_TRUE(saveAgain(view).empty());
        EXPECT_EQ(fileBytes(path), kSaved);
        EXPECT_EQ(folderFiles(folderOfFile(path)), std::vector<std::wstring>{L"data.csv"});
    }
}

TEST_F(SaveFaults, AFileHeldOpenWithoutSharingStaysAsItWas) {
    const std::wstring path = fileInNewFolder(L"held-file", kOriginal);
    OpenViewer view(path);
    ASSERT_TRUE(view.load());
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const std::vector<BoxAnswers::Box> boxes = editAndSave(view, L"changed");
    CloseHandle(held);
    expectNothingLost(view, boxes, path, kOriginal);
    EXPECT_TRUE(saveAgain(view).empty());
    EXPECT_EQ(fileBytes(path), kSaved);
}

TEST_F(SaveFaults, AReadOnlyFolderStaysAsItWas) {
    const std::wstring folder = environmentFolder(L"MV_READ_ONLY_DIR");
    if (folder.empty()) {
        GTEST_SKIP() << "no read-only file system: the launcher mounts one only when run as root";
    }
    OpenViewer view(folder + L"fixed.csv");
    ASSERT_TRUE(view.load());
    const std::vector<BoxAnswers::Box> boxes = editAndSave(view, L"changed");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"The file could not be saved.");
    EXPECT_EQ(fileBytes(folder + L"fixed.csv"), kOriginal);
    EXPECT_EQ(folderFiles(folder), std::vector<std::wstring>{L"fixed.csv"});
    EXPECT_EQ(cellText(view.grid(), 0, 1), L"changed");
    closeWithoutSaving(view);
}

TEST_F(SaveFaults, AFullDiskStaysAsItWasAndTakesTheSaveOnceThereIsRoom) {
    const std::wstring folder = environmentFolder(L"MV_FULL_DISK_DIR");
    if (folder.empty()) {
        GTEST_SKIP() << "no small file system: the launcher mounts one only when run as root";
    }
    // A file of a few pages, then the rest of the disk taken by a filler file.
    std::string original = "id,name\r\n1,a\r\n";
    for (int row = 2; original.size() < 9000; ++row) {
        original += std::to_string(row) + ",row " + std::to_string(row) + "\r\n";
    }
    const std::wstring path = folder + L"data.csv";
    ASSERT_TRUE(Plugin::writeFile(path, original));
    const std::wstring filler = folder + L"filler.bin";
    HANDLE file = CreateFileW(filler.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const std::string block(4096, 'x');
    DWORD written = 0;
    while (WriteFile(file, block.data(), static_cast<DWORD>(block.size()), &written, nullptr) &&
           written == block.size()) {
    }
    CloseHandle(file);

    OpenViewer view(path);
    ASSERT_TRUE(view.load());
    const std::vector<BoxAnswers::Box> boxes = editAndSave(view, L"changed");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"The file could not be saved.");
    EXPECT_EQ(fileBytes(path), original);
    EXPECT_EQ(folderFiles(folder), (std::vector<std::wstring>{L"data.csv", L"filler.bin"}));
    const std::wstring position = positionPart(view.viewer);
    EXPECT_EQ(position.substr(position.size() - 7), L" EDIT *") << position;

    ASSERT_TRUE(DeleteFileW(filler.c_str()));
    EXPECT_TRUE(saveAgain(view).empty());
    std::string saved = original;
    saved.replace(saved.find("1,a\r\n"), 5, "1,changed\r\n");
    EXPECT_EQ(fileBytes(path), saved);
    EXPECT_EQ(folderFiles(folder), std::vector<std::wstring>{L"data.csv"});
    EXPECT_TRUE(saveAgain(view).empty()); // nothing left to save: no question, no box
}

TEST_F(SaveFaults, ClosingAfterAFailedSaveStillAsks) {
    const std::wstring path = fileInNewFolder(L"close-after-fail", kOriginal);
    OpenViewer view(path);
    ASSERT_TRUE(view.load());
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    editAndSave(view, L"changed");
    {
        // Yes saves, the save fails again: the viewer stays with its changes.
        BoxAnswers boxes({IDYES, IDOK});
        plugin().listCloseWindow(view.viewer);
        ASSERT_EQ(boxes.boxes.size(), 2u);
        EXPECT_EQ(boxes.boxes[0].text, L"Save changes to \"data.csv\" before closing?");
        EXPECT_EQ(boxes.boxes[1].text, L"The file could not be saved.");
    }
    ASSERT_TRUE(IsWindow(view.viewer));
    EXPECT_EQ(cellText(view.grid(), 0, 1), L"changed");
    CloseHandle(held);
    {
        BoxAnswers boxes({IDYES});
        plugin().listCloseWindow(view.viewer);
        EXPECT_EQ(boxes.boxes.size(), 1u);
    }
    EXPECT_FALSE(IsWindow(view.viewer));
    EXPECT_EQ(fileBytes(path), kSaved);
}

} // namespace
