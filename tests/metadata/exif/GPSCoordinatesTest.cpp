// The GPS coordinates of the EXIF container: the three rationals and the
// reference, their text, the XMP form of a coordinate, and copies.
#include "kestrix/exif/ExifData.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "support/ExifOwner.h"
#include "support/ExifValueObjects.h"

#include <gtest/gtest.h>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;

namespace {

constexpr auto GPS = TExifSectionKind::esGPS;

// Writes the reference tag's bytes exactly as given, ASCII by default, so a case can store a
// reference without its trailing NUL or under the BYTE type and see how strictly the reader checks
// it.
void PutRef(TExifData& data, TTiffTagID id, std::string_view bytes,
            TTiffDataType type = TTiffDataType::tdAscii) {
    PutBytes(data, GPS, id, type, bytes);
}

// Gives the stored rationals of a GPS tag, or an empty list when the tag is absent, so that
// comparing with the expected list fails instead of dereferencing null.
std::vector<TTiffLongWordFraction> Stored(TExifData& data, TTiffTagID id) {
    const TExifTag* const tag = data.GetSection(GPS).Find(id);
    if (tag == nullptr) {
        return {};
    }
    // A wrong type is recorded as a failure but the values are still returned, so the caller's
    // comparison also reports what was stored.
    EXPECT_EQ(tag->GetDataType(), TTiffDataType::tdRational);
    return RationalsOf(*tag);
}

using Fractions = std::vector<TTiffLongWordFraction>;
using namespace std::string_view_literals;

} // namespace

// Each case stores a latitude and its reference and checks the result. Two rationals are read as
// degrees and minutes, so {51/1, 61/2} gives "51,30.5N". Seconds of 0/0 are dropped. Only "N" or
// "S" with a NUL, in either case and of ASCII type, give a direction. "E" and a reference without
// its NUL still show their letter in the text, but the BYTE case shows none.
TEST(GPSCoordinates, ReadingTheTagsAndTheReference) {
    struct TCase {
        const char* Name;
        std::initializer_list<TTiffLongWordFraction> Coordinate;
        std::string_view Ref;
        TTiffDataType RefType;
        TGPSLatitudeRef Direction;
        const char* Text;
    };
    using enum TGPSLatitudeRef;
    const auto ascii = TTiffDataType::tdAscii;
    const TCase cases[] = {
        {"north", {{51, 1}, {30, 1}, {2, 1}}, "N\0"sv, ascii, ltNorth, "51,30,2N"},
        {"south", {{33, 1}, {52, 1}, {1234, 100}}, "S\0"sv, ascii, ltSouth, "33,52,1234/100S"},
        {"small letter", {{51, 1}, {30, 1}, {0, 1}}, "n\0"sv, ascii, ltNorth, "51,30,0n"},
        {"no seconds", {{51, 1}, {61, 2}}, "N\0"sv, ascii, ltNorth, "51,30.5N"},
        {"seconds 0/0", {{51, 1}, {30, 1}, {0, 0}}, "N\0"sv, ascii, ltNorth, "51,30N"},
        {"other letter",
         {{51, 1}, {30, 1}, {0, 1}},
         "E\0"sv,
         ascii,
         ltMissingOrInvalid,
         "51,30,0E"},
        {"reference without NUL",
         {{51, 1}, {30, 1}, {0, 1}},
         "N"sv,
         ascii,
         ltMissingOrInvalid,
         "51,30,0N"},
        {"reference as BYTE",
         {{51, 1}, {30, 1}, {0, 1}},
         "N\0"sv,
         TTiffDataType::tdByte,
         ltMissingOrInvalid,
         "51,30,0"},
        {"no minutes", {{51, 1}}, "N\0"sv, ascii, ltNorth, ""},
        {"degrees 0/0", {{51, 0}, {30, 1}, {0, 1}}, "N\0"sv, ascii, ltNorth, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TExifData data;
        PutRationals(data, GPS, TagIDs::ttGPSLatitude, c.Coordinate);
        PutRef(data, TagIDs::ttGPSLatitudeRef, c.Ref, c.RefType);
        const TGPSLatitude& latitude = data.GetGPSLatitude();
        EXPECT_EQ(latitude.GetDirection(), c.Direction);
        EXPECT_EQ(latitude.GetAsString(), c.Text);
        EXPECT_EQ(latitude.ToString(), c.Text);
        // Degrees are returned as stored even when the text is empty, as in the 51/0 case.
        EXPECT_EQ(latitude.GetDegrees(), *c.Coordinate.begin());
        // A valid direction is not enough: the "no minutes" and "degrees 0/0" cases are North yet
        // count as missing, because their text is empty.
        EXPECT_EQ(latitude.MissingOrInvalid(),
                  c.Direction == ltMissingOrInvalid || std::string_view(c.Text).empty());
    }
}

// Each coordinate reads only its own tag and reference. The latitude stays missing although the
// destination latitude is set, and the lowercase "w" reads as west.
TEST(GPSCoordinates, LongitudesAndTheDestinationReadTheirOwnTags) {
    TExifData data;
    PutRationals(data, GPS, TagIDs::ttGPSLongitude, {{0, 1}, {7, 1}, {4008, 100}});
    PutRef(data, TagIDs::ttGPSLongitudeRef, "w\0"sv);
    PutRationals(data, GPS, TagIDs::ttGPSDestLongitude, {{151, 1}, {12, 1}, {36, 1}});
    PutRef(data, TagIDs::ttGPSDestLongitudeRef, "E\0"sv);
    PutRationals(data, GPS, TagIDs::ttGPSDestLatitude, {{33, 1}, {52, 1}, {0, 1}});
    PutRef(data, TagIDs::ttGPSDestLatitudeRef, "S\0"sv);
    EXPECT_EQ(data.GetGPSLongitude().GetDirection(), TGPSLongitudeRef::lnWest);
    // Seconds come back as stored (4008/100), not reduced.
    EXPECT_EQ(data.GetGPSLongitude().GetSeconds(), TTiffLongWordFraction(4008, 100));
    EXPECT_EQ(data.GetGPSDestLongitude().GetDirection(), TGPSLongitudeRef::lnEast);
    EXPECT_EQ(data.GetGPSDestLongitude().GetAsString(), "151,12,36E");
    EXPECT_EQ(data.GetGPSDestLatitude().GetDirection(), TGPSLatitudeRef::ltSouth);
    EXPECT_TRUE(data.GetGPSLatitude().MissingOrInvalid());
    EXPECT_EQ(data.GetGPSLatitude().GetAsString(), "");
}

// Every overload must store exactly three rationals. TFixedDecimal{25000} is expected to be stored
// as 5/2 seconds, i.e. 2.5.
TEST(GPSCoordinates, EveryFormOfAssignWritesThreeRationalsAndTheReference) {
    struct TCase {
        const char* Name;
        void (*Assign)(TGPSLatitude&);
        Fractions Expected;
        const char* Text;
    };
    using enum TGPSLatitudeRef;
    const TCase cases[] = {
        {"whole",
         [](TGPSLatitude& l) { l.Assign(51u, 30u, 0u, ltNorth); },
         {{51, 1}, {30, 1}, {0, 1}},
         "51,30,0N"},
        {"rationals",
         [](TGPSLatitude& l) {
             l.Assign({51, 1}, {61, 2}, {3, 4}, ltNorth);
         },
         {{51, 1}, {61, 2}, {3, 4}},
         "51,61/2,3/4N"},
        // Readers expect three rationals: missing seconds are written as 0.
        {"rationals without seconds",
         [](TGPSLatitude& l) {
             l.Assign({51, 1}, {30, 1}, {}, ltNorth);
         },
         {{51, 1}, {30, 1}, {0, 1}},
         "51,30,0N"},
        {"whole and rational seconds",
         [](TGPSLatitude& l) { l.Assign(33u, 52u, TTiffLongWordFraction(1234, 100), ltSouth); },
         {{33, 1}, {52, 1}, {1234, 100}},
         "33,52,1234/100S"},
        {"fixed-point seconds",
         [](TGPSLatitude& l) { l.Assign(51u, 30u, TFixedDecimal{25000}, ltNorth); },
         {{51, 1}, {30, 1}, {5, 2}},
         "51,30,5/2N"},
        {"no reference",
         [](TGPSLatitude& l) { l.Assign(51u, 30u, 0u, ltMissingOrInvalid); },
         {{51, 1}, {30, 1}, {0, 1}},
         "51,30,0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TExifData data;
        // Assign works through the reference the container returns, so it writes into data's GPS
        // section.
        c.Assign(data.GetGPSLatitude());
        EXPECT_EQ(Stored(data, TagIDs::ttGPSLatitude), c.Expected);
        EXPECT_EQ(data.GetGPSLatitude().GetAsString(), c.Text);
    }
    TExifData data;
    data.GetGPSLatitude().Assign(51u, 30u, 0u, TGPSLatitudeRef::ltSouth);
    // The reference is written as the letter plus NUL, the only form the reading test accepts as a
    // direction.
    EXPECT_EQ(BytesOfTag(data, GPS, TagIDs::ttGPSLatitudeRef), "S\0"sv);
    data.GetGPSLatitude().Assign(51u, 30u, 0u, TGPSLatitudeRef::ltMissingOrInvalid);
    // Assigning ltMissingOrInvalid removes the reference tag, which is why that case's text has no
    // letter.
    EXPECT_EQ(BytesOfTag(data, GPS, TagIDs::ttGPSLatitudeRef), "(missing)");
    // Missing degrees or minutes are no coordinate.
    data.GetGPSLatitude().Assign({}, {30, 1}, {0, 1}, TGPSLatitudeRef::ltNorth);
    // Missing degrees remove both the coordinate and its reference, instead of keeping the earlier
    // 51,30,0S.
    EXPECT_EQ(data.GetSection(GPS).Find(TagIDs::ttGPSLatitude), nullptr);
    EXPECT_EQ(data.GetSection(GPS).Find(TagIDs::ttGPSLatitudeRef), nullptr);
}

// XMP stores degrees and decimal minutes rounded to eight places. For example, 30 + (5/2)/60 =
// 30.0416666… gives 30.04166667. For 1275/10000 degrees, 0.1275 × 60 = 7.65 minutes. In the carry
// case, 59 + 59.9999999/60 = 59.999999998… rounds to 60, which becomes 11 degrees and 0.0 minutes.
// A degree count of 4000000000 yields no property.
TEST(GPSCoordinates, XMPHoldsTheCoordinateAsDegreesAndDecimalMinutes) {
    struct TCase {
        const char* Name;
        TTiffLongWordFraction Degrees, Minutes, Seconds;
        TGPSLongitudeRef Direction;
        const char* XMP;
    };
    using enum TGPSLongitudeRef;
    const TCase cases[] = {
        {"seconds", {51, 1}, {30, 1}, {5, 2}, lnEast, "51,30.04166667E"},
        {"whole minutes", {10, 1}, {0, 1}, {0, 1}, lnWest, "10,0.0W"},
        {"fractional degrees", {1275, 10000}, {0, 1}, {0, 1}, lnWest, "0,7.65W"},
        {"fractional minutes", {151, 1}, {1221, 100}, {0, 1}, lnEast, "151,12.21E"},
        // Rounding to eight places carries into the degrees.
        {"carry", {10, 1}, {59, 1}, {599999999, 10000000}, lnEast, "11,0.0E"},
        {"far too large", {4000000000u, 1}, {0, 1}, {0, 1}, lnEast, "(missing)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TExifData data;
        // Under this policy the XMP property is created even though the packet has none.
        data.SetXMPWritePolicy(TXMPWritePolicy::xwAlwaysUpdate);
        data.GetGPSLongitude().Assign(c.Degrees, c.Minutes, c.Seconds, c.Direction);
        EXPECT_EQ(XMPValueOf(data, TXMPNamespace::xsExif, "GPSLongitude"), c.XMP);
    }
}

// Setting only the reference writes its tag but not the XMP mirror, because there is no coordinate
// to mirror yet.
TEST(GPSCoordinates, TheReferenceAndItsMirror) {
    TExifData data;
    data.SetXMPWritePolicy(TXMPWritePolicy::xwAlwaysUpdate);
    TGPSLatitude& latitude = data.GetGPSDestLatitude();
    // A reference without a coordinate leaves XMP alone.
    latitude.SetDirection(TGPSLatitudeRef::ltSouth);
    EXPECT_EQ(BytesOfTag(data, GPS, TagIDs::ttGPSDestLatitudeRef), "S\0"sv);
    EXPECT_EQ(XMPValueOf(data, TXMPNamespace::xsExif, "GPSDestLatitude"), "(missing)");

    // Two rationals stored directly; 30/1 minutes show as "30.0" in XMP once a direction is set.
    PutRationals(data, GPS, TagIDs::ttGPSDestLatitude, {{51, 1}, {30, 1}});
    latitude.SetDirection(TGPSLatitudeRef::ltNorth);
    EXPECT_EQ(XMPValueOf(data, TXMPNamespace::xsExif, "GPSDestLatitude"), "51,30.0N");
    // Clearing the direction removes the reference tag and the XMP value, but the coordinate tag
    // survives.
    latitude.SetDirection(TGPSLatitudeRef::ltMissingOrInvalid);
    EXPECT_EQ(data.GetSection(GPS).Find(TagIDs::ttGPSDestLatitudeRef), nullptr);
    EXPECT_EQ(XMPValueOf(data, TXMPNamespace::xsExif, "GPSDestLatitude"), "(missing)");
    EXPECT_NE(data.GetSection(GPS).Find(TagIDs::ttGPSDestLatitude), nullptr);
}

TEST(GPSCoordinates, AssignCopiesTheValueIntoThisCoordinatesOwnTags) {
    TExifData source;
    // Two rationals, as some writers store them.
    PutRationals(source, GPS, TagIDs::ttGPSDestLatitude, {{51, 1}, {61, 2}});
    PutRef(source, TagIDs::ttGPSDestLatitudeRef, "s\0"sv);
    TExifData target;
    target.SetXMPWritePolicy(TXMPWritePolicy::xwAlwaysUpdate);
    int changes = 0;
    target.SetOnChange([&](TCustomExifData&) { ++changes; });
    // The copy reads the source's destination latitude but writes the target's own latitude tags.
    // It fills in 0/1 seconds, writes "S" in upper case and fires a single change notification.
    target.SetGPSLatitude(source.GetGPSDestLatitude());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Stored(target, TagIDs::ttGPSLatitude), (Fractions{{51, 1}, {61, 2}, {0, 1}}));
    EXPECT_EQ(BytesOfTag(target, GPS, TagIDs::ttGPSLatitudeRef), "S\0"sv);
    EXPECT_EQ(target.GetSection(GPS).Find(TagIDs::ttGPSDestLatitude), nullptr);
    EXPECT_EQ(XMPValueOf(target, TXMPNamespace::xsExif, "GPSLatitude"), "51,30.5S");

    // Copying itself changes nothing.
    const std::vector<int> before = IDsOf(target.GetSection(GPS));
    // Assigning a coordinate to itself must not remove and re-add its tags; the tag order is
    // compared to catch that.
    target.SetGPSLatitude(target.GetGPSLatitude());
    EXPECT_EQ(Stored(target, TagIDs::ttGPSLatitude), (Fractions{{51, 1}, {61, 2}, {0, 1}}));
    EXPECT_EQ(IDsOf(target.GetSection(GPS)), before);

    TExifData empty;
    // Copying a missing coordinate removes the target's tags and its XMP value.
    target.SetGPSLatitude(empty.GetGPSLatitude());
    EXPECT_EQ(target.GetSection(GPS).GetCount(), 0);
    EXPECT_EQ(XMPValueOf(target, TXMPNamespace::xsExif, "GPSLatitude"), "(missing)");
    target.GetGPSLongitude().Assign(1u, 2u, 3u, TGPSLongitudeRef::lnEast);
    // Assign(nullptr) clears the coordinate just like copying an empty one.
    target.GetGPSLongitude().Assign(nullptr);
    EXPECT_EQ(target.GetSection(GPS).GetCount(), 0);
}
