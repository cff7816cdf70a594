// The loader thread: the worker body on a thread of its own, then one message to the viewer.
#include "ui/loader_thread.h"

#include "doc/loader.h"
#include "ui/viewer_state.h"

#include <process.h>

namespace mv {
namespace {

unsigned __stdcall loaderThreadMain(void* argument) {
    // The thread owns the task; its LoadedDoc reference goes with it at the end.
    std::unique_ptr<detail::LoaderTask> task(static_cast<detail::LoaderTask*>(argument));
    detail::runLoaderTask(*task);
    // The result is complete before the viewer hears of it; a closed viewer just misses it.
    PostMessageW(static_cast<HWND>(task->viewer), WM_APP_LOADED, 0, 0);
    task.reset();
    return 0;
}

} // namespace

bool LoaderThread::start(std::unique_ptr<detail::LoaderTask> task) {
    join();
    detail::LoaderTask* raw = task.release();
    const uintptr_t handle = _beginthreadex(nullptr, 0, loaderThreadMain, raw, 0, nullptr);
    if (handle == 0) {
        delete raw;
        return false;
    }
    handle_ = reinterpret_cast<HANDLE>(handle);
    return true;
}

bool LoaderThread::running() const {
    return handle_ != nullptr && WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT;
}

void LoaderThread::join() {
    if (handle_ == nullptr) {
        return;
    }
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
    handle_ = nullptr;
}

} // namespace mv
