// The viewer's loader thread: started with _beginthreadex and joined through its handle.
#pragma once

#include <windows.h>

#include <memory>

namespace mv {
namespace detail {
struct LoaderTask;
}

class LoaderThread {
public:
    LoaderThread() = default;
    LoaderThread(const LoaderThread&) = delete;
    LoaderThread& operator=(const LoaderThread&) = delete;
    // A thread that was never joined is joined here, so a load can never outlive its viewer.
    ~LoaderThread() { join(); }

    // Runs the worker on a new thread that owns the task. Returns false (the task is then
    // destroyed here) when no thread could be started.
    bool start(std::unique_ptr<detail::LoaderTask> task);
    bool joinable() const { return handle_ != nullptr; }
    // Started and not yet ended.
    bool running() const;
    void join();

private:
    HANDLE handle_ = nullptr;
};

} // namespace mv
