// File services: the load size limit, reading a file whole and writing one through a temporary
// file.
#pragma once

#include "platform/platform.h"
#include "text/text_encoding.h"

#include <cstdint>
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
// calling thread decodes. Every choice gives the same result.
bool readDecodedFile(std::u16string_view path, int64_t limit, const DecodeOptions& options,
                     std::u16string& text, TextEncoding& encoding, std::u16string& error,
                     unsigned threads);
// The parallel step of the above: the whole of an open file of `size` bytes as strict UTF-8,
// appended to `text`; NotUtf8 when the bytes are not well-formed (the text then holds some of
// them), ReadFailed when the file gave fewer bytes.
enum class PartsRead { Done, NotUtf8, ReadFailed };
PartsRead readUtf8InParts(const platform::File& file, size_t size, unsigned threads,
                          std::u16string& text);
// The two replacing steps of the safe write, exchangeable so that tests can make them fail.
struct ReplaceSteps {
    bool (*replace)(std::u16string_view target, std::u16string_view replacement);
    bool (*move)(std::u16string_view from, std::u16string_view to);
};
bool writeFileSafely(std::u16string_view path, std::string_view bytes, const ReplaceSteps& steps);
} // namespace detail

} // namespace mv
