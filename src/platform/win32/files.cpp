// Files through the Win32 calls the plug-in names.
#include "platform/platform.h"
#include "platform/win32/wide.h"

#include <windows.h>

namespace mv::platform {

namespace {
HANDLE handleOf(intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

bool isFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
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
    DWORD access = GENERIC_READ;
    DWORD share = 0;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
    case Mode::Read:
        share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        break;
    case Mode::ReadShared:
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        break;
    case Mode::WriteTruncate:
        access = GENERIC_WRITE;
        disposition = CREATE_ALWAYS;
        break;
    case Mode::WriteCreateNew:
        access = GENERIC_WRITE;
        disposition = CREATE_NEW;
        break;
    }
    const std::wstring name = detail::terminated(path);
    const HANDLE h = CreateFileW(name.c_str(), access, share, nullptr, disposition,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return file;
    }
    // A read takes only files on a disk: a pipe or a device would hang or read nothing.
    if (access == GENERIC_READ && GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return file;
    }
    file.handle_ = reinterpret_cast<intptr_t>(h);
    return file;
}

bool File::size(int64_t& bytes) const {
    LARGE_INTEGER value;
    if (!isOpen() || !GetFileSizeEx(handleOf(handle_), &value)) {
        return false;
    }
    bytes = value.QuadPart;
    return true;
}

bool File::read(void* buffer, uint32_t count, uint32_t& got) {
    DWORD n = 0;
    const bool ok = isOpen() && ReadFile(handleOf(handle_), buffer, count, &n, nullptr);
    got = ok ? n : 0;
    return ok;
}

bool File::readAt(int64_t offset, void* buffer, uint32_t count, uint32_t& got) const {
    got = 0;
    if (!isOpen() || offset < 0) {
        return false;
    }
    // On a handle opened for synchronous reads the offset of the OVERLAPPED record is where the
    // read starts, and the call returns when it is done.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    DWORD n = 0;
    if (!ReadFile(handleOf(handle_), buffer, count, &n, &at)) {
        // Reading at or past the end is no failure, but the end of the file.
        if (GetLastError() == ERROR_HANDLE_EOF) {
            return true;
        }
        return false;
    }
    got = n;
    return true;
}

bool File::write(const void* buffer, uint32_t count, uint32_t& written) {
    DWORD n = 0;
    const bool ok = isOpen() && !detail::fileFaultHits(FileFault::Write, ++writes_) &&
                    WriteFile(handleOf(handle_), buffer, count, &n, nullptr);
    written = ok ? n : 0;
    return ok;
}

bool File::flush() {
    return isOpen() && !detail::fileFaultHits(FileFault::Flush) &&
           FlushFileBuffers(handleOf(handle_));
}

void File::close() {
    if (isOpen()) {
        CloseHandle(handleOf(handle_));
        handle_ = Invalid;
    }
}

namespace {
// GetFinalPathNameByHandleW's DOS form without its "\\?\" prefix ("\\?\UNC\" for shares).
std::u16string finalPathOf(HANDLE h) {
    std::wstring buffer(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n >= buffer.size()) {
        buffer.resize(n + 1);
        n = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    if (n == 0 || n >= buffer.size()) {
        return std::u16string();
    }
    buffer.resize(n);
    if (buffer.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        buffer = L"\\\\" + buffer.substr(8);
    } else if (buffer.rfind(L"\\\\?\\", 0) == 0) {
        buffer = buffer.substr(4);
    }
    return detail::fromWide(buffer.data(), buffer.size());
}

// The name is listed in its folder without being followed: a link whose target is missing,
// which CreateFileW reports as absent. The last character is asked as a wildcard, because
// Wine answers a plain name by following it.
bool nameIsListed(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    if (name.empty()) {
        return false;
    }
    std::wstring pattern = path;
    pattern.back() = L'?';
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool listed = false;
    do {
        listed = CompareStringOrdinal(data.cFileName, -1, name.c_str(), -1, TRUE) == CSTR_EQUAL;
    } while (!listed && FindNextFileW(find, &data));
    FindClose(find);
    return listed;
}
} // namespace

bool resolveSaveTarget(std::u16string_view path, SaveTarget& target) {
    target = SaveTarget();
    const std::wstring name = detail::terminated(path);
    if (name.empty()) {
        return false;
    }
    // Opened through every link, as the file a save is about.
    const HANDLE h = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND || nameIsListed(name)) {
            return false;
        }
        // Wine lists no link to nothing either, but a new file cannot be made in its place: a
        // file made and dropped again tells that the name is free.
        const HANDLE probe =
            CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (probe == INVALID_HANDLE_VALUE) {
            return false;
        }
        CloseHandle(probe);
        target.path = std::u16string(path);
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    const bool known = GetFileInformationByHandle(h, &info) != FALSE;
    const DWORD type = GetFileType(h);
    target.path = finalPathOf(h);
    CloseHandle(h);
    if (!known || target.path.empty()) {
        return false;
    }
    target.exists = true;
    target.regular =
        type == FILE_TYPE_DISK && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    target.readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    target.linkCount = info.nNumberOfLinks;
    return true;
}

void copyFileOwnership(std::u16string_view, std::u16string_view) {}

bool createTempFile(std::u16string_view folder, std::u16string_view prefix, std::u16string& path) {
    path.clear();
    wchar_t buffer[MAX_PATH] = {};
    const std::wstring dir = detail::terminated(folder);
    const std::wstring stem = detail::terminated(prefix);
    if (GetTempFileNameW(dir.c_str(), stem.c_str(), 0, buffer) == 0) {
        return false;
    }
    path = detail::fromWide(buffer, wcslen(buffer));
    return true;
}

bool replaceFile(std::u16string_view target, std::u16string_view replacement) {
    const std::wstring to = detail::terminated(target);
    const std::wstring from = detail::terminated(replacement);
    if (detail::fileFaultHits(FileFault::Replace)) {
        return false;
    }
    // ReplaceFileW fails for a folder, a missing file and a file that another handle holds
    // without delete sharing. Those cases are answered here without calling it, because Wine's
    // ReplaceFileW leaves a backup file of its own behind (or renames the folder away) when it
    // fails so; on Windows the outcome is the same.
    if (isFolder(to)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    const HANDLE probe =
        CreateFileW(to.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(probe);
    return ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_WRITE_THROUGH, nullptr,
                        nullptr) != FALSE;
}

bool moveFileReplacing(std::u16string_view from, std::u16string_view to) {
    const std::wstring a = detail::terminated(from);
    const std::wstring b = detail::terminated(to);
    if (detail::fileFaultHits(FileFault::Replace)) {
        return false;
    }
    // Windows refuses to replace a folder by a file; Wine would do it.
    if (isFolder(b)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return MoveFileExW(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
           FALSE;
}

bool deleteFile(std::u16string_view path) {
    const std::wstring name = detail::terminated(path);
    return DeleteFileW(name.c_str()) != FALSE;
}

bool fileExists(std::u16string_view path) {
    const std::wstring name = detail::terminated(path);
    return !path.empty() && GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

int64_t lastWriteTime(std::u16string_view path) {
    if (path.empty()) {
        return -1;
    }
    const std::wstring name = detail::terminated(path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) {
        return -1;
    }
    return static_cast<int64_t>((static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                data.ftLastWriteTime.dwLowDateTime);
}

} // namespace mv::platform
