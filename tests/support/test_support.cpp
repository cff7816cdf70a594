// Helpers shared by the test programs, written with the standard library only.
#include "test_support.h"

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace mv::test {

// On Windows wchar_t is 16 bits wide, so the UTF-16 units carry over one to one; elsewhere the
// path becomes the UTF-8 bytes that narrow file names take.
fs::path toPath(std::u16string_view path) {
#ifdef _WIN32
    return fs::path(std::wstring(path.begin(), path.end()));
#else
    return fs::path(platform::toUtf8(path));
#endif
}

std::vector<std::string> folderEntries(const std::u16string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(toPath(folder))) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator promises no order, so sorting is what lets a test compare the result
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string fileContents(const std::u16string& path) {
    std::string bytes;
    // EXPECT rather than ASSERT, since an ASSERT cannot return from a function with a result; the
    // caller goes on with an empty string.
    EXPECT_TRUE(readBytes(path, bytes)) << u8(path);
    return bytes;
}

namespace {

std::u16string fromPath(const fs::path& path) {
#ifdef _WIN32
    const std::wstring w = path.wstring();
    return std::u16string(w.begin(), w.end());
#else
    return platform::fromUtf8(path.string());
#endif
}
} // namespace

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::ostringstream name;
    // The counter keeps apart two folders made within one tick of the clock.
    name << "mvtest-" << stamp << "-" << counter++;
    const fs::path dir = fs::temp_directory_path() / name.str();
    fs::create_directories(dir);
    path_ = fromPath(dir);
#ifdef _WIN32
    path_ += u'\\';
#else
    path_ += u'/';
#endif
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The overload with an error code reports failure without throwing, which a destructor must
    // not do; a folder that cannot be removed stays behind.
    fs::remove_all(toPath(path_), ignored);
}

namespace {
void setThreads(const char* threads) {
#ifdef _WIN32
    // For _putenv_s an empty value removes the variable, which matches unsetenv below.
    _putenv_s("MV_THREADS", threads == nullptr ? "" : threads);
#else
    if (threads == nullptr) {
        unsetenv("MV_THREADS");
    } else {
        setenv("MV_THREADS", threads, 1);
    }
#endif
}
} // namespace

ThreadBudget::ThreadBudget(const char* threads) {
    setThreads(threads);
}

ThreadBudget::~ThreadBudget() {
    // Unsets the variable instead of restoring an earlier value, so an outer ThreadBudget no
    // longer applies once an inner one ends.
    setThreads(nullptr);
}

std::u16string TempDir::file(std::u16string_view name) const {
    return path_ + std::u16string(name);
}

bool writeBytes(std::u16string_view path, std::string_view bytes) {
    std::ofstream out(toPath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool readBytes(std::u16string_view path, std::string& bytes) {
    std::ifstream in(toPath(path), std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream all;
    // An empty file sets the fail bit of `all`, not of `in`; the text is then empty and the result
    // still true.
    all << in.rdbuf();
    bytes = all.str();
    return true;
}

std::string corpusDir() {
    std::error_code ec;
    return fs::is_directory(MV_CORPUS_DIR, ec) ? std::string(MV_CORPUS_DIR) : std::string();
}

std::string u8(std::u16string_view text) {
    return platform::toUtf8(text);
}
std::u16string u16(std::string_view utf8) {
    return platform::fromUtf8(utf8);
}

} // namespace mv::test
