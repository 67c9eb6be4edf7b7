// File-system operations beyond opening a stream: unique files, links,
// permissions and the atomic replacement of a file.
#pragma once

#include "kestrix/platform/Streams.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Kestrix::Exif {

// True for a folder (or a link to one).
bool IsFolder(const std::string& path);
// The files in `folder`, sorted by path; with `recursive` those of its
// sub-folders too (links to folders are not followed, so no loop can form).
// Raises EFOpenError when the folder cannot be read.
std::vector<std::string> ListFiles(const std::string& folder, bool recursive);

// The time a file's content last changed, and setting it back (after a
// rewrite that should not look like a new version). Both raise EFOpenError.
std::filesystem::file_time_type GetModificationTime(const std::string& path);
void SetModificationTime(const std::string& path, std::filesystem::file_time_type time);

// The system's folder for temporary files.
std::string GetTempFolder();
// The folder part of a path ("." for a bare file name).
std::string ExtractFileDir(const std::string& path);
// The path of the file itself when the path names a symbolic link, so that a
// replacement lands on the file and not on the link; the path unchanged when
// it names no link or cannot be resolved.
std::string ResolveSymbolicLinks(const std::string& path);

// Creates a new, empty file named `prefix` plus a unique suffix in `folder`,
// open for reading and writing. Raises EFCreateError.
std::unique_ptr<TFileStream> CreateUniqueFile(const std::string& folder, const std::string& prefix);

// How many directory entries name the file (1 for an ordinary file).
std::uint64_t GetHardLinkCount(const std::string& path);
// Gives `target` the permission bits of `source`, and its owner and group
// where the process may set them. Raises EWriteError when the bits cannot be set.
void CopyFilePermissions(const std::string& source, const std::string& target);
// The content a rename put out of place, still held. Letting it go frees its
// storage, which can wait on the disk (where the file system discards freed
// blocks as it frees them); whoever replaces many files may let the old
// contents go on other threads. Destroying the object lets it go.
class TReplacedContent {
public:
    TReplacedContent() = default;
    explicit TReplacedContent(int handle) : FHandle(handle) {}
    ~TReplacedContent() { Release(); }
    TReplacedContent(TReplacedContent&& other) noexcept
        : FHandle(std::exchange(other.FHandle, -1)) {}
    TReplacedContent& operator=(TReplacedContent&& other) noexcept;
    void Release() noexcept;

private:
    int FHandle = -1;
};

// Renames `source` over `target` in one step and, with `syncFolder`, forces
// the folder entry to the disk. Raises EWriteError; `target` is then untouched.
// The replaced content is let go when the result is.
TReplacedContent ReplaceFile(const std::string& source, const std::string& target,
                             bool syncFolder = true);
// Forces a folder's entries (renames into it) to the disk.
void SyncFolder(const std::string& folder);
// Forces every written byte of the file system that holds `path` to the disk,
// at once: cheaper than forcing many files one by one. Raises EWriteError.
void SyncFileSystem(const std::string& path);
// Deletes a file; false when it could not be deleted.
bool DeleteFile(const std::string& path) noexcept;

} // namespace Kestrix::Exif
