// What the core needs from the operating system: code pages, text services, files, system facts.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mv::platform {

// ---- Code pages -------------------------------------------------------------------------------

constexpr uint32_t CodePageUtf8 = 65001;

// The system ANSI code page (what code page 0 means). 1252 in the POSIX layer.
uint32_t systemAnsiCodePage();

// IsValidCodePage: the system can convert with this code page (0 is never valid here).
bool isCodePageSupported(uint32_t codePage);

// MultiByteToWideChar with no flags: invalid input becomes U+FFFD, an unknown code page or a
// conversion without output gives the empty text. Code page 0 is the system ANSI code page.
std::u16string bytesToText(uint32_t codePage, const char* bytes, size_t length);

// WideCharToMultiByte. With `checkDefaultChar` the conversion uses WC_NO_BEST_FIT_CHARS and
// reports in `usedDefaultChar` whether a character had no representation. Returns false when
// a non-empty text gave no output or the code page is unknown.
bool textToBytes(uint32_t codePage, std::u16string_view text, bool checkDefaultChar,
                 std::string& bytes, bool* usedDefaultChar);

// ---- Text services ----------------------------------------------------------------------------

// CharLowerBuffW over a run of units, in place.
void lowerInPlace(char16_t* units, size_t count);
std::u16string toLower(std::u16string_view text);

// CompareStringEx with NORM_IGNORECASE | NORM_IGNOREWIDTH | SORT_DIGITSASNUMBERS (0x20009):
// negative, 0 or positive.
int naturalCompare(std::u16string_view a, std::u16string_view b);
// The natural compare over texts prepared once each, for sorting: appendNaturalKey appends the
// prepared form of `text` to `keys` (its length is what the call added: the text's own length in
// the POSIX layer, the packed sort key of LCMapStringEx in the Win32 one), and
// naturalCompareKeys of two prepared forms answers what naturalCompare answers of the two texts.
void appendNaturalKey(std::u16string& keys, std::u16string_view text);
int naturalCompareKeys(std::u16string_view a, std::u16string_view b);
// Whether appendNaturalKey costs a system call per text (the Win32 sort key), which makes
// finding equal texts first worth its while.
bool naturalKeyCostsACall();

// CompareStringW with NORM_IGNORECASE over the first `prefix.size()` units of `text`: true when
// `text` starts with `prefix` without regard to case (type-ahead).
bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix);

// The C library's wide-character classes and case mapping on one unit (iswspace, iswalpha,
// iswdigit, iswalnum, iswpunct, towlower, towupper).
bool isSpace(char16_t c);
bool isAlpha(char16_t c);
bool isDigit(char16_t c);
bool isAlnum(char16_t c);
bool isPunct(char16_t c);
char16_t lowerChar(char16_t c);
char16_t upperChar(char16_t c);

// ---- Files ------------------------------------------------------------------------------------

// An open file handle, closed when the owner goes away.
class File {
public:
    enum class Mode {
        Read,           // generic read; share read, write and delete; open existing
        ReadShared,     // generic read; share read and write; open existing
        WriteTruncate,  // generic write; no sharing; create always
        WriteCreateNew, // generic write; no sharing; create new (fails when it exists)
    };

    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    static File open(std::u16string_view path, Mode mode);

    bool isOpen() const { return handle_ != Invalid; }
    bool size(int64_t& bytes) const;
    // One read of at most `count` bytes; `got` is 0 at the end of the file.
    bool read(void* buffer, uint32_t count, uint32_t& got);
    // One read of at most `count` bytes at `offset` (ReadFile with the offset in an OVERLAPPED
    // record; pread), for threads that read their own parts of one file at once. It says nothing
    // about where a following `read` starts.
    bool readAt(int64_t offset, void* buffer, uint32_t count, uint32_t& got) const;
    // One write; `written` may be less than `count` on a full disk.
    bool write(const void* buffer, uint32_t count, uint32_t& written);
    bool flush();
    void close();

private:
    static constexpr intptr_t Invalid = -1;
    intptr_t handle_ = Invalid;
    uint32_t writes_ = 0; // for the test fault hook
};

// What a save must know of the file a path names, its links followed to the end.
struct SaveTarget {
    std::u16string path;    // the final target (GetFinalPathNameByHandleW, realpath); the path
                            // as given when nothing is there yet
    bool exists = false;    // a file or folder is there
    bool regular = false;   // an ordinary file on a disk: no folder, device, pipe or /proc file
    bool readOnly = false;  // FILE_ATTRIBUTE_READONLY; POSIX: no write bit, or not writable by us
    uint32_t linkCount = 0; // the file's names (hard links)
};
// False when the path cannot be followed: a link whose target is missing (a save must not make
// a new file in its place) or a path the process may not look at.
bool resolveSaveTarget(std::u16string_view path, SaveTarget& target);
// Gives the file `copy` the permission bits and owner of `original` as far as the process may
// set them, before `copy` replaces `original` (POSIX: fchmod, fchown). On Windows nothing:
// ReplaceFileW keeps the replaced file's attributes, security and streams itself.
void copyFileOwnership(std::u16string_view original, std::u16string_view copy);
// GetTempFileNameW(folder, prefix, 0): creates a uniquely named empty file in the folder.
bool createTempFile(std::u16string_view folder, std::u16string_view prefix, std::u16string& path);
// ReplaceFileW(target, replacement, no backup, REPLACEFILE_WRITE_THROUGH).
bool replaceFile(std::u16string_view target, std::u16string_view replacement);
// MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH).
bool moveFileReplacing(std::u16string_view from, std::u16string_view to);
bool deleteFile(std::u16string_view path);
// GetFileAttributesW: the path names an existing file or folder.
bool fileExists(std::u16string_view path);
// GetFileAttributesExW: the last-write time as one 64-bit FILETIME number, -1 when the path is
// empty or the file is missing.
int64_t lastWriteTime(std::u16string_view path);

// ---- Test fault hook --------------------------------------------------------------------------

// A file step that tests make fail on purpose, to see what a failed save leaves behind.
enum class FileFault {
    None,
    Write,   // File::write: the Nth call on one opened file fails, and every later one on it
    Flush,   // File::flush: every call fails
    Replace, // replaceFile and moveFileReplacing: every call fails
};
// Arms the fault for the whole process until it is cleared with FileFault::None; `nth` (from 1)
// matters only for Write. A failing write writes nothing. Tests that reach the code only through
// the DLL's exports set the environment variable MV_FILE_FAULT instead, to "write:N", "flush" or
// "replace"; it is read at each of those steps while no fault is armed by this call, and only
// when it is set, so an ordinary process never sees a difference.
void setFileFault(FileFault fault, uint32_t nth = 1);

namespace detail {
// True when the armed fault makes this step fail; `writeNumber` is the count of writes on the
// file so far, this one included.
bool fileFaultHits(FileFault step, uint32_t writeNumber = 0);
} // namespace detail

// ---- System -----------------------------------------------------------------------------------

// GlobalMemoryStatusEx: total physical memory in bytes; false when it cannot be queried.
bool physicalMemory(uint64_t& bytes);
// The processors this process may run on (its affinity mask: a process started on two cores of
// a larger machine gets 2); 0 when that cannot be told.
unsigned processorsAvailable();
// The full path of the plug-in module (GetModuleHandleExW + GetModuleFileNameW); on POSIX the
// running executable. A non-empty override (tests) wins on both.
std::u16string modulePath();
void setModulePathOverride(std::u16string_view path);
// WritePrivateProfileStringW(section, key, value, file).
bool writeProfileString(std::u16string_view file, std::u16string_view section,
                        std::u16string_view key, std::u16string_view value);
// GetEnvironmentVariableW (POSIX getenv): false when the variable is not set.
bool environmentVariable(std::u16string_view name, std::u16string& value);
// Sleeps while `value` holds `expected` (a condition variable of the system on Windows, a futex
// on Linux), and may also return without a change: the caller checks again. The wait stays in
// the process, where one of the threads library goes through Wine's server at each sleep and
// wake.
void waitWhileEquals(const std::atomic<uint32_t>& value, uint32_t expected);
// Wakes every thread in waitWhileEquals on `value`, after the caller changed it.
void wakeAllWaiting(const std::atomic<uint32_t>& value);

// ---- UTF-8 helpers for the CLI and tests (not for file contents, which go through code pages) --

std::string toUtf8(std::u16string_view text);
std::u16string fromUtf8(std::string_view bytes);

} // namespace mv::platform
