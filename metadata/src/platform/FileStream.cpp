/*
 * TFileStream is a stream over a POSIX descriptor that keeps its own position, FPosition, and
 * reads and writes with pread and pwrite at that offset, so the descriptor's own offset is never
 * used. Reads go through a 64 KiB read-ahead buffer described by FBuffer, FBufferStart and
 * FBufferLength; every write, resize or copy into the file drops it by zeroing FBufferLength.
 * FSize holds the known size, with negative meaning not yet known, and writes keep it current.
 * Copies between two file streams try copy_file_range first and leave any remainder to the
 * ordinary copy.
 */
#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/Messages.h"
#include "kestrix/platform/Streams.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace Kestrix::Exif {

namespace {

// Read ahead a block at a time; reads at least this large go straight to the
// caller's buffer.
constexpr std::size_t ReadAheadSize = 64 * 1024;

std::string OSReason(int error) {
    // strerror_r, unlike strerror, may be called from several threads.
    char buffer[256];
    // This is the GNU form of strerror_r, which returns a pointer to the message, not always into
    // the buffer.
    return ::strerror_r(error, buffer, sizeof buffer);
}

int OpenFlags(TFileMode mode) {
    switch (mode) {
    case TFileMode::fmOpenRead:
        return O_RDONLY;
    case TFileMode::fmOpenReadWrite:
        return O_RDWR;
    case TFileMode::fmCreate:
        // An existing file is emptied when it is created again.
        return O_RDWR | O_CREAT | O_TRUNC;
    }
    return O_RDONLY;
}

} // namespace

TFileStream::TFileStream(const std::string& path, TFileMode mode) : FFileName(path) {
    // The mode 0666 applies, after the umask, only when O_CREAT makes a new file.
    FHandle = ::open(path.c_str(), OpenFlags(mode) | O_CLOEXEC, 0666);
    if (FHandle < 0) {
        // errno is saved before formatting the message can change it.
        const int error = errno;
        if (mode == TFileMode::fmCreate) {
            throw EFCreateError(path, OSReason(error));
        }
        throw EFOpenError(path, OSReason(error));
    }
    struct stat info {};
    // A failed fstat is not an error here; GetSize asks again later.
    if (::fstat(FHandle, &info) != 0) {
        return;
    }
    // A directory can be opened read-only, so it is rejected here. The handle is closed first
    // because a throwing constructor never runs the destructor.
    if (S_ISDIR(info.st_mode)) {
        ::close(FHandle);
        FHandle = -1;
        throw EFOpenError(path, OSReason(EISDIR));
    }
    // Only regular files get a size now; pipes and devices are left to GetSize.
    if (S_ISREG(info.st_mode)) {
        FSize = info.st_size;
    }
}

std::unique_ptr<TFileStream> TFileStream::CreateUnique(const std::string& pattern) {
    // mkostemp rewrites the trailing XXXXXX in place, so it needs a writable, null-terminated
    // copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int handle = ::mkostemp(name.data(), O_CLOEXEC);
    if (handle < 0) {
        throw EFCreateError(pattern, OSReason(errno));
    }
    // The new file is empty: its size is known without asking.
    auto file = std::make_unique<TFileStream>(THandleKey(), std::string(name.data()), handle);
    file->FSize = 0;
    return file;
}

TFileStream::~TFileStream() {
    if (FHandle >= 0) {
        ::close(FHandle);
    }
}

// Loops over short reads and retries on EINTR, stopping at the end of the file or on an error. A
// return smaller than count therefore means one of those; FPosition is not moved.
std::size_t TFileStream::ReadAt(std::uint8_t* buffer, std::size_t count, std::int64_t offset) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(FHandle, buffer + done, count - done,
                                  static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const std::int64_t bufferEnd = FBufferStart + static_cast<std::int64_t>(FBufferLength);
        // Served from the buffer while the position lies inside it. Example: a buffer over 0–65535
        // and a 1000-byte read at 65000 copy 536 bytes, then a refill at 65536 supplies the other
        // 464.
        if (FPosition >= FBufferStart && FPosition < bufferEnd) {
            const auto available = static_cast<std::size_t>(bufferEnd - FPosition);
            const std::size_t n = std::min(count - done, available);
            std::memcpy(bytes + done, FBuffer.data() + (FPosition - FBufferStart), n);
            FPosition += static_cast<std::int64_t>(n);
            done += n;
            continue;
        }
        // Large requests skip the buffer; one ReadAt already loops until done or the end, so the
        // loop ends after it.
        if (count - done >= ReadAheadSize) {
            const std::size_t n = ReadAt(bytes + done, count - done, FPosition);
            FPosition += static_cast<std::int64_t>(n);
            done += n;
            break;
        }
        FBuffer.resize(ReadAheadSize);
        FBufferStart = FPosition;
        FBufferLength = ReadAt(FBuffer.data(), ReadAheadSize, FPosition);
        // An empty refill means the end of the file or a read error.
        if (FBufferLength == 0) {
            break;
        }
    }
    return done;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count) {
    // The read-ahead is dropped because it may hold bytes this write replaces.
    FBufferLength = 0;
    std::size_t done = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    while (done < count) {
        const ssize_t n = ::pwrite(FHandle, bytes + done, count - done,
                                   static_cast<off_t>(FPosition + static_cast<std::int64_t>(done)));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // The position moves only by the bytes actually written; a short count goes back to the
    // caller.
    FPosition += static_cast<std::int64_t>(done);
    if (FSize >= 0) {
        FSize = std::max(FSize, FPosition);
    }
    return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    // Only the remembered position changes; the read-ahead stays valid because it is keyed by file
    // offset.
    FPosition = SeekTarget(offset, origin, FPosition, [this] { return GetSize(); });
    return FPosition;
}

std::int64_t TFileStream::GetSize() {
    // Parsers ask for the size often; this stream's own writes keep the
    // remembered size current.
    if (FSize < 0) {
        struct stat info {};
        if (::fstat(FHandle, &info) != 0) {
            return TStream::GetSize();
        }
        FSize = info.st_size;
    }
    return FSize;
}

void TFileStream::SetSize(std::int64_t newSize) {
    FBufferLength = 0;
    // The buffer is dropped because it may hold bytes past the new end.
    if (newSize < 0 || ::ftruncate(FHandle, static_cast<off_t>(newSize)) != 0) {
        throw EWriteError();
    }
    // A position beyond the new end is moved back to it.
    FPosition = std::min(FPosition, newSize);
    FSize = newSize;
}

std::int64_t TFileStream::CopyFileRange(TFileStream& destination, std::int64_t count) {
    std::int64_t done = 0;
    while (done < count) {
        auto from = static_cast<off_t>(FPosition);
        auto to = static_cast<off_t>(destination.FPosition);
        // Explicit offsets keep both descriptors' own offsets untouched; the positions are
        // advanced below by what was copied.
        const ssize_t n = ::copy_file_range(FHandle, &from, destination.FHandle, &to,
                                            static_cast<std::size_t>(count - done), 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // An error (a system or file system without it, the same file, ...)
        // or this file's end leaves the rest to the caller.
        if (n <= 0) {
            break;
        }
        FPosition += n;
        destination.FPosition += n;
        done += n;
    }
    if (done > 0) {
        // The destination's read-ahead may cover the copied range, so it is dropped and its size
        // is updated.
        destination.FBufferLength = 0;
        if (destination.FSize >= 0) {
            destination.FSize = std::max(destination.FSize, destination.FPosition);
        }
    }
    return done;
}

void TFileStream::CopyTo(TStream& destination, std::int64_t count) {
    auto* file = dynamic_cast<TFileStream*>(&destination);
    // Any destination that is not a file stream gets every byte the ordinary way.
    const std::int64_t copied = file != nullptr ? CopyFileRange(*file, count) : 0;
    // What the system did not copy goes the ordinary way, which raises
    // EReadError when this file ends early.
    if (copied < count) {
        TStream::CopyTo(destination, count - copied);
    }
}

// Starts writeback of the whole file without waiting for it to finish.
void TFileStream::StartFlush() {
    // A hint: a failure shows when the bytes are forced to the disk.
    [[maybe_unused]] const int ignored = ::sync_file_range(FHandle, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void TFileStream::Flush() {
    // Waits until the data reaches the disk, and throws when it does not.
    if (::fsync(FHandle) != 0) {
        throw EWriteError();
    }
}

} // namespace Kestrix::Exif
