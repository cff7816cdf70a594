// The one place on the viewer's side that tells the three formats apart: which document a
// viewer holds, its encoding, modified and malformed state, and taking a loaded document over.
#pragma once

#include "doc/format_kind.h"

#include <string>

namespace mv {

struct ViewerState;
struct TextEncoding;
namespace detail {
struct LoadedDoc;
}

// The format the viewer shows its file as (set at creation from the file name).
FormatKind viewerFormat(const ViewerState& state);
// The held document's encoding, or null before a document is installed.
const TextEncoding* documentEncoding(const ViewerState& state);
// Whether the held document has edits not yet saved.
bool documentModified(const ViewerState& state);
// Whether the held JSON or XML document was recovered from malformed text.
bool documentMalformed(const ViewerState& state);
// Moves the document of `doc` into the viewer in place of the one it held: the views over the
// old document go first (record tables, outline, row view), then the document itself; the
// encoding name and, unless detected, the delimiter follow the new document. The views over
// the new document are for the caller to build.
void takeDocumentOver(ViewerState& state, detail::LoadedDoc& doc);

} // namespace mv
