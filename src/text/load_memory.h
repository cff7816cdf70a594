// The memory a parse of a loaded text may take, checked before the parse from a count of the
// units that open its nodes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace mv {

// A unit that opens a node of the parsed structure (`<` in XML, `,` in JSON) and what that node
// costs in bytes.
struct NodeCost {
    char16_t unit;
    uint32_t bytes;
};

// A file of tiny elements or values needs far more for its node tables than for its text: a
// 1 GB file of `<a/>` makes 250 million nodes. The need is the text plus, for each unit of
// `costs` in it, that node's bytes. It may reach twice what the limit sentence promises (8x the
// configured limit) and never the physical memory; without a limit, the physical memory alone.
// False, with the sentence, when the need is beyond that. A text too small to reach it even if
// every unit opened a node is not counted.
bool structureFits(std::u16string_view text, int64_t limit, std::initializer_list<NodeCost> costs,
                   std::u16string& error);

namespace detail {
// How often each of `units` (at most four) occurs in `text`, into `counts`.
void countUnits(std::u16string_view text, std::u16string_view units, uint64_t* counts);
} // namespace detail

} // namespace mv
