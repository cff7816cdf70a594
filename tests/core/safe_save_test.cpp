// The safe write against the file that is there: links, read-only files, permissions, hard links,
// a folder in the file's place, failing steps; and reads of paths that are no plain files.
#include "platform/platform.h"
#include "test_support.h"
#include "text/file_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include <cstdlib>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using mv::platform::FileFault;
using mv::test::TempDir;
using mv::test::toPath;

namespace {

// Wine cannot make a Unix symbolic link from a Windows program; the command-line tests under
// Wine cover links there with links made beforehand.
bool makeLink(const std::u16string& target, const std::u16string& link) {
    std::error_code error;
    fs::create_symlink(toPath(target), toPath(link), error);
    return !error && fs::is_symlink(toPath(link));
}

// On Windows the C library maps a file without write permission to FILE_ATTRIBUTE_READONLY.
constexpr fs::perms ReadOnly =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

bool makeReadOnly(const std::u16string& path) {
    std::error_code error;
    fs::permissions(toPath(path), ReadOnly, error);
    return !error;
}

bool isReadOnly(const std::u16string& path) {
    const fs::perms perms = fs::status(toPath(path)).permissions();
    return (perms & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write)) ==
           fs::perms::none;
}

void makeWritable(const std::u16string& path) {
    fs::permissions(toPath(path), ReadOnly | fs::perms::owner_write);
}

// The variable as the platform layer reads it (GetEnvironmentVariableW on Windows, where
// _putenv sets the process environment too).
void setFaultVariable(const char* value) {
#ifdef _WIN32
    static std::string entry;
    entry = std::string("MV_FILE_FAULT=") + (value != nullptr ? value : "");
    _putenv(entry.c_str());
#else
    if (value != nullptr) {
        ::setenv("MV_FILE_FAULT", value, 1);
    } else {
        ::unsetenv("MV_FILE_FAULT");
    }
#endif
}

struct FaultGuard {
    FaultGuard(FileFault fault, uint32_t nth = 1) { mv::platform::setFileFault(fault, nth); }
    ~FaultGuard() { mv::platform::setFileFault(FileFault::None); }
};

} // namespace

TEST(SafeSave, LinksAreFollowedAndStayLinks) {
    TempDir dir;
    fs::create_directory(toPath(dir.file(u"real")));
    fs::create_directory(toPath(dir.file(u"links")));
    const std::u16string real = dir.file(u"real/data.csv");
    const std::u16string link = dir.file(u"links/data.csv");
    const std::u16string chain = dir.file(u"links/chain.csv");
    ASSERT_TRUE(mv::test::writeBytes(real, "old"));
    if (!makeLink(real, link) || !makeLink(link, chain)) {
        GTEST_SKIP() << "no symbolic links here";
    }
    ASSERT_TRUE(mv::writeFileSafely(link, "new"));
    EXPECT_TRUE(fs::is_symlink(toPath(link)));
    EXPECT_EQ(mv::test::fileContents(real), "new");
    // Through a chain of two links, too; the temporary file lived beside the target only.
    ASSERT_TRUE(mv::writeFileSafely(chain, "newer"));
    EXPECT_TRUE(fs::is_symlink(toPath(chain)));
    EXPECT_TRUE(fs::is_symlink(toPath(link)));
    EXPECT_EQ(mv::test::fileContents(real), "newer");
    EXPECT_EQ(mv::test::folderEntries(dir.file(u"real")), std::vector<std::string>{"data.csv"});
    EXPECT_EQ(mv::test::folderEntries(dir.file(u"links")),
              (std::vector<std::string>{"chain.csv", "data.csv"}));

    // A link to nothing is refused: a save must not make a file where the link was.
    const std::u16string dangling = dir.file(u"links/gone.csv");
    ASSERT_TRUE(makeLink(dir.file(u"real/missing.csv"), dangling));
    EXPECT_FALSE(mv::writeFileSafely(dangling, "x"));
    EXPECT_TRUE(fs::is_symlink(toPath(dangling)));
    EXPECT_FALSE(fs::exists(toPath(dir.file(u"real/missing.csv"))));
    EXPECT_EQ(mv::test::folderEntries(dir.file(u"real")), std::vector<std::string>{"data.csv"});
}

// Each refused case leaves the old content whole and no temporary file.
TEST(SafeSave, RefusesWhatAReplaceWouldChange) {
    TempDir dir;
    const std::u16string readOnly = dir.file(u"ro.csv");
    ASSERT_TRUE(mv::test::writeBytes(readOnly, "old"));
    ASSERT_TRUE(makeReadOnly(readOnly));
    EXPECT_FALSE(mv::writeFileSafely(readOnly, "new"));
    EXPECT_EQ(mv::test::fileContents(readOnly), "old");
    EXPECT_TRUE(isReadOnly(readOnly));
    makeWritable(readOnly);

    // A file with a second name: a replace would cut the names apart.
    const std::u16string first = dir.file(u"first.csv");
    const std::u16string second = dir.file(u"second.csv");
    ASSERT_TRUE(mv::test::writeBytes(first, "old"));
    std::error_code error;
    fs::create_hard_link(toPath(first), toPath(second), error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_FALSE(mv::writeFileSafely(first, "new"));
    EXPECT_EQ(mv::test::fileContents(first), "old");
    EXPECT_EQ(mv::test::fileContents(second), "old");
#ifndef _WIN32
    EXPECT_EQ(fs::hard_link_count(toPath(first)), 2u); // the C library under Wine says 1
#endif

    // A folder put where the loaded file was.
    const std::u16string swapped = dir.file(u"swapped.csv");
    ASSERT_TRUE(mv::test::writeBytes(swapped, "old"));
    fs::remove(toPath(swapped));
    fs::create_directory(toPath(swapped));
    ASSERT_TRUE(mv::test::writeBytes(swapped + u"/inside.txt", "kept"));
    EXPECT_FALSE(mv::writeFileSafely(swapped, "new"));
    EXPECT_TRUE(fs::is_directory(toPath(swapped)));
    EXPECT_EQ(mv::test::fileContents(swapped + u"/inside.txt"), "kept");

    EXPECT_EQ(mv::test::folderEntries(dir.path()),
              (std::vector<std::string>{"first.csv", "ro.csv", "second.csv", "swapped.csv"}));
}

#ifndef _WIN32
TEST(SafeSave, KeepsPermissionBits) {
    TempDir dir;
    for (const mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0755}}) {
        const std::u16string path = dir.file(u"private.csv");
        ASSERT_TRUE(mv::test::writeBytes(path, "old"));
        const std::string native = mv::platform::toUtf8(path);
        ASSERT_EQ(::chmod(native.c_str(), mode), 0);
        ASSERT_TRUE(mv::writeFileSafely(path, "new"));
        struct stat st {};
        ASSERT_EQ(::stat(native.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(st.st_uid, ::getuid());
        EXPECT_EQ(mv::test::fileContents(path), "new");
    }
}
#endif

// A failing write, flush or replace leaves the old content whole and no temporary file.
TEST(SafeSave, FailingStepsLeaveTheOldFile) {
    TempDir dir;
    const std::u16string path = dir.file(u"t.csv");
    ASSERT_TRUE(mv::test::writeBytes(path, "old"));
    for (const FileFault fault : {FileFault::Write, FileFault::Flush, FileFault::Replace}) {
        {
            FaultGuard guard(fault);
            EXPECT_FALSE(mv::writeFileSafely(path, "new"));
        }
        EXPECT_EQ(mv::test::fileContents(path), "old");
        EXPECT_EQ(mv::test::folderEntries(dir.path()), std::vector<std::string>{"t.csv"});
    }
    // The count of writes is per file: the second write of a file that is written once never
    // comes.
    {
        FaultGuard guard(FileFault::Write, 2);
        EXPECT_TRUE(mv::writeFileSafely(path, "new"));
    }
    EXPECT_EQ(mv::test::fileContents(path), "new");
    EXPECT_TRUE(mv::writeFileSafely(path, "newer"));
    EXPECT_EQ(mv::test::fileContents(path), "newer");
}

TEST(SafeSave, FaultFromTheEnvironment) {
    TempDir dir;
    const std::u16string path = dir.file(u"t.csv");
    ASSERT_TRUE(mv::test::writeBytes(path, "old"));
    for (const char* value : {"write:1", "flush", "replace"}) {
        setFaultVariable(value);
        EXPECT_FALSE(mv::writeFileSafely(path, "new")) << value;
        EXPECT_EQ(mv::test::fileContents(path), "old");
    }
    setFaultVariable("write:2");
    EXPECT_TRUE(mv::writeFileSafely(path, "new"));
    setFaultVariable(nullptr);
    EXPECT_TRUE(mv::writeFileSafely(path, "newer"));
    EXPECT_EQ(mv::test::fileContents(path), "newer");
    EXPECT_EQ(mv::test::folderEntries(dir.path()), std::vector<std::string>{"t.csv"});
}

#ifndef _WIN32
// A pipe would block a read for ever, a /proc file reads as empty: neither is a file to show.
TEST(ReadWholeFile, PathsThatAreNoPlainFiles) {
    TempDir dir;
    const std::u16string fifo = dir.file(u"pipe");
    ASSERT_EQ(::mkfifo(mv::platform::toUtf8(fifo).c_str(), 0600), 0);
    for (const std::u16string& path :
         {fifo, std::u16string(u"/proc/self/status"), std::u16string(u"/dev/null")}) {
        std::string bytes;
        std::u16string error;
        EXPECT_FALSE(mv::readWholeFile(path, 0, bytes, error)) << mv::test::u8(path);
        EXPECT_EQ(error, u"The file could not be opened.");
    }
}
#endif
