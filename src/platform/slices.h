// Work split into slices over threads that end before the call returns: the one thread runner
// of the core (filters, sorts, outline searches, large decodes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace mv::detail {

// Runs work(0) .. work(slices - 1), all but the first on threads of their own (or here, when
// no thread can be had), and rethrows the first exception once all have ended.
void runSlices(int32_t slices, const std::function<void(int32_t)>& work);
// How many slices of at least `perSlice` items `items` makes, one per core, at most MaxThreads.
// The environment variable MV_THREADS, when set to a positive number, caps the cores (1 runs
// everything on the calling thread).
constexpr size_t MaxThreads = 8;
int32_t sliceCount(size_t items, size_t perSlice);
// The cores to use: hardware_concurrency, capped by MV_THREADS; at least 1.
unsigned usableCores();

} // namespace mv::detail
