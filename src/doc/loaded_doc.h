// LoadedDoc: one document handed from the loader thread to its viewer.
#pragma once

#include <memory>
#include <string>

namespace mv {

class CsvModel;
struct JsonDocument;
struct XmlDocument;

namespace detail {

// At most one document is set; none set means the load failed and `error` says why (or is
// empty, which the viewer shows as "The file could not be loaded."). Shared between the viewer
// and the worker: whichever lets go last destroys what is left.
struct LoadedDoc {
    LoadedDoc();
    ~LoadedDoc();
    LoadedDoc(const LoadedDoc&) = delete;
    LoadedDoc& operator=(const LoadedDoc&) = delete;

    std::unique_ptr<CsvModel> csv;
    std::unique_ptr<JsonDocument> json;
    std::unique_ptr<XmlDocument> xml;
    std::u16string error;

    bool hasDocument() const { return csv || json || xml; }
};

} // namespace detail
} // namespace mv
