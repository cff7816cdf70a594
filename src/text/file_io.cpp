// Reading files whole under the size limits (as bytes, or decoded as they are read), the limit
// texts, and the write through a temporary file in the target's folder.
#include "text/file_io.h"

#include "platform/platform.h"
#include "platform/slices.h"
#include "platform/utf8_codec.h"
#include "text/sentences.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

namespace mv {

namespace {

constexpr int64_t HardLimit = 2147483647;
constexpr int64_t MinDefaultLimit = 500000000;
constexpr int64_t MaxDefaultLimit = 1073741824;
constexpr uint32_t MaxReadChunk = 64u * 1024 * 1024;
// readDecodedFile streams files from this size on, so that the bytes of a file are never held
// beside its whole text. A piece is an eighth of the file (what it adds to the load's peak
// memory), at least MinPiece and at most what the decoding threads take at once, in slices of
// at least SlicePiece bytes each: a piece stays in the cache between its read and its decode.
constexpr size_t StreamedFrom = 64u * 1024;
constexpr size_t MinPiece = 8u * 1024;
constexpr size_t SlicePiece = 2u * 1024 * 1024;
constexpr size_t StreamPiecePerThread = 1u * 1024 * 1024;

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

namespace {

// The checks every whole-file read starts with: the sentences of readWholeFile, in its order;
// the file comes back closed when one of them fails.
platform::File openForWholeRead(std::u16string_view path, int64_t limit, int64_t& size,
                                std::u16string& error) {
    error.clear();
    size = 0;
    platform::File file = platform::File::open(path, platform::File::Mode::Read);
    if (!file.isOpen()) {
        error = sentence::CouldNotOpen;
        return file;
    }
    if (!file.size(size) || size < 0) {
        error = sentence::SizeUnknown;
        file.close();
        return file;
    }
    if (limit >= 1 && size > limit) {
        error = u"The file could not be loaded because it exceeds the configured size "
                u"limit.\r\nFile size: " +
                formatByteSize(size) + u"\r\nLimit: " + formatByteSize(limit) +
                u"\r\n\r\nRaise max-file-size in mirovel.ini to open it (memory use peaks at "
                u"roughly 4x the file size).";
        file.close();
        return file;
    }
    if (size > HardLimit) {
        error = u"The file is too large for this plugin.\r\nFile size: " + formatByteSize(size) +
                u"\r\nHard limit: " + formatByteSize(HardLimit);
        file.close();
        return file;
    }
    if (size == 0) {
        // A file that says it is empty but reads data (/proc under Wine) is no plain file.
        char probe = 0;
        uint32_t got = 0;
        if (!file.read(&probe, 1, got) || got != 0) {
            error = sentence::CouldNotOpen;
            file.close();
        }
    }
    return file;
}

// Reads exactly `count` bytes; the file ending early is the read failure.
bool readFilePiece(platform::File& file, char* buffer, size_t count, std::u16string& error) {
    size_t done = 0;
    while (done < count) {
        const size_t remaining = count - done;
        const uint32_t ask =
            remaining > MaxReadChunk ? MaxReadChunk : static_cast<uint32_t>(remaining);
        uint32_t got = 0;
        if (!file.read(buffer + done, ask, got) || got == 0) {
            error = sentence::CouldNotRead;
            return false;
        }
        done += got;
    }
    return true;
}

// Reads one piece on a thread of its own while the caller decodes the piece before (or at once
// on the calling thread when no thread can be had). The thread is joined by finish or, at the
// latest, by the destructor, and the file is not touched by anyone else meanwhile.
class PieceReader {
public:
    // Without `onThread` every piece is read at once on the calling thread: for a small file a
    // thread of its own (its stack and the rest) costs more memory than the file.
    PieceReader(platform::File& file, bool onThread) : file_(file), onThread_(onThread) {}
    ~PieceReader() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;

    void start(char* buffer, size_t count) {
        buffer_ = buffer;
        count_ = count;
        started_ = true;
        if (!onThread_) {
            read();
            return;
        }
        try {
            thread_ = std::thread([this] { read(); });
        } catch (...) {
            read();
        }
    }
    // True when the piece was read, or when none was started.
    bool finish(std::u16string& error) {
        if (thread_.joinable()) {
            thread_.join();
        }
        if (!started_) {
            return true;
        }
        started_ = false;
        if (!ok_) {
            error = sentence::CouldNotRead;
        }
        return ok_;
    }

private:
    void read() {
        // Nothing may leave the thread: a failure of any kind is a failed read.
        try {
            std::u16string ignored;
            ok_ = readFilePiece(file_, buffer_, count_, ignored);
        } catch (...) {
            ok_ = false;
        }
    }

    platform::File& file_;
    bool onThread_;
    std::thread thread_;
    char* buffer_ = nullptr;
    size_t count_ = 0;
    bool started_ = false;
    bool ok_ = false;
};

} // namespace

bool readWholeFile(std::u16string_view path, int64_t limit, std::string& bytes,
                   std::u16string& error) {
    bytes.clear();
    int64_t size = 0;
    platform::File file = openForWholeRead(path, limit, size, error);
    if (!file.isOpen()) {
        return false;
    }
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        // A file that fits the limits but not into memory is a failed load, not a crash.
        bytes = std::string();
        error = sentence::CouldNotLoad;
        return false;
    }
    if (!readFilePiece(file, bytes.data(), bytes.size(), error)) {
        bytes = std::string();
        return false;
    }
    return true;
}

bool readDecodedFile(std::u16string_view path, int64_t limit, const DecodeOptions& options,
                     std::u16string& text, TextEncoding& encoding, std::u16string& error) {
    text.clear();
    int64_t size = 0;
    platform::File file = openForWholeRead(path, limit, size, error);
    if (!file.isOpen()) {
        return false;
    }
    const auto whole = [&](std::string bytes, size_t have) {
        // Everything but well-formed UTF-8 without a byte-order mark, and small files, take
        // the plain path: read it all, decode it all.
        bytes.resize(static_cast<size_t>(size));
        if (!readFilePiece(file, bytes.data() + have, bytes.size() - have, error)) {
            return false;
        }
        text = decodeText(bytes.data(), bytes.size(), options, encoding);
        return true;
    };
    if (size < int64_t{StreamedFrom} || !options.forcedEncoding.empty()) {
        return whole(std::string(), 0);
    }

    // The first piece decides as decodeText would: a byte-order mark or a zero byte among the
    // first two (UTF-16 without a mark) leaves the streamed path.
    const size_t pieceSize = std::clamp(static_cast<size_t>(size) / 8, MinPiece,
                                        StreamPiecePerThread * detail::MaxThreads);
    std::string piece(pieceSize, '\0');
    if (!readFilePiece(file, piece.data(), pieceSize, error)) {
        return false;
    }
    const auto* head = reinterpret_cast<const unsigned char*>(piece.data());
    const bool marked = (head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) ||
                        (head[0] == 0xFF && head[1] == 0xFE) ||
                        (head[0] == 0xFE && head[1] == 0xFF);
    if (marked || head[0] == 0 || head[1] == 0) {
        return whole(std::move(piece), pieceSize);
    }

    // Strict UTF-8, decoded piece by piece as it is read, so that the bytes are never held
    // whole: a character cut at a piece's end moves to the front of the next piece. The next
    // piece is read while this one is decoded, so that reading and decoding overlap.
    text.reserve(static_cast<size_t>(size));
    std::string next(pieceSize, '\0');
    PieceReader reader(file, pieceSize >= SlicePiece);
    size_t filled = pieceSize; // bytes in `piece`
    size_t consumed = filled;  // bytes of the file read or being read
    while (true) {
        const bool last = consumed == static_cast<size_t>(size);
        const size_t complete =
            last ? filled : platform::detail::completeUtf8Prefix(piece.data(), filled);
        size_t nextFilled = 0;
        if (!last) {
            const size_t carried = filled - complete;
            std::memcpy(next.data(), piece.data() + complete, carried);
            const size_t ask =
                std::min(next.size() - carried, static_cast<size_t>(size) - consumed);
            reader.start(next.data() + carried, ask);
            consumed += ask;
            nextFilled = carried + ask;
        }
        const bool decoded = platform::detail::appendUtf8StrictSliced(
            piece.data(), complete, text, platform::detail::utf8SliceCount(complete, SlicePiece));
        const bool read = reader.finish(error);
        if (!decoded) {
            // Not UTF-8 after all: the bytes are read again from the start and decoded whole,
            // exactly as the plain path would have done.
            text = std::u16string();
            piece = std::string();
            next = std::string();
            error.clear();
            file.close();
            file = openForWholeRead(path, limit, size, error);
            if (!file.isOpen()) {
                return false;
            }
            return whole(std::string(), 0);
        }
        if (!read) {
            text = std::u16string();
            return false;
        }
        if (last) {
            break;
        }
        std::swap(piece, next);
        filled = nextFilled;
    }
    encoding.name = u"UTF-8";
    encoding.hasBom = false;
    encoding.codePage = options.ansiCodePage;
    return true;
}

bool writeFileSafely(std::u16string_view path, std::string_view bytes) {
    return detail::writeFileSafely(path, bytes,
                                   {platform::replaceFile, platform::moveFileReplacing});
}

bool detail::writeFileSafely(std::u16string_view path, std::string_view bytes,
                             const ReplaceSteps& steps) {
    // The file that is there decides where the bytes go: a link is followed to its final target,
    // whose folder takes the temporary file, so the link stays a link. What a replace would
    // silently change is refused instead: a read-only file, a folder or device, a file with
    // other names (hard links) that a replace would cut off, and a link to nothing.
    platform::SaveTarget target;
    if (!platform::resolveSaveTarget(path, target)) {
        return false;
    }
    if (target.exists && (!target.regular || target.readOnly || target.linkCount > 1)) {
        return false;
    }
    const std::u16string folder = folderOf(target.path);
    std::u16string temporary;
    if (!platform::createTempFile(folder, u"mvt", temporary)) {
        return false;
    }
    if (target.exists) {
        // Before any byte is written, so a private file's data is never readable by others.
        platform::copyFileOwnership(target.path, temporary);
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
        const bool flushed = file.flush();
        file.close();
        if (!flushed) {
            platform::deleteFile(temporary);
            return false;
        }
    }
    const bool targetExisted = platform::fileExists(target.path);
    if (steps.replace(target.path, temporary)) {
        return true;
    }
    if (steps.move(temporary, target.path)) {
        return true;
    }
    // ReplaceFileW can fail after it has already removed the target, leaving the replacement
    // under its temporary name; then the temporary file is the only copy of the data and is kept.
    if (!(targetExisted && !platform::fileExists(target.path))) {
        platform::deleteFile(temporary);
    }
    return false;
}

} // namespace mv
