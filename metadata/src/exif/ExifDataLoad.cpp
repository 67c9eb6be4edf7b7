// Loading one EXIF block into the container's sections.
#include "kestrix/base/StreamHelpers.h"
#include "kestrix/exif/ExifData.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "kestrix/tiff/MakerNoteBlocks.h"
#include "kestrix/tiff/TiffTagIDs.h"
#include "kestrix/tiff/TiffTypes.h"

#include <algorithm>

namespace Kestrix::Exif {

namespace {

constexpr std::size_t SectionIndex(TExifSectionKind kind) {
    return static_cast<std::size_t>(kind) - 1;
}

// A copy of a parsed tag's data as the file stores it: the parser hands data
// over in host byte order, element by element.
std::shared_ptr<IMetadataBlock> FileOrderCopy(ITiffTag& tag, TEndianness fileEndianness) {
    auto copy = std::make_shared<TMetadataBlock>();
    copy->GetData().WriteBuffer(
        TiffDataInByteOrder(tag.GetData().GetBytes(), tag.GetDataType(), fileEndianness));
    copy->GetData().SetPosition(0);
    return copy;
}

} // namespace

void TCustomExifData::LoadTiffBlock(TStream& stream, bool fromTiffFile) {
    // An Exif signature makes it an EXIF block whatever the caller said.
    if (MatchHeader(stream, ExifHeader, false)) {
        fromTiffFile = false;
    }
    RunLoad([&] {
        // What an earlier block handed to the embedded containers goes.
        FEmbeddedIPTC->Clear();
        if (FXMPFromBlock && FXMPPacket->GetDataToLazyLoad() == FXMPFromBlock) {
            FXMPPacket->Clear();
        }
        FXMPFromBlock.reset();

        const std::shared_ptr<ITiffParser> parser = CreateTiffParser(stream);
        FOffsetBase = parser->GetBasePosition();
        FLoadedBlockSize = std::max<std::int64_t>(0, stream.GetSize() - FOffsetBase);
        FEndianness = parser->GetEndianness();
        for (const auto& directory : *parser) {
            if (directory->GetIndex() == 0) {
                LoadMainDirectory(*directory, fromTiffFile);
                continue;
            }
            // The second directory of a TIFF image is another page unless it
            // has the shape of an EXIF thumbnail directory.
            if (!fromTiffFile || directory->IsThumbnailDirectory()) {
                LoadThumbnailDirectory(*directory);
            }
            break;
        }
        LoadSubDirectory(*parser, TExifSectionKind::esGeneral, TagIDs::ttExifOffset,
                         TExifSectionKind::esDetails, fromTiffFile);
        LoadSubDirectory(*parser, TExifSectionKind::esGeneral, TagIDs::ttGPSOffset,
                         TExifSectionKind::esGPS, fromTiffFile);
        LoadSubDirectory(*parser, TExifSectionKind::esDetails, TagIDs::ttInteropOffset,
                         TExifSectionKind::esInterop, fromTiffFile);
        // A TIFF file is saved by the rewriter, which finds them itself.
        if (!fromTiffFile) {
            LoadMakerNoteBlocks(*parser);
        }
        ChooseMakerNoteType();
    });
}

void TCustomExifData::LoadMainDirectory(IFoundTiffDirectory& directory, bool fromTiffFile) {
    FSections[SectionIndex(TExifSectionKind::esGeneral)]->Load(directory, fromTiffFile);
    const TEndianness endianness = directory.GetParser()->GetEndianness();
    // The embedded containers get copies, so that neither depends on the
    // stream or on the tags staying in the section.
    if (const auto iptcTag = directory.FindTag(TagIDs::ttIPTC)) {
        auto block = FileOrderCopy(*iptcTag, endianness);
        if (block->IsIPTCBlock(false)) {
            FEmbeddedIPTC->SetDataToLazyLoad(std::move(block));
        }
    }
    if (fromTiffFile || FXMPPacket->Empty()) {
        if (const auto xmpTag = directory.FindTag(TagIDs::ttXMP)) {
            auto block = FileOrderCopy(*xmpTag, endianness);
            if (block->IsXMPBlock(false)) {
                FXMPFromBlock = block;
                FXMPPacket->SetDataToLazyLoad(std::move(block));
            }
        }
    }
}

void TCustomExifData::LoadThumbnailDirectory(IFoundTiffDirectory& directory) {
    FSections[SectionIndex(TExifSectionKind::esThumbnail)]->Load(directory, false);
    TJPEGImage& thumbnail = EnsureThumbnail();
    WatchThumbnail(false);
    if (directory.TryLoadThumbnail(thumbnail)) {
        WatchThumbnail(true);
    } else {
        FThumbnailOrNil.reset();
        LoadThumbnailData(directory);
    }
}

namespace {

// The bytes [offset, offset + count) from the TIFF header, when the stream
// holds all of them.
bool TryReadBlock(ITiffParser& parser, std::uint32_t offset, std::uint32_t count,
                  std::vector<std::uint8_t>& bytes) {
    TStream& stream = parser.GetStream();
    const std::int64_t start = parser.GetBasePosition() + offset;
    if (count == 0 || start > stream.GetSize() || count > stream.GetSize() - start) {
        return false;
    }
    bytes.resize(count);
    stream.SetPosition(start);
    stream.ReadBuffer(bytes.data(), bytes.size());
    return true;
}

} // namespace

void TCustomExifData::LoadThumbnailData(IFoundTiffDirectory& directory) {
    const TExifSection& ifd1 = *FSections[SectionIndex(TExifSectionKind::esThumbnail)];
    ITiffParser& parser = *directory.GetParser();
    // A JPEG thumbnail the codec cannot read is kept as its bytes.
    const TExifTag* const offset = ifd1.Find(TagIDs::ttJPEGInterchangeFormat);
    const TExifTag* const length = ifd1.Find(TagIDs::ttJPEGInterchangeFormatLength);
    if (offset != nullptr && length != nullptr) {
        std::vector<std::uint8_t> bytes;
        if (TryReadBlock(parser, offset->ReadLongWord(0, 0), length->ReadLongWord(0, 0), bytes)) {
            TJPEGImage& thumbnail = EnsureThumbnail();
            // Its size is unknown: IFD1's width and height stay as they are.
            WatchThumbnail(false);
            thumbnail.LoadFromBytes(std::move(bytes));
            WatchThumbnail(true);
            return;
        }
    }
    const TExifTag* const strips = ifd1.Find(TagIDs::ttStripOffsets);
    const TExifTag* const sizes = ifd1.Find(TagIDs::ttStripByteCounts);
    if (strips == nullptr || sizes == nullptr || strips->GetElementCount() == 0 ||
        strips->GetElementCount() != sizes->GetElementCount()) {
        return;
    }
    std::vector<std::vector<std::uint8_t>> data(
        static_cast<std::size_t>(strips->GetElementCount()));
    std::int64_t total = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        // Strips together can be no larger than the block they sit in.
        total += sizes->ReadLongWord(index, 0);
        if (total > parser.GetStream().GetSize() ||
            !TryReadBlock(parser, strips->ReadLongWord(index, 0), sizes->ReadLongWord(index, 0),
                          data[i])) {
            return;
        }
    }
    FThumbnailStrips = std::move(data);
}

void TCustomExifData::LoadSubDirectory(ITiffParser& parser, TExifSectionKind source,
                                       TTiffTagID pointerID, TExifSectionKind target,
                                       bool fromTiffFile) {
    TExifTag* const pointer = FSections[SectionIndex(source)]->Find(pointerID);
    if (pointer == nullptr) {
        return;
    }
    if (const auto directory = parser.ParseSubDirectory(*pointer)) {
        FSections[SectionIndex(target)]->Load(*directory, fromTiffFile);
    }
}

void TCustomExifData::LoadMakerNoteBlocks(ITiffParser& parser) {
    const TExifTag* const makerNote =
        FSections[SectionIndex(TExifSectionKind::esDetails)]->Find(TagIDs::ttMakerNote);
    if (makerNote == nullptr || makerNote->GetDataSize() <= 4 ||
        makerNote->GetOriginalDataOffset64() < 8 ||
        makerNote->GetOriginalDataOffset64() > 0xFFFFFFFF) {
        return;
    }
    TTiffTagInfo info;
    info.ID = TagIDs::ttMakerNote;
    info.DataType = makerNote->GetDataType();
    info.ElementCount = makerNote->GetElementCount();
    info.DataOffset = static_cast<std::uint32_t>(makerNote->GetOriginalDataOffset64());
    const auto start = static_cast<std::uint64_t>(info.DataOffset);
    const std::uint64_t end = start + static_cast<std::uint64_t>(makerNote->GetDataSize());
    std::vector<std::pair<std::uint64_t, std::uint64_t>> outside;
    try {
        for (const auto& [from, to] : FindMakerNoteBlocks(parser, info)) {
            // The parts outside the maker note and behind the TIFF header.
            if (from < start) {
                outside.emplace_back(std::max<std::uint64_t>(from, 8), std::min(to, start));
            }
            if (to > end) {
                outside.emplace_back(std::max(from, end), to);
            }
        }
    } catch (const Exception&) {
        return;
    }
    std::ranges::sort(outside);
    // Overlapping blocks are kept once.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> merged;
    for (const auto& [from, to] : outside) {
        if (from >= to) {
            continue;
        }
        if (!merged.empty() && from <= merged.back().second) {
            merged.back().second = std::max(merged.back().second, to);
        } else {
            merged.emplace_back(from, to);
        }
    }
    for (const auto& [from, to] : merged) {
        std::vector<std::uint8_t> bytes;
        if (to - from > 0xFFFFFFFF || !TryReadBlock(parser, static_cast<std::uint32_t>(from),
                                                    static_cast<std::uint32_t>(to - from), bytes)) {
            FMakerNoteBlocks.clear();
            return;
        }
        FMakerNoteBlocks.push_back({static_cast<std::int64_t>(from), std::move(bytes)});
    }
    FMakerNoteBlocksOffset = static_cast<std::int64_t>(start);
}

} // namespace Kestrix::Exif
