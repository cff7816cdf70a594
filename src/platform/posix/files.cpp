// Files on POSIX with the observable results of the Win32 calls the plug-in makes.
#include "platform/platform.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

namespace mv::platform {

namespace {

std::string nativePath(std::u16string_view path) {
    return toUtf8(path);
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A file whose stated size is what a read gives: no folder, pipe or device, and on Linux no file
// of /proc or /sys, whose size reads 0 whatever they hold. CreateFileW with the plug-in's flags
// gives no handle a read could hang on, nor one whose size lies, so neither does this layer.
bool isPlainFile(int fd, const struct stat& st) {
    if (!S_ISREG(st.st_mode)) {
        return false;
    }
#ifdef __linux__
    constexpr long ProcMagic = 0x9fa0;
    constexpr long SysfsMagic = 0x62656572;
    struct statfs fs {};
    if (::fstatfs(fd, &fs) == 0 && (fs.f_type == ProcMagic || fs.f_type == SysfsMagic)) {
        return false;
    }
#else
    (void)fd;
#endif
    return true;
}

} // namespace

File::~File() {
    close();
}

File::File(File&& other) noexcept : handle_(other.handle_), writes_(other.writes_) {
    other.handle_ = Invalid;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        writes_ = other.writes_;
        other.handle_ = Invalid;
    }
    return *this;
}

File File::open(std::u16string_view path, Mode mode) {
    File file;
    const std::string native = nativePath(path);
    if (native.empty()) {
        return file;
    }
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Read:
    case Mode::ReadShared:
        // Not blocking, so that opening a FIFO does not wait for a writer; cleared below.
        flags |= O_RDONLY | O_NONBLOCK;
        break;
    case Mode::WriteTruncate:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case Mode::WriteCreateNew:
        flags |= O_WRONLY | O_CREAT | O_EXCL;
        break;
    }
    const int fd = ::open(native.c_str(), flags, 0666);
    if (fd < 0) {
        return file;
    }
    // CreateFileW refuses folders; so does this layer. A read takes only plain files.
    struct stat st {};
    const bool reading = (flags & O_NONBLOCK) != 0;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || (reading && !isPlainFile(fd, st)) ||
        (reading && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)) {
        ::close(fd);
        return file;
    }
    file.handle_ = fd;
    file.writes_ = 0;
    return file;
}

bool File::size(int64_t& bytes) const {
    struct stat st {};
    if (!isOpen() || ::fstat(static_cast<int>(handle_), &st) != 0) {
        return false;
    }
    bytes = static_cast<int64_t>(st.st_size);
    return true;
}

bool File::read(void* buffer, uint32_t count, uint32_t& got) {
    got = 0;
    if (!isOpen()) {
        return false;
    }
    ssize_t r;
    do {
        r = ::read(static_cast<int>(handle_), buffer, count);
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        return false;
    }
    got = static_cast<uint32_t>(r);
    return true;
}

bool File::readAt(int64_t offset, void* buffer, uint32_t count, uint32_t& got) const {
    got = 0;
    if (!isOpen() || offset < 0) {
        return false;
    }
    ssize_t r;
    do {
        r = ::pread(static_cast<int>(handle_), buffer, count, static_cast<off_t>(offset));
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        return false;
    }
    got = static_cast<uint32_t>(r);
    return true;
}

bool File::write(const void* buffer, uint32_t count, uint32_t& written) {
    written = 0;
    if (!isOpen() || detail::fileFaultHits(FileFault::Write, ++writes_)) {
        return false;
    }
    // WriteFile to a disk file writes everything or fails; loop over short writes likewise.
    const auto* bytes = static_cast<const char*>(buffer);
    while (written < count) {
        const ssize_t r = ::write(static_cast<int>(handle_), bytes + written, count - written);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            return false;
        }
        written += static_cast<uint32_t>(r);
    }
    return true;
}

bool File::flush() {
    return isOpen() && !detail::fileFaultHits(FileFault::Flush) &&
           ::fsync(static_cast<int>(handle_)) == 0;
}

void File::close() {
    if (isOpen()) {
        ::close(static_cast<int>(handle_));
        handle_ = Invalid;
    }
}

bool resolveSaveTarget(std::u16string_view path, SaveTarget& target) {
    target = SaveTarget();
    const std::string native = nativePath(path);
    if (native.empty()) {
        return false;
    }
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0) {
        // Nothing there: a new file at the path as given, when its folder can be reached.
        target.path = std::u16string(path);
        return errno == ENOENT;
    }
    char* real = ::realpath(native.c_str(), nullptr);
    if (real == nullptr) {
        return false; // a dangling link, a loop, or a folder that may not be searched
    }
    const std::string resolved(real);
    std::free(real);
    if (::stat(resolved.c_str(), &st) != 0) {
        return false;
    }
    target.path = fromUtf8(resolved);
    target.exists = true;
    target.regular = S_ISREG(st.st_mode);
    // Root may write a file without write bits; a file that says it is read-only stays so.
    target.readOnly =
        (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(resolved.c_str(), W_OK) != 0;
    target.linkCount = static_cast<uint32_t>(st.st_nlink);
    return true;
}

void copyFileOwnership(std::u16string_view original, std::u16string_view copy) {
    struct stat st {};
    const std::string from = nativePath(original);
    const std::string to = nativePath(copy);
    if (::stat(from.c_str(), &st) != 0) {
        return;
    }
    // The owner first: chown may clear the set-id bits that chmod then sets again. Either may
    // be refused to a process that does not own the file; the copy then keeps what it has.
    if (::chown(to.c_str(), st.st_uid, st.st_gid) != 0) {
        (void)::chown(to.c_str(), static_cast<uid_t>(-1), st.st_gid);
    }
    (void)::chmod(to.c_str(), st.st_mode & 07777);
}

bool createTempFile(std::u16string_view folder, std::u16string_view prefix, std::u16string& path) {
    path.clear();
    std::string dir = nativePath(folder);
    if (dir.empty() || !isDirectory(dir)) {
        return false;
    }
    if (dir.back() != '/') {
        dir += '/';
    }
    // GetTempFileNameW uses at most three characters of the prefix and a hexadecimal number.
    const std::string stem = nativePath(prefix.substr(0, 3));
    static std::mt19937 random(static_cast<unsigned>(::getpid()) ^
                               static_cast<unsigned>(std::random_device{}()));
    for (int attempt = 0; attempt < 65535; ++attempt) {
        char number[8];
        std::snprintf(number, sizeof number, "%X", static_cast<unsigned>(1 + random() % 0xFFFF));
        const std::string candidate = dir + stem + number + ".tmp";
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            path = fromUtf8(candidate);
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

bool replaceFile(std::u16string_view target, std::u16string_view replacement) {
    if (detail::fileFaultHits(FileFault::Replace)) {
        return false;
    }
    // ReplaceFileW needs an existing file to replace.
    const std::string to = nativePath(target);
    struct stat st {};
    if (to.empty() || ::stat(to.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
        return false;
    }
    return ::rename(nativePath(replacement).c_str(), to.c_str()) == 0;
}

bool moveFileReplacing(std::u16string_view from, std::u16string_view to) {
    const std::string target = nativePath(to);
    if (detail::fileFaultHits(FileFault::Replace) || target.empty() || isDirectory(target)) {
        return false;
    }
    return ::rename(nativePath(from).c_str(), target.c_str()) == 0;
}

bool deleteFile(std::u16string_view path) {
    const std::string native = nativePath(path);
    return !native.empty() && !isDirectory(native) && ::unlink(native.c_str()) == 0;
}

bool fileExists(std::u16string_view path) {
    struct stat st {};
    const std::string native = nativePath(path);
    return !native.empty() && ::stat(native.c_str(), &st) == 0;
}

int64_t lastWriteTime(std::u16string_view path) {
    struct stat st {};
    const std::string native = nativePath(path);
    if (native.empty() || ::stat(native.c_str(), &st) != 0) {
        return -1;
    }
    // FILETIME: 100-nanosecond intervals since 1601-01-01.
    constexpr int64_t EpochDifference = 11644473600LL;
    return (static_cast<int64_t>(st.st_mtim.tv_sec) + EpochDifference) * 10000000LL +
           static_cast<int64_t>(st.st_mtim.tv_nsec) / 100;
}

} // namespace mv::platform
