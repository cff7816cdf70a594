// The thread runner: slices joined before returning, exceptions carried to the caller.
#include "platform/slices.h"

#include "platform/platform.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <thread>
#include <vector>

namespace mv::detail {

void runSlices(int32_t slices, const std::function<void(int32_t)>& work) {
    std::vector<std::exception_ptr> failures(static_cast<size_t>(std::max(slices, 1)));
    const auto guarded = [&](int32_t index) {
        try {
            work(index);
        } catch (...) {
            failures[static_cast<size_t>(index)] = std::current_exception();
        }
    };
    // Each thread, this one too, takes the next slice nobody has taken until none is left: on a
    // machine whose cores are busy a new thread may wait long for one, and its slices are then
    // run by the threads that are running instead of waited for.
    std::atomic<int32_t> next{0};
    const auto takeSlices = [&] {
        for (int32_t index = next.fetch_add(1); index < slices; index = next.fetch_add(1)) {
            guarded(index);
        }
    };
    std::vector<std::thread> workers;
    // Reserved first: once a thread runs, nothing may throw before it is joined.
    workers.reserve(static_cast<size_t>(std::max(slices, 1)));
    for (int32_t index = 1; index < slices; ++index) {
        try {
            workers.emplace_back(takeSlices);
        } catch (...) {
            break; // no thread to be had: the slices left run here
        }
    }
    takeSlices();
    for (std::thread& worker : workers) {
        worker.join();
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

void runSliceRounds(int32_t slices, size_t rounds, const std::function<void(size_t, int32_t)>& work,
                    const std::function<bool(size_t)>& between) {
    slices = std::max(slices, 1);
    std::vector<std::exception_ptr> failures(static_cast<size_t>(slices));
    // The rounds' hand-over: the calling thread opens a round by raising `opened` and waits
    // until every worker has counted itself out of `running`; each side sleeps on the other's
    // counter, in the process, and nothing else is shared but what the rounds before wrote.
    std::atomic<uint32_t> opened{0};
    std::atomic<uint32_t> running{0}; // workers not yet done with the open round
    std::atomic<bool> stop{false};
    std::atomic<int32_t> next{0};
    const auto takeSlices = [&](size_t r) {
        for (int32_t index = next.fetch_add(1); index < slices; index = next.fetch_add(1)) {
            try {
                work(r, index);
            } catch (...) {
                if (!failures[static_cast<size_t>(index)]) {
                    failures[static_cast<size_t>(index)] = std::current_exception();
                }
            }
        }
    };
    const auto worker = [&] {
        // Rounds open one at a time, each once every worker is out of the one before, so the
        // round after `seen` is the one this worker takes next.
        for (uint32_t seen = 0;; ++seen) {
            while (opened.load() == seen) {
                platform::waitWhileEquals(opened, seen);
            }
            if (stop.load()) {
                return;
            }
            takeSlices(seen);
            if (running.fetch_sub(1) == 1) {
                platform::wakeAllWaiting(running);
            }
        }
    };
    std::vector<std::thread> workers;
    // Reserved first: once a thread runs, nothing may throw before it is joined.
    workers.reserve(static_cast<size_t>(slices));
    for (int32_t index = 1; index < slices && rounds > 0; ++index) {
        try {
            workers.emplace_back(worker);
        } catch (...) {
            break; // no thread to be had: the slices left run here
        }
    }
    std::exception_ptr betweenFailure;
    bool failed = false;
    for (size_t r = 0; r < rounds && !failed; ++r) {
        next.store(0);
        running.store(static_cast<uint32_t>(workers.size()));
        opened.fetch_add(1);
        platform::wakeAllWaiting(opened);
        takeSlices(r);
        for (uint32_t left = running.load(); left != 0; left = running.load()) {
            platform::waitWhileEquals(running, left);
        }
        failed = std::any_of(failures.begin(), failures.end(),
                             [](const std::exception_ptr& failure) { return bool(failure); });
        if (failed) {
            break;
        }
        // Caught here too: the workers wait for the next round and must be joined first.
        try {
            if (!between(r)) {
                break;
            }
        } catch (...) {
            betweenFailure = std::current_exception();
            break;
        }
    }
    stop.store(true);
    opened.fetch_add(1);
    platform::wakeAllWaiting(opened);
    for (std::thread& thread : workers) {
        thread.join();
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    if (betweenFailure) {
        std::rethrow_exception(betweenFailure);
    }
}

unsigned usableCores() {
    // Asked once: the C library reads it from a system file each time, some microseconds that a
    // small file's load would otherwise pay at every slicing decision.
    static const unsigned machine = std::max(1u, std::thread::hardware_concurrency());
    unsigned cores = machine;
    // A process held to some of the machine's cores (an affinity mask, taskset) slices for those.
    if (const unsigned available = platform::processorsAvailable(); available > 0) {
        cores = std::min(cores, available);
    }
    // Read each time: tests set it per case, and the cost is nothing beside a sliced job.
    if (const char* cap = std::getenv("MV_THREADS")) {
        char* end = nullptr;
        const long value = std::strtol(cap, &end, 10);
        if (end != cap && value >= 1) {
            cores = std::min(cores, static_cast<unsigned>(std::min(value, 1024L)));
        }
    }
    return cores;
}

int32_t sliceCount(size_t items, size_t perSlice) {
    const size_t wanted = std::max<size_t>(1, items / std::max<size_t>(perSlice, 1));
    return static_cast<int32_t>(std::min<size_t>({usableCores(), MaxThreads, wanted}));
}

} // namespace mv::detail
