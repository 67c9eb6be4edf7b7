// The EXIF container's text properties: views over ASCII and Windows text
// tags, each mirrored into the XMP packet under the container's write policy.
#include "ExifElements.h"
#include "ExifPropertySupport.h"
#include "kestrix/exif/ExifData.h"
#include "kestrix/exif/ExifPropertyTagIDs.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "kestrix/platform/Text.h"

#include <algorithm>
#include <array>
#include <span>

namespace Kestrix::Exif {

void Detail::Mirror(TXMPPacket& packet, const TMirror& mirror, std::string_view value) {

    // xsUnknown marks a property with no XMP counterpart, such as the NoMirror default.
    if (mirror.Schema == TXMPNamespace::xsUnknown) {
        return;
    }
    switch (mirror.Kind) {
    case TXMPPropertyKind::xpBagArray:
        // Keywords: words are separated by ";" alone.
        packet.UpdateBagProperty(mirror.Schema, mirror.Name, value, ";");
        break;
    case TXMPPropertyKind::xpSeqArray:
        // A name such as "Doe, Jane" is one item.
        packet.UpdateSeqProperty(mirror.Schema, mirror.Name, value, "");
        break;
    default:
        // Any other kind, simple or alt array, is passed through as it is, with no separator, so
        // the whole text is one value.
        packet.UpdateProperty(mirror.Schema, mirror.Name, mirror.Kind, value, "");
        break;
    }
}

namespace {

using namespace TagIDs;
using namespace Detail;
using enum TExifSectionKind;

// The tag first: a refused text changes neither the tag nor the XMP packet.
void SetAsciiTag(TCustomExifData& data, TExifSectionKind section, TTiffTagID id,
                 const std::string& value, std::span<const TMirror> mirrors) {
    AsOneChange(data, [&] {
        data.GetSection(section).SetStringValue(id, value);
        for (const TMirror& mirror : mirrors) {
            Mirror(data.GetXMPPacket(), mirror, value);
        }
    });
}

void SetWindowsTag(TCustomExifData& data, TTiffTagID id, const std::string& value,
                   std::span<const TMirror> mirrors) {
    AsOneChange(data, [&] {
        // Windows text tags always live in the general section.
        data.GetSection(esGeneral).SetWindowsStringValue(id, value);
        for (const TMirror& mirror : mirrors) {
            Mirror(data.GetXMPPacket(), mirror, value);
        }
    });
}

// The headers are 8-byte character-code fields padded with NULs; the explicit length keeps those
// NULs, which a plain literal would end at.
constexpr std::string_view UnicodeHeader{"UNICODE\0", 8};
constexpr std::string_view AsciiHeader{"ASCII\0\0\0", 8};

// The text as readers show it: up to the first NUL, without the blanks that
// pad fixed-size fields ("PENTAX K10D        ").
std::string AsciiText(const TExifSection& section, TTiffTagID id) {
    std::string text = section.GetStringValue(id);
    // find gives npos when there is no NUL; min clamps it to the size, so erase then removes
    // nothing.
    text.erase(std::min(text.find('\0'), text.size()));
    // The cast keeps bytes of 0x80 and above, which are part of UTF-8 text, from comparing as
    // negative and being trimmed.
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') {
        text.pop_back();
    }
    return text;
}

// Swaps the two bytes of every UTF-16 unit.
std::vector<std::uint8_t> SwappedUnits(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> swapped(bytes.begin(), bytes.end());
    // An odd last byte is left where it is.
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) {
        std::swap(swapped[i], swapped[i + 1]);
    }
    return swapped;
}

// UNICODE comments are UTF-16 in the block's byte order, as exiftool and
// cameras write them; some writers use little-endian in any block, which
// shows as zero high bytes at the odd positions.
bool IsBigEndianUnicode(std::span<const std::uint8_t> text, TEndianness blockOrder) {
    std::size_t evenZeros = 0;
    std::size_t oddZeros = 0;
    // Latin text in big-endian UTF-16 has its zero high byte first: "A" is 00 41, which adds to
    // evenZeros. A tie, as in text without zero bytes, falls back to the block's order.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        evenZeros += text[i] == 0 ? 1 : 0;
        oddZeros += text[i + 1] == 0 ? 1 : 0;
    }
    if (evenZeros != oddZeros) {
        return evenZeros > oddZeros;
    }
    return blockOrder == TEndianness::BigEndian;
}

// UserComment: an 8-byte character-code header, then the text without
// terminator. Only the ASCII and UNICODE codes are read; trailing blanks and
// control characters are padding.
std::string UserCommentText(const TExifSection& details, TEndianness blockOrder) {
    const TExifTag* const tag = details.Find(ttUserComment);
    // Ten bytes is the 8-byte header plus at least one UTF-16 unit.
    if (tag == nullptr ||
        (tag->GetDataType() != TTiffDataType::tdByte &&
         tag->GetDataType() != TTiffDataType::tdUndefined) ||
        tag->GetElementCount() < 10) {
        return {};
    }
    const std::span<const std::uint8_t> bytes = tag->GetBytes();
    const std::string_view header(reinterpret_cast<const char*>(bytes.data()), 8);
    const std::span<const std::uint8_t> text = bytes.subspan(8);
    if (header == UnicodeHeader) {
        // The text is brought to little-endian before decoding, so the trim and the decoder see
        // one byte order.
        const std::vector<std::uint8_t> little = IsBigEndianUnicode(text, blockOrder)
                                                     ? SwappedUnits(text)
                                                     : std::vector(text.begin(), text.end());
        std::size_t units = little.size() / 2;
        // Trailing units below 0x21 (NUL, blank, control) are dropped: "Hi" followed by a 0x0000
        // unit decodes two units.
        while (units > 0 && (little[2 * units - 2] | (little[2 * units - 1] << 8)) < 0x21) {
            --units;
        }
        return Detail::UTF16LEBytesToText(little, units);
    }
    if (header == AsciiHeader) {
        std::size_t length = text.size();
        // Same trim for single bytes; any other header yields an empty comment.
        while (length > 0 && text[length - 1] < 0x21) {
            --length;
        }
        return AnsiToUTF8(std::string_view(reinterpret_cast<const char*>(text.data()), length));
    }
    return {};
}

// Words cut at every ";", untrimmed; the piece after the last ";" always counts.
std::vector<std::string> SplitKeywords(std::string_view text) {
    // Examples: "a;;b" gives {"a", "", "b"}, "a;" gives {"a", ""} and "" gives {""}.
    std::vector<std::string> words;
    for (;;) {
        const std::size_t semicolon = text.find(';');
        words.emplace_back(text.substr(0, semicolon));
        if (semicolon == std::string_view::npos) {
            return words;
        }
        text.remove_prefix(semicolon + 1);
    }
}

// The ASCII tags that are plain text properties.
struct TAsciiProperty {
    // Section and ID locate the tag; the XMP field defaults to NoMirror, which Mirror skips.
    TExifSectionKind Section;
    TTiffTagID ID;
    TMirror XMP = NoMirror;
};

constexpr TAsciiProperty CameraMake{esGeneral, ttMake, {TXMPNamespace::xsTIFF, "Make"}};
constexpr TAsciiProperty CameraModel{esGeneral, ttModel, {TXMPNamespace::xsTIFF, "Model"}};
constexpr TAsciiProperty Copyright{
    esGeneral, ttCopyright, {TXMPNamespace::xsDublinCore, "rights", TXMPPropertyKind::xpAltArray}};
// These properties have no XMP mirror, so their setters change the tag alone.
constexpr TAsciiProperty BodySerialNumber{esDetails, ttBodySerialNumber};
constexpr TAsciiProperty CameraOwnerName{esDetails, ttCameraOwnerName};
constexpr TAsciiProperty ImageUniqueID{
    esDetails, ttImageUniqueID, {TXMPNamespace::xsExif, "ImageUniqueID"}};
constexpr TAsciiProperty LensMake{esDetails, ttLensMake};
constexpr TAsciiProperty LensModel{esDetails, ttLensModel};
constexpr TAsciiProperty LensSerialNumber{esDetails, ttLensSerialNumber};
constexpr TAsciiProperty RelatedSoundFile{
    esDetails, ttRelatedSoundFile, {TXMPNamespace::xsExif, "RelatedSoundFile"}};
constexpr TAsciiProperty SpectralSensitivity{
    esDetails, ttSpectralSensitivity, {TXMPNamespace::xsExif, "SpectralSensitivity"}};
constexpr TAsciiProperty SubsecTime{esDetails, ttSubsecTime};
constexpr TAsciiProperty SubsecTimeOriginal{esDetails, ttSubsecTimeOriginal};
constexpr TAsciiProperty SubsecTimeDigitized{esDetails, ttSubsecTimeDigitized};
// Lives in the interoperability section, unlike the rest.
constexpr TAsciiProperty InteropTypeName{esInterop, ttInteropIndex};
constexpr TAsciiProperty GPSSatellites{
    esGPS, ttGPSSatellites, {TXMPNamespace::xsExif, "GPSSatellites"}};
constexpr TAsciiProperty GPSMapDatum{esGPS, ttGPSMapDatum, {TXMPNamespace::xsExif, "GPSMapDatum"}};
constexpr TAsciiProperty GPSDateStamp{esGPS, ttGPSDateStamp};

void SetAscii(TCustomExifData& data, const TAsciiProperty& property, const std::string& value,
              const std::string& current) {
    // The comparison is against the trimmed reading, so setting "PENTAX" over a stored "PENTAX   "
    // writes nothing.
    if (value != current) {
        // The one mirror is passed as a span of one element.
        SetAsciiTag(data, property.Section, property.ID, value, std::span(&property.XMP, 1));
    }
}

// Subject mirrors into dc:description too: clearing the description leaves
// that alone while a Subject tag exists.
void WriteImageDescription(TCustomExifData& data, const std::string& value) {
    AsOneChange(data, [&] {
        TExifSection& general = data.GetSection(esGeneral);
        general.SetStringValue(ttImageDescription, value);
        const TExifTag* const subject = general.Find(ttWindowsSubject);
        // Beyond the rule above, under xwRemove the mirror is still called, so the description
        // property is removed even while a Subject tag exists.
        if (!value.empty() || data.GetXMPWritePolicy() == TXMPWritePolicy::xwRemove ||
            subject == nullptr || subject->GetElementCount() < 1) {
            Mirror(data.GetXMPPacket(),
                   {TXMPNamespace::xsDublinCore, "description", TXMPPropertyKind::xpAltArray},
                   value);
        }
    });
}

// Artist holds an ASCII name; XPAuthor any name. A name beyond ASCII goes to
// XPAuthor alone while EnforceASCII is on, so it is never refused.
void WriteAuthor(TCustomExifData& data, const std::string& value) {
    AsOneChange(data, [&] {
        // Both XMP mirrors are written first, whichever tags end up holding the name.
        Mirror(data.GetXMPPacket(),
               {TXMPNamespace::xsDublinCore, "creator", TXMPPropertyKind::xpSeqArray}, value);
        Mirror(data.GetXMPPacket(), {TXMPNamespace::xsTIFF, "Artist"}, value);
        TExifSection& general = data.GetSection(esGeneral);
        if (value.empty()) {
            // An empty name clears both tags.
            general.Remove({ttArtist, ttWindowsAuthor});
            return;
        }
        if (IsASCII(value)) {
            // An existing Artist alone stays alone; XPAuthor is not invented.
            const bool hadArtist = general.Find(ttArtist) != nullptr;
            general.SetStringValue(ttArtist, value);
            // Neither tag yet: both are written; Artist alone: Artist only; both, or XPAuthor
            // alone: Artist is set and XPAuthor updated.
            if (!hadArtist || general.Find(ttWindowsAuthor) != nullptr) {
                general.SetWindowsStringValue(ttWindowsAuthor, value);
            }
            return;
        }
        if (data.GetEnforceASCII()) {
            // Artist is removed rather than left holding an older name.
            general.Remove(ttArtist);
        } else {
            general.SetStringValue(ttArtist, value);
        }
        general.SetWindowsStringValue(ttWindowsAuthor, value);
    });
}

// XPComment always; an existing UserComment is rewritten as UNICODE text, a
// missing one is not created.
void WriteComments(TCustomExifData& data, const std::string& value) {
    AsOneChange(data, [&] {
        Mirror(data.GetXMPPacket(),
               {TXMPNamespace::xsExif, "UserComment", TXMPPropertyKind::xpAltArray}, value);
        TExifSection& details = data.GetSection(esDetails);
        if (value.empty()) {
            data.GetSection(esGeneral).Remove(ttWindowsComments);
            details.Remove(ttUserComment);
            return;
        }
        data.GetSection(esGeneral).SetWindowsStringValue(ttWindowsComments, value);
        TExifTag* const userComment = details.Find(ttUserComment);
        if (userComment == nullptr) {
            return;
        }
        // The comment is rebuilt as the UNICODE header followed by UTF-16 units in the container's
        // byte order, which UserCommentText reads back.
        std::vector<std::uint8_t> bytes(UnicodeHeader.begin(), UnicodeHeader.end());
        std::vector<std::uint8_t> text = Detail::TextToUTF16LEBytes(value);
        if (data.GetEndianness() == TEndianness::BigEndian) {
            text = SwappedUnits(text);
        }
        // Without the terminating NUL unit.
        bytes.insert(bytes.end(), text.begin(), text.begin() + (text.size() - 2));
        // When the section cannot grow and the new bytes exceed the tag's original size, the tag
        // is emptied (element count 0) instead of rewritten.
        if (!details.IsExtendable() &&
            static_cast<std::int64_t>(bytes.size()) > userComment->GetOriginalDataSize()) {
            userComment->SetElementCount(0);
            return;
        }
        // Always stored as UNDEFINED, whatever type the tag had before.
        userComment->UpdateData(TTiffDataType::tdUndefined, static_cast<std::int32_t>(bytes.size()),
                                bytes.data());
    });
}

// Keywords go to two XMP bags, each split on ";" by Mirror.
const TMirror KeywordsMirrors[] = {
    {TXMPNamespace::xsDublinCore, "subject", TXMPPropertyKind::xpBagArray},
    {TXMPNamespace::xsMicrosoftPhoto, "LastKeywordXMP", TXMPPropertyKind::xpBagArray}};
// Software is mirrored as two simple properties.
const TMirror SoftwareMirrors[] = {{TXMPNamespace::xsXMPBasic, "CreatorTool"},
                                   {TXMPNamespace::xsTIFF, "Software"}};
constexpr TMirror SubjectMirror{TXMPNamespace::xsDublinCore, "description",
                                TXMPPropertyKind::xpAltArray};
constexpr TMirror TitleMirror{TXMPNamespace::xsDublinCore, "title", TXMPPropertyKind::xpAltArray};

} // namespace

const TExifSection& TCustomExifData::PropertySection(TExifSectionKind kind) const {
    // Section kinds are numbered from 1, so kind 1 maps to FSections[0].
    return *FSections[static_cast<std::size_t>(kind) - 1];
}

// --- Plain ASCII tags ---------------------------------------------------------

std::string TCustomExifData::GetCameraMake() const {
    return AsciiText(PropertySection(CameraMake.Section), CameraMake.ID);
}

void TCustomExifData::SetCameraMake(const std::string& value) {
    SetAscii(*this, CameraMake, value, GetCameraMake());
}

std::string TCustomExifData::GetCameraModel() const {
    return AsciiText(PropertySection(CameraModel.Section), CameraModel.ID);
}

void TCustomExifData::SetCameraModel(const std::string& value) {
    SetAscii(*this, CameraModel, value, GetCameraModel());
}

std::string TCustomExifData::GetCopyright() const {
    return AsciiText(PropertySection(Copyright.Section), Copyright.ID);
}

void TCustomExifData::SetCopyright(const std::string& value) {
    SetAscii(*this, Copyright, value, GetCopyright());
}

std::string TCustomExifData::GetBodySerialNumber() const {
    return AsciiText(PropertySection(BodySerialNumber.Section), BodySerialNumber.ID);
}

void TCustomExifData::SetBodySerialNumber(const std::string& value) {
    SetAscii(*this, BodySerialNumber, value, GetBodySerialNumber());
}

std::string TCustomExifData::GetCameraOwnerName() const {
    return AsciiText(PropertySection(CameraOwnerName.Section), CameraOwnerName.ID);
}

void TCustomExifData::SetCameraOwnerName(const std::string& value) {
    SetAscii(*this, CameraOwnerName, value, GetCameraOwnerName());
}

std::string TCustomExifData::GetImageUniqueID() const {
    return AsciiText(PropertySection(ImageUniqueID.Section), ImageUniqueID.ID);
}

void TCustomExifData::SetImageUniqueID(const std::string& value) {
    SetAscii(*this, ImageUniqueID, value, GetImageUniqueID());
}

std::string TCustomExifData::GetLensMake() const {
    return AsciiText(PropertySection(LensMake.Section), LensMake.ID);
}

void TCustomExifData::SetLensMake(const std::string& value) {
    SetAscii(*this, LensMake, value, GetLensMake());
}

std::string TCustomExifData::GetLensModel() const {
    return AsciiText(PropertySection(LensModel.Section), LensModel.ID);
}

void TCustomExifData::SetLensModel(const std::string& value) {
    SetAscii(*this, LensModel, value, GetLensModel());
}

std::string TCustomExifData::GetLensSerialNumber() const {
    return AsciiText(PropertySection(LensSerialNumber.Section), LensSerialNumber.ID);
}

void TCustomExifData::SetLensSerialNumber(const std::string& value) {
    SetAscii(*this, LensSerialNumber, value, GetLensSerialNumber());
}

std::string TCustomExifData::GetRelatedSoundFile() const {
    return AsciiText(PropertySection(RelatedSoundFile.Section), RelatedSoundFile.ID);
}

void TCustomExifData::SetRelatedSoundFile(const std::string& value) {
    SetAscii(*this, RelatedSoundFile, value, GetRelatedSoundFile());
}

std::string TCustomExifData::GetSpectralSensitivity() const {
    return AsciiText(PropertySection(SpectralSensitivity.Section), SpectralSensitivity.ID);
}

void TCustomExifData::SetSpectralSensitivity(const std::string& value) {
    SetAscii(*this, SpectralSensitivity, value, GetSpectralSensitivity());
}

std::string TCustomExifData::GetSubsecTime() const {
    return AsciiText(PropertySection(SubsecTime.Section), SubsecTime.ID);
}

void TCustomExifData::SetSubsecTime(const std::string& value) {
    SetAscii(*this, SubsecTime, value, GetSubsecTime());
}

std::string TCustomExifData::GetSubsecTimeOriginal() const {
    return AsciiText(PropertySection(SubsecTimeOriginal.Section), SubsecTimeOriginal.ID);
}

void TCustomExifData::SetSubsecTimeOriginal(const std::string& value) {
    SetAscii(*this, SubsecTimeOriginal, value, GetSubsecTimeOriginal());
}

std::string TCustomExifData::GetSubsecTimeDigitized() const {
    return AsciiText(PropertySection(SubsecTimeDigitized.Section), SubsecTimeDigitized.ID);
}

void TCustomExifData::SetSubsecTimeDigitized(const std::string& value) {
    SetAscii(*this, SubsecTimeDigitized, value, GetSubsecTimeDigitized());
}

std::string TCustomExifData::GetInteropTypeName() const {
    return AsciiText(PropertySection(InteropTypeName.Section), InteropTypeName.ID);
}

void TCustomExifData::SetInteropTypeName(const std::string& value) {
    SetAscii(*this, InteropTypeName, value, GetInteropTypeName());
}

std::string TCustomExifData::GetGPSSatellites() const {
    return AsciiText(PropertySection(GPSSatellites.Section), GPSSatellites.ID);
}

void TCustomExifData::SetGPSSatellites(const std::string& value) {
    SetAscii(*this, GPSSatellites, value, GetGPSSatellites());
}

std::string TCustomExifData::GetGPSMapDatum() const {
    return AsciiText(PropertySection(GPSMapDatum.Section), GPSMapDatum.ID);
}

void TCustomExifData::SetGPSMapDatum(const std::string& value) {
    SetAscii(*this, GPSMapDatum, value, GetGPSMapDatum());
}

std::string TCustomExifData::GetGPSDateStamp() const {
    return AsciiText(PropertySection(GPSDateStamp.Section), GPSDateStamp.ID);
}

void TCustomExifData::SetGPSDateStamp(const std::string& value) {
    SetAscii(*this, GPSDateStamp, value, GetGPSDateStamp());
}

// --- Tags with rules of their own ----------------------------------------------

std::string TCustomExifData::GetImageDescription() const {
    return AsciiText(PropertySection(esGeneral), ttImageDescription);
}

void TCustomExifData::SetImageDescription(const std::string& value) {
    if (value != GetImageDescription()) {
        WriteImageDescription(*this, value);
    }
}

std::string TCustomExifData::GetSoftware() const {
    return AsciiText(PropertySection(esGeneral), ttSoftware);
}

void TCustomExifData::SetSoftware(const std::string& value) {
    if (value != GetSoftware()) {
        SetAsciiTag(*this, esGeneral, ttSoftware, value, SoftwareMirrors);
    }
}

std::string TCustomExifData::GetAuthor() const {
    const TExifSection& general = PropertySection(esGeneral);
    // XPAuthor is preferred; Artist is read only when XPAuthor is empty.
    std::string author = general.GetWindowsStringValue(ttWindowsAuthor);
    return author.empty() ? AsciiText(general, ttArtist) : author;
}

void TCustomExifData::SetAuthor(const std::string& value) {
    if (value != GetAuthor()) {
        WriteAuthor(*this, value);
    }
}

std::string TCustomExifData::GetComments() const {
    std::string comments = PropertySection(esGeneral).GetWindowsStringValue(ttWindowsComments);
    // XPComment is preferred; UserComment is decoded with the container's byte order only when
    // XPComment is empty.
    return comments.empty() ? UserCommentText(PropertySection(esDetails), GetEndianness())
                            : comments;
}

void TCustomExifData::SetComments(const std::string& value) {
    if (value != GetComments()) {
        WriteComments(*this, value);
    }
}

// --- Windows text tags ------------------------------------------------------------

std::string TCustomExifData::GetKeywords() const {
    return PropertySection(esGeneral).GetWindowsStringValue(ttWindowsKeywords);
}

void TCustomExifData::SetKeywords(const std::string& value) {
    if (value != GetKeywords()) {
        SetWindowsTag(*this, ttWindowsKeywords, value, KeywordsMirrors);
    }
}

std::vector<std::string> TCustomExifData::GetKeywordList() const {
    // Built from the same text GetKeywords returns, so an empty text gives one empty word.
    return SplitKeywords(GetKeywords());
}

void TCustomExifData::SetKeywordList(std::span<const std::string> words) {
    std::string text;
    for (const std::string& word : words) {
        // A separator goes before every word but the first, found by its address: {"a", "b"} gives
        // "a;b", and an empty span gives "", which clears the keywords.
        if (&word != words.data()) {
            text += ';';
        }
        text += word;
    }
    // SetKeywords does the comparison and the mirroring.
    SetKeywords(text);
}

std::string TCustomExifData::GetSubject() const {
    return PropertySection(esGeneral).GetWindowsStringValue(ttWindowsSubject);
}

void TCustomExifData::SetSubject(const std::string& value) {
    if (value != GetSubject()) {
        SetWindowsTag(*this, ttWindowsSubject, value, std::span(&SubjectMirror, 1));
    }
}

std::string TCustomExifData::GetTitle() const {
    return PropertySection(esGeneral).GetWindowsStringValue(ttWindowsTitle);
}

void TCustomExifData::SetTitle(const std::string& value) {
    if (value != GetTitle()) {
        SetWindowsTag(*this, ttWindowsTitle, value, std::span(&TitleMirror, 1));
    }
}

// --- Rewrite ----------------------------------------------------------------------

void Detail::RewriteTextProperties(TCustomExifData& data) {
    // A value is rewritten only when it is not empty and it is ASCII or EnforceASCII is off; empty
    // values are skipped, so the rewrite never removes a tag.
    const auto writable = [&](const std::string& value) {
        return !value.empty() && (IsASCII(value) || !data.GetEnforceASCII());
    };
    const auto ascii = [&](const TAsciiProperty& property, const std::string& value) {
        if (writable(value)) {
            SetAsciiTag(data, property.Section, property.ID, value, std::span(&property.XMP, 1));
        }
    };
    const auto windows = [&](TTiffTagID id, const std::string& value,
                             std::span<const TMirror> mirrors) {
        if (!value.empty()) {
            SetWindowsTag(data, id, value, mirrors);
        }
    };
    // Each value is read just before its write and written back through the same path as its
    // setter, rebuilding the tag and its XMP mirrors.
    ascii(CameraMake, data.GetCameraMake());
    ascii(CameraModel, data.GetCameraModel());
    ascii(Copyright, data.GetCopyright());
    // Goes through WriteImageDescription so the Subject rule for dc:description still holds.
    if (const std::string value = data.GetImageDescription(); writable(value)) {
        WriteImageDescription(data, value);
    }
    if (const std::string value = data.GetSoftware(); writable(value)) {
        SetAsciiTag(data, esGeneral, ttSoftware, value, SoftwareMirrors);
    }
    // Only emptiness is checked here, because WriteAuthor itself handles names beyond ASCII.
    if (const std::string value = data.GetAuthor(); !value.empty()) {
        WriteAuthor(data, value);
    }
    // Only emptiness is checked; WriteComments writes UTF-16 and needs no ASCII test.
    if (const std::string value = data.GetComments(); !value.empty()) {
        WriteComments(data, value);
    }
    // The Windows tags take any non-empty text, since they hold UTF-16.
    windows(ttWindowsKeywords, data.GetKeywords(), KeywordsMirrors);
    windows(ttWindowsSubject, data.GetSubject(), std::span(&SubjectMirror, 1));
    windows(ttWindowsTitle, data.GetTitle(), std::span(&TitleMirror, 1));
    // Of the ASCII properties, only those with an XMP mirror are rewritten; the lens, serial
    // number, owner, subsecond, interop and GPS date tags are left as they are.
    ascii(ImageUniqueID, data.GetImageUniqueID());
    ascii(RelatedSoundFile, data.GetRelatedSoundFile());
    ascii(SpectralSensitivity, data.GetSpectralSensitivity());
    ascii(GPSSatellites, data.GetGPSSatellites());
    ascii(GPSMapDatum, data.GetGPSMapDatum());
}

} // namespace Kestrix::Exif
