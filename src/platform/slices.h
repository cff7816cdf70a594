// Work split into slices over threads that end before the call returns: the one thread runner
// of the core (filters, sorts, outline searches, large decodes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace mv::detail {

// Runs work(0) .. work(slices - 1) on up to `slices` threads, this one included, each taking
// the next slice not yet taken (so a slice may run on any of them, and one thread may run
// several: no slice may wait for another), and rethrows the first exception once all have ended.
void runSlices(int32_t slices, const std::function<void(int32_t)>& work);
// runSlices for work that goes in rounds: round r runs work(r, 0) .. work(r, slices - 1) as
// runSlices would, then between(r) on the calling thread once every slice of the round has
// ended, and only then round r + 1; between returning false ends the job there. The threads are
// started once for all the rounds (a thread start is dear on some systems, under Wine some
// milliseconds) and all of them are joined before the call returns; the first exception is
// rethrown then, after the round it came in, whose `between` is not called.
void runSliceRounds(int32_t slices, size_t rounds, const std::function<void(size_t, int32_t)>& work,
                    const std::function<bool(size_t)>& between);
// How many slices of at least `perSlice` items `items` makes, one per core, at most MaxThreads.
// The environment variable MV_THREADS, when set to a positive number, caps the cores (1 runs
// everything on the calling thread).
constexpr size_t MaxThreads = 8;
int32_t sliceCount(size_t items, size_t perSlice);
// The cores to use: hardware_concurrency, capped by the process's affinity and MV_THREADS; at
// least 1.
unsigned usableCores();

} // namespace mv::detail
