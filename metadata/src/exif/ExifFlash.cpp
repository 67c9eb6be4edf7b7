// The flash bit field and energy, and their XMP mirrors.
#include "kestrix/exif/ExifFlash.h"

#include "ExifValueObjectSupport.h"
#include "kestrix/exif/ExifTagIDs.h"

#include <array>
#include <cstring>

namespace Kestrix::Exif {

namespace {

// The Flash tag's bit layout as these masks split it: bit 0 is fired, bits 1–2 the strobe return
// field, bits 3–4 the mode field, bit 5 "no flash function" and bit 6 red-eye reduction.
constexpr std::uint16_t FiredBit = 0x01;
constexpr std::uint16_t StrobeLightBits = 0x06;
constexpr std::uint16_t ModeBits = 0x18;
constexpr std::uint16_t NoFunctionBit = 0x20;
constexpr std::uint16_t RedEyeBit = 0x40;

// Property names in the XMP exif namespace that mirror the Flash and FlashEnergy tags.
constexpr std::string_view XMPFlash = "Flash";
constexpr std::string_view XMPFlashEnergy = "FlashEnergy";

// Both flash tags live in the owner's details section, so every read and write here goes through
// this one lookup.
TExifSection& Details(TCustomExifData& owner) {
    return owner.GetSection(TExifSectionKind::esDetails);
}

// A field of the flash structure, found or added.
void WriteField(TXMPProperty& flash, std::string_view name, std::string_view value) {
    TXMPProperty& field = flash.GetSubProperty(name);
    field.SetKind(TXMPPropertyKind::xpSimple);
    field.WriteValue(value);
}

// Spelling of XMP booleans in the flash structure's fields.
std::string_view BooleanText(bool value) {
    return value ? "True" : "False";
}

} // namespace

void TExifFlashInfo::Assign(const TExifFlashInfo* source) {
    // The scope is held for the whole assignment, so the bit-set write and the energy write both
    // happen inside one update of FOwner; a null source clears the bit set and stores the
    // missing-or-invalid energy.
    const Detail::TUpdateScope update(FOwner);
    // A source without a Flash tag removes ours instead of copying 0, because 0 would be stored as
    // a real value.
    if (source != nullptr && source->HasBitSet()) {
        SetBitSet(source->GetBitSet());
    } else {
        RemoveBitSet();
    }
    SetStrobeEnergy(source != nullptr ? source->GetStrobeEnergy()
                                      : TTiffLongWordFraction::CreateMissingOrInvalid());
}

std::uint16_t TExifFlashInfo::GetBitSet() const {
    std::uint16_t value = 0;
    // A missing tag reads as 0, the same as "did not fire, no mode"; HasBitSet is the only way to
    // tell the two apart.
    return Details(FOwner).TryGetWordValue(TagIDs::ttFlash, 0, value) ? value : 0;
}

bool TExifFlashInfo::HasBitSet() const {
    std::uint16_t value = 0;
    return Details(FOwner).TryGetWordValue(TagIDs::ttFlash, 0, value);
}

void TExifFlashInfo::SetBitSet(std::uint16_t value) {
    // 0 is a value of its own ("did not fire, no mode given"), so it is
    // written like any other; only a missing flash removes the tag.
    std::array<std::uint8_t, sizeof(value)> bytes{};
    // The word is copied into two bytes in host byte order and stored as one SHORT element.
    std::memcpy(bytes.data(), &value, sizeof(value));
    Detail::StoreTag(Details(FOwner), TagIDs::ttFlash, TTiffDataType::tdShort, 1, bytes);
    // Every tag write is followed by the XMP mirror, which decides by policy whether to touch the
    // packet.
    MirrorBitSet(value);
}

void TExifFlashInfo::RemoveBitSet() {
    Details(FOwner).Remove(TagIDs::ttFlash);
    FOwner.GetXMPPacket().RemoveProperty(TXMPNamespace::xsExif, XMPFlash);
}

void TExifFlashInfo::MirrorBitSet(std::uint16_t value) {
    TXMPPacket& packet = FOwner.GetXMPPacket();
    TXMPProperty* flash = nullptr;
    // xwRemove drops the property even though the tag was just written; xwUpdateIfExists writes
    // only into an existing Flash property; xwAlwaysUpdate creates the schema and property when
    // they are absent.
    switch (packet.GetUpdatePolicy()) {
    case TXMPWritePolicy::xwRemove:
        packet.RemoveProperty(TXMPNamespace::xsExif, XMPFlash);
        return;
    case TXMPWritePolicy::xwUpdateIfExists:
        if (const TXMPSchema* const schema = packet.FindSchema(TXMPNamespace::xsExif)) {
            flash = schema->FindProperty(XMPFlash);
        }
        break;
    case TXMPWritePolicy::xwAlwaysUpdate:
        flash = &packet.FindOrAddSchema(TXMPNamespace::xsExif).FindOrAddProperty(XMPFlash);
        break;
    }
    if (flash == nullptr) {
        return;
    }
    if (flash->GetKind() != TXMPPropertyKind::xpStructure) {
        // Whatever it held is no flash structure: it starts empty.
        flash->SetKind(TXMPPropertyKind::xpSimple);
        flash->SetKind(TXMPPropertyKind::xpStructure);
    }
    // The property is this value as a whole, so all five fields are written,
    // also those an existing structure lacked.
    WriteField(*flash, "Fired", BooleanText((value & FiredBit) != 0));
    // Function is written True when the "no flash function" bit is set, so it is the inverse of
    // GetPresent.
    WriteField(*flash, "Function", BooleanText((value & NoFunctionBit) != 0));
    // Example: value 0x19 gives Fired True, Function False, Mode "3" ((0x19 & 0x18) >> 3),
    // RedEyeMode False and Return "0".
    WriteField(*flash, "Mode", std::to_string((value & ModeBits) >> 3));
    WriteField(*flash, "RedEyeMode", BooleanText((value & RedEyeBit) != 0));
    WriteField(*flash, "Return", std::to_string((value & StrobeLightBits) >> 1));
}

void TExifFlashInfo::SetBits(std::uint16_t mask, std::uint16_t bits) {
    // Read-modify-write: bits outside the mask are kept and bits outside the mask in the argument
    // are ignored. With no tag it starts from 0, so the first setter creates the tag. Example:
    // 0x19 with SetFired(false) gives (0x19 & ~0x01) | 0 = 0x18.
    SetBitSet(static_cast<std::uint16_t>((GetBitSet() & ~mask) | (bits & mask)));
}

bool TExifFlashInfo::GetFired() const {
    return (GetBitSet() & FiredBit) != 0;
}

void TExifFlashInfo::SetFired(bool value) {
    SetBits(FiredBit, value ? FiredBit : 0);
}

TExifFlashMode TExifFlashInfo::GetMode() const {
    return static_cast<TExifFlashMode>((GetBitSet() & ModeBits) >> 3);
}

void TExifFlashInfo::SetMode(TExifFlashMode value) {
    // The mode is cut to two bits and moved to bits 3–4; mode 2 becomes 0x10.
    SetBits(ModeBits, static_cast<std::uint16_t>((static_cast<unsigned>(value) & 3) << 3));
}

bool TExifFlashInfo::GetPresent() const {
    // A missing tag reads 0 here, so it counts as present.
    return (GetBitSet() & NoFunctionBit) == 0;
}

void TExifFlashInfo::SetPresent(bool value) {
    SetBits(NoFunctionBit, value ? 0 : NoFunctionBit);
}

bool TExifFlashInfo::GetRedEyeReduction() const {
    return (GetBitSet() & RedEyeBit) != 0;
}

void TExifFlashInfo::SetRedEyeReduction(bool value) {
    SetBits(RedEyeBit, value ? RedEyeBit : 0);
}

TExifStrobeLight TExifFlashInfo::GetStrobeLight() const {
    // The return field's values 0 and 1 both read as no detection function; only 2 and 3 have
    // names of their own.
    switch ((GetBitSet() & StrobeLightBits) >> 1) {
    case 2:
        return TExifStrobeLight::esUndetected;
    case 3:
        return TExifStrobeLight::esDetected;
    default:
        return TExifStrobeLight::esNoDetectionFunction;
    }
}

void TExifFlashInfo::SetStrobeLight(TExifStrobeLight value) {
    std::uint16_t bits = 0;
    if (value == TExifStrobeLight::esUndetected) {
        // 0x04 is field value 2 shifted up one bit and 0x06 is value 3; any other enum value
        // clears the field to 0.
        bits = 0x04;
    } else if (value == TExifStrobeLight::esDetected) {
        bits = 0x06;
    }
    SetBits(StrobeLightBits, bits);
}

TTiffLongWordFraction TExifFlashInfo::GetStrobeEnergy() const {
    return Details(FOwner).GetFractionValue(TagIDs::ttFlashEnergy, 0);
}

void TExifFlashInfo::SetStrobeEnergy(TTiffLongWordFraction value) {
    // The fraction is written to the tag and mirrored as its text, also when it is the
    // missing-or-invalid value.
    Details(FOwner).SetFractionValue(TagIDs::ttFlashEnergy, 0, value);
    FOwner.GetXMPPacket().UpdateProperty(TXMPNamespace::xsExif, XMPFlashEnergy,
                                         std::string_view(value.AsString()));
}

bool TExifFlashInfo::MissingOrInvalid() const {
    TExifSection& details = Details(FOwner);
    // True only when neither tag exists with an accepted type, so one valid flash tag is enough
    // for the info to count as present.
    return !details.TagExists(TagIDs::ttFlash, {TTiffDataType::tdShort, TTiffDataType::tdSShort}) &&
           !details.TagExists(TagIDs::ttFlashEnergy,
                              {TTiffDataType::tdRational, TTiffDataType::tdSRational});
}

} // namespace Kestrix::Exif
