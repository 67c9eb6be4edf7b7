// Record and dataset numbers of the IIM format, and the facts about them
// that do not depend on a container.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace Kestrix::Exif {

using TIPTCTagID = std::uint8_t;     // the dataset number, 0..255
using TIPTCSectionID = std::uint8_t; // the record number, 1..9

class TIPTCTagIDs {
public:
    TIPTCTagIDs() = default;
    TIPTCTagIDs(std::initializer_list<TIPTCTagID> ids);
    bool Contains(TIPTCTagID id) const { return FBits.test(id); }
    void Include(TIPTCTagID id) { FBits.set(id); }
    void Exclude(TIPTCTagID id) { FBits.reset(id); }
    bool Empty() const { return FBits.none(); }

private:
    std::bitset<256> FBits;
};

// Datasets 1:0, 1:20, 1:22, 1:120, 1:122 and 2:0 hold big-endian binary numbers;
// every other dataset holds text.
bool IsNumericIPTCTag(TIPTCSectionID sectionID, TIPTCTagID tagID);

// The most bytes the IIM (version 4.1) lets a text dataset of the envelope or
// application record hold; none for numeric datasets and those it sets no
// limit for. Readers commonly keep longer values, so the limit only warns.
std::optional<std::size_t> IIMMaxDataSize(TIPTCSectionID sectionID, TIPTCTagID tagID);

// The dataset numbers of the records the container names.
namespace IPTCTags {
// Record 1, the envelope.
inline constexpr TIPTCTagID ModelVersion = 0;
inline constexpr TIPTCTagID Destination = 5;
inline constexpr TIPTCTagID FileFormat = 20;
inline constexpr TIPTCTagID FileFormatVersion = 22;
inline constexpr TIPTCTagID ServiceIdentifier = 30;
inline constexpr TIPTCTagID EnvelopeNumberString = 40;
inline constexpr TIPTCTagID ProductID = 50;
inline constexpr TIPTCTagID EnvelopePriority = 60;
inline constexpr TIPTCTagID DateSent = 70;
inline constexpr TIPTCTagID TimeSent = 80;
inline constexpr TIPTCTagID CodedCharacterSet = 90;
inline constexpr TIPTCTagID UNOCode = 100;
inline constexpr TIPTCTagID ARMIdentifier = 120;
inline constexpr TIPTCTagID ARMVersion = 122;
// Record 2, the application record.
inline constexpr TIPTCTagID RecordVersion = 0;
inline constexpr TIPTCTagID ObjectTypeRef = 3;
inline constexpr TIPTCTagID ObjectAttributeRef = 4;
inline constexpr TIPTCTagID ObjectName = 5;
inline constexpr TIPTCTagID EditStatus = 7;
inline constexpr TIPTCTagID Urgency = 10;
inline constexpr TIPTCTagID SubjectRef = 12;
inline constexpr TIPTCTagID CategoryCode = 15;
inline constexpr TIPTCTagID SupplementaryCategory = 20;
inline constexpr TIPTCTagID FixtureIdentifier = 22;
inline constexpr TIPTCTagID Keyword = 25;
inline constexpr TIPTCTagID ContentLocationCode = 26;
inline constexpr TIPTCTagID ContentLocationName = 27;
inline constexpr TIPTCTagID ReleaseDate = 30;
inline constexpr TIPTCTagID ExpirationDate = 37;
inline constexpr TIPTCTagID SpecialInstructions = 40;
inline constexpr TIPTCTagID ActionAdvised = 42;
inline constexpr TIPTCTagID DateCreated = 55;
inline constexpr TIPTCTagID TimeCreated = 60;
inline constexpr TIPTCTagID DigitalCreationDate = 62;
inline constexpr TIPTCTagID OriginatingProgram = 65;
inline constexpr TIPTCTagID ProgramVersion = 70;
inline constexpr TIPTCTagID ObjectCycleCode = 75;
inline constexpr TIPTCTagID Byline = 80;
inline constexpr TIPTCTagID BylineTitle = 85;
inline constexpr TIPTCTagID City = 90;
inline constexpr TIPTCTagID SubLocation = 92;
inline constexpr TIPTCTagID ProvinceOrState = 95;
inline constexpr TIPTCTagID CountryCode = 100;
inline constexpr TIPTCTagID CountryName = 101;
inline constexpr TIPTCTagID OriginalTransmissionRef = 103;
inline constexpr TIPTCTagID Headline = 105;
inline constexpr TIPTCTagID Credit = 110;
inline constexpr TIPTCTagID Source = 115;
inline constexpr TIPTCTagID CopyrightNotice = 116;
inline constexpr TIPTCTagID Contact = 118;
inline constexpr TIPTCTagID CaptionOrAbstract = 120;
inline constexpr TIPTCTagID WriterOrEditor = 122;
inline constexpr TIPTCTagID ImageTypeCode = 130;
inline constexpr TIPTCTagID LanguageIdentifier = 135;
inline constexpr TIPTCTagID AudioTypeCode = 150;
} // namespace IPTCTags

inline constexpr TIPTCSectionID IPTCEnvelopeRecord = 1;
inline constexpr TIPTCSectionID IPTCApplicationRecord = 2;
inline constexpr TIPTCSectionID IPTCFirstDescriptorRecord = 7;
inline constexpr TIPTCSectionID IPTCObjectDataRecord = 8;
inline constexpr TIPTCSectionID IPTCSecondDescriptorRecord = 9;

// Dataset 1:90 holding exactly these bytes (ESC % G) marks the text as UTF-8.
inline constexpr std::string_view IPTCUTF8Marker{"\x1B%G", 3};

} // namespace Kestrix::Exif
