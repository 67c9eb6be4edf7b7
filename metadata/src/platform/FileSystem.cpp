#include "kestrix/platform/FileSystem.h"

#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/Messages.h"
#include "kestrix/platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Kestrix::Exif {

namespace {

std::string OSReason(int error) {
    // strerror_r, unlike strerror, may be called from several threads.
    char buffer[256];
    return ::strerror_r(error, buffer, sizeof buffer);
}

} // namespace

bool IsFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

std::vector<std::string> ListFiles(const std::string& folder, bool recursive) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code error;
    const auto collect = [&](auto&& entries) {
        for (const fs::directory_entry& entry : entries) {
            std::error_code typeError;
            if (entry.is_regular_file(typeError)) {
                files.push_back(entry.path().string());
            }
        }
    };
    if (recursive) {
        collect(fs::recursive_directory_iterator(
            folder, fs::directory_options::skip_permission_denied, error));
    } else {
        collect(fs::directory_iterator(folder, error));
    }
    if (error) {
        throw EFOpenError(folder, OSReason(error.value()));
    }
    std::ranges::sort(files);
    return files;
}

std::filesystem::file_time_type GetModificationTime(const std::string& path) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    if (error) {
        throw EFOpenError(path, OSReason(error.value()));
    }
    return time;
}

void SetModificationTime(const std::string& path, std::filesystem::file_time_type time) {
    std::error_code error;
    std::filesystem::last_write_time(path, time, error);
    if (error) {
        throw EFOpenError(path, OSReason(error.value()));
    }
}

void SyncFolder(const std::string& folder) {
    const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle >= 0) {
        ::fsync(handle);
        ::close(handle);
    }
}

void SyncFileSystem(const std::string& path) {
    const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) {
        throw EWriteError();
    }
    const int result = ::syncfs(handle);
    ::close(handle);
    if (result != 0) {
        throw EWriteError();
    }
}

std::string GetTempFolder() {
    std::error_code error;
    const auto folder = std::filesystem::temp_directory_path(error);
    return error ? std::string("/tmp") : folder.string();
}

std::string ExtractFileDir(const std::string& path) {
    const auto parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

std::string ResolveSymbolicLinks(const std::string& path) {
    // Only a link in the last place changes what a rename replaces; links
    // among the folders lead to the same folder entry. Most files are no
    // link, and resolving every folder of the path costs a call each.
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode)) {
        return path;
    }
    std::error_code error;
    const auto resolved = std::filesystem::canonical(path, error);
    return error ? path : resolved.string();
}

std::unique_ptr<TFileStream> CreateUniqueFile(const std::string& folder,
                                              const std::string& prefix) {
    return TFileStream::CreateUnique(
        (std::filesystem::path(folder) / (prefix + "XXXXXX")).string());
}

std::uint64_t GetHardLinkCount(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(info.st_nlink);
}

void CopyFilePermissions(const std::string& source, const std::string& target) {
    struct stat info {};
    if (::stat(source.c_str(), &info) != 0) {
        throw EWriteError(Format(Consts::SReadPermissionsError, source, OSReason(errno)));
    }
    // A change is made only where the target differs: each one dirties it.
    struct stat current {};
    const bool known = ::stat(target.c_str(), &current) == 0;
    // Only a privileged process may give the file away; others keep their own.
    if ((!known || current.st_uid != info.st_uid || current.st_gid != info.st_gid) &&
        ::chown(target.c_str(), info.st_uid, info.st_gid) != 0) {
        [[maybe_unused]] const int ignored =
            ::chown(target.c_str(), static_cast<uid_t>(-1), info.st_gid);
    }
    if ((!known || (current.st_mode & 07777) != (info.st_mode & 07777)) &&
        ::chmod(target.c_str(), info.st_mode & 07777) != 0) {
        throw EWriteError(Format(Consts::SSetPermissionsError, target, OSReason(errno)));
    }
}

TReplacedContent& TReplacedContent::operator=(TReplacedContent&& other) noexcept {
    if (this != &other) {
        Release();
        FHandle = std::exchange(other.FHandle, -1);
    }
    return *this;
}

void TReplacedContent::Release() noexcept {
    if (FHandle >= 0) {
        ::close(FHandle);
        FHandle = -1;
    }
}

TReplacedContent ReplaceFile(const std::string& source, const std::string& target,
                             bool syncFolder) {
    // The replaced content is held open across the rename: the rename that
    // dropped the last reference would free its blocks while it holds the
    // folder, and every other rename and new file in that folder would wait.
    TReplacedContent replaced(::open(target.c_str(), O_PATH | O_CLOEXEC));
    if (::rename(source.c_str(), target.c_str()) != 0) {
        throw EWriteError(Format(Consts::SReplaceFileError, target, OSReason(errno)));
    }
    if (syncFolder) {
        SyncFolder(ExtractFileDir(target));
    }
    return replaced;
}

bool DeleteFile(const std::string& path) noexcept {
    return ::unlink(path.c_str()) == 0;
}

} // namespace Kestrix::Exif
