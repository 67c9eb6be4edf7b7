/*
 * Supplies the shared tables and helpers of the TIFF rewrite. The offsets-tag rules and the
 * pointer-tag list decide whether a tag's numbers are image locations, sub-directory offsets or
 * plain values. The rewrite context keeps a byte budget and a map of directory claims keyed by
 * parser and directory offset, where the first claim of a directory stands. The writers put
 * host-order elements out in a chosen byte order and pad values with zeros.
 */
#include "TiffRewriteSupport.h"

#include "kestrix/tiff/TiffErrors.h"
#include "kestrix/tiff/TiffTagIDs.h"

#include <algorithm>
#include <array>

namespace Kestrix::Exif {

namespace {

// Slack added to the charge limit, so a 100-byte input gives a limit of 2 * 100 + 4096 = 4296
// bytes.
constexpr std::int64_t TinyInputSlack = 4096;
// Marks a directory of the main chain; no pointer tag ID is negative.
constexpr std::int32_t MainChain = -1;

// JPEG quantisation tables of old-style JPEG: 64 bytes each.
constexpr std::uint32_t JPEGQTableSize = 64;

// Keep these in ascending ID order, which TiffOffsetTags promises its callers; ByteCounts and
// FixedSize are 0 wherever the size rule does not use them.
constexpr std::array<TTiffOffsetTag, 7> OffsetTags = {{
    {TagIDs::ttStripOffsets, TTiffBlockSize::bsByteCountTag, TagIDs::ttStripByteCounts, 0},
    {TagIDs::ttFreeOffsets, TTiffBlockSize::bsByteCountTag, TagIDs::ttFreeByteCounts, 0},
    {TagIDs::ttTileOffsets, TTiffBlockSize::bsByteCountTag, TagIDs::ttTileByteCounts, 0},
    // Without its length tag the stream's size is measured up to its EOI.
    {TagIDs::ttJPEGInterchangeFormat, TTiffBlockSize::bsByteCountTag,
     TagIDs::ttJPEGInterchangeFormatLength, 0},
    {TagIDs::ttJPEGQTables, TTiffBlockSize::bsFixed, 0, JPEGQTableSize},
    {TagIDs::ttJPEGDCTables, TTiffBlockSize::bsHuffmanTable, 0, 0},
    {TagIDs::ttJPEGACTables, TTiffBlockSize::bsHuffmanTable, 0, 0},
}};

// Only these IDs count as sub-directory pointers when typed LONG; a tag typed IFD counts whatever
// its ID.
constexpr std::array<TTiffTagID, 4> PointerTags = {
    TagIDs::ttSubIFDs,
    TagIDs::ttExifOffset,
    TagIDs::ttGPSOffset,
    TagIDs::ttInteropOffset,
};

} // namespace

std::span<const TTiffOffsetTag> TiffOffsetTags() {
    return OffsetTags;
}

bool IsTiffPointerTag(TTiffTagID id, TTiffDataType dataType) {
    // Image offsets may be typed IFD too; they still point at image data. Rules
    // whose blocks have no length tag hold 0 there, which is no tag of theirs.
    const bool imageData = std::ranges::any_of(OffsetTags, [id](const TTiffOffsetTag& tag) {
        // A tag is image data when it is an offsets tag or the byte-count tag paired with one; the
        // Size check stops the 0 in ByteCounts of the fixed and Huffman rules from matching an ID
        // of 0.
        return tag.Offsets == id ||
               (tag.Size == TTiffBlockSize::bsByteCountTag && tag.ByteCounts == id);
    });
    // Example: StripOffsets typed IFD gives false, ExifOffset typed LONG gives true, and an
    // unlisted ID typed LONG gives false.
    return !imageData &&
           (dataType == TTiffDataType::tdIFD ||
            (dataType == TTiffDataType::tdLong && std::ranges::count(PointerTags, id) != 0));
}

std::int64_t TiffInputLength(ITiffParser& parser) {
    // Clamped at 0 when the base position lies beyond the stream's end.
    return std::max<std::int64_t>(0, parser.GetStream().GetSize() - parser.GetBasePosition());
}

std::vector<std::uint32_t> LoadTiffNumbers(ITiffParser& parser, const TTiffTagInfo& info) {
    std::vector<std::uint8_t> data(static_cast<std::size_t>(info.DataSize()));
    parser.LoadTagData(info, data);
    std::vector<std::uint32_t> numbers(static_cast<std::size_t>(info.ElementCount));
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // An element the loaded data does not reach becomes 0 rather than failing the load.
        numbers[i] = TiffUnsignedElement(info.DataType, data, i).value_or(0);
    }
    return numbers;
}

void TTiffRewriteContext::Charge(ITiffParser& parser, std::int64_t bytes) {
    // The limit only grows, following the longest input any call has named, so charges against
    // several parsers share one budget; a 10000-byte input sets it to 24096, and the charge that
    // takes FTaken past that throws.
    FLimit = std::max(FLimit, 2 * TiffInputLength(parser) + TinyInputSlack);
    FTaken += bytes;
    if (FTaken > FLimit) {
        throw EInvalidTiffData();
    }
}

TTiffRewriteContext::TDirectoryClaim&
TTiffRewriteContext::ClaimMainDirectory(const IFoundTiffDirectory& directory) {
    // try_emplace leaves an existing claim untouched, so a directory first claimed through a
    // pointer keeps that pointer's ID.
    return FDirectories
        .try_emplace(std::pair(directory.GetParser().get(), directory.GetOffset()),
                     TDirectoryClaim{MainChain, nullptr})
        .first->second;
}

TTiffRewriteContext::TDirectoryClaim* TTiffRewriteContext::FindClaim(const ITiffParser& parser,
                                                                     std::int64_t offset) {
    // Keyed by the parser's address as well as the offset, so equal offsets in two parsers are
    // separate claims.
    const auto found = FDirectories.find(std::pair(&parser, offset));
    return found == FDirectories.end() ? nullptr : &found->second;
}

TTiffRewriteContext::TDirectoryClaim&
TTiffRewriteContext::ClaimSubDirectory(const IFoundTiffDirectory& directory, TTiffTagID pointerID) {
    // Uses the same key as ClaimMainDirectory, so whichever claim comes first for a directory,
    // main or sub, is the one returned afterwards.
    return FDirectories
        .try_emplace(std::pair(directory.GetParser().get(), directory.GetOffset()),
                     TDirectoryClaim{pointerID, nullptr})
        .first->second;
}

void WriteTiffElements(TStream& stream, TEndianness endianness, TTiffDataType dataType,
                       std::span<const std::uint8_t> hostData) {
    // Single-byte types, or output already in host order, need no swapping and are written
    // straight from the caller's buffer; anything else goes out as a swapped copy.
    if (TiffByteOrderUnit(dataType) == 1 || endianness == HostEndianness) {
        stream.WriteBuffer(hostData);
        return;
    }
    stream.WriteBuffer(TiffDataInByteOrder(hostData, dataType, endianness));
}

void WriteTiffPadding(TStream& stream, std::int64_t written, std::int64_t size) {
    static constexpr std::array<std::uint8_t, 64> Zeros{};
    // Writes nothing when `written` already reaches `size`; otherwise zeros go out in chunks of at
    // most 64 bytes, so 130 bytes become 64, 64 and 2.
    for (std::int64_t left = size - written; left > 0;) {
        const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(left, Zeros.size()));
        stream.WriteBuffer(Zeros.data(), chunk);
        left -= static_cast<std::int64_t>(chunk);
    }
}

} // namespace Kestrix::Exif
