// Helpers shared by the test programs: temporary folders, file contents, UTF-8 literals.
#pragma once

#include <string>
#include <string_view>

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

} // namespace mv::test
