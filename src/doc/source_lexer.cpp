// The Source view's JSON, XML and delimited-text lexers, with and without classes.
#include "doc/source_lexer.h"

#include "doc/unit_scan.h"

#include <algorithm>

namespace mv {
namespace {

using namespace source_state;

// A multi-unit literal at `position`, matched against the whole text (it may run past the
// range being lexed).
bool literalAt(std::u16string_view text, size_t position, std::u16string_view literal) {
    // The position is tested first because the subtraction is unsigned and would wrap for a
    // position past the end. With at least literal.size() units left, compare then looks at
    // exactly that many.
    return position <= text.size() && text.size() - position >= literal.size() &&
           text.compare(position, literal.size(), literal) == 0;
}

// ASCII digits only; a digit from another script counts as ordinary text in both the JSON and the
// delimited lexer.
bool isDigit(char16_t unit) {
    return unit >= u'0' && unit <= u'9';
}

// Line breaks are not blanks here. The ranges buildLineStates passes stop before CR and LF, so
// blank and tab are the separators that occur inside a line.
bool isBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t';
}

// Writes one class for the units of [position, position + count) that lie inside the range.
class ClassWriter {
public:
    // The array belongs to the caller and must hold to - from entries, since entry 0 stands for
    // unit `from`.
    ClassWriter(SourceClass* classes, size_t from, size_t to)
        : classes_(classes), from_(from), to_(to) {}
    // Only the upper end is clipped, so `position` must not lie before `from`. The clipping lets
    // callers pass the full length of a literal that runs past the range: with to = 10, marking
    // "-->" at 9 writes one class.
    void mark(size_t position, size_t count, SourceClass cls) const {
        const size_t end = std::min(position + count, to_);
        for (size_t i = position; i < end; ++i) {
            classes_[i - from_] = cls;
        }
    }

private:
    SourceClass* classes_;
    size_t from_;
    size_t to_;
};

// --- JSON ---------------------------------------------------------------------------------

bool isJsonNumberUnit(char16_t unit) {
    // Deliberately loose: it gathers the run that looks like a number without checking its
    // grammar, so 1.5e-3 is one token of six units and 1-2 is one token too.
    return isDigit(unit) || unit == u'.' || unit == u'e' || unit == u'E' || unit == u'+' ||
           unit == u'-';
}

bool isJsonPunct(char16_t unit) {
    return unit == u'{' || unit == u'}' || unit == u'[' || unit == u']' || unit == u',' ||
           unit == u':';
}

// The end of a string that opens at `open`: after its closing quote, or the range end.
size_t jsonStringEnd(std::u16string_view text, size_t open, size_t to) {
    size_t i = open + 1;
    for (;;) {
        // The search takes three units and only two matter, so the backslash fills the last place
        // twice.
        i = detail::findAnyOf3(text.data(), i, to, u'"', u'\\', u'\\', text.size());
        if (i >= to) {
            return to;
        }
        // Escaped quotes never get here, because the step below jumps over them. In "a\"b" with
        // the opening quote at 0, the backslash at 2 moves the search to 4, the quote at 5 closes
        // and 6 is returned.
        if (text[i] == u'"') {
            return i + 1;
        }
        i += 2; // a backslash escapes the next unit
    }
}

// The pass without classes jumps between the units that can change the state: a star inside a
// comment, a quote or a slash outside. It must end in the same state as jsonClasses for every
// range, because line states built here are the starting states for lexing with classes.
uint8_t jsonStates(std::u16string_view text, uint8_t state, size_t from, size_t to) {
    const char16_t* units = text.data();
    size_t i = from;
    while (i < to) {
        if (state == JsonBlockComment) {
            const size_t star = detail::findUnit(units, i, to, u'*', text.size());
            if (star >= to) {
                return state;
            }
            if (literalAt(text, star, u"*/")) {
                state = 0;
                i = star + 2;
            } else {
                i = star + 1;
            }
            continue;
        }
        const size_t found = detail::findAnyOf3(units, i, to, u'"', u'/', u'/', text.size());
        if (found >= to) {
            return state;
        }
        if (units[found] == u'"') {
            i = jsonStringEnd(text, found, to);
        } else if (literalAt(text, found, u"//")) {
            // A line comment takes the rest of the range, so nothing after it can open a block
            // comment. The state is still 0 here, and the next line is unaffected.
            return state;
        } else if (literalAt(text, found, u"/*")) {
            state = JsonBlockComment;
            i = found + 2;
        } else {
            i = found + 1;
        }
    }
    return state;
}

// Walks token by token and gives each unit of the range a class. The order of the tests matters
// little between tokens, as their first units differ, but strings and the state changes must
// follow the rules of jsonStates.
uint8_t jsonClasses(std::u16string_view text, uint8_t state, size_t from, size_t to,
                    const ClassWriter& out) {
    size_t i = from;
    while (i < to) {
        if (state == JsonBlockComment) {
            if (literalAt(text, i, u"*/")) {
                out.mark(i, 2, SourceClass::Comment);
                state = 0;
                i += 2;
            } else {
                out.mark(i++, 1, SourceClass::Comment);
            }
            continue;
        }
        const char16_t unit = text[i];
        if (unit == u'"') {
            const size_t end = jsonStringEnd(text, i, to);
            // Looks past blanks for the colon without consuming them: in "a" : 1 the three units
            // of the string become Attr, and the loop goes on at the blank after it. The look
            // ahead stops at the range end, so a colon on the next line does not make a key.
            size_t next = end;
            while (next < to && isBlank(text[next])) {
                ++next;
            }
            // A string followed by a colon is a key.
            const bool key = next < to && text[next] == u':';
            out.mark(i, end - i, key ? SourceClass::Attr : SourceClass::String);
            i = end;
        } else if (unit == u'-' || isDigit(unit)) {
            size_t end = i + 1;
            while (end < to && isJsonNumberUnit(text[end])) {
                ++end;
            }
            out.mark(i, end - i, SourceClass::Number);
            i = end;
        } else if (literalAt(text, i, u"true") || literalAt(text, i, u"null")) {
            out.mark(i, 4, SourceClass::Keyword);
            i += 4;
        } else if (literalAt(text, i, u"false")) {
            out.mark(i, 5, SourceClass::Keyword);
            i += 5;
        } else if (literalAt(text, i, u"//")) {
            // Marks through to the range end and leaves at once, as no unit after the slashes can
            // be another token.
            out.mark(i, to - i, SourceClass::Comment);
            return state;
        } else if (literalAt(text, i, u"/*")) {
            out.mark(i, 2, SourceClass::Comment);
            state = JsonBlockComment;
            i += 2;
        } else {
            // Whatever no branch recognised, malformed input included, advances by one unit, so
            // the loop ends for any text.
            out.mark(i++, 1, isJsonPunct(unit) ? SourceClass::Punct : SourceClass::Text);
        }
    }
    return state;
}

// --- XML ----------------------------------------------------------------------------------

// The markup that `<` at `position` opens in content: its length, class and next state.
struct XmlOpening {
    size_t length;
    SourceClass cls;
    uint8_t next;
};

// The longest openings are tested first. A comment and a CDATA section also begin with <! and
// would otherwise be taken for declarations, which end at the first > rather than at their own
// closing literal.
XmlOpening xmlOpening(std::u16string_view text, size_t position) {
    if (literalAt(text, position, u"<!--")) {
        return {4, SourceClass::Comment, XmlComment};
    }
    if (literalAt(text, position, u"<![CDATA[")) {
        return {9, SourceClass::Keyword, XmlCdata};
    }
    if (literalAt(text, position, u"<!")) {
        return {2, SourceClass::Keyword, XmlDeclaration};
    }
    if (literalAt(text, position, u"<?") || literalAt(text, position, u"</")) {
        return {2, SourceClass::Punct, XmlTagName};
    }
    // A plain < is consumed alone, so the tag name begins with the very next unit.
    return {1, SourceClass::Punct, XmlTagName};
}

// The counterpart of xmlClasses without classes: each state searches for the few units that can
// end it. A transition added to one of the two must be added to the other, or lines would start in
// a state that the drawn classes contradict.
uint8_t xmlStates(std::u16string_view text, uint8_t state, size_t from, size_t to) {
    const char16_t* units = text.data();
    size_t i = from;
    while (i < to) {
        // The single-unit cases leave the position of the state-changing unit in `found`, and the
        // shared tail steps past it. Cases that consume longer literals set `i` themselves and
        // continue. A value of `to` means the state lasts through the range.
        size_t found = to;
        switch (state) {
        case XmlContent:
            found = detail::findUnit(units, i, to, u'<', text.size());
            if (found < to) {
                const XmlOpening opening = xmlOpening(text, found);
                state = opening.next;
                i = found + opening.length;
                continue;
            }
            break;
        case XmlComment:
        case XmlCdata: {
            const bool comment = state == XmlComment;
            // Searches for the first unit of the closing literal, then checks the whole of it.
            // After a miss it advances one unit, so in ---> the first dash fails and the second
            // one closes the comment.
            found = detail::findUnit(units, i, to, comment ? u'-' : u']', text.size());
            if (found < to) {
                if (literalAt(text, found, comment ? u"-->" : u"]]>")) {
                    state = XmlContent;
                    i = found + 3;
                } else {
                    i = found + 1;
                }
                continue;
            }
            break;
        }
        case XmlTagName:
            // The slash of a closing or self-closing tag needs no stop here, since it changes a
            // class but not the state.
            found = detail::findAnyOf3(units, i, to, u'>', u' ', u'\t', text.size());
            if (found < to) {
                state = units[found] == u'>' ? XmlContent : XmlAttributes;
            }
            break;
        case XmlAttributes:
            // Quotes are stops because a > inside a quoted value does not end the tag: in <a
            // b="x>y"> the value is skipped first and only the last > returns to content.
            found = detail::findAnyOf3(units, i, to, u'>', u'"', u'\'', text.size());
            if (found < to) {
                state = units[found] == u'>'   ? XmlContent
                        : units[found] == u'"' ? XmlDoubleQuoted
                                               : XmlSingleQuoted;
            }
            break;
        case XmlDoubleQuoted:
        case XmlSingleQuoted:
            // Only the quote kind that opened the value closes it, which is why the two kinds have
            // separate states: the apostrophe in "it's" is passed over.
            found = detail::findUnit(units, i, to, state == XmlDoubleQuoted ? u'"' : u'\'',
                                     text.size());
            if (found < to) {
                state = XmlAttributes;
            }
            break;
        default: // declaration
            found = detail::findUnit(units, i, to, u'>', text.size());
            if (found < to) {
                state = XmlContent;
            }
            break;
        }
        if (found >= to) {
            return state;
        }
        i = found + 1;
    }
    return state;
}

// Visits unit by unit. A branch either marks a whole literal and continues, or picks a class for
// this one unit and lets the tail mark it. The class is chosen from the state before the change,
// so closing units keep the class of what they close.
uint8_t xmlClasses(std::u16string_view text, uint8_t state, size_t from, size_t to,
                   const ClassWriter& out) {
    size_t i = from;
    while (i < to) {
        const char16_t unit = text[i];
        // The default stands for content text and for the blanks inside tags, which no branch
        // reassigns.
        SourceClass cls = SourceClass::Text;
        switch (state) {
        case XmlContent:
            if (unit == u'<') {
                const XmlOpening opening = xmlOpening(text, i);
                out.mark(i, opening.length, opening.cls);
                state = opening.next;
                i += opening.length;
                continue;
            }
            break;
        case XmlComment:
        case XmlCdata: {
            const bool comment = state == XmlComment;
            // The inside of a CDATA section is plain character data and stays Text; only its
            // opening and closing literals are drawn as Keyword.
            cls = comment ? SourceClass::Comment : SourceClass::Text;
            if (literalAt(text, i, comment ? u"-->" : u"]]>")) {
                out.mark(i, 3, comment ? SourceClass::Comment : SourceClass::Keyword);
                state = XmlContent;
                i += 3;
                continue;
            }
            break;
        }
        case XmlTagName:
            if (unit == u'>') {
                cls = SourceClass::Punct;
                state = XmlContent;
            } else if (isBlank(unit)) {
                state = XmlAttributes;
            } else {
                // For <br/> this yields Punct for <, Tag for both letters, then Punct for the
                // slash and for the >.
                cls = unit == u'/' || unit == u'?' ? SourceClass::Punct : SourceClass::Tag;
            }
            break;
        case XmlAttributes:
            if (unit == u'>') {
                cls = SourceClass::Punct;
                state = XmlContent;
            } else if (unit == u'"' || unit == u'\'') {
                cls = SourceClass::String;
                // The opening quote is already String, and the quoted states colour the closing
                // one alike, so the quotes belong to the value.
                state = unit == u'"' ? XmlDoubleQuoted : XmlSingleQuoted;
            } else if (unit == u'/' || unit == u'=' || unit == u'?') {
                cls = SourceClass::Punct;
            } else if (!isBlank(unit)) {
                cls = SourceClass::Attr;
            }
            break;
        case XmlDoubleQuoted:
        case XmlSingleQuoted:
            cls = SourceClass::String;
            if (unit == (state == XmlDoubleQuoted ? u'"' : u'\'')) {
                state = XmlAttributes;
            }
            break;
        default: // declaration
            cls = SourceClass::Keyword;
            if (unit == u'>') {
                state = XmlContent;
            }
            break;
        }
        out.mark(i++, 1, cls);
    }
    return state;
}

// --- delimited text -----------------------------------------------------------------------

// An unquoted field that reads as a number: after trimming blanks, an optional sign, digits
// with at most one decimal separator, at least one digit.
bool isNumberField(std::u16string_view text, size_t from, size_t to) {
    while (from < to && isBlank(text[from])) {
        ++from;
    }
    while (to > from && isBlank(text[to - 1])) {
        --to;
    }
    if (from < to && (text[from] == u'+' || text[from] == u'-')) {
        ++from;
    }
    int digits = 0;
    int separators = 0;
    for (size_t i = from; i < to; ++i) {
        if (isDigit(text[i])) {
            ++digits;
        } else if ((text[i] == u'.' || text[i] == u',') && separators == 0) {
            ++separators;
        } else {
            return false;
        }
    }
    return digits > 0;
}

// The end of a quoted field's inside from `i`: the closing quote's position, or `to`; a
// doubled quote inside the range is part of the field.
size_t quotedFieldEnd(std::u16string_view text, size_t i, size_t to) {
    for (;;) {
        const size_t quote = detail::findUnit(text.data(), i, to, u'"', text.size());
        if (quote >= to) {
            return to;
        }
        if (quote + 1 < to && text[quote + 1] == u'"') {
            i = quote + 2;
            continue;
        }
        return quote;
    }
}

// Serves both passes: a null `out` follows the state only, otherwise classes are written as well.
// The state carries over at the end of the range, so a quoted field can span lines.
uint8_t delimitedLex(std::u16string_view text, uint8_t state, size_t from, size_t to,
                     char16_t delimiter, bool firstLine, const ClassWriter* out) {
    size_t i = from;
    while (i < to) {
        if (state == DelimitedQuoted) {
            const size_t close = quotedFieldEnd(text, i, to);
            if (out != nullptr) {
                // The extra unit covers the closing quote. When the field does not close here,
                // `close` equals `to` and the writer clips that unit away.
                out->mark(i, close - i + 1, SourceClass::String);
            }
            if (close >= to) {
                return state;
            }
            state = 0;
            i = close + 1;
            continue;
        }
        // Delimiters and field contents do not matter for the state, so this branch goes straight
        // from quote to quote.
        if (out == nullptr) {
            // Only a quote changes the state; a quote that is the delimiter never does.
            const size_t quote =
                delimiter == u'"' ? to : detail::findUnit(text.data(), i, to, u'"', text.size());
            if (quote >= to) {
                return state;
            }
            state = DelimitedQuoted;
            i = quote + 1;
            continue;
        }
        const char16_t unit = text[i];
        // Tested before the quote, so a quote used as the delimiter is punctuation and opens
        // nothing, in agreement with the pass without classes.
        if (unit == delimiter) {
            out->mark(i++, 1, SourceClass::Punct);
        } else if (unit == u'"') {
            out->mark(i++, 1, SourceClass::String);
            state = DelimitedQuoted;
        } else {
            // The unit at `i` is neither delimiter nor quote, so the run has at least one unit and
            // the loop advances. It also stops at a quote in mid-field: in 12"x" the 12 is judged
            // alone and the quote then opens a quoted part.
            const size_t end =
                detail::findAnyOf3(text.data(), i, to, delimiter, u'"', u'"', text.size());
            // The header test comes first, so column titles that are numbers, such as years, are
            // still drawn as titles.
            const SourceClass cls = firstLine                     ? SourceClass::Attr
                                    : isNumberField(text, i, end) ? SourceClass::Number
                                                                  : SourceClass::Text;
            out->mark(i, end - i, cls);
            i = end;
        }
    }
    return state;
}

} // namespace

uint8_t lexJson(std::u16string_view text, uint8_t state, uint32_t from, uint32_t to,
                SourceClass* classes) {
    // The end is limited to the text before a pass runs. When `from` is at or past it, the loops
    // do not start and the given state comes back unchanged.
    const size_t end = std::min<size_t>(to, text.size());
    if (classes == nullptr) {
        return jsonStates(text, state, from, end);
    }
    return jsonClasses(text, state, from, end, ClassWriter(classes, from, end));
}

uint8_t lexXml(std::u16string_view text, uint8_t state, uint32_t from, uint32_t to,
               SourceClass* classes) {
    const size_t end = std::min<size_t>(to, text.size());
    if (classes == nullptr) {
        return xmlStates(text, state, from, end);
    }
    return xmlClasses(text, state, from, end, ClassWriter(classes, from, end));
}

uint8_t lexDelimited(std::u16string_view text, uint8_t state, uint32_t from, uint32_t to,
                     char16_t delimiter, bool firstLine, SourceClass* classes) {
    const size_t end = std::min<size_t>(to, text.size());
    if (classes == nullptr) {
        return delimitedLex(text, state, from, end, delimiter, firstLine, nullptr);
    }
    // The writer gets the limited end, not the caller's `to`, so `classes` is not written beyond
    // the last unit of the text.
    const ClassWriter writer(classes, from, end);
    return delimitedLex(text, state, from, end, delimiter, firstLine, &writer);
}

uint8_t SourceLexer::lex(std::u16string_view text, uint8_t state, uint32_t from, uint32_t to,
                         bool firstLine, SourceClass* classes) const {
    // The delimiter and the first-line flag matter only to delimited text; JSON and XML ignore
    // both.
    switch (language) {
    case SourceLanguage::Json:
        return lexJson(text, state, from, to, classes);
    case SourceLanguage::Xml:
        return lexXml(text, state, from, to, classes);
    default:
        return lexDelimited(text, state, from, to, delimiter, firstLine, classes);
    }
}

std::vector<uint8_t> buildLineStates(std::u16string_view text, const SourceLines& lines,
                                     const SourceLexer& lexer) {
    // One entry per line, zeroed, so the first line starts in state 0 for all three languages.
    std::vector<uint8_t> states(lines.count(), 0);
    for (size_t line = 0; line + 1 < lines.count(); ++line) {
        const uint32_t start = lines.starts[line];
        const uint32_t end = sourceLineEnd(text, lines, static_cast<int64_t>(line));
        states[line + 1] = lexer.lex(text, states[line], start, end, line == 0, nullptr);
    }
    return states;
}

} // namespace mv
