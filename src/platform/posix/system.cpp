// System facts on POSIX, and an INI writer that edits a file as WritePrivateProfileStringW does.
#include "platform/platform.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <unistd.h>
#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#else
#include <thread>
#endif
#include <vector>

namespace mv::platform {

namespace {

// Holds the one path that setModulePathOverride assigns and modulePath reads; empty means no
// override. As a function-local static it is built on first use, so it also exists for callers
// that run during static initialization.
std::u16string& modulePathOverride() {
    static std::u16string path;
    return path;
}

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

std::u16string_view trimmed(std::u16string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Lower-casing maps unit for unit and keeps the length, so texts of different sizes are told apart
// without making two lowered copies.
bool equalNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && toLower(a) == toLower(b);
}

enum class IniForm { Ansi, Utf8Bom, Utf16Le };

} // namespace

// `bytes` is written only on success. sysconf gives -1 for a value it cannot tell, which the check
// turns into false.
bool physicalMemory(uint64_t& bytes) {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return false;
    }
    bytes = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
    return true;
}

// 0 means the mask could not be read; usableCores then keeps the machine's own count instead of
// capping to it.
unsigned processorsAvailable() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) {
        return 0;
    }
    return static_cast<unsigned>(CPU_COUNT(&set));
}

std::u16string modulePath() {
    if (!modulePathOverride().empty()) {
        return modulePathOverride();
    }
    char buffer[PATH_MAX];
    // readlink writes no terminating zero, so the text is built from the returned count.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) {
        return std::u16string();
    }
    return fromUtf8(std::string_view(buffer, static_cast<size_t>(n)));
}

// An empty path removes the override, and modulePath asks the system again.
void setModulePathOverride(std::u16string_view path) {
    modulePathOverride() = std::u16string(path);
}

// Reads the whole file, edits it as a list of lines and writes it all back. A missing file reads
// as empty and so ends up holding just the section and the entry.
bool writeProfileString(std::u16string_view file, std::u16string_view section,
                        std::u16string_view key, std::u16string_view value) {
    const std::string native = toUtf8(file);
    if (native.empty() || section.empty() || key.empty()) {
        return false;
    }
    std::string raw;
    {
        std::ifstream in(native, std::ios::binary);
        if (in) {
            std::ostringstream all;
            all << in.rdbuf();
            raw = all.str();
        }
    }
    // Keep the file's own form: a UTF-16LE or UTF-8 mark is kept, anything else is ANSI.
    IniForm form = IniForm::Ansi;
    std::u16string text;
    if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF &&
        static_cast<unsigned char>(raw[1]) == 0xFE) {
        form = IniForm::Utf16Le;
        // Units are stored low byte first, so 41 00 gives 0x0041. An odd last byte is dropped.
        for (size_t i = 2; i + 1 < raw.size(); i += 2) {
            text += static_cast<char16_t>(static_cast<unsigned char>(raw[i]) |
                                          (static_cast<unsigned char>(raw[i + 1]) << 8));
        }
    } else if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        form = IniForm::Utf8Bom;
        text = bytesToText(CodePageUtf8, raw.data() + 3, raw.size() - 3);
    } else {
        text = bytesToText(0, raw.data(), raw.size());
    }

    // Split into lines, remembering nothing of the old line ends: the file is written with CRLF.
    std::vector<std::u16string> lines;
    size_t start = 0;
    // CR, LF and CRLF each end one line, and blank lines are kept: "a\r\n\r\nb" gives "a", "" and
    // "b". A line end at the very end of the text adds no empty line.
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') {
            ++end;
        }
        lines.emplace_back(text.substr(start, end - start));
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() &&
            text[end + 1] == u'\n') {
            ++end;
        }
        start = end + 1;
    }

    const std::u16string entry = std::u16string(key) + u"=" + std::u16string(value);
    const std::u16string wantedKey(trimmed(key));
    bool inSection = false;
    bool sectionFound = false;
    size_t insertAt = lines.size();
    bool done = false;
    for (size_t i = 0; i < lines.size() && !done; ++i) {
        const std::u16string_view line = trimmed(lines[i]);
        if (!line.empty() && line.front() == u'[') {
            // The next header ends the section. Leaving with `done` still false makes the entry go
            // in at `insertAt`.
            if (inSection) {
                break;
            }
            // Without a closing bracket the rest of the line is the name. For "[ a ]", `close` is
            // 4, the three units between are taken and trimming leaves "a".
            const size_t close = line.find(u']');
            const std::u16string_view name = trimmed(
                line.substr(1, close == std::u16string_view::npos ? line.size() - 1 : close - 1));
            if (!sectionFound && equalNoCase(name, section)) {
                inSection = true;
                sectionFound = true;
                insertAt = i + 1;
            }
            continue;
        }
        if (!inSection) {
            continue;
        }
        // Comments move the insertion point but blank lines do not. With "[a]", "x=1", "", "[b]"
        // it stays at 2, so a new key lands before the blank line that parts the sections.
        if (!line.empty()) {
            insertAt = i + 1;
        }
        if (line.empty() || line.front() == u';') {
            continue;
        }
        // A line without "=" counts whole as a key name, since substr then takes everything.
        const size_t eq = line.find(u'=');
        const std::u16string_view name = trimmed(line.substr(0, eq));
        // The first match ends the loop, so later duplicates of the key stay as they are.
        if (equalNoCase(name, wantedKey)) {
            // The key keeps the spelling it has in the file.
            lines[i] = std::u16string(name) + u"=" + std::u16string(value);
            done = true;
        }
    }
    if (!done) {
        if (sectionFound) {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
        } else {
            lines.emplace_back(u"[" + std::u16string(section) + u"]");
            lines.emplace_back(entry);
        }
    }

    std::u16string out;
    for (const auto& line : lines) {
        out += line;
        out += u"\r\n";
    }
    std::string bytes;
    switch (form) {
    case IniForm::Utf16Le:
        bytes = "\xFF\xFE";
        for (const char16_t c : out) {
            bytes += static_cast<char>(c & 0xFF);
            bytes += static_cast<char>(c >> 8);
        }
        break;
    case IniForm::Utf8Bom: {
        std::string body;
        textToBytes(CodePageUtf8, out, false, body, nullptr);
        bytes = "\xEF\xBB\xBF" + body;
        break;
    }
    case IniForm::Ansi:
        textToBytes(0, out, false, bytes, nullptr);
        break;
    }
    // Opening empties the file, so the new bytes are complete by now. If the open fails, the write
    // does nothing and the result is false.
    std::ofstream outFile(native, std::ios::binary | std::ios::trunc);
    outFile.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(outFile);
}

// `value` is left alone when the variable is not set; one set to nothing still gives true.
bool environmentVariable(std::u16string_view name, std::u16string& value) {
    const char* text = std::getenv(toUtf8(name).c_str());
    if (text == nullptr) {
        return false;
    }
    value = fromUtf8(text);
    return true;
}

namespace {
void* addressOf(const std::atomic<uint32_t>& value) {
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t),
                  "a waited-on value must be a plain 32-bit word");
    return const_cast<void*>(static_cast<const volatile void*>(&value));
}
} // namespace

// May return while the value is still `expected`, so callers load it again in a loop, as
// runSliceRounds does.
void waitWhileEquals(const std::atomic<uint32_t>& value, uint32_t expected) {
#if defined(__linux__)
    // The kernel compares the word with `expected` and goes to sleep as one step. If the value
    // changed after the caller's load, the call returns at once and no wake is missed.
    syscall(SYS_futex, addressOf(value), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
#else
    // There is no sleep here, just one yield; the caller's loop does the polling, which is why
    // wakeAllWaiting has nothing to do on this path.
    if (value.load() == expected) {
        std::this_thread::yield();
    }
#endif
}

// The value must be changed before this call, or a woken thread finds the old one and sleeps
// again.
void wakeAllWaiting(const std::atomic<uint32_t>& value) {
#if defined(__linux__)
    syscall(SYS_futex, addressOf(value), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
#else
    (void)value;
#endif
}

} // namespace mv::platform
