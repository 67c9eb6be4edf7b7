// Rewrite: every typed and text property and value object that has a tag is
// written back through what its setter writes, mirrors included.
#include "ExifTypedPropertySupport.h"
#include "ExifValueObjectSupport.h"

namespace Kestrix::Exif {

namespace {

using namespace TagIDs;
using namespace Detail;
using enum TExifSectionKind;

} // namespace

// Every write below runs inside AsOneChange, so the container's update bracket opens once and is
// closed even if a writer throws. Each step is gated on its tag already being present, so a
// property whose tag is absent is not written. Text properties go first and value objects last.
void TCustomExifData::Rewrite() {
    AsOneChange(*this, [&] {
        RewriteTextProperties(*this);
        // A tag counts as present when Find on the section that PropertySection returns for that
        // kind gives a non-null entry.
        const auto has = [&](TExifSectionKind kind, TTiffTagID id) {
            return PropertySection(kind).Find(id) != nullptr;
        };
        if (has(esGeneral, ttDateTime)) {
            WriteDate(*this, DateTime, GetDateTime());
        }
        if (has(esGeneral, TagIDs::ttOrientation)) {
            WriteOrientation(*this, esGeneral, GetOrientation(), true);
        }
        if (has(esGeneral, ttRating)) {
            WriteUserRating(*this, GetUserRating());
        }
        for (const TFractionProperty* property : UnsignedFractions) {
            if (has(property->Section, property->ID)) {
                WriteFraction(*this, *property,
                              PropertySection(property->Section).GetFractionValue(property->ID, 0));
            }
        }
        // Signed fractions are read through the same GetFractionValue as the unsigned ones, then
        // converted by AsSigned before WriteFraction.
        for (const TFractionProperty* property : SignedFractions) {
            if (has(property->Section, property->ID)) {
                WriteFraction(
                    *this, *property,
                    AsSigned(PropertySection(property->Section).GetFractionValue(property->ID, 0)));
            }
        }
        for (const TCodeProperty* property : CodeProperties) {
            if (has(property->Section, property->ID)) {
                // ReadCode is given the EnsureEnumsInRange setting, so the code written back
                // depends on that setting at the time of the call.
                WriteCode(*this, *property,
                          ReadCode(PropertySection(property->Section), *property,
                                   GetEnsureEnumsInRange()));
            }
        }
        if (has(esDetails, ttColorSpace)) {
            WriteColorSpace(*this, GetColorSpace());
        }
        if (has(esDetails, ttDateTimeOriginal)) {
            WriteDate(*this, DateTimeOriginal, GetDateTimeOriginal());
        }
        if (has(esDetails, ttDateTimeDigitized)) {
            WriteDate(*this, DateTimeDigitized, GetDateTimeDigitized());
        }
        if (has(esDetails, ttExifImageWidth)) {
            WriteImageSize(*this, ttExifImageWidth, "PixelXDimension", GetExifImageWidth());
        }
        if (has(esDetails, ttExifImageHeight)) {
            WriteImageSize(*this, ttExifImageHeight, "PixelYDimension", GetExifImageHeight());
        }
        if (has(esDetails, ttFileSource)) {
            WriteSourceByte(*this, ttFileSource, "FileSource",
                            static_cast<std::uint8_t>(GetFileSource()));
        }
        if (has(esDetails, ttSceneType)) {
            WriteSourceByte(*this, ttSceneType, "SceneType",
                            static_cast<std::uint8_t>(GetSceneType()));
        }
        // Only a stored value: an estimate is not written as if measured.
        if (has(esDetails, ttFocalLengthIn35mmFilm)) {
            WriteFocalLengthIn35mmFilm(
                *this, PropertySection(esDetails).GetWordValue(ttFocalLengthIn35mmFilm, 0));
        }
        if (has(esDetails, ttSubjectLocation)) {
            WriteSubjectLocation(*this, GetSubjectLocation());
        }
        for (const TLetterProperty* property : LetterProperties) {
            // Letter properties are looked up in the GPS section only, whatever each property's
            // own Section says.
            if (has(esGPS, property->ID)) {
                WriteLetter(*this, *property, ReadLetter(PropertySection(esGPS), *property));
            }
        }
        // Only a date and a time both read from their tags: neither is made up
        // from another date or the clock.
        const TExifSection& gps = PropertySection(esGPS);
        // Unlike the other steps, this one is gated on GPSDate and GPSTime both succeeding on the
        // stored values, not on tag presence. If either yields nothing, neither GPS tag is
        // rewritten.
        if (GPSDate(gps.GetStringValue(ttGPSDateStamp)) && GPSTime(gps)) {
            WriteGPSDateTimeUTC(*this, GetGPSDateTimeUTC());
        }
        if (has(esThumbnail, TagIDs::ttOrientation)) {
            // This is the same writer as the general orientation, pointed at the thumbnail section
            // with the last argument false instead of true.
            WriteOrientation(*this, esThumbnail, GetThumbnailOrientation(), false);
        }
        // Value objects are rewritten last, after every typed and text property above.
        RewriteValueObjects(*this);
    });
}

} // namespace Kestrix::Exif
