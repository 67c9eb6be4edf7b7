/*
 * Byte streams with an exception-based error style. TStream builds size queries, exact-count
 * ReadBuffer and WriteBuffer, and chunked copying on top of the virtual Read, Write, Seek and
 * position calls. TCustomMemoryStream implements reading and seeking over whatever GetMemory and
 * GetMemorySize expose, tracking FPosition itself. TMemoryStream adds a growable owned vector with
 * writes that may extend or overwrite it. TUserMemoryStream views caller memory and refuses every
 * change. Short reads and writes throw EReadError or EWriteError, and read-only streams throw
 * EStreamError.
 */
#include "kestrix/platform/Streams.h"

#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/Messages.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace Kestrix::Exif {

// Seeks to the end to learn the size, then puts the position back, so callers see no change of
// position.
std::int64_t TStream::GetSize() {
    const std::int64_t position = GetPosition();
    const std::int64_t size = Seek(0, TSeekOrigin::soEnd);
    SetPosition(position);
    return size;
}

std::int64_t TStream::BytesLeft() {
    const std::int64_t position = GetPosition();
    const std::int64_t size = GetSize();
    // The position may lie past the end after a seek, so that case yields 0 instead of a negative
    // count.
    return position < size ? size - position : 0;
}

void TStream::ReadBuffer(void* buffer, std::size_t count) {
    // Turns a short read into EReadError. With a zero count Read is never called.
    if (count != 0 && Read(buffer, count) != count) {
        throw EReadError();
    }
}

void TStream::WriteBuffer(const void* buffer, std::size_t count) {
    if (count != 0 && Write(buffer, count) != count) {
        throw EWriteError();
    }
}

void TStream::RaiseSeekBeforeStart() {
    throw EStreamError(Consts::SSeekBeforeStart);
}

// A count of 0 means the whole source: it is rewound and its full size is copied. The return value
// is the number of bytes copied.
std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    if (count < 0) {
        throw EReadError();
    }
    if (count > 0) {
        source.CopyTo(*this, count);
    }
    return count;
}

// Copies through a buffer of at most 64 KiB, sized to min(count, 64 KiB) so small copies allocate
// little. On a short read, chunks already written stay in the destination.
void TStream::CopyTo(TStream& destination, std::int64_t count) {
    constexpr std::int64_t ChunkSize = 1 << 16;
    // Not filled first: every byte is read over.
    const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(
        static_cast<std::size_t>(std::min(count, ChunkSize)));
    for (std::int64_t left = count; left > 0;) {
        const auto n = static_cast<std::size_t>(std::min(left, ChunkSize));
        ReadBuffer(chunk.get(), n);
        destination.WriteBuffer(chunk.get(), n);
        left -= static_cast<std::int64_t>(n);
    }
}

// ---------------------------------------------------------------------------

std::size_t TCustomMemoryStream::Read(void* buffer, std::size_t count) {
    const auto size = static_cast<std::int64_t>(GetMemorySize());
    // Reading at or past the end returns 0 rather than throwing. ReadBuffer turns that into an
    // error when bytes were required.
    if (FPosition >= size || count == 0) {
        return 0;
    }
    const auto available = static_cast<std::uint64_t>(size - FPosition);
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(available, count));
    std::memcpy(buffer, GetMemory() + FPosition, n);
    FPosition += static_cast<std::int64_t>(n);
    return n;
}

std::int64_t TCustomMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    FPosition = SeekTarget(offset, origin, FPosition,
                           [this] { return static_cast<std::int64_t>(GetMemorySize()); });
    return FPosition;
}

// Unlike the base version, nothing is written when the request runs past the end: the whole length
// is checked first.
void TCustomMemoryStream::CopyTo(TStream& destination, std::int64_t count) {
    // Straight from the buffer: no copy in between.
    if (count > GetSize() - FPosition) {
        throw EReadError();
    }
    destination.WriteBuffer(GetMemory() + FPosition, static_cast<std::size_t>(count));
    FPosition += count;
}

// Writes the whole buffer whatever the current position is, and does not move FPosition.
void TCustomMemoryStream::SaveToStream(TStream& destination) const {
    destination.WriteBuffer(GetMemory(), GetMemorySize());
}

void TCustomMemoryStream::SaveToFile(const std::string& path) const {
    TFileStream file(path, TFileMode::fmCreate);
    SaveToStream(file);
}

// ---------------------------------------------------------------------------

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count) {
    if (count == 0) {
        return 0;
    }
    const auto end = static_cast<std::size_t>(FPosition) + count;
    // Guards against size_t wraparound when position plus count overflows.
    if (end < count) {
        throw EWriteError();
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    if (static_cast<std::size_t>(FPosition) == FData.size()) {
        // Appending, the common case, writes each byte once.
        FData.insert(FData.end(), bytes, bytes + count);
        FPosition = static_cast<std::int64_t>(end);
        return count;
    }
    if (end > FData.size()) {
        FData.resize(end); // a gap left by seeking past the end is zero-filled
    }
    std::memcpy(FData.data() + FPosition, buffer, count);
    FPosition = static_cast<std::int64_t>(end);
    return count;
}

// Growing zero-fills the new bytes. Shrinking pulls the position back to the new end, so it never
// points past the data.
void TMemoryStream::SetSize(std::int64_t newSize) {
    if (newSize < 0) {
        throw EStreamError(Consts::SSeekBeforeStart);
    }
    FData.resize(static_cast<std::size_t>(newSize));
    FPosition = std::min(FPosition, newSize);
}

void TMemoryStream::Clear() {
    FData.clear();
    FPosition = 0;
}

// Replaces the contents with the whole source read from its start, then rewinds to 0.
void TMemoryStream::LoadFromStream(TStream& source) {
    source.SetPosition(0);
    const std::int64_t size = source.GetSize();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    source.ReadBuffer(bytes.data(), bytes.size());
    FData = std::move(bytes);
    FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& path) {
    TFileStream file(path, TFileMode::fmOpenRead);
    LoadFromStream(file);
}

// Moves the buffer out without copying and leaves the stream empty at position 0.
std::vector<std::uint8_t> TMemoryStream::TakeBytes() {
    FPosition = 0;
    return std::exchange(FData, {});
}

// ---------------------------------------------------------------------------

TUserMemoryStream::TUserMemoryStream(const void* memory, std::size_t size)
    : FMemory(static_cast<const std::uint8_t*>(memory)), FSize(size) {}

// Only the pointer and size are stored; the caller keeps the memory alive. Swapping the memory
// rewinds to 0.
void TUserMemoryStream::ChangeMemory(const void* newMemory, std::size_t newSize) {
    FMemory = static_cast<const std::uint8_t*>(newMemory);
    FSize = newSize;
    FPosition = 0;
}

// Both mutating entry points throw, so this stream can only be read and seeked.
std::size_t TUserMemoryStream::Write(const void*, std::size_t) {
    throw EStreamError(Consts::SStreamReadOnly);
}

void TUserMemoryStream::SetSize(std::int64_t) {
    throw EStreamError(Consts::SStreamReadOnly);
}

} // namespace Kestrix::Exif
