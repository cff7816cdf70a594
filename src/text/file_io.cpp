// Reading files whole under the size limits (as bytes, or decoded as they are read), the limit
// texts, and the write through a temporary file in the target's folder.
#include "text/file_io.h"

#include "platform/pages.h"
#include "platform/platform.h"
#include "platform/slices.h"
#include "platform/utf8_codec.h"
#include "text/sentences.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace mv {

namespace {

constexpr int64_t HardLimit = 2147483647;
constexpr int64_t MinDefaultLimit = 500000000;
constexpr int64_t MaxDefaultLimit = 1073741824;
constexpr uint32_t MaxReadChunk = 64u * 1024 * 1024;
// readDecodedFile streams files from HeadBytes on, so that the bytes of a file are never held
// beside its whole text; those first bytes decide whether it can. Threads read and decode
// parts of the file at once when there is a thread for every SlicePiece bytes (and the cores
// for slicing); otherwise one thread reads the next piece while the caller decodes the one
// before: a piece is an eighth of the file (what it adds to the load's peak memory), at least
// the head and at most StreamPiecePerThread for each of the most threads.
constexpr size_t HeadBytes = 64u * 1024;
constexpr size_t SlicePiece = 2u * 1024 * 1024;
constexpr size_t StreamPiecePerThread = 1u * 1024 * 1024;
// With threads to spare, each thread reads its own parts of the file at their offsets: a part is
// an eighth of the file's share of one thread, kept within these bounds, so that a round of
// parts stays in the cache between its read and its decode, and there are rounds enough for the
// reads of one to go beside the decoding of the one before.
constexpr size_t MinRoundPart = 256u * 1024;
constexpr size_t MaxRoundPart = 2u * 1024 * 1024;
// A part is decoded in chunks of this many bytes, whose text (twice as many bytes at most) still
// fits beside them in a core's own cache when the work along the decode reads it.
constexpr size_t DecodeChunk = 256u * 1024;
// A part is read with the first bytes of the next, so that the character it ends in can be
// decoded whole: at most three bytes, since a character is at most four.
constexpr size_t PartOverlap = 3;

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

// Fills `count` bytes in calls of at most MaxReadChunk: readSome(done, ask, got) reads the bytes
// from `done` on. The file ending early is the read failure.
template <typename ReadSome> bool readExactly(size_t count, ReadSome&& readSome) {
    size_t done = 0;
    while (done < count) {
        const size_t remaining = count - done;
        const uint32_t ask =
            remaining > MaxReadChunk ? MaxReadChunk : static_cast<uint32_t>(remaining);
        uint32_t got = 0;
        if (!readSome(done, ask, got) || got == 0) {
            return false;
        }
        done += got;
    }
    return true;
}

// Reads exactly `count` bytes; the file ending early is the read failure.
bool readFilePiece(platform::File& file, char* buffer, size_t count, std::u16string& error) {
    const bool read = readExactly(count, [&](size_t done, uint32_t ask, uint32_t& got) {
        return file.read(buffer + done, ask, got);
    });
    if (!read) {
        error = sentence::CouldNotRead;
    }
    return read;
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

// Reads exactly `count` bytes at `offset`; the file ending early is the read failure.
bool readRangeAt(const platform::File& file, int64_t offset, char* buffer, size_t count) {
    return readExactly(count, [&](size_t done, uint32_t ask, uint32_t& got) {
        return file.readAt(offset + static_cast<int64_t>(done), buffer + done, ask, got);
    });
}

// Where a part of the text starts: past the continuation bytes (at most three) at `at`, which
// belong to the character that the part before ends in.
size_t pastContinuationBytes(const char* bytes, size_t at, size_t length) {
    for (int step = 0; step < 3 && at < length && (bytes[at] & 0xC0) == 0x80; ++step) {
        ++at;
    }
    return at;
}

} // namespace

// The whole file as strict UTF-8, read and decoded on `threads` threads at once. The file is cut
// into parts of equal size, taken in rounds of one part per slot; in each round every slot (on
// whichever thread takes it) reads its part of this round at its offset and counts the units it
// will give, chunk by chunk, and decodes its part of the round before (read just before, so
// likely still in the shared cache) into the place that the counts of that round give, chunk by
// chunk, so that whoever works along reads each chunk while it is in the cache. Every round's
// threads end before the next starts, so the places are known and nothing is shared but what a
// round wrote before.

detail::PartsRead detail::readUtf8InParts(const platform::File& file, size_t size, unsigned threads,
                                          std::u16string& text, const DecodeAlong* along,
                                          std::u16string_view head, PartSizes sizes) {
    const size_t partBytes =
        sizes.partBytes != 0 ? sizes.partBytes
                             : std::clamp(size / (8 * size_t{threads}), MinRoundPart, MaxRoundPart);
    const size_t chunkBytes =
        std::min(partBytes, sizes.chunkBytes != 0 ? sizes.chunkBytes : DecodeChunk);
    const size_t chunksPerPart = (partBytes + chunkBytes - 1) / chunkBytes;
    const size_t parts = (size + partBytes - 1) / partBytes;
    const size_t rounds = (parts + threads - 1) / threads;
    if (along != nullptr && !along->start(head, size, parts, threads)) {
        along = nullptr;
    }
    // Two parts per thread, the one read and the one decoded, taken in turns; allocated here,
    // not on the threads, whose allocations would each open an arena of the allocator's own.
    std::vector<std::unique_ptr<char[]>> buffers(2 * size_t{threads});
    for (std::unique_ptr<char[]>& buffer : buffers) {
        buffer.reset(new char[partBytes + PartOverlap]);
    }
    // The units of each chunk of those parts, and of each part.
    std::vector<size_t> chunkUnits(2 * size_t{threads} * chunksPerPart, 0);
    std::vector<size_t> units(2 * size_t{threads}, 0);
    std::vector<size_t> offsets(threads, 0);
    std::vector<char> read(threads, 1);
    std::vector<char> decoded(threads, 1);
    const size_t start = text.size();
    text.reserve(start + size);
    // Round r reads the parts of round r and decodes those of round r - 1; one round more
    // decodes the last. The rounds share their threads, started once for the whole file: each
    // start costs more than a round's work on some systems (milliseconds under Wine).
    PartsRead result = PartsRead::Done;
    size_t roundStart = start; // the units of the text before the round's decoded parts
    size_t total = 0;          // the units that the round decodes
    // The offsets and total of the round that decodes the parts read in round `round - 1`.
    const auto place = [&](size_t round) {
        const size_t decodeSide = ((round + 1) % 2) * threads;
        total = 0;
        for (unsigned k = 0; k < threads; ++k) {
            offsets[k] = total;
            const size_t part = (round - 1) * threads + k;
            if (round > 0 && part < parts) {
                total += units[decodeSide + k];
            }
        }
    };
    const auto fill = [&](char16_t* room, size_t& used) {
        // The units are counted from the text's start, as `along` is told them.
        char16_t* const base = room - start;
        place(0);
        const auto work = [&](size_t round, int32_t slice) {
            const size_t readSide = (round % 2) * threads;
            const size_t decodeSide = ((round + 1) % 2) * threads;
            char16_t* out = base + roundStart;
            const auto k = static_cast<size_t>(slice);
            read[k] = 1;
            decoded[k] = 1;
            const size_t toRead = round * threads + k;
            if (round < rounds && toRead < parts) {
                const size_t from = toRead * partBytes;
                const size_t own = std::min(partBytes, size - from);
                char* buffer = buffers[readSide + k].get();
                if (round < 2) {
                    // A buffer's first read goes to fresh pages, faulted in here by writing
                    // them: Wine checks a read's buffer by reading and writing each page, which
                    // maps a fresh page read-only first and then copies it, and each copy
                    // flushes the address cache on every core that runs the process's threads.
                    detail::touchPages(buffer, 0, partBytes + PartOverlap);
                }
                read[k] = readRangeAt(file, static_cast<int64_t>(from), buffer,
                                      std::min(own + PartOverlap, size - from))
                              ? 1
                              : 0;
                size_t* counts = &chunkUnits[(readSide + k) * chunksPerPart];
                units[readSide + k] = 0;
                for (size_t at = 0, c = 0; read[k] != 0 && at < own; at += chunkBytes, ++c) {
                    counts[c] = platform::detail::utf16UnitsOfUtf8(buffer + at,
                                                                   std::min(chunkBytes, own - at));
                    units[readSide + k] += counts[c];
                }
                if (read[k] != 0 && along != nullptr) {
                    along->partRead(toRead, buffer, own);
                }
            }
            const size_t toDecode = (round - 1) * threads + k;
            if (round > 0 && toDecode < parts) {
                const size_t from = toDecode * partBytes;
                const size_t own = std::min(partBytes, size - from);
                const size_t length = std::min(own + PartOverlap, size - from);
                const char* buffer = buffers[decodeSide + k].get();
                const size_t* counts = &chunkUnits[(decodeSide + k) * chunksPerPart];
                // A chunk, like a part, takes the character its end cuts whole.
                size_t begin = toDecode == 0 ? 0 : pastContinuationBytes(buffer, 0, own);
                size_t unit = roundStart + offsets[k];
                for (size_t at = 0, c = 0; at < own; at += chunkBytes, ++c) {
                    const bool last = own - at <= chunkBytes;
                    const size_t end =
                        pastContinuationBytes(buffer, last ? own : at + chunkBytes, length);
                    if (!platform::detail::decodeUtf8StrictInto(
                            buffer + begin, end - begin, out + (unit - roundStart), counts[c])) {
                        decoded[k] = 0;
                        break;
                    }
                    if (along != nullptr) {
                        along->chunkDecoded(static_cast<unsigned>(k), toDecode, base, unit,
                                            unit + counts[c], last);
                    }
                    unit += counts[c];
                    begin = end;
                }
            }
        };
        // After each round, on this thread: the round's parts are checked and joined, and the
        // next round's places are counted from what this one read.
        const auto between = [&](size_t round) {
            const auto ok = [](char flag) { return flag != 0; };
            const bool filled = std::all_of(decoded.begin(), decoded.end(), ok);
            const bool allRead = std::all_of(read.begin(), read.end(), ok);
            if (!filled || !allRead) {
                result = !filled ? PartsRead::NotUtf8 : PartsRead::ReadFailed;
                return false;
            }
            roundStart += total;
            if (along != nullptr) {
                along->roundDone(base, roundStart, std::min(parts, round * size_t{threads}));
            }
            place(round + 1);
            return true;
        };
        mv::detail::runSliceRounds(static_cast<int32_t>(threads), rounds + 1, work, between);
        used = roundStart - start;
        return result == PartsRead::Done;
    };
    if (!platform::detail::appendFilledPrefix(text, size, fill) && along != nullptr) {
        along->abandoned();
    }
    return result;
}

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
    // 0: the threads that the file's size and the machine's cores give, known once it is open.
    return detail::readDecodedFile(path, limit, options, text, encoding, error, 0);
}

bool detail::readDecodedFile(std::u16string_view path, int64_t limit, const DecodeOptions& options,
                             std::u16string& text, TextEncoding& encoding, std::u16string& error,
                             unsigned threads, const DecodeAlong* along, PartSizes sizes) {
    text.clear();
    int64_t size = 0;
    platform::File file = openForWholeRead(path, limit, size, error);
    if (!file.isOpen()) {
        return false;
    }
    // The head is also the size from which a file is streamed.
    const size_t headBytes =
        sizes.headBytes != 0 ? std::max<size_t>(sizes.headBytes, 4) : HeadBytes;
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
    if (static_cast<uint64_t>(size) < headBytes || !options.forcedEncoding.empty()) {
        return whole(std::string(), 0);
    }

    // The head decides as decodeText would: a byte-order mark or a zero byte among the first
    // two (UTF-16 without a mark) leaves the streamed path.
    std::string piece(headBytes, '\0');
    if (!readFilePiece(file, piece.data(), headBytes, error)) {
        return false;
    }
    const auto* head = reinterpret_cast<const unsigned char*>(piece.data());
    const bool marked = (head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) ||
                        (head[0] == 0xFF && head[1] == 0xFE) ||
                        (head[0] == 0xFE && head[1] == 0xFF);
    if (marked || head[0] == 0 || head[1] == 0) {
        return whole(std::move(piece), headBytes);
    }
    const auto reread = [&] {
        // Not UTF-8 after all: the bytes are read again from the start and decoded whole,
        // exactly as the plain path would have done.
        text = std::u16string();
        error.clear();
        file.close();
        file = openForWholeRead(path, limit, size, error);
        if (!file.isOpen()) {
            return false;
        }
        return whole(std::string(), 0);
    };

    if (threads == 0) {
        threads = platform::detail::utf8SliceCount(static_cast<size_t>(size), SlicePiece);
    }
    if (threads > 1) {
        // Text that is not UTF-8 (an ANSI file) mostly shows it in its head, before any thread
        // is started.
        std::u16string probe;
        if (!platform::detail::appendUtf8Strict(
                piece.data(), platform::detail::completeUtf8Prefix(piece.data(), headBytes),
                probe)) {
            return whole(std::move(piece), headBytes);
        }
        piece = std::string();
        const PartsRead result = detail::readUtf8InParts(file, static_cast<size_t>(size), threads,
                                                         text, along, probe, sizes);
        probe = std::u16string();
        switch (result) {
        case PartsRead::Done:
            encoding.name = u"UTF-8";
            encoding.hasBom = false;
            encoding.codePage = options.ansiCodePage;
            return true;
        case PartsRead::NotUtf8:
            return reread();
        case PartsRead::ReadFailed:
            break;
        }
        text = std::u16string();
        error = sentence::CouldNotRead;
        return false;
    }

    // One thread decodes while another reads the next piece. The first piece is the head and the
    // rest of the piece size.
    const size_t pieceSize = std::clamp(static_cast<size_t>(size) / 8, headBytes,
                                        StreamPiecePerThread * detail::MaxThreads);
    piece.resize(pieceSize);
    if (!readFilePiece(file, piece.data() + headBytes, pieceSize - headBytes, error)) {
        return false;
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
            piece = std::string();
            next = std::string();
            return reread();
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
