/*
 * Writes the data of each kind of entry a directory rewriter emits: entries copied from a parsed
 * source, image offset and byte-count entries rebuilt from the parent's image blocks, tags
 * supplied from outside, and sub-directory pointers. Each WriteData puts the elements out in the
 * output byte order, then pads with zeros so that at least the 4-byte value field is filled.
 * Pointer entries take their offsets at write time from GetNewIFDOffset of the rewriters they own
 * or share.
 */
#include "TiffRewriteSupport.h"
#include "kestrix/base/StreamHelpers.h"

#include <algorithm>
#include <vector>

namespace Kestrix::Exif {

namespace {

// A value field holds 4 bytes whatever the value's size.
constexpr std::int64_t ValueFieldSize = 4;

// Bytes a value takes, never fewer than the 4-byte field: a 2-byte value gives 4, while 12 bytes
// stay 12.
std::int64_t WrittenSize(std::int32_t dataSize) {
    return std::max<std::int64_t>(dataSize, ValueFieldSize);
}

} // namespace

void TInternaTiffTagToWrite::SetKind(TKind kind, std::size_t first, std::size_t count) {
    FKind = kind;
    FFirstBlock = first;
    FBlockCount = count;
    // Only SHORT is widened, and a LONG entry keeps its type; GetSourceInfo still reports the
    // stored SHORT so the source can be read as stored.
    if (kind != TKind::itNormal && FInfo.DataType == TTiffDataType::tdShort) {
        FInfo.DataType = TTiffDataType::tdLong;
    }
}

void TInternaTiffTagToWrite::WriteData(TStream& stream, TEndianness endianness) {
    if (FKind == TKind::itNormal) {
        // Normal entries are reloaded in the source's own type and count, so the copied bytes
        // match the input. Padding adds bytes only for values under 4 bytes: one SHORT gets 2 zero
        // bytes.
        std::vector<std::uint8_t> data(static_cast<std::size_t>(FSourceInfo.DataSize()));
        FParser->LoadTagData(FSourceInfo, data);
        WriteTiffElements(stream, endianness, FSourceInfo.DataType, data);
        WriteTiffPadding(stream, static_cast<std::int64_t>(data.size()), ValueFieldSize);
        return;
    }
    // The blocks recorded by SetKind; `first` and `count` must lie within the parent's image info.
    // Each block is written as a 32-bit offset or byte count.
    const auto blocks = std::span(GetParent().GetImageInfo()).subspan(FFirstBlock, FBlockCount);
    for (const TTiffDirectoryRewriter::TImageItem& block : blocks) {
        WriteLongWord(stream, FKind == TKind::itImageOffsets ? block.NewOffset : block.ByteCount,
                      endianness);
    }
    // Zeros fill whatever part of the entry's size the blocks did not.
    WriteTiffPadding(stream, 4 * static_cast<std::int64_t>(blocks.size()), WrittenSize(DataSize()));
}

// The entry takes its ID, type, count and old data offset from the source tag, with HeaderOffset
// 0.
TExternalTiffTagToWrite::TExternalTiffTagToWrite(TTiffDirectoryRewriter& parent,
                                                 std::shared_ptr<ITiffTag> source)
    : TTagToWrite(parent, TTiffTagInfo{.HeaderOffset = 0,
                                       .DataOffset = source->GetOriginalDataOffset(),
                                       .ID = source->GetID(),
                                       .DataType = source->GetDataType(),
                                       .ElementCount = source->GetElementCount()}),
      FTag(std::move(source)) {}

void TExternalTiffTagToWrite::WriteData(TStream& stream, TEndianness endianness) {
    const std::span<const std::uint8_t> data = FTag->GetData().GetBytes();
    const int elementSize = TiffElementSize(FInfo.DataType);
    std::size_t written = 0;
    // Only whole elements are written, no more than ElementCount and no more than the data holds.
    // For 3 SHORTs backed by 5 bytes, 2 elements (4 bytes) go out and padding fills the rest. An
    // element size of 0 or a count of 0 writes padding only.
    if (elementSize != 0 && FInfo.ElementCount > 0) {
        const std::size_t elements = std::min<std::size_t>(
            static_cast<std::size_t>(FInfo.ElementCount), data.size() / elementSize);
        written = elements * static_cast<std::size_t>(elementSize);
        WriteTiffElements(stream, endianness, FInfo.DataType, data.first(written));
    }
    WriteTiffPadding(stream, static_cast<std::int64_t>(written), WrittenSize(DataSize()));
}

namespace {

// Pointer entries are always LONG, with one element per sub-directory offset.
TTiffTagInfo PointerInfo(TTiffTagID id, std::uint32_t oldDataOffset, std::size_t count) {
    return TTiffTagInfo{.HeaderOffset = 0,
                        .DataOffset = oldDataOffset,
                        .ID = id,
                        .DataType = TTiffDataType::tdLong,
                        .ElementCount = static_cast<std::int32_t>(count)};
}

std::vector<TTiffSubDirToWrite::TElement>
SingleElement(std::unique_ptr<TTiffDirectoryRewriter> directory) {
    // The element owns its directory; Shared stays null and Value stays 0.
    std::vector<TTiffSubDirToWrite::TElement> elements(1);
    elements.front().Directory = std::move(directory);
    return elements;
}

} // namespace

TTiffSubDirToWrite::TTiffSubDirToWrite(TTiffDirectoryRewriter& parent, TTiffTagID id,
                                       std::uint32_t oldDataOffset, std::vector<TElement> elements)
    : TTagToWrite(parent, PointerInfo(id, oldDataOffset, elements.size())),
      FElements(std::move(elements)) {}

TTiffSubDirToWrite::TTiffSubDirToWrite(TTiffDirectoryRewriter& parent, TTiffTagID id,
                                       std::uint32_t oldDataOffset,
                                       std::unique_ptr<TTiffDirectoryRewriter> directory)
    : TTiffSubDirToWrite(parent, id, oldDataOffset, SingleElement(std::move(directory))) {}

TTiffDirectoryRewriter* TTiffSubDirToWrite::FindDirectory() const {
    for (const TElement& element : FElements) {
        if (element.Directory) {
            return element.Directory.get();
        }
    }
    return nullptr;
}

bool TTiffSubDirToWrite::DropUnwrittenElements() {
    // An element is dropped when the directory it shares has no rewriter, or its rewriter has no
    // rewrite source; owned directories and plain numbers stay.
    std::erase_if(FElements, [](const TElement& element) {
        return element.Shared != nullptr && (element.Shared->Rewriter == nullptr ||
                                             !element.Shared->Rewriter->GetRewriteSource());
    });
    // The count follows the elements left, so the entry's size agrees with the offsets WriteData
    // puts out.
    FInfo.ElementCount = static_cast<std::int32_t>(FElements.size());
    return !FElements.empty();
}

void TTiffSubDirToWrite::WriteData(TStream& stream, TEndianness endianness) {
    for (const TElement& element : FElements) {
        // An owned directory takes precedence, then a shared one, then the original number. The
        // shared branch dereferences Rewriter, which is non-null for every shared element
        // DropUnwrittenElements keeps.
        const std::uint32_t offset = element.Directory ? element.Directory->GetNewIFDOffset()
                                     : element.Shared  ? element.Shared->Rewriter->GetNewIFDOffset()
                                                       : element.Value;
        WriteLongWord(stream, offset, endianness);
    }
    WriteTiffPadding(stream, 4 * static_cast<std::int64_t>(FElements.size()),
                     WrittenSize(DataSize()));
}

} // namespace Kestrix::Exif
