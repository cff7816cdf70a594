// The background load: the settings snapshot handed to the worker and the worker body itself.
#pragma once

#include "csv/csv_model.h"
#include "doc/loaded_doc.h"
#include "text/text_encoding.h"

#include <cstdint>
#include <memory>
#include <string>

namespace mv::detail {

// Everything the worker needs, taken on the GUI thread before the thread starts; the worker
// reads no settings and touches no window.
struct LoaderTask {
    std::shared_ptr<LoadedDoc> doc;
    void* viewer = nullptr; // the window told when the load ends (opaque to the worker)
    bool isJson = false;
    bool isXml = false;
    std::u16string path;
    int64_t sizeLimit = 0;
    uint32_t parseMode = 0;
    CsvOptions csvOptions;
    DecodeOptions decodeOptions;
};

// Runs the format's loader and stores the document (or the error) in `task.doc`.
void runLoaderTask(LoaderTask& task) noexcept;

// The one place that chooses the loader by format, and the one place that turns an exception
// while loading (out of memory above all) into a failed load; the worker and the reload both
// use it. Fills exactly one document of `doc`, or sets `doc.error`.
void loadByFormat(bool isJson, bool isXml, const std::u16string& path, int64_t sizeLimit,
                  uint32_t parseMode, const CsvOptions& csvOptions,
                  const DecodeOptions& decodeOptions, LoadedDoc& doc) noexcept;

} // namespace mv::detail
