// The EXIF container: the six sections of one image's EXIF data, its thumbnail,
// the interpreter of its camera maker note, and the IPTC data and XMP packet
// that travel with it; and reading all of it from JPEG, PSD and TIFF files.
#pragma once

#include "kestrix/base/Enumerator.h"
#include "kestrix/base/MetadataBlock.h"
#include "kestrix/base/PublishedProperties.h"
#include "kestrix/base/RewriteInPlace.h"
#include "kestrix/exif/ExifFlash.h"
#include "kestrix/exif/ExifPropertyTypes.h"
#include "kestrix/exif/ExifResolutions.h"
#include "kestrix/exif/ExifSection.h"
#include "kestrix/exif/ExifVersions.h"
#include "kestrix/exif/GPSCoordinates.h"
#include "kestrix/exif/ISOSpeedRatings.h"
#include "kestrix/exif/MakerNote.h"
#include "kestrix/iptc/IPTCData.h"
#include "kestrix/platform/JPEGImage.h"
#include "kestrix/tiff/TiffParser.h"
#include "kestrix/tiff/TiffRewriter.h"
#include "kestrix/xmp/XMPPacket.h"

#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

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

class TCustomExifData : public TExifSectionOwner, public TPublishedObject<TCustomExifData> {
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

    // Values made of several tags or elements. Each object is the container's
    // own, a view over its tags; setting one copies the given object's value.
    TExifFlashInfo& GetFlash() const { return *FFlash; }
    void SetFlash(const TExifFlashInfo& value) { FFlash->Assign(&value); }
    TCustomExifVersion& GetExifVersion() const { return *FExifVersion; }
    void SetExifVersion(const TCustomExifVersion& value) { FExifVersion->Assign(&value); }
    TCustomExifVersion& GetFlashPixVersion() const { return *FFlashPixVersion; }
    void SetFlashPixVersion(const TCustomExifVersion& value) { FFlashPixVersion->Assign(&value); }
    TCustomExifVersion& GetGPSVersion() const { return *FGPSVersion; }
    void SetGPSVersion(const TCustomExifVersion& value) { FGPSVersion->Assign(&value); }
    TCustomExifVersion& GetInteropVersion() const { return *FInteropVersion; }
    void SetInteropVersion(const TCustomExifVersion& value) { FInteropVersion->Assign(&value); }
    TCustomExifResolution& GetResolution() const { return *FResolution; }
    void SetResolution(const TCustomExifResolution& value) { FResolution->Assign(&value); }
    TCustomExifResolution& GetThumbnailResolution() const { return *FThumbnailResolution; }
    void SetThumbnailResolution(const TCustomExifResolution& value) {
        FThumbnailResolution->Assign(&value);
    }
    TCustomExifResolution& GetFocalPlaneResolution() const { return *FFocalPlaneResolution; }
    void SetFocalPlaneResolution(const TCustomExifResolution& value) {
        FFocalPlaneResolution->Assign(&value);
    }
    TISOSpeedRatings& GetISOSpeedRatings() const { return *FISOSpeedRatings; }
    void SetISOSpeedRatings(const TISOSpeedRatings& value) { FISOSpeedRatings->Assign(&value); }
    TGPSLatitude& GetGPSLatitude() const { return *FGPSLatitude; }
    void SetGPSLatitude(const TGPSLatitude& value) { FGPSLatitude->Assign(&value); }
    TGPSLongitude& GetGPSLongitude() const { return *FGPSLongitude; }
    void SetGPSLongitude(const TGPSLongitude& value) { FGPSLongitude->Assign(&value); }
    TGPSLatitude& GetGPSDestLatitude() const { return *FGPSDestLatitude; }
    void SetGPSDestLatitude(const TGPSLatitude& value) { FGPSDestLatitude->Assign(&value); }
    TGPSLongitude& GetGPSDestLongitude() const { return *FGPSDestLongitude; }
    void SetGPSDestLongitude(const TGPSLongitude& value) { FGPSDestLongitude->Assign(&value); }

    // Where the TIFF header of the block last loaded starts: in the file for a
    // JPEG, in the block's own stream otherwise.
    std::int64_t GetOffsetBase() const { return FOffsetBase; }
    // How many bytes the block last loaded held from its TIFF header on (what
    // the stream held, for a block read from a stream); 0 when none was loaded.
    std::int64_t GetLoadedBlockSize() const { return FLoadedBlockSize; }
    // The bytes outside the maker note that its directories point at, from
    // the TIFF header, as loaded with the maker note at
    // GetMakerNoteBlocksOffset(); a writer that keeps the maker note there
    // keeps them in their places too.
    struct TMakerNoteBlock {
        std::int64_t Offset = 0;
        std::vector<std::uint8_t> Bytes;
    };
    const std::vector<TMakerNoteBlock>& GetMakerNoteBlocks() const { return FMakerNoteBlocks; }
    std::int64_t GetMakerNoteBlocksOffset() const { return FMakerNoteBlocksOffset; }
    // IFD1's image when it is not a JPEG: its strips, one buffer each, kept
    // so that a save writes them back; empty otherwise.
    const std::vector<std::vector<std::uint8_t>>& GetThumbnailStrips() const {
        return FThumbnailStrips;
    }
    // The kinds of metadata the file last read by LoadFromGraphic held.
    TJPEGMetadataKinds GetMetadataInSource() const { return FMetadataInSource; }

    // --- Properties (ExifProperties.cpp) ---------------------------------
    // Views over the tags of the sections. A getter gives a fixed missing
    // value (here the empty text) for an absent or malformed tag and never
    // raises; its setter removes the tag when given that value, and mirrors
    // the value into the XMP packet under XMPWritePolicy. A setter given what
    // its getter returns changes nothing, tags and XMP alike. ASCII setters
    // refuse text beyond ASCII while EnforceASCII is on (ENotOnlyASCIIError);
    // Author, Comments, Keywords, Subject and Title never do.
    std::string GetCameraMake() const;
    void SetCameraMake(const std::string& value);
    std::string GetCameraModel() const;
    void SetCameraModel(const std::string& value);
    std::string GetCopyright() const;
    void SetCopyright(const std::string& value);
    std::string GetImageDescription() const;
    void SetImageDescription(const std::string& value);
    std::string GetSoftware() const;
    void SetSoftware(const std::string& value);
    // XPAuthor, else Artist; a name is one dc:creator item, never split.
    std::string GetAuthor() const;
    void SetAuthor(const std::string& value);
    // XPComment, else a UserComment with an ASCII or UNICODE header.
    std::string GetComments() const;
    void SetComments(const std::string& value);
    // XPKeywords: words separated by ";".
    std::string GetKeywords() const;
    void SetKeywords(const std::string& value);
    // The words of Keywords cut at every ";" (an empty Keywords gives one
    // empty word), and Keywords made of words joined by ";".
    std::vector<std::string> GetKeywordList() const;
    void SetKeywordList(std::span<const std::string> words);
    std::string GetSubject() const;
    void SetSubject(const std::string& value);
    std::string GetTitle() const;
    void SetTitle(const std::string& value);
    std::string GetBodySerialNumber() const;
    void SetBodySerialNumber(const std::string& value);
    std::string GetCameraOwnerName() const;
    void SetCameraOwnerName(const std::string& value);
    std::string GetImageUniqueID() const;
    void SetImageUniqueID(const std::string& value);
    std::string GetLensMake() const;
    void SetLensMake(const std::string& value);
    std::string GetLensModel() const;
    void SetLensModel(const std::string& value);
    std::string GetLensSerialNumber() const;
    void SetLensSerialNumber(const std::string& value);
    std::string GetRelatedSoundFile() const;
    void SetRelatedSoundFile(const std::string& value);
    std::string GetSpectralSensitivity() const;
    void SetSpectralSensitivity(const std::string& value);
    std::string GetSubsecTime() const;
    void SetSubsecTime(const std::string& value);
    std::string GetSubsecTimeOriginal() const;
    void SetSubsecTimeOriginal(const std::string& value);
    std::string GetSubsecTimeDigitized() const;
    void SetSubsecTimeDigitized(const std::string& value);
    std::string GetInteropTypeName() const;
    void SetInteropTypeName(const std::string& value);
    std::string GetGPSSatellites() const;
    void SetGPSSatellites(const std::string& value);
    std::string GetGPSMapDatum() const;
    void SetGPSMapDatum(const std::string& value);
    std::string GetGPSDateStamp() const;
    void SetGPSDateStamp(const std::string& value);

    // Date-times: the main tag with the sub-second tag of esDetails; mirrored
    // as XMP dates without a time zone.
    TDateTimeTagValue GetDateTime() const;
    void SetDateTime(TDateTimeTagValue value);
    TDateTimeTagValue GetDateTimeOriginal() const;
    void SetDateTimeOriginal(TDateTimeTagValue value);
    TDateTimeTagValue GetDateTimeDigitized() const;
    void SetDateTimeDigitized(TDateTimeTagValue value);
    // GPSDateStamp with the GPS time stamp; a time without date takes the
    // day of DateTime, else of DateTimeOriginal.
    TDateTimeTagValue GetGPSDateTimeUTC() const;
    void SetGPSDateTimeUTC(TDateTimeTagValue value);
    // Element 0 of a RATIONAL (SRATIONAL for the signed ones) tag; 0/0 is missing.
    TTiffLongWordFraction GetApertureValue() const;
    void SetApertureValue(TTiffLongWordFraction value);
    TTiffLongWordFraction GetCompressedBitsPerPixel() const;
    void SetCompressedBitsPerPixel(TTiffLongWordFraction value);
    TTiffLongWordFraction GetDigitalZoomRatio() const;
    void SetDigitalZoomRatio(TTiffLongWordFraction value);
    TTiffLongWordFraction GetExposureIndex() const;
    void SetExposureIndex(TTiffLongWordFraction value);
    TTiffLongWordFraction GetExposureTime() const;
    void SetExposureTime(TTiffLongWordFraction value);
    TTiffLongWordFraction GetFNumber() const;
    void SetFNumber(TTiffLongWordFraction value);
    TTiffLongWordFraction GetFocalLength() const;
    void SetFocalLength(TTiffLongWordFraction value);
    TTiffLongWordFraction GetMaxApertureValue() const;
    void SetMaxApertureValue(TTiffLongWordFraction value);
    TTiffLongWordFraction GetSubjectDistance() const;
    void SetSubjectDistance(TTiffLongWordFraction value);
    TTiffLongIntFraction GetBrightnessValue() const;
    void SetBrightnessValue(TTiffLongIntFraction value);
    TTiffLongIntFraction GetExposureBiasValue() const;
    void SetExposureBiasValue(TTiffLongIntFraction value);
    TTiffLongIntFraction GetShutterSpeedValue() const;
    void SetShutterSpeedValue(TTiffLongIntFraction value);
    TTiffLongWordFraction GetGPSAltitude() const;
    void SetGPSAltitude(TTiffLongWordFraction value);
    TTiffLongWordFraction GetGPSDOP() const;
    void SetGPSDOP(TTiffLongWordFraction value);
    TTiffLongWordFraction GetGPSSpeed() const;
    void SetGPSSpeed(TTiffLongWordFraction value);
    TTiffLongWordFraction GetGPSTrack() const;
    void SetGPSTrack(TTiffLongWordFraction value);
    TTiffLongWordFraction GetGPSImgDirection() const;
    void SetGPSImgDirection(TTiffLongWordFraction value);
    TTiffLongWordFraction GetGPSDestBearing() const;
    void SetGPSDestBearing(TTiffLongWordFraction value);
    TTiffLongWordFraction GetGPSDestDistance() const;
    void SetGPSDestDistance(TTiffLongWordFraction value);
    // Elements 0, 1 and 2 of the GPS time stamp.
    TTiffLongWordFraction GetGPSTimeStampHour() const;
    void SetGPSTimeStampHour(TTiffLongWordFraction value);
    TTiffLongWordFraction GetGPSTimeStampMinute() const;
    void SetGPSTimeStampMinute(TTiffLongWordFraction value);
    TTiffLongWordFraction GetGPSTimeStampSecond() const;
    void SetGPSTimeStampSecond(TTiffLongWordFraction value);
    // 1000 / 2^ShutterSpeedValue; 0 without one.
    long double ShutterSpeedInMSecs() const;

    // Enumerations: member 0 is missing, and so is a value beyond the last
    // member while EnsureEnumsInRange is on.
    TTiffOrientation GetOrientation() const;
    void SetOrientation(TTiffOrientation value);
    TTiffOrientation GetThumbnailOrientation() const;
    void SetThumbnailOrientation(TTiffOrientation value);
    // Without its tag, the XMP basic rating.
    TWindowsStarRating GetUserRating() const;
    void SetUserRating(TWindowsStarRating value);
    TExifFileSource GetFileSource() const;
    void SetFileSource(TExifFileSource value);
    TExifSceneType GetSceneType() const;
    void SetSceneType(TExifSceneType value);
    TGPSStatus GetGPSStatus() const;
    void SetGPSStatus(TGPSStatus value);
    TGPSMeasureMode GetGPSMeasureMode() const;
    void SetGPSMeasureMode(TGPSMeasureMode value);
    TGPSSpeedRef GetGPSSpeedRef() const;
    void SetGPSSpeedRef(TGPSSpeedRef value);
    TGPSDirectionRef GetGPSTrackRef() const;
    void SetGPSTrackRef(TGPSDirectionRef value);
    TGPSDirectionRef GetGPSImgDirectionRef() const;
    void SetGPSImgDirectionRef(TGPSDirectionRef value);
    TGPSDirectionRef GetGPSDestBearingRef() const;
    void SetGPSDestBearingRef(TGPSDirectionRef value);
    TGPSDistanceRef GetGPSDestDistanceRef() const;
    void SetGPSDestDistanceRef(TGPSDistanceRef value);

    // Integers with a missing state.
    TLongWordTagValue GetExifImageWidth() const;
    void SetExifImageWidth(TLongWordTagValue value);
    TLongWordTagValue GetExifImageHeight() const;
    void SetExifImageHeight(TLongWordTagValue value);
    // Without its tag, estimated from the focal length and the sensor size.
    TWordTagValue GetFocalLengthIn35mmFilm() const;
    void SetFocalLengthIn35mmFilm(TWordTagValue value);
    TLongIntTagValue GetOffsetSchema() const;
    void SetOffsetSchema(TLongIntTagValue value);
    // Elements 0 and 1; the setter keeps any further elements (the size of
    // the area around the point).
    TSmallPoint GetSubjectLocation() const;
    void SetSubjectLocation(TSmallPoint value);

    // Word values equal to the tag's, -1 missing (ColorSpace: 0); not published.
    std::int32_t GetColorSpace() const;
    void SetColorSpace(std::int32_t value);
    std::int32_t GetContrast() const;
    void SetContrast(std::int32_t value);
    std::int32_t GetCustomRendered() const;
    void SetCustomRendered(std::int32_t value);
    std::int32_t GetExposureMode() const;
    void SetExposureMode(std::int32_t value);
    std::int32_t GetExposureProgram() const;
    void SetExposureProgram(std::int32_t value);
    std::int32_t GetGainControl() const;
    void SetGainControl(std::int32_t value);
    std::int32_t GetLightSource() const;
    void SetLightSource(std::int32_t value);
    std::int32_t GetMeteringMode() const;
    void SetMeteringMode(std::int32_t value);
    std::int32_t GetSaturation() const;
    void SetSaturation(std::int32_t value);
    std::int32_t GetSceneCaptureType() const;
    void SetSceneCaptureType(std::int32_t value);
    std::int32_t GetSensingMethod() const;
    void SetSensingMethod(std::int32_t value);
    std::int32_t GetSharpness() const;
    void SetSharpness(std::int32_t value);
    std::int32_t GetSubjectDistanceRange() const;
    void SetSubjectDistanceRange(std::int32_t value);
    std::int32_t GetGPSAltitudeRef() const;
    void SetGPSAltitudeRef(std::int32_t value);
    std::int32_t GetGPSDifferential() const;
    void SetGPSDifferential(std::int32_t value);

    // Every property that has a tag is written back through its setter, so
    // its tag takes the setter's type and its XMP mirror is refreshed; no tag
    // is made that was not there.
    void Rewrite();
    // DateTime, DateTimeOriginal and DateTimeDigitized.
    void SetAllDateTimeValues(TDateTimeTagValue value);

    // The table behind the by-name access of IPublishedObject
    // (ExifPublishedProperties.cpp).
    static const TPublishedProperties<TCustomExifData>& PublishedProperties();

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
    std::int64_t FLoadedBlockSize = 0;
    std::vector<std::vector<std::uint8_t>> FThumbnailStrips;
    std::vector<TMakerNoteBlock> FMakerNoteBlocks;
    std::int64_t FMakerNoteBlocksOffset = 0;

private:
    // A section for reading without interpreting the maker note.
    const TExifSection& PropertySection(TExifSectionKind kind) const;
    void InterpretMakerNote();
    void ChooseMakerNoteType();
    void LoadMainDirectory(IFoundTiffDirectory& directory, bool fromTiffFile);
    void LoadThumbnailDirectory(IFoundTiffDirectory& directory);
    // IFD1's image when the thumbnail JPEG could not be read: the bytes the
    // JPEG tags point at, or the strips of an uncompressed image.
    void LoadThumbnailData(IFoundTiffDirectory& directory);
    void LoadMakerNoteBlocks(ITiffParser& parser);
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
    // The value objects: views over the sections, made once.
    std::unique_ptr<TExifFlashInfo> FFlash;
    std::unique_ptr<TCustomExifVersion> FExifVersion;
    std::unique_ptr<TCustomExifVersion> FFlashPixVersion;
    std::unique_ptr<TCustomExifVersion> FGPSVersion;
    std::unique_ptr<TCustomExifVersion> FInteropVersion;
    std::unique_ptr<TCustomExifResolution> FResolution;
    std::unique_ptr<TCustomExifResolution> FThumbnailResolution;
    std::unique_ptr<TCustomExifResolution> FFocalPlaneResolution;
    std::unique_ptr<TISOSpeedRatings> FISOSpeedRatings;
    std::unique_ptr<TGPSLatitude> FGPSLatitude;
    std::unique_ptr<TGPSLongitude> FGPSLongitude;
    std::unique_ptr<TGPSLatitude> FGPSDestLatitude;
    std::unique_ptr<TGPSLongitude> FGPSDestLongitude;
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
// reads its content from JPEG, PSD and TIFF images and writes it back into them.
class TExifData : public TCustomExifData, public IStreamPersistEx {
public:
    // The largest thumbnail a block carries; a larger one is first reduced.
    static constexpr std::int64_t MaxThumbnailSize = 0xF000;
    // The size StandardizeThumbnail fits a thumbnail into.
    static constexpr int StandardThumbnailWidth = 160;
    static constexpr int StandardThumbnailHeight = 120;

    TExifData();
    ~TExifData() override;

    TExtendableExifSection& GetSection(TExifSectionKind kind) override;
    // No tag in any section and no thumbnail; XMP and IPTC do not count.
    bool Empty() const override { return TCustomExifData::Empty(); }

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
    void LoadFromStream(TStream& stream) override;
    // Writes the EXIF block (a TIFF structure, without the "Exif" signature)
    // at the stream's position. The pointer tags, the thumbnail tags and the
    // offset schema are brought up to date in the container as it is written.
    void SaveToStream(TStream& stream) override;

    // Rewrites the image with this container's EXIF and XMP, the rest of the
    // file kept: a JPEG gets new Exif and XMP APP1 segments after its APP0
    // segments, a PSD new resources 1058 and 1060 (and 1028 for the embedded
    // IPTC), a TIFF its IFD0 and Exif, GPS and Interoperability directories.
    // EUnsupportedGraphicFormat for any other format; a block too large for
    // one JPEG segment raises EJPEGSegmentTooLarge. Any failure leaves the
    // file byte-identical.
    void SaveToGraphic(const std::string& fileName);
    void SaveToGraphic(IStreamPersist& graphic);
    // The writers SaveToGraphic picks from, for callers that chain the writers
    // of several containers into one rewrite of a file. The container must
    // outlive the selector and the writers it gives.
    TGraphicWriterSelector GetWriterSelector();

    // Supplies the container's IFD0 tags and its Exif, GPS and
    // Interoperability directories to the TIFF rewriter, dropping the old ones.
    ITiffRewriteCallback& GetTiffRewriteCallback() const { return *FTiffRewriteCallback; }

    // Removes tag 0x927C from the details section.
    void RemoveMakerNote();
    // Removes the first padding tag of each section (never from inside the
    // maker note, whose bytes are kept as they are).
    void RemovePaddingTags();
    // Null clears (XMP packet too); otherwise the tags of every section are
    // replaced by copies of the source's. Thumbnail, XMP, IPTC and settings
    // are not copied.
    void Assign(TCustomExifData* source);

    // The thumbnail; an empty one is made (and becomes part of the container)
    // when there is none.
    TJPEGImage& GetThumbnail();
    // Null or an empty image drops the thumbnail; any other image is copied
    // into the container's own, which is a change like any other.
    void SetThumbnail(const TJPEGImage* image);
    // The thumbnail becomes `source` drawn stretched into the largest size of
    // its proportions that fits thumbnailWidth x thumbnailHeight; an empty
    // source drops the thumbnail. A JPEG that does not decode raises
    // EInvalidOperation and leaves the thumbnail as it was.
    void CreateThumbnail(const TRGBImage& source, int thumbnailWidth = StandardThumbnailWidth,
                         int thumbnailHeight = StandardThumbnailHeight);
    void CreateThumbnail(const TJPEGImage* source, int thumbnailWidth = StandardThumbnailWidth,
                         int thumbnailHeight = StandardThumbnailHeight);
    // A thumbnail wider than 160 or higher than 120 pixels is redrawn to fit.
    void StandardizeThumbnail();

private:
    friend class TExifBlockWriter;
    class TTiffCallback;

    // Where the maker note of a copy made by Assign stood in its source; a
    // copy cannot stay there, so the writer records how far it moved it.
    struct TMakerNoteOrigin {
        const TExifTag* Tag = nullptr;
        std::int64_t Offset = 0;
    };

    void LoadFromJPEG(TStream& stream);
    void LoadFromPSD(TStream& stream);
    // The thumbnail's bytes as the block carries them (reduced first when too
    // large); none without a thumbnail.
    std::vector<std::uint8_t> ThumbnailBytesToWrite();

    bool FRemovePaddingTagsOnSave = true;
    TMakerNoteOrigin FMakerNoteOrigin;
    std::unique_ptr<ITiffRewriteCallback> FTiffRewriteCallback;
};

// Fits a width x height image into maxWidth x maxHeight keeping its
// proportions (halves rounded to even); 0 x 0 when either side is 0, and
// never a side of 0 otherwise.
void FitImageSize(int width, int height, int maxWidth, int maxHeight, int& newWidth,
                  int& newHeight);

} // namespace Kestrix::Exif
