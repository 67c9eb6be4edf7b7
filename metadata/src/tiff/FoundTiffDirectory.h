// The parser and the directories it loads (private to the tiff layer).
#pragma once

#include "kestrix/tiff/FoundTiffTag.h"
#include "kestrix/tiff/TiffParser.h"

#include <cstdint>
#include <memory>
#include <span>

namespace Kestrix::Exif {

class TTiffParser final : public ITiffParser {
public:
    // Reads the header at the stream's position; EInvalidTiffData when it fails.
    explicit TTiffParser(TStream& stream);
    explicit TTiffParser(std::unique_ptr<TStream> stream);
    // A structure without header: first directory offset 0.
    TTiffParser(TStream& stream, std::int64_t basePosition, TEndianness endianness);

    std::int64_t GetBasePosition() const override { return FBasePosition; }
    TEndianness GetEndianness() const override { return FEndianness; }
    TTiffParserEnumerator GetEnumerator() override;
    TStream& GetStream() override { return *FStream; }
    void LoadTagData(const TTiffTagInfo& tagInfo, std::span<std::uint8_t> buffer) override;
    std::shared_ptr<IFoundTiffDirectory> ParseSubDirectory(ITiffTag& offsetTag) override;
    std::shared_ptr<IFoundTiffDirectory> ParseSubDirectory(std::shared_ptr<ITiffDirectory> parent,
                                                           const TTiffTagInfo& offsetTag) override;
    std::shared_ptr<IFoundTiffDirectory> ParseSubDirectoryAt(std::shared_ptr<ITiffDirectory> parent,
                                                             TTiffTagID id,
                                                             std::uint32_t offset) override;

    std::uint32_t GetFirstDirOffset() const { return FFirstDirOffset; }
    // Stream size - base position - 4: the largest acceptable next-IFD offset.
    std::int64_t GetMaxOffsetValue() const { return FMaxOffsetValue; }

private:
    void ReadHeader();

    std::int64_t FBasePosition = 0;
    std::int64_t FMaxOffsetValue = 0;
    TEndianness FEndianness = TEndianness::SmallEndian;
    std::uint32_t FFirstDirOffset = 0;
    std::unique_ptr<TStream> FOwnedStream;
    TStream* FStream = nullptr;
};

class TFoundTiffDirectory final : public IFoundTiffDirectory,
                                  public std::enable_shared_from_this<TFoundTiffDirectory> {
    struct TPrivate {};

public:
    // Always yields a directory, whatever its load errors.
    static std::shared_ptr<TFoundTiffDirectory> Create(std::shared_ptr<ITiffParser> parser,
                                                       std::shared_ptr<ITiffDirectory> parent,
                                                       std::int32_t index, std::int64_t offset,
                                                       std::int64_t internalOffset);
    // Empty unless the directory loads without errors or has more than 2 entries.
    static std::shared_ptr<TFoundTiffDirectory> TryCreate(std::shared_ptr<ITiffParser> parser,
                                                          std::shared_ptr<ITiffDirectory> parent,
                                                          std::int32_t index, std::int64_t offset);

    TFoundTiffDirectory(TPrivate, std::shared_ptr<ITiffParser> parser,
                        std::shared_ptr<ITiffDirectory> parent, std::int32_t index,
                        std::int64_t offset, std::int64_t internalOffset);

    std::unique_ptr<ITiffDirectoryEnumerator> GetEnumerator() override;
    std::int32_t GetIndex() const override { return FIndex; }
    std::shared_ptr<ITiffDirectory> GetParent() const override { return FParent; }
    std::int32_t GetCount() const override { return static_cast<std::int32_t>(FTags.size()); }
    std::shared_ptr<ITiffTag> FindTag(TTiffTagID id) override;
    bool TagExists(TTiffTagID id, TTiffDataTypes validDataTypes, std::int32_t minElementCount = 1,
                   std::int32_t maxElementCount = INT32_MAX) override;

    TMetadataLoadErrors GetLoadErrors() const override { return FLoadErrors; }
    std::shared_ptr<ITiffParser> GetParser() const override { return FParser; }
    TTiffTagInfoDynArray GetTagInfo() const override { return FTags; }
    bool IsLastDirectory() const override { return !FMoreToFollow; }
    std::int64_t GetOffset() const override { return FOffset; }
    bool IsThumbnailDirectory() override;
    bool TryLoadThumbnail(IStreamPersist& dest) override;

    // The entries in place, without the copy GetTagInfo makes.
    std::span<const TTiffTagInfo> GetTags() const { return FTags; }
    // Set by the chain walk once it knows what follows.
    void SetMoreToFollow(bool value) { FMoreToFollow = value; }

private:
    // The index of the entry with this ID, or -1; stops at the first ID >= id.
    int FindIndex(TTiffTagID id) const;
    // A single SHORT, LONG or IFD value; false when there is none.
    bool TryReadSingleOffset(TTiffTagID id, std::uint32_t& value);

    std::int32_t FIndex;
    TMetadataLoadErrors FLoadErrors;
    std::shared_ptr<ITiffDirectory> FParent;
    std::shared_ptr<ITiffParser> FParser;
    TTiffTagInfoDynArray FTags;
    bool FMoreToFollow = false;
    std::int64_t FOffset;
};

} // namespace Kestrix::Exif
