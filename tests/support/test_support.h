// Helpers shared by the test programs: temporary folders, file contents, UTF-8 literals.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mv::test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // The folder, with a trailing separator.
    const std::u16string& path() const { return path_; }
    // The path of `name` inside the folder.
    std::u16string file(std::u16string_view name) const;

private:
    std::u16string path_;
};

// Sets MV_THREADS (the thread budget of sliced work) for its lifetime; null leaves it unset.
class ThreadBudget {
public:
    explicit ThreadBudget(const char* threads);
    ~ThreadBudget();
    ThreadBudget(const ThreadBudget&) = delete;
    ThreadBudget& operator=(const ThreadBudget&) = delete;
};

bool writeBytes(std::u16string_view path, std::string_view bytes);
bool readBytes(std::u16string_view path, std::string& bytes);
// The folder of the third-party corpora, or empty when it is absent.
std::string corpusDir();
// Printable form of UTF-16 text for test messages.
std::string u8(std::u16string_view text);
std::u16string u16(std::string_view utf8);
// The standard library's path of one of our paths.
std::filesystem::path toPath(std::u16string_view path);
// The names in a folder, sorted, so that a test can see that no temporary file was left behind.
std::vector<std::string> folderEntries(const std::u16string& folder);
// A file's bytes; a file that cannot be read fails the test.
std::string fileContents(const std::u16string& path);

} // namespace mv::test
