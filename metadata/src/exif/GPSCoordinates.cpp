// GPS coordinates: three rationals and a reference letter, and the XMP text
// of the two together.
#include "kestrix/exif/GPSCoordinates.h"

#include "ExifValueObjectSupport.h"
#include "kestrix/platform/Text.h"

#include <array>
#include <cmath>
#include <cstring>
#include <optional>

namespace Kestrix::Exif {

namespace {

// Minutes are held as a whole number of these units, 1e-8 of a minute.
constexpr std::int64_t MinuteFractionScale = 100000000; // eight places, as exiftool writes

// The XMP form of a coordinate, "DDD,MM.mmmmmmmmk": whole degrees, then the
// rest as minutes with at most eight places (trailing zeros dropped, one
// kept). None for values no coordinate can have.
std::optional<std::string> XMPCoordinateText(TTiffLongWordFraction degrees,
                                             TTiffLongWordFraction minutes,
                                             TTiffLongWordFraction seconds, char direction) {
    // For 51/1, 30/1, 36/1 this gives 3060 + 30 + 0.6 = 3090.6 minutes.
    const long double totalMinutes =
        degrees.Quotient() * 60 + minutes.Quotient() + seconds.Quotient() / 60;
    // Far beyond any coordinate, and where the scaled value would overflow.
    if (!(totalMinutes < 1e10L)) {
        return std::nullopt;
    }
    // Rounded once, as a whole number of hundred-millionths of a minute, so a
    // value just below a whole degree carries into the degrees.
    const auto scaled =
        static_cast<std::int64_t>(std::llroundl(totalMinutes * MinuteFractionScale));
    // 3090.6 minutes scale to 309060000000. Dividing by 6000000000 gives 51 degrees with rest
    // 3060000000, which is 30 minutes and fraction 60000000. That is trimmed to "6", giving
    // "51,30.6N".
    const std::int64_t perDegree = 60 * MinuteFractionScale;
    const std::int64_t wholeDegrees = scaled / perDegree;
    const std::int64_t rest = scaled % perDegree;
    std::string fraction = Format("%08lld", static_cast<long long>(rest % MinuteFractionScale));
    // At least one digit is kept, so a whole minute ends in ".0".
    while (fraction.size() > 1 && fraction.back() == '0') {
        fraction.pop_back();
    }
    return Format("%lld,%lld.%s%c", static_cast<long long>(wholeDegrees),
                  static_cast<long long>(rest / MinuteFractionScale), fraction, direction);
}

// Converts ASCII letters only, independent of the locale.
char UpperASCII(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

TTiffLongWordFraction Whole(std::uint32_t value) {
    return {value, 1};
}

// Values other than north and south give 0, which SetDirectionChar treats as removing the
// reference.
char DirectionChar(TGPSLatitudeRef value) {
    switch (value) {
    case TGPSLatitudeRef::ltNorth:
        return 'N';
    case TGPSLatitudeRef::ltSouth:
        return 'S';
    default:
        return 0;
    }
}

char DirectionChar(TGPSLongitudeRef value) {
    switch (value) {
    case TGPSLongitudeRef::lnWest:
        return 'W';
    case TGPSLongitudeRef::lnEast:
        return 'E';
    default:
        return 0;
    }
}

} // namespace

TExifSection& TGPSCoordinate::GPSSection() const {
    return FOwner.GetSection(TExifSectionKind::esGPS);
}

// Degrees, minutes and seconds are elements 0, 1 and 2 of the value tag's rationals.
TTiffLongWordFraction TGPSCoordinate::GetDegrees() const {
    return GPSSection().GetFractionValue(FTagID, 0);
}

TTiffLongWordFraction TGPSCoordinate::GetMinutes() const {
    return GPSSection().GetFractionValue(FTagID, 1);
}

TTiffLongWordFraction TGPSCoordinate::GetSeconds() const {
    return GPSSection().GetFractionValue(FTagID, 2);
}

// Needs an ASCII tag of at least two elements, the letter and its terminator. The first byte is
// uppercased but not checked against the axis; ValidDirection does that.
char TGPSCoordinate::GetDirectionChar() const {
    const TExifTag* const tag = GPSSection().Find(GetRefTagID());
    if (tag == nullptr || tag->GetDataType() != TTiffDataType::tdAscii ||
        tag->GetElementCount() < 2) {
        return 0;
    }
    return UpperASCII(static_cast<char>(tag->GetBytes()[0]));
}

char TGPSCoordinate::ValidDirection() const {
    const char direction = GetDirectionChar();
    return IsDirection(direction) ? direction : 0;
}

// Empty when degrees or minutes are missing. With seconds the form is "d,m,s" plus the reference;
// without seconds, minutes are printed as a %g decimal. The reference string is appended as stored
// and may be empty.
std::string TGPSCoordinate::GetAsString() const {
    const TTiffLongWordFraction degrees = GetDegrees();
    const TTiffLongWordFraction minutes = GetMinutes();
    if (degrees.MissingOrInvalid() || minutes.MissingOrInvalid()) {
        return {};
    }
    const std::string reference = GPSSection().GetStringValue(GetRefTagID());
    const TTiffLongWordFraction seconds = GetSeconds();
    if (!seconds.MissingOrInvalid()) {
        return Format("%s,%s,%s%s", degrees.AsString(), minutes.AsString(), seconds.AsString(),
                      reference);
    }
    return Format("%s,%g%s", degrees.AsString(), static_cast<double>(minutes.Quotient()),
                  reference);
}

// A coordinate also counts as missing without a letter valid for its axis.
bool TGPSCoordinate::MissingOrInvalid() const {
    return GetDegrees().MissingOrInvalid() || GetMinutes().MissingOrInvalid() ||
           ValidDirection() == 0;
}

// Removes the value tag, the reference tag and the XMP property together.
void TGPSCoordinate::Remove() {
    GPSSection().Remove({GetRefTagID(), FTagID});
    FOwner.GetXMPPacket().RemoveProperty(TXMPNamespace::xsExif, FXMPName);
}

// Leaves XMP untouched while the coordinate is incomplete. A value XMPCoordinateText refuses is
// written as an empty string.
void TGPSCoordinate::MirrorToXMP() {
    const char direction = ValidDirection();
    const TTiffLongWordFraction degrees = GetDegrees();
    const TTiffLongWordFraction minutes = GetMinutes();
    // XMP holds a coordinate only together with its reference.
    if (direction == 0 || degrees.MissingOrInvalid() || minutes.MissingOrInvalid()) {
        return;
    }
    const std::optional<std::string> text =
        XMPCoordinateText(degrees, minutes, GetSeconds(), direction);
    FOwner.GetXMPPacket().UpdateProperty(TXMPNamespace::xsExif, FXMPName,
                                         std::string_view(text.value_or(std::string())));
}

// Direction 0 removes the reference tag and the XMP property but keeps the value tag. Otherwise
// the uppercased letter and a terminator are stored as two ASCII bytes. A letter invalid for the
// axis is stored, but ValidDirection then gives 0 and MirrorToXMP skips it.
void TGPSCoordinate::SetDirectionChar(char direction) {
    if (direction == 0) {
        GPSSection().Remove(GetRefTagID());
        FOwner.GetXMPPacket().RemoveProperty(TXMPNamespace::xsExif, FXMPName);
        return;
    }
    const std::array<std::uint8_t, 2> text = {static_cast<std::uint8_t>(UpperASCII(direction)), 0};
    Detail::StoreTag(GPSSection(), GetRefTagID(), TTiffDataType::tdAscii, 2, text);
    MirrorToXMP();
}

void TGPSCoordinate::AssignValue(TTiffLongWordFraction degrees, TTiffLongWordFraction minutes,
                                 TTiffLongWordFraction seconds, char direction) {
    // All tag and XMP edits below reach OnChange once, when the scope ends.
    const Detail::TUpdateScope update(FOwner);
    if (degrees.MissingOrInvalid() || minutes.MissingOrInvalid()) {
        Remove();
        return;
    }
    // Always three rationals, as EXIF defines the tag: readers take a
    // shorter one for damaged.
    if (seconds.MissingOrInvalid()) {
        seconds = Whole(0);
    }
    // The three fractions' bytes become the tag data, sized to the array.
    const std::array<TTiffLongWordFraction, 3> elements = {degrees, minutes, seconds};
    std::array<std::uint8_t, sizeof(elements)> bytes{};
    std::memcpy(bytes.data(), elements.data(), bytes.size());
    Detail::StoreTag(GPSSection(), FTagID, TTiffDataType::tdRational, 3, bytes);
    // The direction is set after the value, so MirrorToXMP sees the new value. Direction 0 removes
    // the reference and leaves the value stored.
    SetDirectionChar(direction);
}

// A null source removes the value in its own scope, while AssignValue opens its own scope.
void TGPSCoordinate::AssignCoordinate(const TGPSCoordinate* source) {
    if (source == nullptr) {
        const Detail::TUpdateScope update(FOwner);
        Remove();
        return;
    }
    // Read in full before anything is written: the source may be this object.
    AssignValue(source->GetDegrees(), source->GetMinutes(), source->GetSeconds(),
                source->ValidDirection());
}

// ---------------------------------------------------------------------------

bool TGPSLatitude::IsDirection(char direction) const {
    // Compared after GetDirectionChar has uppercased, so a stored 'n' counts as 'N'.
    return direction == 'N' || direction == 'S';
}

// Uses the unchecked character, so a letter of the other axis gives ltMissingOrInvalid.
TGPSLatitudeRef TGPSLatitude::GetDirection() const {
    switch (GetDirectionChar()) {
    case 'N':
        return TGPSLatitudeRef::ltNorth;
    case 'S':
        return TGPSLatitudeRef::ltSouth;
    default:
        return TGPSLatitudeRef::ltMissingOrInvalid;
    }
}

void TGPSLatitude::SetDirection(TGPSLatitudeRef value) {
    SetDirectionChar(DirectionChar(value));
}

void TGPSLatitude::Assign(const TGPSLatitude* source) {
    AssignCoordinate(source);
}

void TGPSLatitude::Assign(TTiffLongWordFraction degrees, TTiffLongWordFraction minutes,
                          TTiffLongWordFraction seconds, TGPSLatitudeRef direction) {
    AssignValue(degrees, minutes, seconds, DirectionChar(direction));
}

// Whole degrees and minutes become n/1 fractions.
void TGPSLatitude::Assign(std::uint32_t degrees, std::uint32_t minutes,
                          TTiffLongWordFraction seconds, TGPSLatitudeRef direction) {
    AssignValue(Whole(degrees), Whole(minutes), seconds, DirectionChar(direction));
}

void TGPSLatitude::Assign(std::uint32_t degrees, std::uint32_t minutes, TFixedDecimal seconds,
                          TGPSLatitudeRef direction) {
    // Decimal seconds are converted by TTiffLongWordFraction::Create.
    AssignValue(Whole(degrees), Whole(minutes), TTiffLongWordFraction::Create(seconds),
                DirectionChar(direction));
}

void TGPSLatitude::Assign(std::uint32_t degrees, std::uint32_t minutes, std::uint32_t seconds,
                          TGPSLatitudeRef direction) {
    AssignValue(Whole(degrees), Whole(minutes), Whole(seconds), DirectionChar(direction));
}

bool TGPSLongitude::IsDirection(char direction) const {
    // Compared after uppercasing, as for latitude.
    return direction == 'E' || direction == 'W';
}

// A letter of the other axis gives lnMissingOrInvalid.
TGPSLongitudeRef TGPSLongitude::GetDirection() const {
    switch (GetDirectionChar()) {
    case 'W':
        return TGPSLongitudeRef::lnWest;
    case 'E':
        return TGPSLongitudeRef::lnEast;
    default:
        return TGPSLongitudeRef::lnMissingOrInvalid;
    }
}

void TGPSLongitude::SetDirection(TGPSLongitudeRef value) {
    SetDirectionChar(DirectionChar(value));
}

void TGPSLongitude::Assign(const TGPSLongitude* source) {
    AssignCoordinate(source);
}

void TGPSLongitude::Assign(TTiffLongWordFraction degrees, TTiffLongWordFraction minutes,
                           TTiffLongWordFraction seconds, TGPSLongitudeRef direction) {
    AssignValue(degrees, minutes, seconds, DirectionChar(direction));
}

void TGPSLongitude::Assign(std::uint32_t degrees, std::uint32_t minutes,
                           TTiffLongWordFraction seconds, TGPSLongitudeRef direction) {
    AssignValue(Whole(degrees), Whole(minutes), seconds, DirectionChar(direction));
}

void TGPSLongitude::Assign(std::uint32_t degrees, std::uint32_t minutes, TFixedDecimal seconds,
                           TGPSLongitudeRef direction) {
    AssignValue(Whole(degrees), Whole(minutes), TTiffLongWordFraction::Create(seconds),
                DirectionChar(direction));
}

// All three parts are whole numbers, each stored as n/1.
void TGPSLongitude::Assign(std::uint32_t degrees, std::uint32_t minutes, std::uint32_t seconds,
                           TGPSLongitudeRef direction) {
    AssignValue(Whole(degrees), Whole(minutes), Whole(seconds), DirectionChar(direction));
}

} // namespace Kestrix::Exif
