// LoadedDoc: the destructor lives where the three document types are complete.
#include "doc/loaded_doc.h"

#include "csv/csv_model.h"
#include "xml/xml_document.h"
#include "json/json_document.h"

namespace mv::detail {

LoadedDoc::LoadedDoc() = default;
LoadedDoc::~LoadedDoc() = default;

} // namespace mv::detail
