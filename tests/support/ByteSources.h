// Stand-ins for the streams and byte sources the library reads and writes.
#pragma once

#include "kestrix/base/MetadataBlock.h"
#include "kestrix/platform/Streams.h"
#include "support/Bytes.h"

#include <algorithm>
#include <cstdint>

namespace Kestrix::Exif::Testing {

// A stream that is not a memory stream, so the code paths that cannot read a
// buffer in place are taken; it records the furthest byte read.
class TPlainStream : public TStream {
public:
    explicit TPlainStream(Bytes bytes) : FMemory(std::move(bytes)) {}
    std::size_t Read(void* buffer, std::size_t count) override {
        const std::size_t n = FMemory.Read(buffer, count);
        FFurthestRead = std::max(FFurthestRead, FMemory.GetPosition());
        return n;
    }
    std::size_t Write(const void* buffer, std::size_t count) override {
        return FMemory.Write(buffer, count);
    }
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override {
        return FMemory.Seek(offset, origin);
    }
    void SetSize(std::int64_t newSize) override { FMemory.SetSize(newSize); }
    std::int64_t GetFurthestRead() const { return FFurthestRead; }
    Bytes GetContent() const { return StreamBytes(FMemory); }

private:
    TMemoryStream FMemory;
    std::int64_t FFurthestRead = 0;
};

// A source of fixed bytes, as the containers are for the writers; loading
// takes the bytes of the stream.
class TBytesSource : public IStreamPersistEx {
public:
    explicit TBytesSource(Bytes bytes) : FBytes(std::move(bytes)) {}
    void LoadFromStream(TStream& stream) override {
        FBytes.resize(static_cast<std::size_t>(stream.BytesLeft()));
        stream.ReadBuffer(FBytes.data(), FBytes.size());
    }
    void SaveToStream(TStream& stream) override { stream.WriteBuffer(FBytes); }
    bool Empty() const override { return FBytes.empty(); }
    const Bytes& GetBytes() const { return FBytes; }

private:
    Bytes FBytes;
};

} // namespace Kestrix::Exif::Testing
