// Reading whole files under the limits, whole or decoded as they are read, the size texts and the
// safe write on its failure paths.
#include "config/settings_store.h"
#include "doc/load_settings.h"
#include "platform/platform.h"
#include "test_support.h"
#include "text/file_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using mv::test::TempDir;
using mv::test::toPath;

namespace {

// Fixed start of the refusal, up to where the byte count follows. One check adds the rest to
// compare the full message. The others compare only this many units with substr, because the sizes
// after it differ.
const char16_t* const LimitSentence =
    u"The file could not be loaded because it exceeds the configured size limit.\r\nFile size: ";

} // namespace

// Below 1024 the plain count stands alone; from there on a rounded KB or MB figure follows in
// brackets, and the exact count stays in front.
TEST(FormatByteSize, ThreeForms) {
    EXPECT_EQ(mv::formatByteSize(0), u"0 bytes");
    EXPECT_EQ(mv::formatByteSize(1023), u"1023 bytes");
    EXPECT_EQ(mv::formatByteSize(1024), u"1024 bytes (1.0 KB)");
    EXPECT_EQ(mv::formatByteSize(1536), u"1536 bytes (1.5 KB)");
    // The unit is chosen from the byte count before rounding: 1048575 / 1024 is 1023.999, which
    // prints as 1024.0 KB and does not move up to 1.0 MB.
    EXPECT_EQ(mv::formatByteSize(1048575), u"1048575 bytes (1024.0 KB)");
    EXPECT_EQ(mv::formatByteSize(1048576), u"1048576 bytes (1.0 MB)");
    EXPECT_EQ(mv::formatByteSize(2147483647), u"2147483647 bytes (2048.0 MB)");
    // MB is the largest unit, so 5000000000 / 1048576 = 4768.37 becomes 4768.4 MB. The value does
    // not fit in 32 bits and needs the LL literal.
    EXPECT_EQ(mv::formatByteSize(5000000000LL), u"5000000000 bytes (4768.4 MB)");
}

TEST(ReadWholeFile, ReadsUnderTheLimit) {
    TempDir dir;
    const std::u16string path = dir.file(u"a.txt");
    ASSERT_TRUE(mv::test::writeBytes(path, "0123456789"));
    // Both outputs start with stale text, so the checks below also show that a successful read
    // replaces the bytes and clears the error.
    std::string bytes = "old";
    std::u16string error = u"old";
    // The limit is inclusive: ten bytes pass under a limit of 10 and are refused under 9 further
    // down.
    ASSERT_TRUE(mv::readWholeFile(path, 10, bytes, error));
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_TRUE(error.empty());
    // Zero and negative limits both switch the configured limit off, so the ten bytes load under
    // either.
    ASSERT_TRUE(mv::readWholeFile(path, 0, bytes, error));
    ASSERT_TRUE(mv::readWholeFile(path, -1, bytes, error));

    // The bytes of the last successful read are still in the buffer here. A refusal must empty it,
    // so that a caller who overlooks the result does not go on with old data.
    ASSERT_FALSE(mv::readWholeFile(path, 9, bytes, error));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(error, std::u16string(LimitSentence) +
                         u"10 bytes\r\nLimit: 9 bytes\r\n\r\nRaise max-file-size in mirovel.ini to "
                         u"open it (memory use peaks at roughly 4x the file size).");

    const std::u16string empty = dir.file(u"empty.txt");
    ASSERT_TRUE(mv::test::writeBytes(empty, ""));
    // An empty file is a success with no bytes, so an empty buffer alone does not tell a failure;
    // only the return value does.
    ASSERT_TRUE(mv::readWholeFile(empty, 1, bytes, error));
    EXPECT_TRUE(bytes.empty());
}

TEST(ReadWholeFile, FilesThatCannotBeOpened) {
    TempDir dir;
    std::string bytes = "old";
    std::u16string error;
    // A missing file, a folder and an empty path must end in the same sentence. The folder is the
    // odd one: POSIX lets a directory be opened for reading, so a successful open alone does not
    // prove that there is a file to read.
    for (const std::u16string& path : {dir.file(u"missing.txt"), dir.path(), std::u16string()}) {
        EXPECT_FALSE(mv::readWholeFile(path, 0, bytes, error));
        EXPECT_EQ(error, u"The file could not be opened.");
        EXPECT_TRUE(bytes.empty());
    }
}

TEST(ReadWholeFile, HardCeiling) {
    TempDir dir;
    const std::u16string path = dir.file(u"huge.bin");
    ASSERT_TRUE(mv::test::writeBytes(path, ""));
    // A sparse file: the size check comes before any read.
    std::error_code ec;
    // 2147483648 is one byte above the ceiling of 2147483647, the smallest size that must fail.
    // The overload with an error code does not throw, so a file system that cannot hold the size
    // leads to the skip below.
    fs::resize_file(toPath(path), 2147483648ULL, ec);
    if (ec) {
        GTEST_SKIP() << "no sparse file of 2 GiB here";
    }
    std::string bytes;
    std::u16string error;
    // A limit of 0 lifts only the configured limit; the hard ceiling still applies.
    EXPECT_FALSE(mv::readWholeFile(path, 0, bytes, error));
    EXPECT_EQ(error, u"The file is too large for this plugin.\r\nFile size: 2147483648 bytes "
                     u"(2048.0 MB)\r\nHard limit: 2147483647 bytes (2048.0 MB)");
    // The configured limit is tested first.
    EXPECT_FALSE(mv::readWholeFile(path, 1000, bytes, error));
    // At this size both limits are exceeded, so the sentence that comes back tells which test ran
    // first.
    EXPECT_EQ(error.substr(0, std::u16string(LimitSentence).size()), LimitSentence);
    // Shrinks the file again at once, so that nothing of that length is left for the folder's
    // cleanup.
    fs::resize_file(toPath(path), 0, ec);
}

// The streamed read must give what reading whole and decoding gives, whatever the bytes: the
// files are larger than the size from which reads are streamed and put characters across the
// ends of the pieces, an eighth of the file each.
TEST(ReadDecodedFile, EqualsReadingWholeThenDecoding) {
    // The 123 odd bytes keep the size from dividing evenly: 5243003 / 8 gives pieces of 655375
    // bytes with 3 left over.
    const size_t size = (5u << 20) + 123;
    const size_t piece = size / 8;
    const std::string filler(size, 'a');
    // Overwrites bytes in a copy of the text and does not insert them. The length stays the same,
    // so offsets computed from `piece` still point at the piece ends.
    const auto at = [&](std::string text, size_t offset, const std::string& insert) {
        text.replace(offset, insert.size(), insert);
        return text;
    };
    const std::string emoji = "\xF0\x9F\x98\x80"; // U+1F600
    const std::string euro = "\xE2\x82\xAC";
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string forced;
    };
    // The offsets decide how a character is split. At piece - 1 the emoji has one byte before the
    // cut and three after; at 2 * piece - 2 the euro sign has two before and one after. In the 64
    // KiB file a piece is 8192 bytes, so offset 8191 splits the two-byte character in half. The
    // zero byte is built with a count because a "\0" literal would convert to an empty string.
    const Case cases[] = {
        {"ascii", filler, u""},
        {"4-byte across a piece end, 1 byte before", at(filler, piece - 1, emoji), u""},
        {"4-byte across a piece end, 3 bytes before", at(filler, piece - 3, emoji), u""},
        {"3-byte across the second piece end", at(filler, 2 * piece - 2, euro), u""},
        {"2-byte ending a piece", at(filler, piece - 2, "\xC3\xA9"), u""},
        {"cut character at the very end", filler + "\xE2\x82", u""},
        {"ANSI byte in the fourth piece", at(filler, 3 * piece + 17, "\xE9"), u""},
        {"stray continuation after a piece end", at(filler, piece, "\x80"), u""},
        {"encoded surrogate (lenient UTF-8)", at(filler, piece + 5, "\xED\xA0\x80"), u""},
        {"byte-order mark", "\xEF\xBB\xBF" + filler, u""},
        {"UTF-16LE without a mark", at(filler, 1, std::string(1, '\0')), u""},
        {"forced code page", at(filler, 10, "\xE9"), u"UTF-8"},
        {"small file", "caf\xC3\xA9", u""},
        {"smallest streamed file", at(std::string(64 * 1024, 'b'), 8191, "\xC3\xA9"), u""},
        {"read ahead on a thread of its own",
         at(std::string(size_t(17) << 20, 'c'), (size_t(17) << 20) / 8 - 2, emoji), u""},
    };
    TempDir dir;
    const std::u16string path = dir.file(u"big.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(mv::test::writeBytes(path, c.bytes));
        mv::DecodeOptions options;
        options.forcedEncoding = c.forced;
        // Fixes the code page for bytes that are not UTF-8. The same options go to both ways of
        // reading, so a difference can only come from the streaming.
        options.ansiCodePage = 1252;
        std::string bytes;
        std::u16string error;
        ASSERT_TRUE(mv::readWholeFile(path, 0, bytes, error));
        mv::TextEncoding expected;
        const std::u16string wholeText =
            mv::decodeText(bytes.data(), bytes.size(), options, expected);

        // The old text must be gone afterwards: this read replaces its output, unlike
        // readUtf8InParts, which appends.
        std::u16string text = u"old";
        mv::TextEncoding encoding;
        ASSERT_TRUE(mv::readDecodedFile(path, 0, options, text, encoding, error));
        EXPECT_TRUE(error.empty());
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts, millions of units
        // long, on a mismatch.
        EXPECT_TRUE(text == wholeText);
        EXPECT_EQ(encoding.name, expected.name);
        EXPECT_EQ(encoding.hasBom, expected.hasBom);
        EXPECT_EQ(encoding.codePage, expected.codePage);
    }

    // The same sentences as the whole read.
    std::u16string text;
    mv::TextEncoding encoding;
    std::u16string error;
    EXPECT_FALSE(mv::readDecodedFile(dir.file(u"missing.txt"), 0, {}, text, encoding, error));
    EXPECT_EQ(error, u"The file could not be opened.");
    // The path still holds the last case, 17 MiB long, so a limit of 3 bytes refuses it.
    EXPECT_FALSE(mv::readDecodedFile(path, 3, {}, text, encoding, error));
    EXPECT_EQ(error.substr(0, std::u16string(LimitSentence).size()), LimitSentence);
    EXPECT_TRUE(text.empty());
}

namespace {

// Dense text of characters of one to four bytes between short runs of ASCII, so that wherever
// the file is cut into parts, some cuts fall inside characters at every one of their bytes.
std::string denseUtf8(size_t size, unsigned seed) {
    // The pieces are one to four bytes long per character, up to the highest code point, U+10FFFF.
    // Their differing lengths keep the characters from lining up with part sizes that are powers
    // of two.
    const char* const pieces[] = {"ab",           "\xC3\xA9",        "\xD0\xBC\xD0\xB8",
                                  "\xE2\x82\xAC", "\xE4\xB8\xAD",    "\xF0\x9F\x98\x80",
                                  ";\r\n",        "\xF4\x8F\xBF\xBF"};
    std::string text;
    // The longest piece has four bytes and is added at size - 1 at the latest, so the text ends at
    // size + 3 at most and the reserve is enough.
    text.reserve(size + 4);
    unsigned state = seed;
    while (text.size() < size) { // the last character may go past `size`
        // A linear congruential generator whose unsigned arithmetic wraps by definition, so a seed
        // gives the same text in each run. The low bits of such a generator repeat quickly, hence
        // the shift: seed 1 gives 1103527590, shifted 16838, and modulo 8 that picks piece 6, the
        // line break.
        state = state * 1103515245u + 12345u;
        text += pieces[(state >> 16) % 8];
    }
    return text;
}

} // namespace

// Reading and decoding parts of the file on several threads at once gives what one thread
// gives, and what reading whole and decoding gives: for text whose characters the parts cut at
// every byte, and for faults that make it no UTF-8 at all, found late in the file.
TEST(ReadDecodedFile, PartsOnSeveralThreadsGiveWhatOneGives) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::string dense = denseUtf8(3u << 20, 1);
    const std::string large = denseUtf8((9u << 20) + 7, 2);
    // Inserts and so lengthens the text. The spot may lie inside a character, which does no harm
    // to the cases: an extra 0x80 or 0xE9 leaves the text malformed wherever it lands.
    const auto with = [](std::string text, size_t at, const std::string& bytes) {
        text.insert(at, bytes);
        return text;
    };
    const Case cases[] = {
        {"dense", dense},
        {"dense, parts of another size", large},
        {"ASCII", std::string((5u << 20) + 1, 'x')},
        {"an ANSI byte near the end", with(dense, dense.size() - 100, "\xE9")},
        {"an encoded surrogate in the middle", with(large, large.size() / 2, "\xED\xA0\x80")},
        {"a continuation byte too many", with(dense, dense.size() / 3, "\x80")},
        {"cut off at the very end", dense + "\xF0\x9F\x98"},
    };
    TempDir dir;
    const std::u16string path = dir.file(u"parts.csv");
    mv::DecodeOptions options;
    options.ansiCodePage = 1252;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(mv::test::writeBytes(path, c.bytes));
        mv::TextEncoding expected;
        // The reference is decoded from the bytes in memory, so it depends neither on the file
        // read nor on a thread count.
        const std::u16string wholeText =
            mv::decodeText(c.bytes.data(), c.bytes.size(), options, expected);
        // One thread is in the list too, so the path without parts is held against the same
        // reference as the parallel ones.
        for (const unsigned threads : {1u, 2u, 3u, 8u}) {
            std::u16string text = u"old";
            std::u16string error;
            mv::TextEncoding encoding;
            ASSERT_TRUE(
                mv::detail::readDecodedFile(path, 0, options, text, encoding, error, threads))
                << threads;
            EXPECT_TRUE(error.empty());
            ASSERT_TRUE(text == wholeText) << threads << " threads";
            EXPECT_EQ(encoding.name, expected.name) << threads;
            EXPECT_EQ(encoding.codePage, expected.codePage) << threads;
        }
        // The public read under MV_THREADS=1 and with every core.
        for (const char* budget : {"1", static_cast<const char*>(nullptr)}) {
            // A named local, so that the budget lasts until the end of the pass and covers the
            // read below.
            const mv::test::ThreadBudget threads(budget);
            std::u16string text;
            std::u16string error;
            mv::TextEncoding encoding;
            ASSERT_TRUE(mv::readDecodedFile(path, 0, options, text, encoding, error));
            EXPECT_TRUE(text == wholeText) << (budget != nullptr ? budget : "all");
        }
    }
}

// The parts themselves, without the whole read that a fault falls back to: well-formed text
// is decoded on every thread count (so a cut that lands inside a character is taken whole by
// one of its parts), and a fault is reported, not decoded past.
TEST(ReadDecodedFile, PartsDecodeWellFormedTextWithoutFallingBack) {
    TempDir dir;
    const std::u16string path = dir.file(u"parts.txt");
    for (const unsigned seed : {3u, 4u}) {
        // The seed changes the length as well as the content, 3003 extra bytes for seed 3 and 4004
        // for seed 4, so the cuts fall at other places in the two texts.
        const std::string bytes = denseUtf8((3u << 20) + seed * 1001, seed);
        ASSERT_TRUE(mv::test::writeBytes(path, bytes));
        const std::u16string expected = mv::platform::fromUtf8(bytes);
        for (const unsigned threads : {2u, 3u, 8u}) {
            mv::platform::File file =
                mv::platform::File::open(path, mv::platform::File::Mode::Read);
            // The parts are decoded behind what the string already holds. A caller who wants only
            // the file's text must pass an empty string.
            std::u16string text = u"kept";
            EXPECT_EQ(mv::detail::readUtf8InParts(file, bytes.size(), threads, text),
                      mv::detail::PartsRead::Done)
                << threads;
            EXPECT_TRUE(text == u"kept" + expected) << threads;
        }
        // A file shorter than the size asked for is a failed read.
        {
            mv::platform::File file =
                mv::platform::File::open(path, mv::platform::File::Mode::Read);
            std::u16string text;
            // The parts are laid out from the size passed in, not from the file's real length.
            // Five bytes too many leave a read short, which must be told apart from a fault in the
            // text.
            EXPECT_EQ(mv::detail::readUtf8InParts(file, bytes.size() + 5, 3, text),
                      mv::detail::PartsRead::ReadFailed);
        }
        std::string faulty = bytes;
        // The byte 0xFF occurs nowhere in UTF-8, so this is a fault whatever stood at the middle.
        // Overwriting keeps the length, so the read itself succeeds and only the decode can fail.
        faulty[faulty.size() / 2] = '\xFF';
        ASSERT_TRUE(mv::test::writeBytes(path, faulty));
        mv::platform::File file = mv::platform::File::open(path, mv::platform::File::Mode::Read);
        std::u16string text;
        EXPECT_EQ(mv::detail::readUtf8InParts(file, faulty.size(), 3, text),
                  mv::detail::PartsRead::NotUtf8);
    }
}

// What works along the parts' decode is told of every part's bytes once, and of every unit of the
// text once, in chunks that follow each other within a part on one slot, and each round's end
// comes after its parts' chunks; for parts and chunks whose edges cut characters at every byte.
TEST(ReadDecodedFile, WorkAlongTheDecodeSeesEveryChunkOnce) {
    TempDir dir;
    const std::u16string path = dir.file(u"along.txt");
    const std::string bytes = denseUtf8((200u << 10) + 3, 5);
    ASSERT_TRUE(mv::test::writeBytes(path, bytes));
    const std::u16string expected = mv::platform::fromUtf8(bytes);
    struct Shape {
        unsigned threads;
        mv::detail::PartSizes sizes;
    };
    // Members left out of a braces list are zero. The last shape passes zeros for both sizes,
    // which leaves them to the reader.
    const Shape shapes[] = {{2, {997, 101}}, {3, {4096, 4096}}, {8, {1500, 333}}, {5, {0, 0}}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(testing::Message()
                     << shape.threads << " threads, parts of " << shape.sizes.partBytes
                     << ", chunks of " << shape.sizes.chunkBytes);
        // `from` and `to` count UTF-16 units from the start of the whole text, not of the part,
        // and `to` is exclusive.
        struct Chunk {
            size_t part, from, to;
            bool last;
        };
        // One list for each slot: the decoding threads report at the same time, and since a slot's
        // calls follow each other, appending to its own list needs no lock.
        std::vector<std::vector<Chunk>> slots(shape.threads);
        std::vector<std::string> partBytes;
        std::vector<std::pair<size_t, size_t>> rounds; // units, parts done
        std::u16string head;
        bool chunkTextRight = true;
        mv::DecodeAlong along;
        // Runs before the parts are reported and tells how many there will be. Returning true
        // accepts the work along; `first` is only a view, so its text is copied for the checks
        // after the read.
        along.start = [&](std::u16string_view first, size_t size, size_t parts, unsigned count) {
            head = first;
            EXPECT_EQ(size, bytes.size());
            EXPECT_EQ(count, shape.threads);
            // The list gets its full length here because partRead writes by index from several
            // threads; growing it there would move elements under another thread.
            partBytes.assign(parts, std::string());
            return true;
        };
        // Gets the raw bytes of a part, before decoding, so a character cut by the edge shows up
        // as loose bytes at the end of one part and the start of the next.
        along.partRead = [&](size_t part, const char* from, size_t length) {
            partBytes[part] = std::string(from, length);
        };
        along.chunkDecoded = [&](unsigned slot, size_t part, const char16_t* text, size_t from,
                                 size_t to, bool last) {
            slots[slot].push_back({part, from, to, last});
            // `text` points to the start of the whole text, so the same offsets serve for the
            // chunk and for the expected text.
            if (std::u16string_view(text + from, to - from) !=
                std::u16string_view(expected).substr(from, to - from)) {
                chunkTextRight = false;
            }
        };
        along.roundDone = [&](const char16_t* text, size_t units, size_t partsDone) {
            // At the end of a round everything up to `units` must be in place without a gap, so
            // the prefix is compared from the start and not just the part that is new.
            EXPECT_TRUE(std::u16string_view(text, units) ==
                        std::u16string_view(expected).substr(0, units));
            rounds.push_back({units, partsDone});
        };
        along.abandoned = [] { ADD_FAILURE() << "a read of well-formed text given up"; };
        std::u16string text;
        std::u16string error;
        mv::TextEncoding encoding;
        ASSERT_TRUE(mv::detail::readDecodedFile(path, 0, {}, text, encoding, error, shape.threads,
                                                &along, shape.sizes));
        ASSERT_TRUE(text == expected);
        EXPECT_TRUE(chunkTextRight);
        EXPECT_TRUE(std::u16string_view(expected).substr(0, head.size()) == head);
        // The head must be a useful sample and not just a correct prefix; an empty one would pass
        // the check above.
        EXPECT_GE(head.size(), 1000u);
        std::string joined;
        // Joining by index shows that part numbers follow the file's order and that the parts
        // neither overlap nor leave a gap.
        for (const std::string& part : partBytes) {
            EXPECT_FALSE(part.empty());
            joined += part;
        }
        EXPECT_TRUE(joined == bytes);
        // Every unit in exactly one chunk; a part's chunks on one slot, in order, the last marked.
        std::vector<Chunk> all;
        for (const std::vector<Chunk>& chunks : slots) {
            for (size_t i = 0; i < chunks.size(); ++i) {
                // Looks at the next entry on the same slot. If a slot took parts 0, 0, 4, this is
                // true, false, false, so the marks must read false, true, true. A part spread over
                // two slots would lack its mark on the first and fail.
                const bool partGoesOn =
                    i + 1 < chunks.size() && chunks[i + 1].part == chunks[i].part;
                EXPECT_EQ(chunks[i].last, !partGoesOn) << "part " << chunks[i].part;
                if (partGoesOn) {
                    EXPECT_EQ(chunks[i].to, chunks[i + 1].from);
                }
                all.push_back(chunks[i]);
            }
        }
        // Chunks from different slots are brought into text order. The tie on `to` puts an empty
        // chunk first: 5 to 5, then 5 to 9 can be walked, while the other order would find a start
        // of 5 with 9 already covered.
        std::sort(all.begin(), all.end(), [](const Chunk& a, const Chunk& b) {
            return a.from < b.from || (a.from == b.from && a.to < b.to);
        });
        size_t covered = 0;
        for (const Chunk& chunk : all) {
            // A start above `covered` is a gap and one below it an overlap, so this one comparison
            // catches both.
            EXPECT_EQ(chunk.from, covered);
            covered = chunk.to;
        }
        EXPECT_EQ(covered, expected.size());
        ASSERT_FALSE(rounds.empty());
        EXPECT_EQ(rounds.back().first, expected.size());
        EXPECT_EQ(rounds.back().second, partBytes.size());
        for (size_t i = 1; i < rounds.size(); ++i) {
            // Progress may stand still between rounds but never goes back, so work along can treat
            // earlier prefixes as settled unless the read is abandoned.
            EXPECT_GE(rounds[i].first, rounds[i - 1].first);
            EXPECT_GE(rounds[i].second, rounds[i - 1].second);
        }
    }
    // A file that turns out not to be UTF-8 late: the work along hears that the read gave up,
    // once and after its last round, and the text is read again whole.
    std::string faulty = bytes;
    // So near the end, the fault is met only after many parts of 4096 bytes have been decoded and
    // reported.
    faulty.insert(faulty.size() - 300, "\xFF");
    ASSERT_TRUE(mv::test::writeBytes(path, faulty));
    mv::TextEncoding wholeEncoding;
    const std::u16string wholeText =
        mv::decodeText(faulty.data(), faulty.size(), mv::DecodeOptions{}, wholeEncoding);
    int rounds = 0;
    int givenUp = 0;
    mv::DecodeAlong along;
    along.start = [](std::u16string_view, size_t, size_t, unsigned) { return true; };
    along.partRead = [](size_t, const char*, size_t) {};
    along.chunkDecoded = [](unsigned, size_t, const char16_t*, size_t, size_t, bool) {};
    along.roundDone = [&](const char16_t*, size_t, size_t) {
        // Once the read has been given up, no further round may be announced.
        EXPECT_EQ(givenUp, 0);
        ++rounds;
    };
    along.abandoned = [&] { ++givenUp; };
    std::u16string text;
    std::u16string error;
    mv::TextEncoding encoding;
    // The call still succeeds, because the fallback supplies the text. Only `abandoned` tells the
    // work along that the prefixes it was shown do not belong to the final text and that its
    // results must be dropped.
    ASSERT_TRUE(mv::detail::readDecodedFile(path, 0, {}, text, encoding, error, 3, &along,
                                            {4096, 1000, 0}));
    EXPECT_TRUE(text == wholeText);
    EXPECT_EQ(givenUp, 1);
    // Shows that rounds really were reported before the fault; otherwise the order checked in
    // roundDone would hold without a single call.
    EXPECT_GT(rounds, 3);
}

TEST(SizeLimits, ConfiguredAndDefault) {
    const int64_t fallback = mv::defaultSizeLimit();
    EXPECT_GE(fallback, 500000000);
    EXPECT_LE(fallback, 1073741824);
    uint64_t memory = 0;
    // From 8 GiB of memory on, the default is its upper bound of 1 GiB. Where the memory size
    // cannot be found out, only the range above is checked.
    if (mv::platform::physicalMemory(memory) && memory >= 8ull << 30) {
        EXPECT_EQ(fallback, 1073741824);
    }

    TempDir dir;
    const std::u16string ini = dir.file(u"mirovel.ini");
    mv::detail::resetSettingsStore();
    mv::setPluginIniPath(ini);
    struct Case {
        const char* value;
        int64_t limit;
    };
    // Only a whole, non-negative number counts. "12abc" is not read as 12, and a negative or empty
    // value gives the default. 0 is kept as 0, which the reads take as no limit, and 5000000000
    // needs 64 bits.
    const Case cases[] = {
        {"0", 0},          {"12345", 12345}, {"5000000000", 5000000000LL},
        {"abc", fallback}, {"-5", fallback}, {"12abc", fallback},
        {"", fallback},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(mv::test::writeBytes(ini, std::string("[mirovel]\nmax-file-size=") + c.value +
                                                  "\n; padding " + c.value + "\n"));
        // The store is reset and given its path again after the file is written, so the load below
        // starts afresh with this case's value.
        mv::detail::resetSettingsStore();
        mv::setPluginIniPath(ini);
        EXPECT_EQ(mv::loadSizeLimit(), c.limit) << c.value;
    }
    mv::detail::resetSettingsStore();
    EXPECT_EQ(mv::loadSizeLimit(), fallback);
}

TEST(WriteFileSafely, WritesAndReplaces) {
    TempDir dir;
    const std::u16string path = dir.file(u"out.txt");
    ASSERT_TRUE(mv::writeFileSafely(path, "first"));
    EXPECT_EQ(mv::test::fileContents(path), "first");
    // A longer text and then an empty one replace the first, so remains of the old content would
    // show either way.
    ASSERT_TRUE(mv::writeFileSafely(path, "second, longer"));
    EXPECT_EQ(mv::test::fileContents(path), "second, longer");
    ASSERT_TRUE(mv::writeFileSafely(path, ""));
    EXPECT_EQ(mv::test::fileContents(path), "");
    // A temporary file left behind by one of the three writes would appear in this listing.
    EXPECT_EQ(mv::test::folderEntries(dir.path()), std::vector<std::string>{"out.txt"});

    // A bare file name lives in the current folder.
    const fs::path previous = fs::current_path();
    // A name without a folder part must still get its temporary file in a folder that can be
    // written. The first write creates the file and the second replaces it.
    fs::current_path(toPath(dir.path()));
    const bool first = mv::writeFileSafely(u"rel.txt", "one");
    const bool second = mv::writeFileSafely(u"rel.txt", "two");
    // The current folder belongs to the whole process, so it is put back before the results are
    // checked. Windows also cannot delete a folder that is current, which would hinder the cleanup
    // of `dir`.
    fs::current_path(previous);
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    EXPECT_EQ(mv::test::fileContents(dir.file(u"rel.txt")), "two");
    EXPECT_EQ(mv::test::folderEntries(dir.path()),
              (std::vector<std::string>{"out.txt", "rel.txt"}));
}

TEST(WriteFileSafely, FailuresLeaveTheTargetAndNoTemporaryFile) {
    TempDir dir;
    // A target that is a folder.
    const std::u16string folder = dir.file(u"sub");
    fs::create_directory(toPath(folder));
    EXPECT_FALSE(mv::writeFileSafely(folder, "x"));
    EXPECT_TRUE(fs::is_directory(toPath(folder)));
    // A missing folder.
    EXPECT_FALSE(mv::writeFileSafely(dir.file(u"missing/out.txt"), "x"));
    // Neither the missing folder nor a temporary file was created by the two failed writes.
    EXPECT_EQ(mv::test::folderEntries(dir.path()), std::vector<std::string>{"sub"});

    // A target held open without delete sharing: Windows refuses to replace it, POSIX may.
    const std::u16string target = dir.file(u"held.txt");
    ASSERT_TRUE(mv::test::writeBytes(target, "old"));
    {
        mv::platform::File held =
            mv::platform::File::open(target, mv::platform::File::Mode::ReadShared);
        ASSERT_TRUE(held.isOpen());
        // The outcome depends on the platform, so the content is held against the returned value:
        // true must mean the new text and false the untouched old one.
        const bool written = mv::writeFileSafely(target, "new");
        held.close();
        EXPECT_EQ(mv::test::fileContents(target), written ? "new" : "old");
    }
    EXPECT_EQ(mv::test::folderEntries(dir.path()), (std::vector<std::string>{"held.txt", "sub"}));
}

TEST(WriteFileSafely, ReadOnlyFolder) {
    TempDir dir;
    const std::u16string folder = dir.file(u"ro");
    fs::create_directory(toPath(folder));
    const std::u16string target = folder + u"/t.txt";
    ASSERT_TRUE(mv::test::writeBytes(target, "old"));
    // Only the folder loses its write permission, not the file. An attempt to overwrite the file
    // in place could therefore still succeed on POSIX, and the old content below shows that none
    // was made.
    fs::permissions(toPath(folder), fs::perms::owner_read | fs::perms::owner_exec);
    // A probe finds out whether the permission has any effect; an administrator on POSIX, for
    // example, can write regardless.
    const bool canWrite = mv::test::writeBytes(folder + u"/probe", "p");
    if (canWrite) {
        fs::remove(toPath(folder + u"/probe"));
        fs::permissions(toPath(folder), fs::perms::owner_all);
        GTEST_SKIP() << "this user may write into read-only folders";
    }
    EXPECT_FALSE(mv::writeFileSafely(target, "new"));
    // The permissions come back before the checks, so that the folder can be emptied when `dir` is
    // cleaned up; the skipping branch does the same.
    fs::permissions(toPath(folder), fs::perms::owner_all);
    EXPECT_EQ(mv::test::fileContents(target), "old");
    EXPECT_EQ(mv::test::folderEntries(folder), std::vector<std::string>{"t.txt"});
}

namespace {
// Takes the place of the replacing step and touches neither file, so what happens afterwards is
// the work of writeFileSafely alone.
bool failingReplace(std::u16string_view, std::u16string_view) {
    return false;
}
bool failingMove(std::u16string_view, std::u16string_view) {
    return false;
}
// ReplaceFileW's documented failure: the target is gone and the replacement keeps its name.
bool replaceThatRemovesTheTarget(std::u16string_view target, std::u16string_view) {
    // The deletion comes before the failure is reported, so the caller finds no target when it
    // decides what to do with the temporary file.
    mv::platform::deleteFile(target);
    return false;
}
} // namespace

TEST(WriteFileSafely, WhenBothReplacingStepsFail) {
    TempDir dir;
    const std::u16string target = dir.file(u"t.txt");
    ASSERT_TRUE(mv::test::writeBytes(target, "old"));
    // The braces hold the replacing step and then the move, in place of the platform's own. The
    // target survives both failures here, so the temporary file is of no more use and must be
    // removed.
    EXPECT_FALSE(mv::detail::writeFileSafely(target, "new", {failingReplace, failingMove}));
    EXPECT_EQ(mv::test::fileContents(target), "old");
    EXPECT_EQ(mv::test::folderEntries(dir.path()), std::vector<std::string>{"t.txt"});

    // With the target gone, the temporary file holds the only copy of the data and stays.
    EXPECT_FALSE(
        mv::detail::writeFileSafely(target, "new", {replaceThatRemovesTheTarget, failingMove}));
    const std::vector<std::string> left = mv::test::folderEntries(dir.path());
    // Stops the test unless exactly one file is left, since the lines below read the first entry.
    ASSERT_EQ(left.size(), 1u);
    // Only the prefix of the temporary name is fixed enough to compare; the content then proves
    // that this file holds the new data.
    EXPECT_EQ(left[0].substr(0, 3), "mvt");
    EXPECT_EQ(mv::test::fileContents(dir.file(mv::test::u16(left[0]))), "new");
}
