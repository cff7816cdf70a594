// The Source view's lexers: the classes of one line from the state stored for its start, and
// the state-only pass that builds those states.
#include "doc/source_lexer.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using mv::SourceClass;
using mv::SourceLanguage;

namespace {

// One letter per class: Text, Comment, taG, Attr, String, Number, Keyword, Punct.
char letter(SourceClass cls) {
    // The position in the string is the numeric value of the class, so a reordered or added
    // SourceClass needs the same change here.
    return "TCGASNKP"[static_cast<int>(cls)];
}

// The result for one line: the state it starts in and one letter per UTF-16 unit, without the line
// break.
struct Lexed {
    uint8_t startState = 0;
    std::string classes;
};

// Lexes `text` as the view does: line index, start states, then the classes of one line.
Lexed lexLine(SourceLanguage language, char16_t delimiter, const std::u16string& text,
              size_t line) {
    const mv::SourceLines lines = mv::buildSourceLines(text, 4);
    const mv::SourceLexer lexer{language, delimiter};
    // States are built for the whole text first, so any line can then be classified alone, without
    // lexing the lines above it again.
    const std::vector<uint8_t> states = mv::buildLineStates(text, lines, lexer);
    const uint32_t start = lines.starts[line];
    const uint32_t end = mv::sourceLineEnd(text, lines, static_cast<int64_t>(line));
    // Prefilled with Text, so a unit the lexer leaves unwritten shows up as T.
    std::vector<SourceClass> classes(end - start, SourceClass::Text);
    // The flag marks the first line of the text, which the delimited lexer treats as the header.
    lexer.lex(text, states[line], start, end, line == 0, classes.data());
    Lexed lexed;
    lexed.startState = states[line];
    for (SourceClass cls : classes) {
        lexed.classes += letter(cls);
    }
    return lexed;
}

struct Case {
    const char* what;
    SourceLanguage language;
    char16_t delimiter;
    const char16_t* text;
    size_t line;
    // The meaning depends on the language: 1 is inside a block comment for JSON, inside a comment
    // for XML and inside a quoted field for delimited text; 3 is inside an XML start tag. 0 is the
    // state at the start of the text.
    uint8_t startState;
    const char* classes;
};

// Read each class string against its line. In the first case the five units of "key" with its
// quotes are A because a colon follows after blanks, the two blanks are T, the colon is P. In the
// delimited case with doubled quotes, " 2 " is NNN since the blanks around a number count with it,
// while a lone "-" and "1.2.3" remain T.
const Case kCases[] = {
    {"a key before blanks and a colon, a number, a line comment", SourceLanguage::Json, u',',
     u"\"key\"  : 1, // note", 0, 0, "AAAAATTPTNPTCCCCCCC"},
    {"values, keywords without a colon after them", SourceLanguage::Json, u',',
     u"\"v\" , true null false x", 0, 0, "SSSTPTKKKKTKKKKTKKKKKTT"},
    {"a number with sign and exponent", SourceLanguage::Json, u',', u"[-1.5e+3]", 0, 0,
     "PNNNNNNNP"},
    {"an escaped quote stays inside the key", SourceLanguage::Json, u',', u"\"a\\\"b\":", 0, 0,
     "AAAAAAP"},
    {"the middle line of a block comment", SourceLanguage::Json, u',', u"1 /* one\ntwo\nthree */ 2",
     1, 1, "CCC"},
    {"the last line of a block comment", SourceLanguage::Json, u',', u"1 /* one\ntwo\nthree */ 2",
     2, 1, "CCCCCCCCTN"},
    {"a comment opener inside a string opens nothing", SourceLanguage::Json, u',', u"\"/*\"\n1", 1,
     0, "N"},
    {"a start tag with an attribute and an end tag", SourceLanguage::Xml, u',',
     u"<a href=\"x\">t</a>", 0, 0, "PGTAAAAPSSSPTPPGP"},
    {"CDATA: markers Keyword, inside Text", SourceLanguage::Xml, u',', u"<![CDATA[x<y]]>", 0, 0,
     "KKKKKKKKKTTTKKK"},
    {"a comment over two lines", SourceLanguage::Xml, u',', u"<!-- a\nb --> c", 1, 1, "CCCCCTT"},
    {"a processing instruction", SourceLanguage::Xml, u',', u"<?xml v='1'?>", 0, 0,
     "PPGGGTAPSSSPP"},
    {"a declaration", SourceLanguage::Xml, u',', u"<!DOCTYPE x>", 0, 0, "KKKKKKKKKKKK"},
    {"a start tag continued on the next line", SourceLanguage::Xml, u',', u"<a\n b='1'/>", 1, 3,
     "TAPSSSPP"},
    {"the header line is Attr, a quoted field opens", SourceLanguage::Delimited, u',',
     u"id,\"note\nmore\",2,x", 0, 0, "AAPSSSSS"},
    {"the quoted field's second line, then a number", SourceLanguage::Delimited, u',',
     u"id,\"note\nmore\",2,x", 1, 1, "SSSSSPNPT"},
    {"doubled quotes, trimmed numbers, not numbers", SourceLanguage::Delimited, u',',
     u"h\n\"a\"\"b\", 2 ,+3.5,-,1.2.3", 1, 0, "SSSSSSPNNNPNNNNPTPTTTTT"},
    {"a semicolon file with a decimal comma", SourceLanguage::Delimited, u';', u"h\n1,5;x", 1, 0,
     "NNNPT"},
};

TEST(SourceLexer, ClassesOfALineFromItsStartState) {
    for (const Case& c : kCases) {
        const Lexed lexed = lexLine(c.language, c.delimiter, c.text, c.line);
        // The start state is checked apart from the classes, to tell a mistake made on earlier
        // lines from one on the line itself.
        EXPECT_EQ(lexed.startState, c.startState) << c.what;
        EXPECT_EQ(lexed.classes, c.classes) << c.what;
    }
}

// The classes only go as far as the range, but literals are matched beyond it: a range that
// ends inside "*/" still leaves the comment.
TEST(SourceLexer, LiteralsAreMatchedBeyondTheRange) {
    const std::u16string text = u"x */ 1";
    std::vector<SourceClass> classes(3, SourceClass::Text);
    // The range ends after the star at index 2, with the slash outside it. The result is 0, out of
    // the comment, and the array has room for exactly these 3 classes.
    EXPECT_EQ(mv::lexJson(text, 1, 0, 3, classes.data()), 0);
    // A null array asks for the state alone and must give the same answer.
    EXPECT_EQ(mv::lexJson(text, 1, 0, 3, nullptr), 0);
    const std::u16string xml = u"<!-- x";
    // The range covers just "<", yet the whole "<!--" is recognised, so the state is 1.
    EXPECT_EQ(mv::lexXml(xml, 0, 0, 1, nullptr), 1);
}

// The state-only pass ends every line in the state the classifying pass ends it in.
TEST(SourceLexer, StateOnlyPassAgreesWithTheClasses) {
    // Each text goes through all three lexers, also those it was not written for. The texts hold
    // near misses: an escaped backslash before a closing quote, "]]" without its ">", and a
    // doubled quote at the end of a line inside a quoted field.
    const std::u16string texts[] = {
        u"{\"a\": \"x\\\\\", /* c\n * d */ \"b\": [1, // e\n2]}\n\"/*\"\n'",
        u"<r a=\"1\" b='2'>\n<!-- c\n-- -->\n<![CDATA[ ]] ]]>\n<!x\n>t</r\n>",
        u"a,\"b\nc\"\"\nd\",e\n\"\"\n\"",
    };
    for (const std::u16string& text : texts) {
        for (SourceLanguage language :
             {SourceLanguage::Delimited, SourceLanguage::Json, SourceLanguage::Xml}) {
            const mv::SourceLines lines = mv::buildSourceLines(text, 4);
            const mv::SourceLexer lexer{language, u','};
            const std::vector<uint8_t> states = mv::buildLineStates(text, lines, lexer);
            // The last line is left out, as no following line has a start state to compare with.
            for (size_t line = 0; line + 1 < lines.count(); ++line) {
                const uint32_t start = lines.starts[line];
                const uint32_t end = mv::sourceLineEnd(text, lines, static_cast<int64_t>(line));
                // One element more than needed, because data() of an empty vector may be null, and
                // an empty line would then run the state-only pass instead of the classifying one.
                std::vector<SourceClass> classes(end - start + 1);
                // The range stops before the line break, so this also requires that the break
                // itself does not alter the state.
                EXPECT_EQ(lexer.lex(text, states[line], start, end, line == 0, classes.data()),
                          states[line + 1])
                    << mv::test::u8(text) << " line " << line;
            }
        }
    }
}

} // namespace
