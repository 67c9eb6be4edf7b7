// The EXIF container's number properties: the Exif image size, the 35 mm
// equivalent focal length (estimated where the tag is missing), the offset
// schema and the subject location.
#include "ExifTypedPropertySupport.h"

#include <cmath>
#include <string>

namespace Kestrix::Exif {

namespace {

using namespace TagIDs;
using namespace Detail;
using enum TExifSectionKind;

// Short alias for the namespace that every XMP mirror in this file uses.
constexpr TXMPNamespace xsExif = TXMPNamespace::xsExif;

} // namespace

void Detail::WriteFocalLengthIn35mmFilm(TCustomExifData& data, TWordTagValue value) {
    // A missing or invalid value is passed to WriteWord as no number instead of its stored FValue.
    WriteWord(data, esDetails, ttFocalLengthIn35mmFilm, {xsExif, "FocalLengthIn35mmFilm"},
              NumberOrNone(value.MissingOrInvalid(), value.FValue));
}

// The tag's further elements (the size of the area around the point) stay.
void Detail::WriteSubjectLocation(TCustomExifData& data, TSmallPoint value) {
    AsOneChange(data, [&] {
        TExifSection& details = data.GetSection(esDetails);
        // The default point means "no location": both the tag and its XMP property are removed, so
        // a point of (0, 0) cannot be stored.
        if (value == TSmallPoint{}) {
            details.Remove(ttSubjectLocation);
            data.GetXMPPacket().RemoveProperty(xsExif, "SubjectLocation");
            return;
        }
        // Each coordinate goes into its own SHORT element. Negative coordinates wrap on the cast
        // (-1 becomes 65535), and GetSubjectLocation casts them back to int16.
        details.SetWordValue(ttSubjectLocation, 0, static_cast<std::uint16_t>(value.x));
        details.SetWordValue(ttSubjectLocation, 1, static_cast<std::uint16_t>(value.y));
        // XMP gets an ordered sequence of two decimal strings, for example {"120", "80"}.
        const std::string point[] = {std::to_string(value.x), std::to_string(value.y)};
        data.GetXMPPacket().UpdateSeqProperty(xsExif, "SubjectLocation", point);
    });
}

// A SHORT of one element stays one while the value fits; otherwise one LONG.
void Detail::WriteImageSize(TCustomExifData& data, TTiffTagID id, std::string_view xmpName,
                            TLongWordTagValue value) {
    // The lambda picks the storage. A SHORT tag with one element stays a SHORT while the value
    // fits (4000 does); any other existing tag is rewritten as one LONG (70000 is); and with no
    // tag a new one is created through SetLongWordValue.
    WriteNumber(data, esDetails, id, {xsExif, xmpName},
                NumberOrNone(value.MissingOrInvalid(), value.FValue),
                [&](TExifSection& details, std::int64_t) {
                    TExifTag* const tag = details.Find(id);
                    if (tag != nullptr && value.FValue <= 0xFFFF &&
                        tag->GetDataType() == TTiffDataType::tdShort &&
                        tag->GetElementCount() == 1) {
                        details.SetWordValue(id, 0, static_cast<std::uint16_t>(value.FValue));
                    } else if (tag != nullptr) {
                        tag->UpdateData(TTiffDataType::tdLong, 1, &value.FValue);
                    } else {
                        details.SetLongWordValue(id, 0, value.FValue);
                    }
                });
}

TLongWordTagValue TCustomExifData::GetExifImageWidth() const {
    return PropertySection(esDetails).GetLongWordValue(ttExifImageWidth, 0);
}
void TCustomExifData::SetExifImageWidth(TLongWordTagValue value) {
    if (value != GetExifImageWidth()) {
        // The width is mirrored as exif:PixelXDimension.
        WriteImageSize(*this, ttExifImageWidth, "PixelXDimension", value);
    }
}
TLongWordTagValue TCustomExifData::GetExifImageHeight() const {
    return PropertySection(esDetails).GetLongWordValue(ttExifImageHeight, 0);
}
void TCustomExifData::SetExifImageHeight(TLongWordTagValue value) {
    if (value != GetExifImageHeight()) {
        // The height is mirrored as exif:PixelYDimension.
        WriteImageSize(*this, ttExifImageHeight, "PixelYDimension", value);
    }
}

// Without the tag: focal length x the 36 x 24 mm frame's diagonal / the
// sensor's diagonal, the sensor measured from the image size and the focal
// plane resolution.
TWordTagValue TCustomExifData::GetFocalLengthIn35mmFilm() const {
    const TExifSection& details = PropertySection(esDetails);
    // A stored, valid tag always wins over the estimate.
    if (const TWordTagValue stored = details.GetWordValue(ttFocalLengthIn35mmFilm, 0);
        !stored.MissingOrInvalid()) {
        return stored;
    }
    const TTiffLongWordFraction focalLength = GetFocalLength();
    const TLongWordTagValue width = GetExifImageWidth();
    const TLongWordTagValue height = GetExifImageHeight();
    // Without a usable focal length or a nonzero width and height there is nothing to scale, so
    // the value comes back missing.
    if (focalLength.Denominator == 0 || width.MissingOrInvalid() || width.FValue == 0 ||
        height.MissingOrInvalid() || height.FValue == 0) {
        return {};
    }
    // The focal plane's unit reads inches when its tag is missing, as EXIF
    // defines it.
    const TCustomExifResolution& focalPlane = GetFocalPlaneResolution();
    long double unit = 0;
    // The unit converts the resolution's unit to millimetres; any other unit gives no estimate.
    switch (focalPlane.GetUnit()) {
    case TExifResolutionUnit::ruInch:
        unit = 25.4L;
        break;
    case TExifResolutionUnit::ruCentimetre:
        unit = 10.0L;
        break;
    default:
        return {};
    }
    const long double xResolution = focalPlane.GetX().Quotient();
    const long double yResolution = focalPlane.GetY().Quotient();
    // A zero resolution would divide by zero in the sensor size.
    if (xResolution == 0 || yResolution == 0) {
        return {};
    }
    const long double sensorDiagonal =
        std::hypot(unit * width.FValue / xResolution, unit * height.FValue / yResolution);
    // 1872 = 36² + 24², the squared diagonal of the 36 x 24 mm frame.
    static const long double filmDiagonal = std::sqrt(1872.0L);
    // Continuing the example: a 10 mm focal length gives 10 x 43.27 / 22.9, about 18.9.
    const long double result = focalLength.Quotient() * filmDiagonal / sensorDiagonal;
    // Negative results, results above a SHORT and NaN all fail this test and give no value.
    if (!(result >= 0 && result <= 65535)) {
        return {};
    }
    // The cast truncates, so 18.9 becomes 18.
    return TWordTagValue(static_cast<std::uint16_t>(result));
}
void TCustomExifData::SetFocalLengthIn35mmFilm(TWordTagValue value) {
    // Compared with the tag alone: an estimate is no stored value.
    if (value != PropertySection(esDetails).GetWordValue(ttFocalLengthIn35mmFilm, 0)) {
        WriteFocalLengthIn35mmFilm(*this, value);
    }
}

TLongIntTagValue TCustomExifData::GetOffsetSchema() const {
    return PropertySection(esDetails).GetLongIntValue(ttOffsetSchema, 0);
}
void TCustomExifData::SetOffsetSchema(TLongIntTagValue value) {
    if (value == GetOffsetSchema()) {
        return;
    }
    // A missing value removes the tag; unlike the other properties, this one has no XMP mirror to
    // clear.
    if (value.MissingOrInvalid()) {
        GetSection(esDetails).Remove(ttOffsetSchema);
        return;
    }
    // The bit pattern is stored as an unsigned LONG and the returned tag is then retyped SLONG, so
    // -5 goes in as 0xFFFFFFFB and reads back as -5.
    const std::int32_t number = value.FValue;
    GetSection(esDetails)
        .SetLongWordValue(ttOffsetSchema, 0, static_cast<std::uint32_t>(number))
        .SetDataType(TTiffDataType::tdSLong);
}

TSmallPoint TCustomExifData::GetSubjectLocation() const {
    const TExifTag* const tag = PropertySection(esDetails).Find(ttSubjectLocation);
    // A tag of another type or with fewer than two elements reads as the default point, the same
    // as no location.
    if (tag == nullptr ||
        (tag->GetDataType() != TTiffDataType::tdShort &&
         tag->GetDataType() != TTiffDataType::tdSShort) ||
        tag->GetElementCount() < 2) {
        return {};
    }
    return {static_cast<std::int16_t>(tag->ReadWord(0, 0)),
            static_cast<std::int16_t>(tag->ReadWord(1, 0))};
}
void TCustomExifData::SetSubjectLocation(TSmallPoint value) {
    if (value != GetSubjectLocation()) {
        WriteSubjectLocation(*this, value);
    }
}

} // namespace Kestrix::Exif
