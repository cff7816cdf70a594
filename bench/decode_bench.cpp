// Decoding throughput over generated inputs beside memcpy, and reading a cached file beside cat.
#include "bench_support.h"

#include "platform/platform.h"
#include "platform/slices.h"
#include "platform/utf8_codec.h"
#include "text/file_io.h"
#include "text/text_encoding.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

using mv::bench::bestSeconds;
using mv::bench::report;

constexpr double MB = 1e6;

size_t scaled(double bytes) {
    return static_cast<size_t>(bytes * mv::bench::sizeScale());
}

// Repeats a generated block up to `size` bytes, cutting at a character boundary.
std::string fill(const std::string& block, size_t size) {
    std::string out;
    out.reserve(size + block.size());
    while (out.size() + block.size() <= size) {
        out += block;
    }
    return out;
}

// CSV-like lines of ASCII with about one accented letter in a hundred characters.
std::string asciiHeavyUtf8(size_t size) {
    std::mt19937 random(1);
    std::string block;
    while (block.size() < (1u << 20)) {
        const unsigned r = random() % 100;
        if (r == 0) {
            block += "\xC3\xA9";
        } else if (r < 12) {
            block += r < 4 ? ';' : r < 6 ? '\n' : ' ';
        } else {
            block += static_cast<char>('a' + random() % 26);
        }
    }
    return fill(block, size);
}

// Words of several scripts: Latin, accented Latin, Cyrillic, Greek, CJK and emoji.
std::string mixedUtf8(size_t size) {
    const char* words[] = {"value",
                           "na\xC3\xAFve",
                           "\xD0\xBC\xD0\xB8\xD1\x80",
                           "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82",
                           "\xE4\xB8\xAD\xE6\x96\x87",
                           "\xF0\x9F\x98\x80",
                           "12.5",
                           "\xE3\x81\x82\xE3\x81\x84"};
    std::mt19937 random(2);
    std::string block;
    while (block.size() < (1u << 20)) {
        block += words[random() % 8];
        block += (random() % 8) == 0 ? '\n' : ' ';
    }
    return fill(block, size);
}

std::string utf16le(size_t size) {
    const std::u16string text = mv::platform::fromUtf8(mixedUtf8(size / 2));
    std::string out = "\xFF\xFE";
    out.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    return out;
}

// Western text with about one byte in twenty from the upper half: not UTF-8, so ANSI.
std::string cp1252(size_t size) {
    std::mt19937 random(3);
    std::string block;
    while (block.size() < (1u << 20)) {
        const unsigned r = random() % 20;
        block += r == 0 ? static_cast<char>(0xC0 + random() % 64)
                        : static_cast<char>('a' + random() % 26);
    }
    return fill(block, size);
}

// The cores a sliced job of this program may use, the yardstick's slices.
int32_t coresUsed() {
    return static_cast<int32_t>(
        std::min<size_t>(mv::detail::usableCores(), mv::detail::MaxThreads));
}

// The first run is cold (its output pages are new to the process) and gives the peak memory and
// the page faults; the figure is the best of the warm runs after it, like the memcpy peers'.
// peer.memcpy copies on one thread, peer.memcpy-cores on every core the decoder may use.
void decodeJob(const char* job, const std::string& input, bool utf8) {
    mv::DecodeOptions options;
    options.ansiCodePage = 1252;
    size_t units = 0;
    const auto run = [&] {
        mv::TextEncoding encoding;
        const std::u16string text = mv::decodeText(input.data(), input.size(), options, encoding);
        units = text.size();
    };
    mv::bench::releaseFreedMemory();
    mv::bench::mapLargeBlocks(true);
    mv::bench::resetPeak();
    const uint64_t baseline = mv::bench::peakBytes();
    const mv::bench::PageFaults before = mv::bench::pageFaults();
    const double cold = bestSeconds(1, run);
    const mv::bench::PageFaults after = mv::bench::pageFaults();
    const double peak =
        static_cast<double>(mv::bench::peakBytes() - baseline) / static_cast<double>(input.size());
    // Freed buffers now stay with the allocator, so that the warm runs measure the decoder
    // rather than the kernel's first-touch page faults.
    mv::bench::mapLargeBlocks(false);
    run();
    const double ours = bestSeconds(3, run);
    // UTF-8 also through the forms of the strict decoder below the best the processor has, in
    // the same run (avx2=, ssse3=, scalar=), which is what the best form gains.
    mv::bench::Extras forms;
    using mv::platform::detail::Utf8Decoder;
    const Utf8Decoder best = mv::platform::detail::utf8DecoderInUse();
    if (utf8) {
        for (const Utf8Decoder form :
             {Utf8Decoder::Avx2, Utf8Decoder::Ssse3, Utf8Decoder::Scalar}) {
            if (static_cast<int>(form) < static_cast<int>(best)) {
                mv::platform::detail::capUtf8Decoder(form);
                forms.emplace_back(form == Utf8Decoder::Avx2    ? "avx2"
                                   : form == Utf8Decoder::Ssse3 ? "ssse3"
                                                                : "scalar",
                                   static_cast<double>(input.size()) / MB / bestSeconds(3, run));
            }
        }
        mv::platform::detail::capUtf8Decoder(Utf8Decoder::Avx512);
    }
    std::string copy(input.size(), '\0');
    const double peer =
        bestSeconds(3, [&] { std::memcpy(copy.data(), input.data(), input.size()); });
    if (units == 0 || copy[0] != input[0]) {
        std::printf("%s: nothing decoded\n", job);
    }
    std::string().swap(copy);
    const double cores = mv::bench::memcpyCoresMBs(input.data(), input.size(), coresUsed());
    const double mb = static_cast<double>(input.size()) / MB;
    std::printf("%-28s cold %.2f MB/s\n", job, mb / cold);
    report(job, mb / ours, "MB/s", {{"memcpy", mb / peer}, {"memcpy-cores", cores}}, peak, [&] {
        mv::bench::Extras extras = {{"cores", coresUsed()},
                                    {"cold", mb / cold},
                                    {"minflt", static_cast<double>(after.minor - before.minor)},
                                    {"majflt", static_cast<double>(after.major - before.major)}};
        extras.insert(extras.end(), forms.begin(), forms.end());
        return extras;
    }());
}

#ifndef _WIN32
void readJob(size_t size) {
    const std::string path = mv::bench::dataDir() + "/cached-read.bin";
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) != size) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const std::string block = asciiHeavyUtf8(1u << 24);
        for (size_t done = 0; done < size;) {
            const size_t n = std::min(block.size(), size - done);
            out.write(block.data(), static_cast<std::streamsize>(n));
            done += n;
        }
    }
    const std::string cat = "cat '" + path + "' >/dev/null";
    if (std::system(cat.c_str()) != 0) {
        std::printf("read.cached-1g: cat failed\n");
        return;
    }
    const std::u16string widePath = mv::platform::fromUtf8(path);
    bool ok = true;
    mv::bench::releaseFreedMemory();
    mv::bench::mapLargeBlocks(true);
    const double cold = bestSeconds(1, [&] {
        std::string bytes;
        std::u16string error;
        ok = mv::readWholeFile(widePath, 0, bytes, error) && bytes.size() == size;
    });
    mv::bench::mapLargeBlocks(false);
    mv::bench::PageFaults faults;
    const double ours = bestSeconds(4, [&] {
        std::string bytes;
        std::u16string error;
        const mv::bench::PageFaults before = mv::bench::pageFaults();
        ok = mv::readWholeFile(widePath, 0, bytes, error) && bytes.size() == size;
        const mv::bench::PageFaults after = mv::bench::pageFaults();
        faults = {after.minor - before.minor, after.major - before.major};
    });
    const double peer = bestSeconds(3, [&] { ok = std::system(cat.c_str()) == 0 && ok; });
    if (!ok) {
        std::printf("read.cached-1g: read failed\n");
    }
    std::string bytes;
    std::u16string error;
    mv::readWholeFile(widePath, 0, bytes, error);
    const double cores = mv::bench::memcpyCoresMBs(bytes.data(), bytes.size(), coresUsed());
    const double mb = static_cast<double>(size) / MB;
    std::printf("%-28s cold %.2f MB/s\n", "read.cached-1g", mb / cold);
    report("read.cached-1g", mb / ours, "MB/s", {{"cat", mb / peer}, {"memcpy-cores", cores}}, -1,
           {{"cores", coresUsed()},
            {"minflt", static_cast<double>(faults.minor)},
            {"majflt", static_cast<double>(faults.major)}});
}
#endif

} // namespace

int main() {
    // Freed memory is not given back to the system between runs (see decodeJob).
    mv::bench::keepFreedMemory();
    const size_t size = scaled(256.0 * 1024 * 1024);
    decodeJob("decode.utf8-ascii", asciiHeavyUtf8(size), true);
    decodeJob("decode.utf8-mixed", mixedUtf8(size), true);
    decodeJob("decode.utf16le", utf16le(size), false);
    decodeJob("decode.cp1252", cp1252(size), false);
#ifndef _WIN32
    readJob(scaled(1024.0 * 1024 * 1024)); // beside cat, which a Windows program cannot run
#endif
    return 0;
}
