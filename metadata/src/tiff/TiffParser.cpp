/*
 * Reads a TIFF structure from a stream, which is either borrowed or owned. The parser records
 * where the header starts, the byte order and the first directory offset. Every offset the file
 * holds is resolved against that base position. The enumerator walks the main directory chain.
 * Sub-directories are parsed from pointer tags, refusing header offsets, loops back to an ancestor
 * and nesting of 32 levels or more. Because GetEnumerator and ParseSubDirectoryAt call
 * shared_from_this, a parser must be owned by a shared_ptr, as the factories here arrange.
 */
#include "FoundTiffDirectory.h"
#include "kestrix/base/StreamHelpers.h"
#include "kestrix/platform/Exceptions.h"
#include "kestrix/tiff/TiffErrors.h"

#include <array>

namespace Kestrix::Exif {

namespace {

// Sub-directory nesting deeper than any real file uses is refused, so a walk
// that follows every pointer stays shallow.
constexpr int MaxSubDirectoryDepth = 32;

} // namespace

TTiffParser::TTiffParser(TStream& stream) : FStream(&stream) {
    ReadHeader();
}

TTiffParser::TTiffParser(std::unique_ptr<TStream> stream)
    : FOwnedStream(std::move(stream)), FStream(FOwnedStream.get()) {
    ReadHeader();
}

// Skips header reading: base and byte order are given, so the first directory offset keeps its
// default. ParseDirectoryAt uses this for directories at a known place.
TTiffParser::TTiffParser(TStream& stream, std::int64_t basePosition, TEndianness endianness)
    : FBasePosition(basePosition), FEndianness(endianness), FStream(&stream) {
    // The largest offset that still leaves room for a 4-byte value before the stream ends.
    FMaxOffsetValue = FStream->GetSize() - FBasePosition - 4;
}

void TTiffParser::ReadHeader() {
    // Recorded before the header is read, so offsets count from the first byte of the header.
    FBasePosition = FStream->GetPosition();
    if (!CheckTiffHeader(*FStream, FEndianness, true) ||
        !TryReadLongWord(*FStream, FEndianness, FFirstDirOffset)) {
        throw EInvalidTiffData();
    }
    FMaxOffsetValue = FStream->GetSize() - FBasePosition - 4;
}

TTiffParserEnumerator TTiffParser::GetEnumerator() {
    return TTiffParserEnumerator(shared_from_this(), FMaxOffsetValue, FFirstDirOffset);
}

// Reads the tag's bytes from base plus DataOffset and converts each element to host byte order. A
// zero-sized tag leaves the stream and buffer untouched, and a buffer shorter than the data throws
// ERangeError.
void TTiffParser::LoadTagData(const TTiffTagInfo& tagInfo, std::span<std::uint8_t> buffer) {
    const auto dataSize = static_cast<std::size_t>(tagInfo.DataSize());
    if (dataSize == 0) {
        return;
    }
    if (buffer.size() < dataSize) {
        throw ERangeError();
    }
    const std::span<std::uint8_t> data = buffer.first(dataSize);
    FStream->SetPosition(FBasePosition + tagInfo.DataOffset);
    FStream->ReadBuffer(data.data(), data.size());
    ConvertHostElements(data, static_cast<std::size_t>(TiffByteOrderUnit(tagInfo.DataType)),
                        FEndianness);
}

std::shared_ptr<IFoundTiffDirectory> TTiffParser::ParseSubDirectory(ITiffTag& offsetTag) {
    if (!IsSubDirectoryPointer(offsetTag.GetID(), offsetTag.GetDataType(),
                               offsetTag.GetElementCount())) {
        return nullptr;
    }
    // The tag's data is in host byte order already.
    const auto offset =
        TiffUnsignedElement(offsetTag.GetDataType(), offsetTag.GetData().GetBytes());
    if (!offset) {
        return nullptr;
    }
    // The parent tag's directory becomes the sub-directory's parent, which lets the ancestor walk
    // below detect loops.
    return ParseSubDirectoryAt(offsetTag.GetParent(), offsetTag.GetID(), *offset);
}

std::shared_ptr<IFoundTiffDirectory>
TTiffParser::ParseSubDirectory(std::shared_ptr<ITiffDirectory> parent,
                               const TTiffTagInfo& offsetTag) {
    if (!IsSubDirectoryPointer(offsetTag.ID, offsetTag.DataType, offsetTag.ElementCount)) {
        return nullptr;
    }
    std::array<std::uint8_t, 4> bytes{};
    // A qualifying pointer is one element of at most 4 bytes, so this buffer holds it. If no value
    // is decoded, value_or(0) gives offset 0, which ParseSubDirectoryAt refuses.
    LoadTagData(offsetTag, bytes);
    return ParseSubDirectoryAt(std::move(parent), offsetTag.ID,
                               TiffUnsignedElement(offsetTag.DataType, bytes).value_or(0));
}

std::shared_ptr<IFoundTiffDirectory>
TTiffParser::ParseSubDirectoryAt(std::shared_ptr<ITiffDirectory> parent, TTiffTagID id,
                                 std::uint32_t offset) {
    // A pointer into the header, or back to a directory on the path that led
    // here, would make a walk that follows pointers endless.
    if (offset < 8) {
        return nullptr;
    }
    // Each step up the parent chain counts one level. An ancestor read by this same parser at the
    // same offset means the pointer loops back.
    int depth = 0;
    for (const ITiffDirectory* ancestor = parent.get(); ancestor != nullptr;
         ancestor = ancestor->GetParent().get()) {
        if (++depth >= MaxSubDirectoryDepth) {
            return nullptr;
        }
        const auto* found = dynamic_cast<const IFoundTiffDirectory*>(ancestor);
        if (found != nullptr && found->GetParser().get() == this && found->GetOffset() == offset) {
            return nullptr;
        }
    }
    return TFoundTiffDirectory::TryCreate(shared_from_this(), std::move(parent), id, offset);
}

std::shared_ptr<ITiffParser> CreateTiffParser(TStream& stream) {
    return std::make_shared<TTiffParser>(stream);
}

std::shared_ptr<ITiffParser> CreateTiffParser(std::unique_ptr<TStream> stream) {
    return std::make_shared<TTiffParser>(std::move(stream));
}

// Checks the header without moving past it.
bool IsTiffStream(TStream& stream) {
    TEndianness endianness;
    return CheckTiffHeader(stream, endianness, false);
}

// Builds a parser, which throws EInvalidTiffData on a bad header, then restores the stream
// position whether or not a directory was found.
bool HasFirstTiffDirectory(TStream& stream) {
    const std::int64_t start = stream.GetPosition();
    const auto parser = CreateTiffParser(stream);
    const bool found = parser->begin() != parser->end();
    stream.SetPosition(start);
    return found;
}

std::shared_ptr<IFoundTiffDirectory> ParseDirectoryAt(TStream& stream, TEndianness endianness,
                                                      std::int64_t basePosition,
                                                      std::int64_t offset,
                                                      std::int64_t internalOffset) {
    // The directory gets no parent and tag ID -1.
    auto parser = std::make_shared<TTiffParser>(stream, basePosition, endianness);
    return TFoundTiffDirectory::Create(std::move(parser), nullptr, -1, offset, internalOffset);
}

} // namespace Kestrix::Exif
