// The EXIF container: the six sections of one image's EXIF data, its thumbnail,
// the interpreter of its camera maker note, and the IPTC data and XMP packet
// that travel with it; and reading all of it from JPEG, PSD and TIFF files.
#pragma once

#include "kestrix/base/Enumerator.h"
#include "kestrix/base/MetadataBlock.h"
#include "kestrix/exif/ExifSection.h"
#include "kestrix/exif/MakerNote.h"
#include "kestrix/iptc/IPTCData.h"
#include "kestrix/platform/JPEGImage.h"
#include "kestrix/tiff/TiffParser.h"
#include "kestrix/xmp/XMPPacket.h"

#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <utility>

namespace Kestrix::Exif {

// The kinds of metadata an image file held when it was loaded.
enum class TJPEGMetadataKind : std::uint8_t { mkExif, mkIPTC, mkXMP };

class TJPEGMetadataKinds {
public:
    constexpr TJPEGMetadataKinds() = default;
    constexpr TJPEGMetadataKinds(std::initializer_list<TJPEGMetadataKind> kinds) {
        for (const TJPEGMetadataKind kind : kinds) {
            Include(kind);
        }
    }
    constexpr bool Contains(TJPEGMetadataKind kind) const { return (FBits & Bit(kind)) != 0; }
    constexpr void Include(TJPEGMetadataKind kind) {
        FBits = static_cast<std::uint8_t>(FBits | Bit(kind));
    }
    constexpr bool Empty() const { return FBits == 0; }
    friend constexpr bool operator==(TJPEGMetadataKinds, TJPEGMetadataKinds) = default;

private:
    static constexpr unsigned Bit(TJPEGMetadataKind kind) {
        return 1u << static_cast<unsigned>(kind);
    }
    std::uint8_t FBits = 0;
};

// The XMP packet a container owns; it adds nothing to a packet.
class TContainedXMPPacket final : public TXMPPacket {};

class TCustomExifData : public TExifSectionOwner {
public:
    using TChangeEvent = std::function<void(TCustomExifData& sender)>;
    using TMakerNoteTypePriority = Kestrix::Exif::TMakerNoteTypePriority;

    // Yields the six sections in kind order through GetSection, so reaching
    // the maker-note section interprets the maker note.
    class TEnumerator {
    public:
        explicit TEnumerator(TCustomExifData& client) : FClient(&client) {}
        bool MoveNext();
        TExifSection& Current() const { return FClient->GetSection(FSection); }

    private:
        TCustomExifData* FClient;
        bool FDoneFirst = false;
        TExifSectionKind FSection = TExifSectionKind::esGeneral;
    };

    // Empty; its sections refuse edits that would change the block's structure.
    TCustomExifData();
    virtual ~TCustomExifData();
    TCustomExifData(const TCustomExifData&) = delete;
    TCustomExifData& operator=(const TCustomExifData&) = delete;

    // Settings
    bool GetAlwaysWritePreciseTimes() const override { return FAlwaysWritePreciseTimes; }
    void SetAlwaysWritePreciseTimes(bool value) { FAlwaysWritePreciseTimes = value; }
    bool GetEnforceASCII() const override { return FEnforceASCII; }
    void SetEnforceASCII(bool value) { FEnforceASCII = value; }
    bool GetEnsureEnumsInRange() const { return FEnsureEnumsInRange; }
    void SetEnsureEnumsInRange(bool value) { FEnsureEnumsInRange = value; }
    TXMPWritePolicy GetXMPWritePolicy() const;
    void SetXMPWritePolicy(TXMPWritePolicy value);
    // The byte order of the block loaded, and of the block written.
    TEndianness GetEndianness() const override { return FEndianness; }
    // A different value is a change.
    void SetEndianness(TEndianness value);

    // Changes between BeginUpdate and the matching EndUpdate fire OnChange
    // once, at the outermost EndUpdate.
    void BeginUpdate() override { ++FUpdateCount; }
    void EndUpdate() override;
    bool Updating() const { return FUpdateCount > 0; }
    void Changed(TExifSection* section) override;
    bool GetModified() const { return FModified; }
    // True is a change; false clears the flag quietly.
    void SetModified(bool value);
    const TChangeEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TChangeEvent handler) { FOnChange = std::move(handler); }

    // The maker-note section is interpreted first when the maker note has a
    // known layout.
    TExifSection& GetSection(TExifSectionKind kind) override;
    // for (TExifSection& section : container)
    TEnumeratorIterator<TEnumerator> begin() {
        return TEnumeratorIterator<TEnumerator>(TEnumerator(*this));
    }
    std::default_sentinel_t end() const { return {}; }

    // The interpreter of the maker note, made on first use. A maker note that
    // cannot be read is kept as it is (its tag untouched) and shows as an
    // empty maker-note section marked leBadOffset.
    TExifMakerNote& GetMakerNote();
    // The type chosen for the maker note by the last load.
    TExifMakerNoteClass GetMakerNoteType() const { return FMakerNoteType; }
    TIPTCData& GetEmbeddedIPTC() const { return *FEmbeddedIPTC; }
    TXMPPacket& GetXMPPacket() const { return *FXMPPacket; }

    // The MakerNote tag is UNDEFINED with at least 5 bytes.
    bool HasMakerNote() const;
    bool HasThumbnail() const;
    // The thumbnail, or null when there is none.
    TJPEGImage* GetThumbnailOrNull() const { return FThumbnailOrNil.get(); }
    // No tag in any section and no thumbnail; XMP and IPTC do not count.
    bool Empty() const;
    // Empties the sections, drops the thumbnail and the maker-note type, and
    // the XMP packet when asked; settings stay.
    void Clear(bool xmpPacketToo = true);
    void ResetMakerNoteType() override;

    // Loads an EXIF block ("Exif" 00 00 and a TIFF structure, or the TIFF
    // structure alone) from the stream's position after the caller cleared the
    // container. `fromTiffFile` is set for a TIFF image file, whose IFD0 also
    // describes the image. EInvalidTiffData for a bad TIFF header.
    void LoadTiffBlock(TStream& stream, bool fromTiffFile);

    // The process-wide list of maker-note types (see MakerNoteRegistry).
    static void RegisterMakerNoteType(TExifMakerNoteClass makerNoteClass,
                                      TMakerNoteTypePriority priority);
    static void RegisterMakerNoteTypes(std::span<const TExifMakerNoteClass> classes,
                                       TMakerNoteTypePriority priority);
    static void UnregisterMakerNoteType(TExifMakerNoteClass makerNoteClass);

    // Where the TIFF header of the block last loaded starts: in the file for a
    // JPEG, in the block's own stream otherwise.
    std::int64_t GetOffsetBase() const { return FOffsetBase; }
    // The kinds of metadata the file last read by LoadFromGraphic held.
    TJPEGMetadataKinds GetMetadataInSource() const { return FMetadataInSource; }

protected:
    // Sections of the given class: extendable ones accept any edit.
    explicit TCustomExifData(bool extendableSections);

    // The thumbnail image, made empty (and watched) when there is none.
    TJPEGImage& EnsureThumbnail();
    void FreeThumbnail();
    // Runs a load: nothing it changes fires OnChange, and Modified ends false
    // however it ends.
    template <typename TLoad> void RunLoad(TLoad&& load);

    TJPEGMetadataKinds FMetadataInSource;
    std::int64_t FXMPSegmentPosition = 0;
    std::int64_t FXMPPacketSizeInSource = 0;
    std::int64_t FOffsetBase = 0;

private:
    void InterpretMakerNote();
    void ChooseMakerNoteType();
    void LoadMainDirectory(IFoundTiffDirectory& directory, bool fromTiffFile);
    void LoadThumbnailDirectory(IFoundTiffDirectory& directory);
    void LoadSubDirectory(ITiffParser& parser, TExifSectionKind source, TTiffTagID pointerID,
                          TExifSectionKind target, bool fromTiffFile);
    void ThumbnailChanged(TJPEGImage& sender);
    void WatchThumbnail(bool watch);

    bool FAlwaysWritePreciseTimes = false;
    bool FChangedWhileUpdating = false;
    std::unique_ptr<TIPTCData> FEmbeddedIPTC;
    TEndianness FEndianness = TEndianness::SmallEndian;
    bool FEnforceASCII = true;
    bool FEnsureEnumsInRange = true;
    TExifMakerNoteClass FMakerNoteType;
    // How the chosen type reads the maker note, worked out with the choice.
    TMakerNoteFormat FMakerNoteFormat;
    bool FModified = false;
    std::array<std::unique_ptr<TExifSection>, 6> FSections;
    // Destroyed before the sections it reads into.
    std::unique_ptr<TExifMakerNote> FMakerNoteValue;
    std::unique_ptr<TJPEGImage> FThumbnailOrNil;
    std::int32_t FUpdateCount = 0;
    std::unique_ptr<TContainedXMPPacket> FXMPPacket;
    TChangeEvent FOnChange;
    // The copy of IFD0's tag 700 last handed to the XMP packet.
    std::shared_ptr<IMetadataBlock> FXMPFromBlock;
};

template <typename TLoad> void TCustomExifData::RunLoad(TLoad&& load) {
    BeginUpdate();
    struct TGuard {
        TCustomExifData& Self;
        ~TGuard() {
            Self.FChangedWhileUpdating = false;
            Self.EndUpdate();
            Self.FModified = false;
        }
    } guard{*this};
    load();
}

// The container an application uses: its sections accept any edit, and it
// reads its content from JPEG, PSD and TIFF images.
class TExifData : public TCustomExifData {
public:
    TExifData();

    TExtendableExifSection& GetSection(TExifSectionKind kind) override;

    bool GetRemovePaddingTagsOnSave() const { return FRemovePaddingTagsOnSave; }
    void SetRemovePaddingTagsOnSave(bool value) { FRemovePaddingTagsOnSave = value; }

    // Reads the image at the stream's position: the first Exif and the first
    // XMP APP1 segment of a JPEG, the Exif (1058) and XMP (1060) resources of a
    // PSD file, or a TIFF file itself. False, with the container cleared, for
    // any other format; true for a recognised file without EXIF.
    bool LoadFromGraphic(TStream& stream);
    bool LoadFromGraphic(const std::string& fileName);
    bool LoadFromGraphic(IStreamPersist& graphic);
    // An EXIF block with or without its "Exif" signature; the XMP packet is
    // left as it is.
    void LoadFromStream(TStream& stream);

    // The thumbnail; an empty one is made (and becomes part of the container)
    // when there is none.
    TJPEGImage& GetThumbnail();
    // Null or an empty image drops the thumbnail; any other image is copied
    // into the container's own, which is a change like any other.
    void SetThumbnail(const TJPEGImage* image);

private:
    void LoadFromJPEG(TStream& stream);
    void LoadFromPSD(TStream& stream);

    bool FRemovePaddingTagsOnSave = true;
};

} // namespace Kestrix::Exif
