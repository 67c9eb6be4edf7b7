// The EXIF container's typed properties: date-times, fractions, enumerations
// and numbers over their tags, their XMP mirrors, and Rewrite, which writes
// back what exists and makes up nothing.
#include "kestrix/exif/ExifData.h"
#include "kestrix/platform/DateTime.h"
#include "support/ExifProperties.h"

#include <gtest/gtest.h>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;

namespace {

using Bytes = std::vector<std::uint8_t>;
using TKind = TExifSectionKind;

// Looks a tag up by ID in one section of the container. The tests compare the result with nullptr
// to see whether a setter or Rewrite kept the tag or removed it.
const TExifTag* Tag(TExifData& data, TKind kind, TTiffTagID id) {
    return data.GetSection(kind).Find(id);
}

// Builds an expected date-time from calendar fields. The time defaults to midnight and the
// milliseconds are always zero, so the expectations compare whole seconds.
TDateTimeTagValue At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    return TDateTimeTagValue(EncodeDateTime(year, month, day, hour, minute, second, 0));
}

} // namespace

TEST(ExifTypedProperties, GPSDateTimeJoinsTheDateStampAndTheTimeStamp) {
    struct {
        const char* DateStamp;
        bool WithDateTime;
        TDateTimeTagValue Expected;
    } const cases[] = {
        {"2014:03:05", false, At(2014, 3, 5, 10, 30, 15)},
        {"2014-03-05", false, At(2014, 3, 5, 10, 30, 15)},
        {"2014:3:5", true, At(2020, 1, 2, 10, 30, 15)}, // the day of DateTime
        {"2014:3:5", false, {}},
        {"2014:02:30", false, {}},
    };
    // Each case loads the given date stamp beside a time stamp of three rationals, 10:30:15.
    // Colon- and dash-separated padded dates both join with that time. An unpadded date stamp
    // gives an empty value unless a main DateTime is present. An impossible day such as 30
    // February gives an empty value too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.DateStamp);
        TExifBlock block;
        block.Add(TExifBlock::Gps, Ascii(0x001D, c.DateStamp))
            .Add(TExifBlock::Gps, Rational(0x0007, {{10, 1}, {30, 1}, {15, 1}}));
        // Only the third case adds the main DateTime. Its day, 2020-01-02, replaces the unpadded
        // date stamp, while its clock time 23:59:59 is ignored in favour of the GPS time stamp.
        if (c.WithDateTime) {
            block.Add(TExifBlock::Ifd0, Ascii(0x0132, "2020:01:02 23:59:59"));
        }
        TExifData data;
        Load(data, block);
        EXPECT_EQ(data.GetGPSDateTimeUTC(), c.Expected);
    }
    TExifData data;
    // With xwAlwaysUpdate every typed setter below also writes its XMP mirror, so the XMP
    // expectations can be checked right after each set.
    data.SetXMPWritePolicy(TXMPWritePolicy::xwAlwaysUpdate);
    data.SetGPSDateTimeUTC(At(2014, 3, 5, 10, 30, 15));
    EXPECT_EQ(data.GetGPSDateStamp(), "2014:03:05");
    // The joined value is split back into parts: the minute part is stored as the fraction 30/1.
    EXPECT_EQ(data.GetGPSTimeStampMinute(), (TTiffLongWordFraction{30, 1}));
    EXPECT_EQ(XMP(data, TXMPNamespace::xsExif, "GPSTimeStamp"),
              "GPSTimeStamp=2014-03-05T10:30:15.000");
    // One part changed: the XMP time stamp is stale and goes.
    data.SetGPSTimeStampSecond({16, 1});
    EXPECT_EQ(XMP(data, TXMPNamespace::xsExif, "GPSTimeStamp"), "<none>");
    // Clearing the joined value removes both the time-stamp tag and the date-stamp tag, not just
    // one of them.
    data.SetGPSDateTimeUTC({});
    EXPECT_EQ(Tag(data, TKind::esGPS, 0x0007), nullptr);
    EXPECT_EQ(Tag(data, TKind::esGPS, 0x001D), nullptr);
}

TEST(ExifTypedProperties, FractionsAreElementZeroAndMirrorTheirText) {
    TExifData data;
    data.SetXMPWritePolicy(TXMPWritePolicy::xwAlwaysUpdate);
    data.SetFNumber({28, 10});
    // An unsigned fraction is written as RATIONAL, and its XMP mirror keeps the numerator and
    // denominator as written (28/10, not 14/5).
    EXPECT_EQ(Tag(data, TKind::esDetails, 0x829D)->GetDataType(), TTiffDataType::tdRational);
    EXPECT_EQ(XMP(data, TXMPNamespace::xsExif, "FNumber"), "FNumber=28/10");
    data.SetExposureBiasValue({-1, 3});
    // A negative fraction needs the signed type, so the exposure bias is written as SRATIONAL.
    EXPECT_EQ(Tag(data, TKind::esDetails, 0x9204)->GetDataType(), TTiffDataType::tdSRational);
    EXPECT_EQ(data.GetExposureBiasValue(), (TTiffLongIntFraction{-1, 3}));
    EXPECT_EQ(XMP(data, TXMPNamespace::xsExif, "ExposureBiasValue"), "ExposureBiasValue=-1/3");
    data.SetShutterSpeedValue({8, 1});
    // The shutter-speed value is an APEX exponent. 8 means 2^-8 s, which is 1000/256 = 3.90625 ms.
    EXPECT_DOUBLE_EQ(static_cast<double>(data.ShutterSpeedInMSecs()), 1000.0 / 256);
    // Setting a missing-or-invalid fraction removes the tag and its XMP mirror; it does not store
    // an invalid value.
    data.SetFNumber(TTiffLongWordFraction::CreateMissingOrInvalid());
    EXPECT_EQ(Tag(data, TKind::esDetails, 0x829D), nullptr);
    EXPECT_EQ(XMP(data, TXMPNamespace::xsExif, "FNumber"), "<none>");
    // With no shutter-speed tag at all, the millisecond figure is 0.
    EXPECT_EQ(TCustomExifData().ShutterSpeedInMSecs(), 0);
}

TEST(ExifTypedProperties, EnumerationsReadInRangeOnly) {
    TExifData data;
    Load(data, TExifBlock()
                   .Add(TExifBlock::Ifd0, Short(0x0112, {9}))
                   .Add(TExifBlock::Exif, ByteEntry(0xA300, 7, {3}))
                   .Add(TExifBlock::Exif, Short(0xA408, {7}))
                   .Add(TExifBlock::Exif, Short(0x9208, {255}))
                   .Add(TExifBlock::Gps, Ascii(0x000C, "k"))
                   .Add(TExifBlock::Gps, ByteEntry(0x0005, 1, {0xFF})));
    // Orientation 9 is outside the enumeration, so it reads as toUndefined while the range check
    // is on.
    EXPECT_EQ(data.GetOrientation(), TTiffOrientation::toUndefined);
    EXPECT_EQ(data.GetFileSource(), TExifFileSource::fsDigitalCamera);
    // A Contrast of 7 is out of range and reads as -1, while LightSource 255 passes through as
    // 255.
    EXPECT_EQ(data.GetContrast(), -1);
    EXPECT_EQ(data.GetLightSource(), 255);
    // The letter "k" in the speed reference maps to kilometres per hour. An altitude reference
    // byte of 0xFF reads as -1.
    EXPECT_EQ(data.GetGPSSpeedRef(), TGPSSpeedRef::srKilometresPerHour);
    EXPECT_EQ(data.GetGPSAltitudeRef(), -1);
    // With the range check off, the raw stored numbers come back: 9 and 7. The text form of such a
    // value is the bare number.
    data.SetEnsureEnumsInRange(false);
    EXPECT_EQ(static_cast<int>(data.GetOrientation()), 9);
    EXPECT_EQ(data.GetContrast(), 7);
    EXPECT_EQ(data.GetPropertyText("Orientation"), "9");
}

TEST(ExifTypedProperties, EnumerationsWriteTheirTagTypeAndMirror) {
    TExifData data;
    // The seed packet already holds an orientation and both ratings set to 1. The checks below
    // therefore see these entries replaced, not only added.
    data.GetXMPPacket().SetRawXML(Packet("<tiff:Orientation>1</tiff:Orientation>"
                                         "<MicrosoftPhoto:Rating>1</MicrosoftPhoto:Rating>"
                                         "<xmp:Rating>1</xmp:Rating>"));
    // Text setting takes an enumerator's name. toRightTop is stored as SHORT and mirrored as the
    // number 6.
    data.SetPropertyText("Orientation", "toRightTop");
    EXPECT_EQ(Tag(data, TKind::esGeneral, 0x0112)->GetDataType(), TTiffDataType::tdShort);
    EXPECT_EQ(XMP(data, TXMPNamespace::xsTIFF, "Orientation"), "Orientation=6");
    data.SetUserRating(TWindowsStarRating::urThreeStars);
    // Three stars is stored as the word 3. It is mirrored as 50 on the MicrosoftPhoto scale and as
    // 3 in xmp:Rating.
    EXPECT_EQ(Tag(data, TKind::esGeneral, 0x4746)->ReadWord(0, 0), 3);
    EXPECT_EQ(XMP(data, TXMPNamespace::xsMicrosoftPhoto, "Rating"), "Rating=50");
    EXPECT_EQ(XMP(data, TXMPNamespace::xsXMPBasic, "Rating"), "Rating=3");
    data.SetFileSource(TExifFileSource::fsDigitalCamera);
    // The file source is written with the UNDEFINED data type, not as a number type.
    EXPECT_EQ(Tag(data, TKind::esDetails, 0xA300)->GetDataType(), TTiffDataType::tdUndefined);
    data.SetGPSDestDistanceRef(TGPSDistanceRef::dsKnots);
    EXPECT_EQ(data.GetPropertyText("GPSDestDistanceRef"), "dsKnots");
    // Knots is stored in the GPS section as the one-letter string "N".
    EXPECT_EQ(data.GetSection(TKind::esGPS).GetStringValue(0x0019), "N");
    // Naming the missing-or-invalid enumerator removes the tag.
    data.SetPropertyText("GPSDestDistanceRef", "dsMissingOrInvalid");
    EXPECT_EQ(Tag(data, TKind::esGPS, 0x0019), nullptr);
    // A name that is not an enumerator of the property throws EPropertyError.
    EXPECT_THROW(data.SetPropertyText("Orientation", "toSideways"), EPropertyError);
    data.SetColorSpace(1);
    EXPECT_EQ(data.GetColorSpace(), 1);
    data.SetGPSAltitudeRef(1);
    // The GPS altitude reference is written as a BYTE.
    EXPECT_EQ(Tag(data, TKind::esGPS, 0x0005)->GetDataType(), TTiffDataType::tdByte);
}

TEST(ExifTypedProperties, ReadingTheRatingFallsBackOnXMPWithoutAddingToIt) {
    TExifData data;
    // Reading the rating of an empty container gives urUndefined and must not create an XMP packet
    // as a side effect.
    EXPECT_EQ(data.GetUserRating(), TWindowsStarRating::urUndefined);
    EXPECT_TRUE(data.GetXMPPacket().Empty());
    data.GetXMPPacket().SetRawXML(Packet("<xmp:Rating>4</xmp:Rating>"));
    // With no rating tag, xmp:Rating 4 supplies the value.
    EXPECT_EQ(data.GetUserRating(), TWindowsStarRating::urFourStars);
}

TEST(ExifTypedProperties, NumbersKeepTheirTagShapeWhereTheValueFits) {
    TExifData data;
    Load(data, TExifBlock()
                   .Add(TExifBlock::Exif, Short(0xA002, {3000}))
                   .Add(TExifBlock::Exif, Short(0xA003, {2000}))
                   .Add(TExifBlock::Exif, Short(0xA214, {1, 2, 30, 40})));
    // 1000 fits in 16 bits, so the tag keeps its loaded SHORT type.
    data.SetExifImageHeight(TLongWordTagValue(1000));
    EXPECT_EQ(Tag(data, TKind::esDetails, 0xA003)->GetDataType(), TTiffDataType::tdShort);
    // 70000 exceeds the SHORT maximum of 65535, so the tag is rewritten as LONG and reads back
    // unchanged.
    data.SetExifImageWidth(TLongWordTagValue(70000));
    EXPECT_EQ(Tag(data, TKind::esDetails, 0xA002)->GetDataType(), TTiffDataType::tdLong);
    EXPECT_EQ(data.GetExifImageWidth(), TLongWordTagValue(70000));
    // The loaded subject location has four elements. Setting a point keeps the count at 4, so the
    // setter replaces only the first two values.
    data.SetSubjectLocation({100, 200});
    EXPECT_EQ(data.GetSubjectLocation(), (TSmallPoint{100, 200}));
    EXPECT_EQ(Tag(data, TKind::esDetails, 0xA214)->GetElementCount(), 4);
    // An empty point removes the tag.
    data.SetSubjectLocation({});
    EXPECT_EQ(Tag(data, TKind::esDetails, 0xA214), nullptr);
    // A negative value is written as SLONG.
    data.SetOffsetSchema(TLongIntTagValue(-5));
    EXPECT_EQ(Tag(data, TKind::esDetails, 0xEA1D)->GetDataType(), TTiffDataType::tdSLong);
    EXPECT_EQ(data.GetOffsetSchema(), TLongIntTagValue(-5));
}

TEST(ExifTypedProperties, FocalLengthIn35mmFilmIsEstimatedFromTheSensor) {
    TExifData data;
    Load(data, TExifBlock()
                   .Add(TExifBlock::Exif, Rational(0x920A, {{50, 1}}))
                   .Add(TExifBlock::Exif, Short(0xA002, {3000}))
                   .Add(TExifBlock::Exif, Short(0xA003, {2000}))
                   .Add(TExifBlock::Exif, Rational(0xA20E, {{3000, 1}}))
                   .Add(TExifBlock::Exif, Rational(0xA20F, {{3000, 1}}))
                   .Add(TExifBlock::Exif, Short(0xA210, {2})));
    // At 3000 pixels per inch (unit 2), the 3000 × 2000 frame is 25.4 by about 16.9 mm. That is a
    // 3:2 sensor about 1.417 times smaller than 36 mm film. 50 mm × 1.417 ≈ 70.9, and the
    // expectation is 70.
    EXPECT_EQ(data.GetFocalLengthIn35mmFilm(), TWordTagValue(70));
    // Rewrite writes what is stored, not an estimate.
    data.Rewrite();
    EXPECT_EQ(Tag(data, TKind::esDetails, 0xA405), nullptr);
    data.SetFocalLengthIn35mmFilm(TWordTagValue(70));
    // Only an explicit set stores the 35 mm focal length tag.
    EXPECT_NE(Tag(data, TKind::esDetails, 0xA405), nullptr);
}

TEST(ExifTypedProperties, RewriteRestoresTypesAndMakesNothingUp) {
    TExifData data;
    Load(data, TExifBlock()
                   .Add(TExifBlock::Ifd0, Ascii(0x0132, "2020:01:02 03:04:05"))
                   .Add(TExifBlock::Ifd0, Long(0x0112, {6}))
                   .Add(TExifBlock::Ifd0, Ascii(0x8298, "\xA9 Studio"))
                   .Add(TExifBlock::Exif, Short(0xA408, {7}))
                   .Add(TExifBlock::Exif, Short(0xA214, {1, 2, 30}))
                   .Add(TExifBlock::Exif, ByteEntry(0x9286, 7, Bytes(12, 0)))
                   .Add(TExifBlock::Gps, Rational(0x0007, {{10, 1}, {30, 1}, {15, 1}})));
    data.SetXMPWritePolicy(TXMPWritePolicy::xwAlwaysUpdate);
    // Rewrite runs after the policy is set, so the XMP mirrors it writes follow xwAlwaysUpdate.
    data.Rewrite();
    // A LONG orientation reads as missing, so it goes, as an out-of-range Contrast does.
    EXPECT_EQ(Tag(data, TKind::esGeneral, 0x0112), nullptr);
    EXPECT_EQ(Tag(data, TKind::esDetails, 0xA408), nullptr);
    // DateTime, stored as text, is rewritten and mirrored in the ISO form with milliseconds.
    EXPECT_EQ(XMP(data, TXMPNamespace::xsTIFF, "DateTime"), "DateTime=2020-01-02T03:04:05.000");
    // Kept as stored: text beyond ASCII, an unreadable comment, the subject
    // area, and a time stamp without its date (no date is taken from elsewhere).
    EXPECT_EQ(data.GetCopyright(), "\xC2\xA9 Studio");
    // The 12-byte user comment keeps its element count after Rewrite.
    EXPECT_EQ(Tag(data, TKind::esDetails, 0x9286)->GetElementCount(), 12);
    EXPECT_EQ(Tag(data, TKind::esDetails, 0xA214)->GetElementCount(), 3);
    // A time stamp alone does not produce a date stamp, and no XMP time stamp is written without
    // one.
    EXPECT_EQ(Tag(data, TKind::esGPS, 0x001D), nullptr);
    EXPECT_EQ(XMP(data, TXMPNamespace::xsExif, "GPSTimeStamp"), "<none>");
}

TEST(ExifTypedProperties, AllDateTimesAtOnce) {
    TExifData data;
    int changes = 0;
    // The callback counts change notifications. A single call that sets several tags should
    // produce one.
    data.SetOnChange([&](TCustomExifData&) { ++changes; });
    // One value goes to the main, original and digitized date-times alike.
    data.SetAllDateTimeValues(At(2021, 6, 7, 8, 9, 10));
    EXPECT_EQ(changes, 1);
    // The main date-time is stored as text in the "YYYY:MM:DD HH:MM:SS" layout.
    EXPECT_EQ(data.GetSection(TKind::esGeneral).GetStringValue(0x0132), "2021:06:07 08:09:10");
    EXPECT_EQ(data.GetDateTimeOriginal(), At(2021, 6, 7, 8, 9, 10));
    EXPECT_EQ(data.GetDateTimeDigitized(), At(2021, 6, 7, 8, 9, 10));
}

TEST(ExifPublishedProperties, RecordsHaveNoTextForm) {
    TExifData data;
    // Each named property is a record, so it has no text form in either direction.
    for (const char* name : {"DateTime", "FNumber", "ExifImageWidth", "SubjectLocation"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(data.GetPropertyKind(name), TPropertyKind::pkRecord);
        try {
            // Reading must throw. The line after it only runs if no exception was raised.
            data.GetPropertyText(name);
            ADD_FAILURE() << "read";
        } catch (const EPropertyError& error) {
            // The error message names the property after a fixed prefix.
            EXPECT_EQ(error.what(), std::string("Invalid property type: ") + name);
        }
        // Writing any text to a record throws as well.
        EXPECT_THROW(data.SetPropertyText(name, "1"), EPropertyError);
    }
}
