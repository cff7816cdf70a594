// The own UTF-8 codec: the conversions of code page 65001 with the system's replacement rules,
// and the strict decoder that both builds use as the fast path for well-formed input.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace mv::platform::detail {

// The forms of the strict decoder, each giving the same text: plain code, the SSSE3 block
// decoder, the same with its runs of Western text in AVX2, and blocks of 64 bytes in AVX-512
// (VBMI and VBMI2), where a window of other scripts takes one step.
enum class Utf8Decoder { Scalar = 0, Ssse3 = 1, Avx2 = 2, Avx512 = 3 };
// The form the strict decoders take: the best the processor has (asked once), at most the cap.
Utf8Decoder utf8DecoderInUse();
// Caps the form for the whole process (Avx512, the default, caps nothing): for tests and fuzzing,
// which hold every form the processor has against the reference.
void capUtf8Decoder(Utf8Decoder most);

// UTF-8 to UTF-16 as MultiByteToWideChar(65001, 0) does it: each maximal ill-formed subpart
// (overlong forms, encoded surrogates, code points above U+10FFFF, cut-off sequences) becomes
// one U+FFFD.
std::u16string utf8ToText(const char* bytes, size_t length);

// Decodes strictly well-formed UTF-8 into `text` and returns true; returns false (with `text`
// unspecified) at the first ill-formed sequence.
bool utf8ToTextStrict(const char* bytes, size_t length, std::u16string& text);
// The same, appending to `text`: well-formed UTF-8 decoded piece by piece, each piece ending
// where a character ends, gives the text of the whole. On false the appended part is unspecified.
bool appendUtf8Strict(const char* bytes, size_t length, std::u16string& text);
// appendUtf8Strict in `slices` slices on threads of their own, each decoded into its place in
// the text, with the same result. utf8ToTextStrict takes this path for large input.
bool appendUtf8StrictSliced(const char* bytes, size_t length, std::u16string& text,
                            unsigned slices);
// The slices for `length` bytes with at least `perSlice` each: one per usable core, but one in all
// on fewer than four cores, where the counting pass would eat most of what a second thread gains.
unsigned utf8SliceCount(size_t length, size_t perSlice);
// The length of the longest prefix that does not end inside a character whose lead byte promises
// more bytes than remain; the rest (at most three bytes) belongs to the next piece. Bytes that are
// ill-formed anyway are left for the decoder to refuse.
size_t completeUtf8Prefix(const char* bytes, size_t length);

// The UTF-16 length that well-formed UTF-8 decodes to: one unit per byte that is not a
// continuation byte, one more per four-byte lead. Continuation bytes count nothing, so moving a
// cut past them leaves the counts of the pieces on both sides as they were.
size_t utf16UnitsOfUtf8(const char* bytes, size_t length);
// Decodes strictly well-formed UTF-8 into exactly `units` units at `out`; false when the bytes
// are ill-formed or decode to another length (nothing beyond out + units is written).
bool decodeUtf8StrictInto(const char* bytes, size_t length, char16_t* out, size_t units);
// Grows `text` by `units` units that `fill` writes (it may run threads that write parts of
// them) without a zero fill first, so that whoever writes a page first faults it in. When
// `fill` returns false the text keeps only its old part.
bool appendFilled(std::u16string& text, size_t units, const std::function<bool(char16_t*)>& fill);
// appendFilled for a fill that learns as it goes how much it writes: it gets room for `room`
// units after the text's own, sets `used` to the units it wrote from the start of that room, and
// returns whether it succeeded; the text keeps those units either way.
bool appendFilledPrefix(std::u16string& text, size_t room,
                        const std::function<bool(char16_t*, size_t&)>& fill);

// UTF-16 to UTF-8 as WideCharToMultiByte(65001, 0) does it: a lone surrogate becomes U+FFFD.
std::string textToUtf8(std::u16string_view text);
// Whether the text has a surrogate that is not part of a pair: the one thing UTF-8 has no bytes
// for, which textToUtf8 replaces.
bool hasLoneSurrogate(std::u16string_view text);

} // namespace mv::platform::detail
