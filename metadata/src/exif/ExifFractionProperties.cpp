// The EXIF container's fraction properties (RATIONAL and SRATIONAL tags of
// the Exif and GPS directories), each mirrored into the XMP packet where XMP
// names it.
#include "ExifTypedPropertySupport.h"

#include <cmath>

namespace Kestrix::Exif {

namespace {

using namespace Detail;

} // namespace

// The tag write and the XMP mirror happen inside one AsOneChange call; Mirror does nothing for a
// descriptor whose schema is xsUnknown, so properties without an XMP name change only the tag.
void Detail::WriteFraction(TCustomExifData& data, const TFractionProperty& property,
                           TTiffLongWordFraction value) {
    AsOneChange(data, [&] {
        data.GetSection(property.Section).SetFractionValue(property.ID, 0, value);
        Mirror(data.GetXMPPacket(), property.XMP, value.AsString());
    });
}

// The signed overload stores through SetSignedFractionValue, and the mirror text comes from the
// signed fraction's AsString, so a negative value keeps its sign in XMP.
void Detail::WriteFraction(TCustomExifData& data, const TFractionProperty& property,
                           TTiffLongIntFraction value) {
    AsOneChange(data, [&] {
        data.GetSection(property.Section).SetSignedFractionValue(property.ID, 0, value);
        Mirror(data.GetXMPPacket(), property.XMP, value.AsString());
    });
}

TTiffLongWordFraction TCustomExifData::GetApertureValue() const {
    // Each getter reads element 0 of the tag named by its descriptor, in the section that
    // descriptor names.
    return PropertySection(ApertureValue.Section).GetFractionValue(ApertureValue.ID, 0);
}
void TCustomExifData::SetApertureValue(TTiffLongWordFraction value) {
    // Compared first, so setting the value already stored writes neither the tag nor the XMP
    // mirror; the same holds for every setter below.
    if (value != GetApertureValue()) {
        WriteFraction(*this, ApertureValue, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetCompressedBitsPerPixel() const {
    // Read from the descriptor's own section like every other property here, never from a fixed
    // section.
    return PropertySection(CompressedBitsPerPixel.Section)
        .GetFractionValue(CompressedBitsPerPixel.ID, 0);
}
void TCustomExifData::SetCompressedBitsPerPixel(TTiffLongWordFraction value) {
    if (value != GetCompressedBitsPerPixel()) {
        WriteFraction(*this, CompressedBitsPerPixel, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetDigitalZoomRatio() const {
    return PropertySection(DigitalZoomRatio.Section).GetFractionValue(DigitalZoomRatio.ID, 0);
}
void TCustomExifData::SetDigitalZoomRatio(TTiffLongWordFraction value) {
    // Only a changed value reaches WriteFraction.
    if (value != GetDigitalZoomRatio()) {
        WriteFraction(*this, DigitalZoomRatio, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetExposureIndex() const {
    return PropertySection(ExposureIndex.Section).GetFractionValue(ExposureIndex.ID, 0);
}
void TCustomExifData::SetExposureIndex(TTiffLongWordFraction value) {
    if (value != GetExposureIndex()) {
        WriteFraction(*this, ExposureIndex, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetExposureTime() const {
    return PropertySection(ExposureTime.Section).GetFractionValue(ExposureTime.ID, 0);
}
void TCustomExifData::SetExposureTime(TTiffLongWordFraction value) {
    // The comparison uses the fraction type's own operator, so whether an equal value with another
    // numerator and denominator counts as a change depends on that operator.
    if (value != GetExposureTime()) {
        WriteFraction(*this, ExposureTime, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetFNumber() const {
    return PropertySection(FNumber.Section).GetFractionValue(FNumber.ID, 0);
}
void TCustomExifData::SetFNumber(TTiffLongWordFraction value) {
    if (value != GetFNumber()) {
        WriteFraction(*this, FNumber, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetFocalLength() const {
    return PropertySection(FocalLength.Section).GetFractionValue(FocalLength.ID, 0);
}
void TCustomExifData::SetFocalLength(TTiffLongWordFraction value) {
    if (value != GetFocalLength()) {
        WriteFraction(*this, FocalLength, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetMaxApertureValue() const {
    return PropertySection(MaxApertureValue.Section).GetFractionValue(MaxApertureValue.ID, 0);
}
void TCustomExifData::SetMaxApertureValue(TTiffLongWordFraction value) {
    if (value != GetMaxApertureValue()) {
        WriteFraction(*this, MaxApertureValue, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetSubjectDistance() const {
    return PropertySection(SubjectDistance.Section).GetFractionValue(SubjectDistance.ID, 0);
}
void TCustomExifData::SetSubjectDistance(TTiffLongWordFraction value) {
    if (value != GetSubjectDistance()) {
        WriteFraction(*this, SubjectDistance, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetGPSAltitude() const {
    // The GPS properties work the same way; their descriptors alone name the section and the XMP
    // mirror.
    return PropertySection(GPSAltitude.Section).GetFractionValue(GPSAltitude.ID, 0);
}
void TCustomExifData::SetGPSAltitude(TTiffLongWordFraction value) {
    if (value != GetGPSAltitude()) {
        WriteFraction(*this, GPSAltitude, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetGPSDOP() const {
    return PropertySection(GPSDOP.Section).GetFractionValue(GPSDOP.ID, 0);
}
void TCustomExifData::SetGPSDOP(TTiffLongWordFraction value) {
    if (value != GetGPSDOP()) {
        WriteFraction(*this, GPSDOP, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetGPSSpeed() const {
    return PropertySection(GPSSpeed.Section).GetFractionValue(GPSSpeed.ID, 0);
}
void TCustomExifData::SetGPSSpeed(TTiffLongWordFraction value) {
    if (value != GetGPSSpeed()) {
        WriteFraction(*this, GPSSpeed, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetGPSTrack() const {
    // Same compare-then-write pattern as the properties above.
    return PropertySection(GPSTrack.Section).GetFractionValue(GPSTrack.ID, 0);
}
void TCustomExifData::SetGPSTrack(TTiffLongWordFraction value) {
    if (value != GetGPSTrack()) {
        WriteFraction(*this, GPSTrack, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetGPSImgDirection() const {
    return PropertySection(GPSImgDirection.Section).GetFractionValue(GPSImgDirection.ID, 0);
}
void TCustomExifData::SetGPSImgDirection(TTiffLongWordFraction value) {
    if (value != GetGPSImgDirection()) {
        WriteFraction(*this, GPSImgDirection, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetGPSDestBearing() const {
    // The descriptor supplies the section, tag ID and XMP mirror; this method adds only the
    // comparison.
    return PropertySection(GPSDestBearing.Section).GetFractionValue(GPSDestBearing.ID, 0);
}
void TCustomExifData::SetGPSDestBearing(TTiffLongWordFraction value) {
    if (value != GetGPSDestBearing()) {
        WriteFraction(*this, GPSDestBearing, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetGPSDestDistance() const {
    return PropertySection(GPSDestDistance.Section).GetFractionValue(GPSDestDistance.ID, 0);
}
void TCustomExifData::SetGPSDestDistance(TTiffLongWordFraction value) {
    if (value != GetGPSDestDistance()) {
        WriteFraction(*this, GPSDestDistance, value);
    }
}

TTiffLongIntFraction TCustomExifData::GetBrightnessValue() const {
    // The section is read through the unsigned getter, and AsSigned turns that reading into the
    // signed fraction type that the setter compares against and WriteFraction stores.
    return AsSigned(
        PropertySection(BrightnessValue.Section).GetFractionValue(BrightnessValue.ID, 0));
}
void TCustomExifData::SetBrightnessValue(TTiffLongIntFraction value) {
    // The overload taking TTiffLongIntFraction is chosen, so the tag is written through
    // SetSignedFractionValue.
    if (value != GetBrightnessValue()) {
        WriteFraction(*this, BrightnessValue, value);
    }
}

TTiffLongIntFraction TCustomExifData::GetExposureBiasValue() const {
    return AsSigned(
        PropertySection(ExposureBiasValue.Section).GetFractionValue(ExposureBiasValue.ID, 0));
}
void TCustomExifData::SetExposureBiasValue(TTiffLongIntFraction value) {
    if (value != GetExposureBiasValue()) {
        WriteFraction(*this, ExposureBiasValue, value);
    }
}

TTiffLongIntFraction TCustomExifData::GetShutterSpeedValue() const {
    // Read as signed, so a negative value (a time longer than one second) survives.
    return AsSigned(
        PropertySection(ShutterSpeedValue.Section).GetFractionValue(ShutterSpeedValue.ID, 0));
}
void TCustomExifData::SetShutterSpeedValue(TTiffLongIntFraction value) {
    if (value != GetShutterSpeedValue()) {
        WriteFraction(*this, ShutterSpeedValue, value);
    }
}

long double TCustomExifData::ShutterSpeedInMSecs() const {
    const TTiffLongIntFraction value = GetShutterSpeedValue();
    // Milliseconds are 1000 / 2^value. Example: 7/1 gives 1000 / 128 = 7.8125 ms, and -1/1 gives
    // 2000 ms. A zero denominator returns 0 rather than calling Quotient.
    return value.Denominator == 0 ? 0.0L : 1000.0L / std::pow(2.0L, value.Quotient());
}

} // namespace Kestrix::Exif
