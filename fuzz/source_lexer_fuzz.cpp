// libFuzzer target: the Source view's line index, lexers and caret arithmetic. The state-only
// pass must end every line where the classifying pass does, every class is one of the eight,
// and every position a walk returns lies inside its line.
#include "doc/source_caret.h"
#include "doc/source_lexer.h"
#include "doc/source_lines.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first byte picks the language, the tab width and the delimiter; the rest is one unit
    // per byte, dense in the characters the lexers look at.
    const auto language = static_cast<mv::SourceLanguage>(data[0] % 3);
    const int32_t tabWidth = (data[0] >> 2) % 9;
    const char16_t delimiter = static_cast<char16_t>(data[1] == 0 ? u',' : data[1]);
    const std::u16string text(data + 2, data + size);
    const mv::SourceLines lines = mv::buildSourceLines(text, tabWidth);
    const mv::SourceLexer lexer{language, delimiter};
    const std::vector<uint8_t> states = mv::buildLineStates(text, lines, lexer);
    check(states.size() == lines.count() && states[0] == 0);
    std::vector<mv::SourceClass> classes;
    for (size_t line = 0; line < lines.count(); ++line) {
        const uint32_t start = lines.starts[line];
        const uint32_t end = mv::sourceLineEnd(text, lines, static_cast<int64_t>(line));
        check(start <= end && end <= text.size());
        classes.assign(end - start, mv::SourceClass::Text);
        const uint8_t after = lexer.lex(text, states[line], start, end, line == 0, classes.data());
        if (line + 1 < lines.count()) {
            check(after == states[line + 1]);
        }
        for (mv::SourceClass cls : classes) {
            check(static_cast<int>(cls) <= 7);
        }
        const uint32_t stop = mv::sourcePositionAtColumn(text, start, end, data[1], tabWidth);
        check(stop >= start && stop <= end);
    }
    for (uint64_t caret = 0; caret <= text.size(); caret += 1 + text.size() / 16) {
        check(mv::sourceStepLeft(text, caret) <= caret);
        check(mv::sourceStepRight(text, caret) >= caret);
        const uint64_t moved =
            mv::sourceCaretOnLine(text, lines, caret, mv::sourceLineOf(lines, caret) + 1, tabWidth);
        check(moved <= text.size());
        uint64_t from = 0;
        uint64_t to = 0;
        if (mv::sourceWordAt(text, caret, from, to)) {
            check(from <= caret && caret < to && to <= text.size());
        }
    }
    return 0;
}
