// libFuzzer target: the XML scanner over random text (whole and in slices), the accessors and
// the splicing writer.
#include "xml/xml_document.h"
#include "xml/xml_edit.h"
#include "xml/xml_path.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Feeds random text to the XML parser and aborts as soon as one of its promises fails. The input
// becomes UTF-16 text, which is parsed once whole and once in slices, and the two sets of tables
// must agree. Rejected text must leave an empty document and ends the run there. Accepted text
// goes on through range and link checks, the accessors, an unedited write that must give the input
// back, and finally edits whose output must parse again. The edits come last because they change
// the document that the earlier checks compare with the text.
void check(bool condition) {
    if (!condition) {
        // Unlike assert, this stays active when NDEBUG is defined, and libFuzzer reports the abort
        // as a crash of the current input.
        std::abort();
    }
}

// The first byte chooses how the rest becomes text: one unit per byte (markup-dense) or one
// unit per byte pair (any UTF-16, lone surrogates included).
std::u16string textOf(const uint8_t* data, size_t size) {
    std::u16string text;
    // libFuzzer may pass an empty input, so this must come before data[0] is read.
    if (size == 0) {
        return text;
    }
    // Only the low bit of the first byte counts. Bytes 00 3C 61 give two units, 3C and 61; bytes
    // 01 3C 00 give the single unit 003C.
    if ((data[0] & 1) == 0) {
        text.assign(data + 1, data + size);
    } else {
        // Pairs start at index 1, low byte first, and an odd byte left over is dropped: with size
        // 4, bytes 1 and 2 form a unit and byte 3 is ignored.
        for (size_t i = 1; i + 1 < size; i += 2) {
            text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        }
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace mv;
    const std::u16string text = textOf(data, size);
    XmlDocument doc;
    const bool parsed = parseXmlText(doc, text);
    {
        // Cut into slices, the scan gives the same tables (or gives the slices up for the
        // whole text's scan).
        XmlDocument sliced;
        int32_t used = 0;
        // The slice count runs from 2 to 8 and follows the raw input size, not the text length: 10
        // bytes give 2 + 3 = 5 slices. Both ways must also agree on whether the text is accepted.
        check(detail::parseXmlTextInSlices(sliced, text, 2 + static_cast<int32_t>(size % 7),
                                           used) == parsed);
        // The sizes must be proved equal first, since the loops below index the sliced tables by
        // the whole document's counts.
        check(sliced.nodes.size() == doc.nodes.size() &&
              sliced.attributes.size() == doc.attributes.size() &&
              sliced.malformed == doc.malformed && sliced.root == doc.root);
        for (size_t i = 0; i < doc.nodes.size(); ++i) {
            const XmlNode& x = doc.nodes[i];
            const XmlNode& y = sliced.nodes[i];
            // The index fields matter as much as the offsets: a link joined wrongly across a slice
            // border shows up here. A field left out of this list is not compared.
            check(x.kind == y.kind && x.nameStart == y.nameStart && x.nameLength == y.nameLength &&
                  x.contentStart == y.contentStart && x.contentLength == y.contentLength &&
                  x.sourceStart == y.sourceStart && x.sourceEnd == y.sourceEnd &&
                  x.parent == y.parent && x.firstChild == y.firstChild &&
                  x.nextSibling == y.nextSibling && x.childCount == y.childCount &&
                  x.firstAttribute == y.firstAttribute && x.attributeCount == y.attributeCount);
        }
        for (size_t a = 0; a < doc.attributes.size(); ++a) {
            const XmlAttribute& x = doc.attributes[a];
            const XmlAttribute& y = sliced.attributes[a];
            check(x.nameStart == y.nameStart && x.nameLength == y.nameLength &&
                  x.valueStart == y.valueStart && x.valueLength == y.valueLength &&
                  x.quote == y.quote);
        }
    }
    if (!parsed) {
        // A refusal must not leave half-built tables behind. The entity decoder takes any text, so
        // it is tried on rejected input too, with a bound on how far its output may grow.
        check(doc.nodes.empty() && doc.attributes.empty() && doc.root == -1);
        check(decodeXmlEntities(text).size() <= text.size() + 1);
        return 0;
    }
    check(doc.text == text);
    const uint64_t length = text.size();
    check(doc.nodes[0].kind == XmlKind::Document && doc.nodes[0].sourceEnd == length);
    for (size_t i = 0; i < doc.nodes.size(); ++i) {
        const XmlNode& n = doc.nodes[i];
        check(n.sourceStart <= n.sourceEnd && n.sourceEnd <= length);
        // Widening before the addition keeps a huge start plus length from wrapping round to a
        // small sum that would pass.
        check(uint64_t{n.nameStart} + n.nameLength <= length);
        check(uint64_t{n.contentStart} + n.contentLength <= length);
        // Parents lie before their children, and child and sibling links point forward, so
        // following links in one direction cannot loop. With an element at 1 and its children at 2
        // and 3, both parents are 1, firstChild is 2 and the first child's nextSibling is 3.
        check(i == 0 || (n.parent >= 0 && static_cast<size_t>(n.parent) < i));
        check(n.firstChild == -1 || static_cast<size_t>(n.firstChild) > i);
        check(n.nextSibling == -1 || static_cast<size_t>(n.nextSibling) > i);
        check(n.firstAttribute == -1 ||
              uint64_t(n.firstAttribute) + n.attributeCount <= doc.attributes.size());
        const int32_t node = static_cast<int32_t>(i);
        (void)nodeName(doc, node);
        (void)nodeValue(doc, node);
        (void)xPath(doc, node);
        (void)hasNonTextChild(doc, node);
        // The links are walked here, so the stored count and the actual chain must match. The
        // calls above only have to return; their results are dropped.
        check(childIndices(doc, node).size() == n.childCount);
    }
    for (size_t a = 0; a < doc.attributes.size(); ++a) {
        const XmlAttribute& at = doc.attributes[a];
        check(uint64_t{at.nameStart} + at.nameLength <= length);
        check(uint64_t{at.valueStart} + at.valueLength <= length);
        (void)attributeValue(doc, static_cast<int32_t>(a));
    }
    // This has to run before any edit, while the output can still be compared unit for unit with
    // the input.
    check(writeXmlDocument(doc) == text);

    // Edit every editable value to a text built from the input and write again.
    const std::u16string value = text.substr(0, 12);
    for (size_t i = 0; i < doc.nodes.size(); ++i) {
        setXmlValue(doc, editTargetForNode(doc, static_cast<int32_t>(i)), value);
    }
    // Stepping by two leaves every second attribute untouched, so the writer has to mix edited
    // values with source text copied between them.
    for (size_t a = 0; a < doc.attributes.size(); a += 2) {
        setXmlValue(doc, editTargetForAttribute(doc, -1, static_cast<int32_t>(a)), value);
    }
    XmlDocument again;
    // The value may itself hold angle brackets, ampersands or quotes, so this shows that the
    // writer turns them into something the parser still accepts.
    check(parseXmlText(again, writeXmlDocument(doc)));
    return 0;
}
