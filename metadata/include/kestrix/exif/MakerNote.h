// Camera maker notes: the layouts the library recognises in the data of the
// MakerNote tag (0x927C of the Exif sub-directory), and how each is read into
// the container's maker-note section.
//
// Most makers store a TIFF-style directory, some behind a short header, some
// in their own byte order, some with offsets that count from a point other
// than the TIFF header. A maker-note type tells from the tag (and the camera
// make) whether it has its layout, and where and how its directory is read.
#pragma once

#include "kestrix/base/ByteOrder.h"
#include "kestrix/exif/ExifSection.h"
#include "kestrix/exif/ExifTag.h"
#include "kestrix/tiff/TiffFraction.h"
#include "kestrix/tiff/TiffTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Kestrix::Exif {

// Where the offsets inside a maker note's directory count from.
enum class TExifDataOffsetsType : std::uint8_t {
    doFromExifStart,      // the TIFF header of the EXIF data, as ordinary EXIF offsets do
    doFromMakerNoteStart, // the first byte of the maker note
    doFromIFDStart,       // 8 bytes before the directory: an embedded TIFF header
    doCustomFormat,       // not a directory: the type reads the bytes itself
};

// How one maker note is read: decided once, when its type is chosen.
struct TMakerNoteFormat {
    // Where the directory starts inside the maker note.
    std::int32_t HeaderSize = 0;
    TEndianness Endianness = TEndianness::SmallEndian;
    TExifDataOffsetsType DataOffsetsType = TExifDataOffsetsType::doFromExifStart;
};

class TExifMakerNote;
class TExifMakerNoteClassInfo;

// A maker-note type: its test and its factory. Types are compared by identity.
using TExifMakerNoteClass = const TExifMakerNoteClassInfo*;

// The interpreter of one maker note. It reads the directory into the
// container's maker-note section, which it never owns.
class TExifMakerNote {
public:
    virtual ~TExifMakerNote() = default;
    TExifMakerNote(const TExifMakerNote&) = delete;
    TExifMakerNote& operator=(const TExifMakerNote&) = delete;

    // The type this object was made by.
    virtual TExifMakerNoteClass GetClass() const = 0;
    TExifDataOffsetsType GetDataOffsetsType() const { return FDataOffsetsType; }
    // The byte order the directory was finally read with.
    TEndianness GetEndianness() const { return FEndianness; }
    TExifSection& GetTags() const { return FTags; }

    // The default test and adjustment of the types below; a type hides them
    // with its own static functions of the same shape.
    static bool TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize);
    static void AdjustIFDInfo(const TExifTag& sourceTag, TEndianness& endianness,
                              TExifDataOffsetsType& dataOffsetsType);

protected:
    explicit TExifMakerNote(TExifSection& tags) : FTags(tags) {}

private:
    friend class TExifMakerNoteClassInfo;

    // Reads the directory of `sourceTag` in `format` into the section: when
    // the first byte order gives no plausible directory, the other one is
    // tried; a maker note unreadable in both leaves the section empty and
    // marked leBadOffset.
    void Parse(const TExifTag& sourceTag, const TMakerNoteFormat& format);

    TExifDataOffsetsType FDataOffsetsType = TExifDataOffsetsType::doFromExifStart;
    TEndianness FEndianness = TEndianness::SmallEndian;
    TExifSection& FTags;
};

// One maker-note type (what a class reference is elsewhere).
class TExifMakerNoteClassInfo {
public:
    using TTestFormat = bool (*)(const TExifTag& sourceTag, std::int32_t& headerSize);
    using TAdjustIFDInfo = void (*)(const TExifTag& sourceTag, TEndianness& endianness,
                                    TExifDataOffsetsType& dataOffsetsType);
    using TConstruct = std::unique_ptr<TExifMakerNote> (*)(TExifSection& tags);

    // `parses` is false only for the type that stands for "no maker note".
    constexpr TExifMakerNoteClassInfo(std::string_view className, TTestFormat testFormat,
                                      TAdjustIFDInfo adjustIFDInfo, TConstruct construct,
                                      bool parses = true)
        : FClassName(className), FTestFormat(testFormat), FAdjustIFDInfo(adjustIFDInfo),
          FConstruct(construct), FParses(parses) {}

    std::string_view GetClassName() const { return FClassName; }
    // The type's own signature test alone.
    bool TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize) const {
        return FTestFormat(sourceTag, headerSize);
    }
    // UNDEFINED, more than one byte, and the type's test passes.
    bool FormatIsOK(const TExifTag& sourceTag) const;
    // The test, then the byte order (starting from `endianness`, the
    // container's) and offsets the type reads the tag with; false when the
    // tag does not have this layout.
    bool TryGetFormat(const TExifTag& sourceTag, TEndianness endianness,
                      TMakerNoteFormat& format) const;

    // An interpreter over `section` for the MakerNote tag of the container that
    // owns the section, tested and read now. EInvalidMakerNoteFormat when that
    // tag is missing or fails the test.
    std::unique_ptr<TExifMakerNote> Create(TExifSection& section) const;
    // An interpreter that reads `sourceTag` in a format worked out before, so a
    // later edit of the tags the test looked at cannot change the outcome.
    std::unique_ptr<TExifMakerNote> Create(TExifSection& section, const TExifTag& sourceTag,
                                           const TMakerNoteFormat& format) const;

private:
    std::string_view FClassName;
    TTestFormat FTestFormat;
    TAdjustIFDInfo FAdjustIFDInfo;
    TConstruct FConstruct;
    bool FParses;
};

// The type of maker-note class T, built from its static TestFormat and
// AdjustIFDInfo.
template <typename T> TExifMakerNoteClass MakerNoteClassOf() {
    static constexpr TExifMakerNoteClassInfo info(
        T::ClassName, &T::TestFormat, &T::AdjustIFDInfo,
        [](TExifSection& tags) -> std::unique_ptr<TExifMakerNote> {
            return std::make_unique<T>(tags);
        },
        !T::NeverParsed);
    return &info;
}

// Lets a type say which class info it belongs to.
template <typename T, typename TParent> class TMakerNoteBase : public TParent {
public:
    static constexpr bool NeverParsed = false;
    TExifMakerNoteClass GetClass() const override { return MakerNoteClassOf<T>(); }

protected:
    explicit TMakerNoteBase(TExifSection& tags) : TParent(tags) {}
};

// The maker-note types. Each names its class and may hide TestFormat and
// AdjustIFDInfo; a "starting" test compares the first bytes exactly and asks
// for more bytes than the header holds.

// No maker note, or one no type can read: nothing is parsed.
class TUnrecognizedMakerNote final : public TMakerNoteBase<TUnrecognizedMakerNote, TExifMakerNote> {
public:
    static constexpr std::string_view ClassName = "TUnrecognizedMakerNote";
    static constexpr bool NeverParsed = true;
    static bool TestFormat(const TExifTag&, std::int32_t&) { return false; }
    explicit TUnrecognizedMakerNote(TExifSection& tags) : TMakerNoteBase(tags) {}
};

// A directory right at the start, in the EXIF byte order; any maker note passes.
class THeaderlessMakerNote : public TExifMakerNote {
public:
    static constexpr std::string_view ClassName = "THeaderlessMakerNote";
    static constexpr bool NeverParsed = false;
    static bool TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize);
    explicit THeaderlessMakerNote(TExifSection& tags) : TExifMakerNote(tags) {}
    TExifMakerNoteClass GetClass() const override;
};

// Make "Canon"; always little-endian.
class TCanonMakerNote final : public TMakerNoteBase<TCanonMakerNote, THeaderlessMakerNote> {
public:
    static constexpr std::string_view ClassName = "TCanonMakerNote";
    static bool TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize);
    static void AdjustIFDInfo(const TExifTag& sourceTag, TEndianness& endianness,
                              TExifDataOffsetsType& dataOffsetsType);
    explicit TCanonMakerNote(TExifSection& tags) : TMakerNoteBase(tags) {}
};

// Make "CASIO".
class TCasioMakerNote final : public TMakerNoteBase<TCasioMakerNote, THeaderlessMakerNote> {
public:
    static constexpr std::string_view ClassName = "TCasioMakerNote";
    static bool TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize);
    explicit TCasioMakerNote(TExifSection& tags) : TMakerNoteBase(tags) {}
};

// Make "KONICA MINOLTA".
class TKonicaMinoltaMakerNote final
    : public TMakerNoteBase<TKonicaMinoltaMakerNote, THeaderlessMakerNote> {
public:
    static constexpr std::string_view ClassName = "TKonicaMinoltaMakerNote";
    static bool TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize);
    explicit TKonicaMinoltaMakerNote(TExifSection& tags) : TMakerNoteBase(tags) {}
};

// A make starting "NIKON" (case-sensitive), no header.
class TNikonType2MakerNote final
    : public TMakerNoteBase<TNikonType2MakerNote, THeaderlessMakerNote> {
public:
    static constexpr std::string_view ClassName = "TNikonType2MakerNote";
    static bool TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize);
    explicit TNikonType2MakerNote(TExifSection& tags) : TMakerNoteBase(tags) {}
};

// "QVC" and three zero bytes, then the directory.
class TCasio2MakerNote final : public TMakerNoteBase<TCasio2MakerNote, TExifMakerNote> {
public:
    static constexpr std::string_view ClassName = "TCasio2MakerNote";
    static bool TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize);
    explicit TCasio2MakerNote(TExifSection& tags) : TMakerNoteBase(tags) {}
};

// "Panasonic" and three zero bytes; always little-endian.
class TPanasonicMakerNote final : public TMakerNoteBase<TPanasonicMakerNote, TExifMakerNote> {
public:
    static constexpr std::string_view ClassName = "TPanasonicMakerNote";
    static bool TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize);
    static void AdjustIFDInfo(const TExifTag& sourceTag, TEndianness& endianness,
                              TExifDataOffsetsType& dataOffsetsType);
    explicit TPanasonicMakerNote(TExifSection& tags) : TMakerNoteBase(tags) {}
};

// "AOC" and a zero byte, then the directory; when a byte-order mark ("II" or
// "MM") follows, as Pentax cameras write it, the directory follows the mark
// and is read in its byte order.
class TPentaxMakerNote final : public TMakerNoteBase<TPentaxMakerNote, TExifMakerNote> {
public:
    static constexpr std::string_view ClassName = "TPentaxMakerNote";
    static bool TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize);
    static void AdjustIFDInfo(const TExifTag& sourceTag, TEndianness& endianness,
                              TExifDataOffsetsType& dataOffsetsType);
    explicit TPentaxMakerNote(TExifSection& tags) : TMakerNoteBase(tags) {}
};

// "Nikon" 00 01 00, then the directory (older Coolpix cameras).
class TNikonType1MakerNote final : public TMakerNoteBase<TNikonType1MakerNote, TExifMakerNote> {
public:
    static constexpr std::string_view ClassName = "TNikonType1MakerNote";
    static bool TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize);
    explicit TNikonType1MakerNote(TExifSection& tags) : TMakerNoteBase(tags) {}
};

// "Nikon" 00 02, version bytes, then a TIFF header of its own at byte 10 whose
// mark gives the byte order; offsets count from that header.
//   0 "Nikon" 00   6 02 xx 00 00   10 "II"/"MM" 42   14 offset   18 directory
class TNikonType3MakerNote final : public TMakerNoteBase<TNikonType3MakerNote, TExifMakerNote> {
public:
    static constexpr std::string_view ClassName = "TNikonType3MakerNote";
    static bool TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize);
    static void AdjustIFDInfo(const TExifTag& sourceTag, TEndianness& endianness,
                              TExifDataOffsetsType& dataOffsetsType);
    explicit TNikonType3MakerNote(TExifSection& tags) : TMakerNoteBase(tags) {}

    // Text properties: the tag's text, empty when absent. Fraction properties:
    // the first element of a RATIONAL or SRATIONAL tag, else 0/0.
    std::string GetColorMode() const { return TextOf(0x0003); }
    std::string GetQuality() const { return TextOf(0x0004); }
    std::string GetWhiteBalance() const { return TextOf(0x0005); }
    std::string GetSharpening() const { return TextOf(0x0006); }
    std::string GetFocusMode() const { return TextOf(0x0007); }
    std::string GetFlashSetting() const { return TextOf(0x0008); }
    std::string GetAutoFlashMode() const { return TextOf(0x0009); }
    TTiffLongWordFraction GetMiscRatio() const { return FractionOf(0x000A); }
    std::string GetISOSelection() const { return TextOf(0x000F); }
    TTiffLongWordFraction GetAutoExposureBracketComp() const { return FractionOf(0x0019); }
    std::string GetSerialNumber() const { return TextOf(0x001D); }
    std::string GetImageAdjustment() const { return TextOf(0x0080); }
    std::string GetToneComp() const { return TextOf(0x0081); }
    std::string GetAuxiliaryLens() const { return TextOf(0x0082); }
    TTiffLongWordFraction GetDigitalZoom() const { return FractionOf(0x0086); }
    std::string GetSceneMode() const { return TextOf(0x008F); }
    std::string GetLightSource() const { return TextOf(0x0090); }
    std::string GetSaturation() const { return TextOf(0x0094); }
    std::string GetNoiseReduction() const { return TextOf(0x0095); }
    std::string GetSceneAssist() const { return TextOf(0x009C); }
    std::string GetCameraSerialNumber() const { return TextOf(0x00A0); }
    std::string GetDigitalVarProgram() const { return TextOf(0x00AB); }
    std::string GetImageStabilization() const { return TextOf(0x00AC); }
    std::string GetAFResponse() const { return TextOf(0x00AD); }
    std::string GetCaptureVersion() const { return TextOf(0x0E09); }

private:
    std::string TextOf(TTiffTagID id) const;
    TTiffLongWordFraction FractionOf(TTiffTagID id) const;
};

// "SONY DSC" and four more header bytes; big-endian only for the DSLR-A100.
class TSonyMakerNote final : public TMakerNoteBase<TSonyMakerNote, TExifMakerNote> {
public:
    static constexpr std::string_view ClassName = "TSonyMakerNote";
    static bool TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize);
    static void AdjustIFDInfo(const TExifTag& sourceTag, TEndianness& endianness,
                              TExifDataOffsetsType& dataOffsetsType);
    explicit TSonyMakerNote(TExifSection& tags) : TMakerNoteBase(tags) {}
};

// The three types below are tested after all of the above, so they only take
// maker notes that would otherwise be read as header-less.

// "FUJIFILM", then the directory's offset from the maker note's start (a
// little-endian long at byte 8); every offset counts from the maker note's
// start and every number is little-endian.
class TFujifilmMakerNote final : public TMakerNoteBase<TFujifilmMakerNote, TExifMakerNote> {
public:
    static constexpr std::string_view ClassName = "TFujifilmMakerNote";
    static bool TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize);
    static void AdjustIFDInfo(const TExifTag& sourceTag, TEndianness& endianness,
                              TExifDataOffsetsType& dataOffsetsType);
    explicit TFujifilmMakerNote(TExifSection& tags) : TMakerNoteBase(tags) {}
};

// "OLYMP" 00 or "EPSON" 00 and two version bytes (offsets from the TIFF
// header); or "OLYMPUS" 00 "II"/"MM" and two version bytes, or "OM SYSTEM"
// 00 00 00 "II"/"MM" and two version bytes (offsets from the maker note's
// start, in the byte order of the mark).
class TOlympusMakerNote final : public TMakerNoteBase<TOlympusMakerNote, TExifMakerNote> {
public:
    static constexpr std::string_view ClassName = "TOlympusMakerNote";
    static bool TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize);
    static void AdjustIFDInfo(const TExifTag& sourceTag, TEndianness& endianness,
                              TExifDataOffsetsType& dataOffsetsType);
    explicit TOlympusMakerNote(TExifSection& tags) : TMakerNoteBase(tags) {}
};

// "SANYO" 00 and two version bytes; offsets from the TIFF header.
class TSanyoMakerNote final : public TMakerNoteBase<TSanyoMakerNote, TExifMakerNote> {
public:
    static constexpr std::string_view ClassName = "TSanyoMakerNote";
    static bool TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize);
    explicit TSanyoMakerNote(TExifSection& tags) : TMakerNoteBase(tags) {}
};

// ---------------------------------------------------------------------------
// The registry: one process-wide ordered list of types, searched from its last
// entry to its first. It is built on first use (thread-safely); reading it
// while other threads load files is safe, and so is editing it, though an edit
// only affects maker notes whose type is chosen afterwards.

enum class TMakerNoteTypePriority : std::uint8_t {
    mtTestForLast,  // put at the front of the list
    mtTestForFirst, // put at the end of the list
};

namespace MakerNoteRegistry {

// A class already in the list is moved; null does nothing.
void Register(TExifMakerNoteClass makerNoteClass, TMakerNoteTypePriority priority);
void Unregister(TExifMakerNoteClass makerNoteClass);
// The list, first to last (so the last entry is tested first).
std::vector<TExifMakerNoteClass> Snapshot();
// The last class in the list whose FormatIsOK accepts the tag, with its
// format; THeaderlessMakerNote when none does.
TExifMakerNoteClass Choose(const TExifTag& makerNoteTag, TEndianness endianness,
                           TMakerNoteFormat& format);

} // namespace MakerNoteRegistry

} // namespace Kestrix::Exif
