// Reading TIFF structures: the header, the chain of image file directories
// and the sub-directories reached through pointer tags.
#pragma once

#include "kestrix/base/ByteOrder.h"
#include "kestrix/base/LoadErrors.h"
#include "kestrix/tiff/TiffDirectory.h"

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_set>

namespace Kestrix::Exif {

class ITiffParser;

// A directory as read from a stream. It never changes after loading.
class IFoundTiffDirectory : public ITiffDirectory {
public:
    virtual TMetadataLoadErrors GetLoadErrors() const = 0;
    virtual std::shared_ptr<ITiffParser> GetParser() const = 0;
    // A copy of the entries, in file order.
    virtual TTiffTagInfoDynArray GetTagInfo() const = 0;
    virtual bool IsLastDirectory() const = 0;
    // Where the entry table starts, from the base position.
    virtual std::int64_t GetOffset() const = 0;
    // IFD1 of an EXIF block: the last of the chain, with a JPEG thumbnail
    // offset (0x0201) and no strips or tiles.
    virtual bool IsThumbnailDirectory() = 0;
    // Loads the JPEG thumbnail into dest, no further than the thumbnail length
    // tag (0x0202) says; false (never an exception) on failure.
    virtual bool TryLoadThumbnail(IStreamPersist& dest) = 0;
};

// Walks the main IFD chain. A next-IFD offset beyond the stream, or one that
// points back to a directory already visited, ends the walk.
class TTiffParserEnumerator {
public:
    TTiffParserEnumerator(std::shared_ptr<ITiffParser> source, std::int64_t maxPossibleOffset,
                          std::uint32_t nextOffset);
    bool MoveNext();
    const std::shared_ptr<IFoundTiffDirectory>& Current() const { return FCurrent; }

private:
    std::shared_ptr<IFoundTiffDirectory> FCurrent;
    std::int64_t FMaxPossibleOffset;
    std::int32_t FNextIndex = 0;
    std::uint32_t FNextOffset;
    std::shared_ptr<ITiffParser> FSource;
    std::unordered_set<std::uint32_t> FVisitedOffsets;
    // What the directories walked so far occupy at the least.
    std::int64_t FBytesWalked = 0;
};

class ITiffParser : public std::enable_shared_from_this<ITiffParser> {
public:
    virtual ~ITiffParser() = default;

    virtual std::int64_t GetBasePosition() const = 0;
    virtual TEndianness GetEndianness() const = 0;
    virtual TTiffParserEnumerator GetEnumerator() = 0;
    virtual TStream& GetStream() = 0;
    // Reads the entry's DataSize() bytes into buffer (at least that long),
    // converted to host byte order element by element. EReadError when the
    // stream ends early.
    virtual void LoadTagData(const TTiffTagInfo& tagInfo, std::span<std::uint8_t> buffer) = 0;
    // The sub-directory a pointer tag leads to; empty when the tag is no
    // pointer or the directory is unusable.
    virtual std::shared_ptr<IFoundTiffDirectory> ParseSubDirectory(ITiffTag& offsetTag) = 0;
    virtual std::shared_ptr<IFoundTiffDirectory>
    ParseSubDirectory(std::shared_ptr<ITiffDirectory> parent, const TTiffTagInfo& offsetTag) = 0;
    // The sub-directory at `offset` that `parent`'s tag `id` points to, for
    // tags that list several (SubIFDs): empty for an offset into the header,
    // one back to a directory on the path to `parent`, a path deeper than any
    // real file uses, or an unusable directory.
    virtual std::shared_ptr<IFoundTiffDirectory>
    ParseSubDirectoryAt(std::shared_ptr<ITiffDirectory> parent, TTiffTagID id,
                        std::uint32_t offset) = 0;

    // for (const std::shared_ptr<IFoundTiffDirectory>& directory : *parser)
    TEnumeratorIterator<TTiffParserEnumerator> begin() {
        return TEnumeratorIterator<TTiffParserEnumerator>(GetEnumerator());
    }
    std::default_sentinel_t end() { return {}; }
};

// Reads the entry table at basePosition + offset. Counts are cut to what the
// stream can hold, malformed entries are kept and flagged, two malformed
// entries in a row end the table; the stream is left after the last entry read.
TTiffTagInfoDynArray LoadDirectoryEntries(TStream& stream, TEndianness endianness,
                                          TMetadataLoadErrors& loadErrors,
                                          std::int64_t basePosition, std::int64_t offset,
                                          std::int64_t internalOffset);

// Tests the 4 bytes at the position as a TIFF header. The byte order comes from
// how 42 is stored (2A 00 little-endian, 00 2A big-endian); the mark only has
// to be "II" or "MM". The position stays after the 4 bytes only when the test
// passes and movePastHeader is set.
bool CheckTiffHeader(TStream& stream, TEndianness& endianness, bool movePastHeader);

// Whether a TIFF header starts at the stream's position; the position is kept.
bool IsTiffStream(TStream& stream);

// A parser over the TIFF header at the stream's position. EInvalidTiffData
// "Invalid TIFF data" when the header or the first IFD offset is missing.
std::shared_ptr<ITiffParser> CreateTiffParser(TStream& stream);
std::shared_ptr<ITiffParser> CreateTiffParser(std::unique_ptr<TStream> stream);

// Whether the TIFF structure at the stream's position has a first directory;
// the position is kept. Writers that put a tag into IFD0 refuse a structure
// without one, which would lose the tag while the save looked successful.
bool HasFirstTiffDirectory(TStream& stream);

// The directory at offset of a structure without header (maker notes), index -1.
// internalOffset is added to every data offset read.
std::shared_ptr<IFoundTiffDirectory> ParseDirectoryAt(TStream& stream, TEndianness endianness,
                                                      std::int64_t basePosition,
                                                      std::int64_t offset,
                                                      std::int64_t internalOffset);

// A single-element IFD tag, or a single-element LONG tag other than the image
// structure tags that hold offsets or sizes of image data.
bool IsSubDirectoryPointer(TTiffTagID id, TTiffDataType dataType, std::int32_t elementCount);

} // namespace Kestrix::Exif
