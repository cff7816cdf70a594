// libFuzzer target: the JSON parser in both parse modes, as JSON and as JSON Lines, the
// accessors, paths and writers; whatever the writer produces must parse again alike.
#include "json/json_document.h"
#include "json/json_path.h"
#include "json/json_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

// The first byte chooses the parse (bit 0: JSON Lines, bit 1: parse-mode 1) and how the rest
// becomes text (bit 2: one unit per byte pair, so any UTF-16 with lone surrogates; else one
// unit per byte, dense in structure).
std::u16string textOf(const uint8_t* data, size_t size, bool pairs) {
    std::u16string text;
    if (pairs) {
        for (size_t i = 1; i + 1 < size; i += 2)
            text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    } else {
        text.assign(data + 1, data + size);
    }
    return text;
}

void checkSameTree(const mv::JsonDocument& a, const mv::JsonDocument& b) {
    check(a.nodes.size() == b.nodes.size());
    for (int32_t i = 0; i < static_cast<int32_t>(a.nodes.size()); ++i) {
        const mv::JsonNode& x = a.nodes[static_cast<size_t>(i)];
        const mv::JsonNode& y = b.nodes[static_cast<size_t>(i)];
        check(x.kind() == y.kind() && x.childCount() == y.childCount());
        check(mv::keyText(a, i) == mv::keyText(b, i));
        check(mv::valueText(a, i) == mv::valueText(b, i));
    }
}

// The derived links against their definition: a node's children are the nodes that name it as
// their parent, in table order, and a key runs from its quote to the colon's side.
void checkLinks(const mv::JsonDocument& doc) {
    const auto count = static_cast<int32_t>(doc.nodes.size());
    std::vector<int32_t> lastChild(doc.nodes.size(), -1);
    std::vector<uint32_t> children(doc.nodes.size(), 0);
    std::vector<int32_t> expectedNext(doc.nodes.size(), -1);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t parent = doc.nodes[static_cast<size_t>(i)].parent();
        if (parent < 0)
            continue;
        check(parent < i);
        const auto p = static_cast<size_t>(parent);
        if (lastChild[p] < 0)
            check(mv::jsonFirstChild(doc, parent) == i);
        else
            expectedNext[static_cast<size_t>(lastChild[p])] = i;
        lastChild[p] = i;
        ++children[p];
    }
    for (int32_t i = 0; i < count; ++i) {
        const mv::JsonNode& n = doc.nodes[static_cast<size_t>(i)];
        // One recovered chunk is the root, and the synthetic array before it stays unused.
        const bool unused = i == 0 && doc.malformed && doc.root != 0;
        check(unused || n.childCount() == children[static_cast<size_t>(i)]);
        if (n.childCount() == 0)
            check(mv::jsonFirstChild(doc, i) == -1);
        if (n.parent() >= 0)
            check(mv::jsonNextSibling(doc, i) == expectedNext[static_cast<size_t>(i)]);
        const uint32_t keyLength = mv::jsonKeyLength(doc, i);
        check(n.hasKey() == (keyLength >= 2));
        if (n.hasKey())
            check(doc.text[n.keyStart()] == u'"' &&
                  doc.text[n.keyStart() + keyLength - 1] == u'"' &&
                  n.keyStart() + keyLength <= n.valueStart());
    }
}

// A member named like an earlier member of its object, on the way from `node` to the root: a
// path names the first of such members, so it cannot reach this one.
bool followsSameNamedMember(const mv::JsonDocument& doc, int32_t node) {
    for (; node >= 0; node = doc.nodes[static_cast<size_t>(node)].parent()) {
        const mv::JsonNode& n = doc.nodes[static_cast<size_t>(node)];
        if (!n.hasKey() || n.parent() < 0)
            continue;
        const std::u16string key = mv::keyText(doc, node);
        for (int32_t sibling = mv::jsonFirstChild(doc, n.parent()); sibling >= 0 && sibling != node;
             sibling = mv::jsonNextSibling(doc, sibling)) {
            if (mv::keyText(doc, sibling) == key)
                return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool lines = (data[0] & 1) != 0;
    const int32_t mode = (data[0] & 2) != 0 ? 1 : 0;
    mv::JsonDocument doc;
    const bool ok = mv::parseJsonText(doc, textOf(data, size, (data[0] & 4) != 0), lines, mode);
    if (lines) {
        // The sliced parse of the lines, with slices small enough to cut the input's lines.
        mv::JsonDocument sliced;
        sliced.text = textOf(data, size, (data[0] & 4) != 0);
        const bool slicedOk = mv::detail::parseLinesSliced(sliced, 2 + data[0] % 5, 1 + size % 40);
        check(slicedOk == ok &&
              (!ok || (sliced.root == doc.root && sliced.nodes.size() == doc.nodes.size())));
        for (size_t i = 0; ok && i < doc.nodes.size(); ++i) {
            check(doc.nodes[i] == sliced.nodes[i]);
        }
    }
    if (!lines) {
        // The plain parse with its arrays cut into slices small enough to cut the input's
        // elements, against the parse on one thread.
        const std::u16string text = textOf(data, size, (data[0] & 4) != 0);
        mv::JsonDocument plain;
        const bool plainOk = mode == 0 ? ok : mv::parseJsonText(plain, text, false, 0);
        const mv::JsonDocument& expected = mode == 0 ? doc : plain;
        mv::JsonDocument sliced;
        sliced.text = text;
        const bool slicedOk = mv::detail::parsePlainSliced(sliced, 2 + data[0] % 5, 1 + size % 40);
        check(slicedOk == plainOk && (!plainOk || (sliced.root == expected.root &&
                                                   sliced.nodes.size() == expected.nodes.size())));
        for (size_t i = 0; plainOk && i < expected.nodes.size(); ++i)
            check(expected.nodes[i] == sliced.nodes[i]);
        // Through the index first, which hands the rest of the text to the slicing parse at
        // the first array that parse slices, after a probe of a few units.
        mv::JsonDocument handed;
        handed.text = text;
        const bool handedOk =
            mv::detail::parsePlainIndexedSliced(handed, 2 + data[0] % 3, 1 + size % 23, size % 11);
        check(handedOk == plainOk && (!plainOk || (handed.root == expected.root &&
                                                   handed.nodes.size() == expected.nodes.size())));
        for (size_t i = 0; plainOk && i < expected.nodes.size(); ++i)
            check(expected.nodes[i] == handed.nodes[i]);
        // The parse through the structural index, made by each kernel the processor runs: it
        // takes every text without comments that the other parse takes, and makes its nodes.
        for (const auto kernel :
             {mv::detail::JsonIndexKernel::Scalar, mv::detail::JsonIndexKernel::Sse2,
              mv::detail::JsonIndexKernel::Avx2, mv::detail::JsonIndexKernel::Avx512,
              mv::detail::JsonIndexKernel::Avx512Vbmi2}) {
            const mv::detail::JsonIndexFill fill = mv::detail::jsonIndexFill(kernel);
            if (fill == nullptr)
                continue;
            mv::JsonDocument indexed;
            indexed.text = text;
            const bool indexedOk = mv::detail::parsePlainIndexed(indexed, fill);
            check(indexedOk == plainOk || (!indexedOk && text.find(u'/') != std::u16string::npos));
            check(!indexedOk ||
                  (indexed.root == sliced.root && indexed.nodes.size() == sliced.nodes.size()));
            for (size_t i = 0; indexedOk && i < sliced.nodes.size(); ++i)
                check(indexed.nodes[i] == sliced.nodes[i]);
        }
    }
    if (!ok) {
        check(doc.nodes.empty() && doc.root == -1);
        return 0;
    }
    check(doc.root >= 0 && static_cast<size_t>(doc.root) < doc.nodes.size());

    const size_t count = doc.nodes.size();
    checkLinks(doc);
    for (size_t i = 0; i < count && i < 256; ++i) {
        const int32_t node = static_cast<int32_t>(i);
        const mv::JsonNode& n = doc.nodes[i];
        check(n.valueStart() <= doc.text.size() &&
              n.valueLength() <= doc.text.size() - n.valueStart());
        (void)mv::keyText(doc, node);
        (void)mv::typeName(doc, node);
        const std::u16string path = mv::jsonPath(doc, node);
        const bool reachable = node == doc.root || n.parent() >= 0;
        if (!reachable)
            continue;
        // A path leads back to its node, or to the node whose path it equally is.
        const int32_t found = mv::nodeAtJsonPath(doc, path);
        if (found != node)
            check(followsSameNamedMember(doc, node) &&
                  (found < 0 || mv::jsonPath(doc, found) == path));
    }

    // Edit a few scalars with texts of the right kind; the written document must still parse.
    for (size_t i = 0; i < count && i < 8; ++i) {
        const int32_t node = static_cast<int32_t>(i);
        switch (doc.nodes[i].kind()) {
        case mv::JsonKind::String:
            check(mv::setJsonValue(doc, node, std::u16string(1, char16_t(0xD800 + i)) + u"\"\n"));
            break;
        case mv::JsonKind::Number:
            check(mv::setJsonValue(doc, node, u"-1.5e-7"));
            break;
        case mv::JsonKind::Boolean:
            check(mv::setJsonValue(doc, node, u"false"));
            break;
        default:
            break;
        }
    }

    // Chunks of the deepest accepted nesting, written inside the array that holds them, are
    // one level too deep to be read again; everything else must be.
    std::vector<int32_t> depth(count, 0);
    int32_t deepest = 0;
    for (size_t i = 0; i < count; ++i) {
        const int32_t parent = doc.nodes[i].parent();
        if (parent >= 0)
            depth[i] = depth[static_cast<size_t>(parent)] + 1;
        if (depth[i] > deepest)
            deepest = depth[i];
    }
    if (doc.malformed && doc.root == 0 && deepest > mv::maxJsonDepth)
        return 0;

    const std::u16string written = mv::writeJsonDocument(doc);
    mv::JsonDocument again;
    const bool asLines =
        doc.jsonLines && doc.nodes[static_cast<size_t>(doc.root)].kind() == mv::JsonKind::Array;
    check(mv::parseJsonText(again, written, asLines, 0));
    // A single recovered chunk keeps an unreachable node 0; compare the reachable trees then.
    if (doc.malformed && doc.root != 0) {
        check(again.nodes.size() + 1 == doc.nodes.size());
    } else {
        checkSameTree(doc, again);
    }
    return 0;
}
