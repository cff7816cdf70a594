// File services: the load size limit, reading a file whole and writing one through a temporary
// file.
#pragma once

#include "platform/platform.h"
#include "text/text_encoding.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace mv {

// A quarter of physical memory, kept between 500,000,000 bytes and 1 GiB.
int64_t defaultSizeLimit();
// "N bytes", "N bytes (x.x KB)" or "N bytes (x.x MB)".
std::u16string formatByteSize(int64_t size);
// A limit below 1 means no configured limit; 2147483647 bytes is always the ceiling. On failure
// `bytes` is empty and `error` holds one fixed sentence.
bool readWholeFile(std::u16string_view path, int64_t limit, std::string& bytes,
                   std::u16string& error);
// Work done beside the read of a large UTF-8 file on several threads, on those threads and while
// each piece is still in the cache: a format can index its text there instead of in a pass of its
// own. The file is read in parts, in rounds of one part per thread: a round reads the parts of
// this round and decodes those of the round before, in chunks, each part on one thread.
struct DecodeAlong {
    // Once, on the calling thread, before any part is read: the decoded text of the file's first
    // bytes, its size in bytes, its number of parts and the most threads (slots) a round runs on.
    // False declines; then no other call comes.
    std::function<bool(std::u16string_view head, size_t bytes, size_t parts, unsigned slots)> start;
    // The bytes that part `part` holds, just read, on the thread that read them.
    std::function<void(size_t part, const char* bytes, size_t length)> partRead;
    // Units [from, to) of the text that starts at `text` are decoded: a chunk of part `part`, on
    // the thread of `slot`, which gets the part's chunks in order and no other part that round;
    // `last` marks the part's last chunk. Only the part's own units may be read here: the
    // parts around it are being written by other threads.
    std::function<void(unsigned slot, size_t part, const char16_t* text, size_t from, size_t to,
                       bool last)>
        chunkDecoded;
    // After each round, on the calling thread once every thread of it has ended: the first
    // `units` units of the text at `text` are decoded, all the parts before `partsDone`.
    std::function<void(const char16_t* text, size_t units, size_t partsDone)> roundDone;
    // The parallel read gave up (the bytes are not UTF-8, or a read failed) before the end, on
    // the calling thread; the text is then read another way, or not at all.
    std::function<void()> abandoned;
};

// readWholeFile and decodeText in one, with their results and sentences. A file that decodes as
// UTF-8 without a byte-order mark is read in pieces and decoded as they arrive, so that its
// bytes are never held whole; any other file is read whole, then decoded.
bool readDecodedFile(std::u16string_view path, int64_t limit, const DecodeOptions& options,
                     std::u16string& text, TextEncoding& encoding, std::u16string& error);
// Replaces the file at `path` by exactly `bytes` through a temporary file in the same folder.
bool writeFileSafely(std::u16string_view path, std::string_view bytes);

namespace detail {
// readDecodedFile with the threads it reads and decodes a large UTF-8 file on given: more than
// one reads and decodes parts of it on that many threads at once; one (what readDecodedFile
// takes with few cores, or under MV_THREADS=1) reads the next piece on one thread while the
// calling thread decodes. Every choice gives the same result. `along`, when given, is called as
// its comment says where the file is read on several threads; what it was told is the whole
// text only when every part up to the text's end was reported done.
// The sizes of the parts, of their decoded chunks and of the head (which is also the size from
// which a file is streamed), in bytes; 0 takes the reader's own. Tests make them small, so that
// their edges fall everywhere, also in small files.
struct PartSizes {
    size_t partBytes = 0;
    size_t chunkBytes = 0;
    size_t headBytes = 0;
};
bool readDecodedFile(std::u16string_view path, int64_t limit, const DecodeOptions& options,
                     std::u16string& text, TextEncoding& encoding, std::u16string& error,
                     unsigned threads, const DecodeAlong* along = nullptr, PartSizes sizes = {});
// The parallel step of the above: the whole of an open file of `size` bytes as strict UTF-8,
// appended to `text`; NotUtf8 when the bytes are not well-formed (the text then holds some of
// them), ReadFailed when the file gave fewer bytes. `head` is what `along` starts with.
enum class PartsRead { Done, NotUtf8, ReadFailed };
PartsRead readUtf8InParts(const platform::File& file, size_t size, unsigned threads,
                          std::u16string& text, const DecodeAlong* along = nullptr,
                          std::u16string_view head = {}, PartSizes sizes = {});
// The two replacing steps of the safe write, exchangeable so that tests can make them fail.
struct ReplaceSteps {
    bool (*replace)(std::u16string_view target, std::u16string_view replacement);
    bool (*move)(std::u16string_view from, std::u16string_view to);
};
bool writeFileSafely(std::u16string_view path, std::string_view bytes, const ReplaceSteps& steps);
} // namespace detail

} // namespace mv
