/*
 * Holds one TIFF image file directory read through a parser. The constructor loads its entries
 * into FTags and collects problems in FLoadErrors, and TryCreate uses those to decide whether the
 * directory is usable. Lookups scan FTags in order and stop at the first ID not below the wanted
 * one, so they rely on entries sorted by ascending ID. Tags are handed out as TFoundTiffTag
 * objects that hold a shared_ptr to the directory and an index, which is why directories exist
 * only through Create. The thumbnail methods recognise the second and last directory that points
 * at a JPEG, and copy just that JPEG's bytes into an IStreamPersist.
 */
#include "FoundTiffDirectory.h"

#include "kestrix/jpeg/JPEGScanner.h"
#include "kestrix/tiff/TiffTagIDs.h"

#include <array>

namespace Kestrix::Exif {

namespace {

// Walks a loaded directory's entries, making a tag object for each on demand.
class TFoundTiffDirectoryEnumerator final : public ITiffDirectoryEnumerator {
public:
    explicit TFoundTiffDirectoryEnumerator(std::shared_ptr<TFoundTiffDirectory> source)
        : FSource(std::move(source)) {}

    // Each call builds a new tag object for the current index, sharing ownership of the directory.
    std::shared_ptr<ITiffTag> Current() override {
        return std::make_shared<TFoundTiffTag>(FSource, FCurrentIndex);
    }
    bool MoveNext() override {
        // The index starts at -1, so the first MoveNext lands on 0. For an empty directory, -1 >=
        // -1 stops at once.
        if (FCurrentIndex >= FSource->GetCount() - 1) {
            return false;
        }
        ++FCurrentIndex;
        return true;
    }

private:
    std::int32_t FCurrentIndex = -1;
    std::shared_ptr<TFoundTiffDirectory> FSource;
};

// The data types from which a single offset or length element can be read as an unsigned value.
// Used both by the thumbnail test and by TryReadSingleOffset.
const TTiffDataTypes ThumbnailOffsetTypes = {TTiffDataType::tdShort, TTiffDataType::tdLong,
                                             TTiffDataType::tdIFD};
// Every code a set can hold, so that "any type" includes malformed codes too.
const TTiffDataTypes AnyTypeCode = TTiffDataTypes::FromBits(0xFFFF);

} // namespace

TFoundTiffDirectory::TFoundTiffDirectory(TPrivate, std::shared_ptr<ITiffParser> parser,
                                         std::shared_ptr<ITiffDirectory> parent, std::int32_t index,
                                         std::int64_t offset, std::int64_t internalOffset)
    : FIndex(index), FParent(std::move(parent)), FParser(std::move(parser)), FOffset(offset) {
    // Entries are read once, here. The offsets are passed along with the parser's base position to
    // locate the directory in the stream.
    FTags = LoadDirectoryEntries(FParser->GetStream(), FParser->GetEndianness(), FLoadErrors,
                                 FParser->GetBasePosition(), offset, internalOffset);
}

std::shared_ptr<TFoundTiffDirectory>
TFoundTiffDirectory::Create(std::shared_ptr<ITiffParser> parser,
                            std::shared_ptr<ITiffDirectory> parent, std::int32_t index,
                            std::int64_t offset, std::int64_t internalOffset) {
    // The TPrivate token lets make_shared reach the constructor while other code cannot.
    // shared_from_this needs that shared_ptr ownership.
    return std::make_shared<TFoundTiffDirectory>(TPrivate{}, std::move(parser), std::move(parent),
                                                 index, offset, internalOffset);
}

std::shared_ptr<TFoundTiffDirectory>
TFoundTiffDirectory::TryCreate(std::shared_ptr<ITiffParser> parser,
                               std::shared_ptr<ITiffDirectory> parent, std::int32_t index,
                               std::int64_t offset) {
    auto directory = Create(std::move(parser), std::move(parent), index, offset, 0);
    // A directory that loaded with errors is still accepted when it yielded more than two entries.
    // Otherwise it is treated as not a directory and null is returned.
    if (directory->FLoadErrors.Empty() || directory->FTags.size() > 2) {
        return directory;
    }
    return nullptr;
}

std::unique_ptr<ITiffDirectoryEnumerator> TFoundTiffDirectory::GetEnumerator() {
    return std::make_unique<TFoundTiffDirectoryEnumerator>(shared_from_this());
}

// A linear scan that relies on ascending IDs: it stops at the first ID at or above the wanted one.
// With duplicate IDs, the first match is returned.
int TFoundTiffDirectory::FindIndex(TTiffTagID id) const {
    for (std::size_t i = 0; i < FTags.size(); ++i) {
        if (FTags[i].ID >= id) {
            return FTags[i].ID == id ? static_cast<int>(i) : -1;
        }
    }
    return -1;
}

std::shared_ptr<ITiffTag> TFoundTiffDirectory::FindTag(TTiffTagID id) {
    const int index = FindIndex(id);
    if (index < 0) {
        return nullptr;
    }
    return std::make_shared<TFoundTiffTag>(shared_from_this(), index);
}

bool TFoundTiffDirectory::TagExists(TTiffTagID id, TTiffDataTypes validDataTypes,
                                    std::int32_t minElementCount, std::int32_t maxElementCount) {
    const int index = FindIndex(id);
    if (index < 0) {
        return false;
    }
    const TTiffTagInfo& info = FTags[static_cast<std::size_t>(index)];
    return validDataTypes.Contains(info.DataType) && info.ElementCount >= minElementCount &&
           info.ElementCount <= maxElementCount;
}

bool TFoundTiffDirectory::IsThumbnailDirectory() {
    using namespace TagIDs;
    // A thumbnail directory is the second directory and also the last. It has exactly one JPEG
    // offset and no strip or tile offsets of any type or count.
    return FIndex == 1 && IsLastDirectory() &&
           TagExists(ttJPEGInterchangeFormat, ThumbnailOffsetTypes, 1, 1) &&
           !TagExists(ttStripOffsets, AnyTypeCode, 1, INT32_MAX) &&
           !TagExists(ttTileOffsets, AnyTypeCode, 1, INT32_MAX);
}

// Returns true even when TiffUnsignedElement gives no value; the offset is then 0. Only the first
// 4 data bytes are loaded, which is enough for one element of these types.
bool TFoundTiffDirectory::TryReadSingleOffset(TTiffTagID id, std::uint32_t& value) {
    const int index = FindIndex(id);
    if (index < 0) {
        return false;
    }
    const TTiffTagInfo& info = FTags[static_cast<std::size_t>(index)];
    if (!ThumbnailOffsetTypes.Contains(info.DataType) || info.ElementCount != 1) {
        return false;
    }
    std::array<std::uint8_t, 4> bytes{};
    FParser->LoadTagData(info, bytes);
    value = TiffUnsignedElement(info.DataType, bytes).value_or(0);
    return true;
}

bool TFoundTiffDirectory::TryLoadThumbnail(IStreamPersist& dest) {
    try {
        std::uint32_t offset = 0;
        if (!TryReadSingleOffset(TagIDs::ttJPEGInterchangeFormat, offset)) {
            return false;
        }
        // The length tag bounds the read: the bytes behind the thumbnail are
        // not the thumbnail's, whatever they hold.
        std::uint32_t length = 0;
        const bool hasLength =
            TryReadSingleOffset(TagIDs::ttJPEGInterchangeFormatLength, length) && length > 0;
        TStream& stream = FParser->GetStream();
        // The offset counts from the parser's base position, not from the start of the stream.
        stream.SetPosition(FParser->GetBasePosition() + offset);
        if (!IsJPEGStream(stream)) {
            return false;
        }
        // The length is honoured only when it is shorter than the bytes left. The copied window is
        // then cut to the size GetJPEGImageSize reports, so trailing bytes inside the declared
        // length are dropped.
        if (hasLength && length < stream.BytesLeft()) {
            TMemoryStream window;
            window.CopyFrom(stream, length);
            window.SetPosition(0);
            window.SetSize(GetJPEGImageSize(window));
            dest.LoadFromStream(window);
            return true;
        }
        const std::int64_t size = GetJPEGImageSize(stream);
        if (size <= 0) {
            return false;
        }
        // When the JPEG runs exactly to the end of the stream, dest reads straight from the
        // parser's stream. Otherwise the bytes are first copied into a separate memory stream.
        if (size == stream.BytesLeft()) {
            dest.LoadFromStream(stream);
        } else {
            TMemoryStream thumbnail;
            thumbnail.CopyFrom(stream, size);
            thumbnail.SetPosition(0);
            dest.LoadFromStream(thumbnail);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace Kestrix::Exif
