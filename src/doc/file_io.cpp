// Reading files whole under the size limits, the limit texts, and the write through a
// temporary file in the target's folder.
#include "doc/file_io.h"

#include "config/settings_store.h"
#include "platform/platform.h"

#include <cstdio>
#include <new>

namespace mv {

namespace {

// Turns a file into one byte string and back again. The read passes a chain of checks, from open
// to size to limits to allocation, and a failure leaves bytes empty and a sentence in error. The
// caller passes the limit; loadSizeLimit supplies one from the settings or from the machine's
// memory. The write fills a temporary file first and swaps it with the target as the last step, so
// a failed write or flush leaves the target untouched.
constexpr int64_t HardLimit = 2147483647;
constexpr int64_t MinDefaultLimit = 500000000;
constexpr int64_t MaxDefaultLimit = 1073741824;
constexpr uint32_t MaxReadChunk = 64u * 1024 * 1024;

std::u16string ascii(const char* text) {
    std::u16string out;
    for (; *text != '\0'; ++text) {
        out += static_cast<char16_t>(static_cast<unsigned char>(*text));
    }
    return out;
}

std::u16string folderOf(std::u16string_view path) {
    const size_t slash = path.find_last_of(u"\\/");
    if (slash == std::u16string_view::npos) {
        return u".";
    }
    return std::u16string(path.substr(0, slash + 1));
}

} // namespace

// A quarter of physical memory, held between the two default bounds: 2 GiB gives 536870912, 1 GiB
// gives 268435456 and is raised to 500000000, and 8 GiB is cut to 1073741824.
int64_t defaultSizeLimit() {
    uint64_t memory = 0;
    if (!platform::physicalMemory(memory)) {
        return MaxDefaultLimit;
    }
    const uint64_t quarter = memory >> 2;
    int64_t limit = quarter > static_cast<uint64_t>(MaxDefaultLimit)
                        ? MaxDefaultLimit
                        : static_cast<int64_t>(quarter);
    return limit < MinDefaultLimit ? MinDefaultLimit : limit;
}

int64_t loadSizeLimit() {
    const std::u16string text = getSettingString(u"max-file-size", u"");
    int64_t value = 0;
    // Zero passes, and readWholeFile takes a limit below 1 as no configured limit, which leaves
    // HardLimit as the bound. Empty, unparsable or negative text falls through to the default.
    if (!text.empty() && parseSettingNumber(text, value) && value >= 0) {
        return value;
    }
    return defaultSizeLimit();
}

std::u16string formatByteSize(int64_t size) {
    char buffer[64];
    const long long n = static_cast<long long>(size);
    if (size < 1024) {
        std::snprintf(buffer, sizeof buffer, "%lld bytes", n);
    } else if (size < 1048576) {
        std::snprintf(buffer, sizeof buffer, "%lld bytes (%.1f KB)", n,
                      static_cast<double>(size) / 1024.0);
    } else {
        std::snprintf(buffer, sizeof buffer, "%lld bytes (%.1f MB)", n,
                      static_cast<double>(size) / 1048576.0);
    }
    return ascii(buffer);
}

bool readWholeFile(std::u16string_view path, int64_t limit, std::string& bytes,
                   std::u16string& error) {
    bytes.clear();
    error.clear();
    platform::File file = platform::File::open(path, platform::File::Mode::Read);
    if (!file.isOpen()) {
        error = u"The file could not be opened.";
        return false;
    }
    int64_t size = 0;
    if (!file.size(size) || size < 0) {
        error = u"The file size could not be determined.";
        return false;
    }
    if (limit >= 1 && size > limit) {
        error = u"The file could not be loaded because it exceeds the configured size "
                u"limit.\r\nFile size: " +
                formatByteSize(size) + u"\r\nLimit: " + formatByteSize(limit) +
                u"\r\n\r\nRaise max-file-size in mirovel.ini to open it (memory use peaks at "
                u"roughly 4x the file size).";
        return false;
    }
    if (size > HardLimit) {
        error = u"The file is too large for this plugin.\r\nFile size: " + formatByteSize(size) +
                u"\r\nHard limit: " + formatByteSize(HardLimit);
        return false;
    }
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        // A file that fits the limits but not into memory is a failed load, not a crash.
        bytes = std::string();
        error = u"The file could not be loaded.";
        return false;
    }
    size_t done = 0;
    // A read may return fewer bytes than asked, so the loop advances by got. Zero bytes before the
    // expected end, as when the file has shrunk meanwhile, must count as failure or the loop would
    // not finish. An empty file skips the loop and succeeds.
    while (done < bytes.size()) {
        const size_t remaining = bytes.size() - done;
        const uint32_t ask =
            remaining > MaxReadChunk ? MaxReadChunk : static_cast<uint32_t>(remaining);
        uint32_t got = 0;
        if (!file.read(&bytes[done], ask, got) || got == 0) {
            // A fresh string is assigned because clear would keep the large buffer's capacity.
            bytes = std::string();
            error = u"The file could not be read.";
            return false;
        }
        done += got;
    }
    return true;
}

bool writeFileSafely(std::u16string_view path, std::string_view bytes) {
    return detail::writeFileSafely(path, bytes,
                                   {platform::replaceFile, platform::moveFileReplacing});
}

bool detail::writeFileSafely(std::u16string_view path, std::string_view bytes,
                             const ReplaceSteps& steps) {
    // Sharing the target's folder normally means sharing its volume, where the swap can be a
    // rename instead of a copy.
    const std::u16string folder = folderOf(path);
    std::u16string temporary;
    if (!platform::createTempFile(folder, u"mvt", temporary)) {
        return false;
    }
    {
        platform::File file = platform::File::open(temporary, platform::File::Mode::WriteTruncate);
        if (!file.isOpen()) {
            platform::deleteFile(temporary);
            return false;
        }
        // One write, as the whole buffer is held in memory anyway; a buffer beyond what one
        // call can take fails like a short write.
        if (!bytes.empty()) {
            uint32_t written = 0;
            if (bytes.size() > UINT32_MAX ||
                !file.write(bytes.data(), static_cast<uint32_t>(bytes.size()), written) ||
                written != bytes.size()) {
                file.close();
                platform::deleteFile(temporary);
                return false;
            }
        }
        // Flushing comes before the swap so the data is pushed out before the old file is given
        // up. The handle is closed on both outcomes before the temporary file is deleted or moved,
        // which Windows can refuse while it is open.
        const bool flushed = file.flush();
        file.close();
        if (!flushed) {
            platform::deleteFile(temporary);
            return false;
        }
    }
    // Noted before the swap, since afterwards a missing target could mean either that it never
    // existed or that the replace step removed it.
    const bool targetExisted = platform::fileExists(path);
    if (steps.replace(path, temporary)) {
        return true;
    }
    // ReplaceFileW needs an existing target, so a save under a new name gets here and the move
    // puts the file in place.
    if (steps.move(temporary, path)) {
        return true;
    }
    // ReplaceFileW can fail after it has already removed the target, leaving the replacement
    // under its temporary name; then the temporary file is the only copy of the data and is kept.
    if (!(targetExisted && !platform::fileExists(path))) {
        platform::deleteFile(temporary);
    }
    return false;
}

} // namespace mv
