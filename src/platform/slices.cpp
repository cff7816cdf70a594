// The thread runner: slices joined before returning, exceptions carried to the caller.
#include "platform/slices.h"

#include "platform/platform.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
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
    // The rounds' hand-over: the calling thread opens a round by raising `round` and waits
    // until every worker has reported it done; the lock guards only these counters, never the
    // slices' own work, which still shares nothing but what the rounds before wrote.
    std::mutex gate;
    std::condition_variable opened;
    std::condition_variable ended;
    size_t round = 0;
    bool stop = false;
    int32_t running = 0; // workers not yet done with the open round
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
        for (size_t seen = 0;; ++seen) {
            size_t r = 0;
            {
                std::unique_lock<std::mutex> lock(gate);
                opened.wait(lock, [&] { return stop || round > seen; });
                if (stop) {
                    return;
                }
                r = round - 1;
            }
            takeSlices(r);
            const std::lock_guard<std::mutex> lock(gate);
            if (--running == 0) {
                ended.notify_one();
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
    const auto workerCount = static_cast<int32_t>(workers.size());
    std::exception_ptr betweenFailure;
    bool failed = false;
    for (size_t r = 0; r < rounds && !failed; ++r) {
        {
            const std::lock_guard<std::mutex> lock(gate);
            next.store(0);
            running = workerCount;
            round = r + 1;
        }
        opened.notify_all();
        takeSlices(r);
        {
            std::unique_lock<std::mutex> lock(gate);
            ended.wait(lock, [&] { return running == 0; });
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
    {
        const std::lock_guard<std::mutex> lock(gate);
        stop = true;
    }
    opened.notify_all();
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
