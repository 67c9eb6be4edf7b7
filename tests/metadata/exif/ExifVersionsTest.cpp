// The four version tags of the EXIF container: reading digits stored as
// characters or numbers, the text form, and writing whole versions.
#include "kestrix/exif/ExifData.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "kestrix/platform/Exceptions.h"
#include "support/Errors.h"
#include "support/ExifValueObjects.h"

#include <gtest/gtest.h>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;

namespace {

// Short aliases keep the case tables below on one line per case.
constexpr auto Details = TExifSectionKind::esDetails;
constexpr auto GPS = TExifSectionKind::esGPS;
constexpr auto Interop = TExifSectionKind::esInterop;
constexpr auto Undefined = TTiffDataType::tdUndefined;
constexpr auto Byte = TTiffDataType::tdByte;

// Picks one of the container's four version objects. TagOf maps the choice to where its tag is
// stored, and VersionOf maps it to the object that reads it.
enum class TWhich { Exif, FlashPix, GPS, Interop };

struct TVersionTag {
    TExifSectionKind Kind;
    TTiffTagID ID;
};

// The return after the switch gives a defined result for a value outside the four enumerators,
// since falling off the end of a non-void function is undefined.
TVersionTag TagOf(TWhich which) {
    switch (which) {
    case TWhich::Exif:
        return {Details, TagIDs::ttExifVersion};
    case TWhich::FlashPix:
        return {Details, TagIDs::ttFlashPixVersion};
    case TWhich::GPS:
        return {GPS, TagIDs::ttGPSVersionID};
    case TWhich::Interop:
        return {Interop, TagIDs::ttInteropVersion};
    }
    return {};
}

TCustomExifVersion& VersionOf(TExifData& data, TWhich which) {
    switch (which) {
    case TWhich::Exif:
        return data.GetExifVersion();
    case TWhich::FlashPix:
        return data.GetFlashPixVersion();
    case TWhich::GPS:
        return data.GetGPSVersion();
    case TWhich::Interop:
        return data.GetInteropVersion();
    }
    return data.GetExifVersion();
}

// Stores the bytes as they are, with the given type, under the chosen version's tag, bypassing the
// version object.
void Put(TExifData& data, TWhich which, TTiffDataType type, std::string_view bytes) {
    PutBytes(data, TagOf(which).Kind, TagOf(which).ID, type, bytes);
}

// Reads back the tag's raw bytes. The tests below expect the text "(missing)" once the tag is
// gone.
std::string Stored(TExifData& data, TWhich which) {
    return BytesOfTag(data, TagOf(which).Kind, TagOf(which).ID);
}

using namespace std::string_view_literals;

} // namespace

TEST(ExifVersions, ReadFromCharactersOrNumbers) {
    struct TCase {
        const char* Name;
        TWhich Which;
        TTiffDataType Type;
        std::string_view Bytes;
        int Major, Minor, Release;
        const char* Text;
    };
    // Digits may be characters or raw numbers, and a NUL counts as 0. For example, "\0\2\2\1"
    // reads as 2, 2, 1, giving "2.21". A short value fills the rest with zeros, so "02" reads as
    // "2.00". A non-digit anywhere yields all zeros and empty text.
    const TCase cases[] = {
        {"Exif 0230", TWhich::Exif, Undefined, "0230", 2, 3, 0, "2.30"},
        {"Exif 0221", TWhich::Exif, Undefined, "0221", 2, 2, 1, "2.21"},
        {"Exif as numbers", TWhich::Exif, Undefined, "\0\2\2\1"sv, 2, 2, 1, "2.21"},
        {"Exif with NUL tens digit", TWhich::Exif, Undefined,
         "\0"
         "230"sv,
         2, 3, 0, "2.30"},
        {"Exif as BYTE", TWhich::Exif, Byte, "0231", 2, 3, 1, "2.31"},
        {"Exif short", TWhich::Exif, Undefined, "02", 2, 0, 0, "2.00"},
        // Not digits: no version, rather than a major number of 17.
        {"Exif letters", TWhich::Exif, Undefined, "0A30", 0, 0, 0, ""},
        {"Exif one bad digit", TWhich::Exif, Undefined, "023x", 0, 0, 0, ""},
        // As some editors store it, and exiftool reads it.
        {"Exif as ASCII", TWhich::Exif, TTiffDataType::tdAscii, "0220\0"sv, 2, 2, 0, "2.20"},
        {"Exif as SHORT", TWhich::Exif, TTiffDataType::tdShort, "\0\2\0\3"sv, 0, 0, 0, ""},
        {"FlashPix 0100", TWhich::FlashPix, Undefined, "0100", 1, 0, 0, "1.00"},
        {"Interop 0100", TWhich::Interop, Undefined, "0100", 1, 0, 0, "1.00"},
        {"GPS 2.2.0.0", TWhich::GPS, Byte, "\2\2\0\0"sv, 2, 2, 0, "2.20"},
        {"GPS 2.3.0.0", TWhich::GPS, Byte, "\2\3\0\0"sv, 2, 3, 0, "2.30"},
        {"GPS as characters", TWhich::GPS, Byte, "2300", 2, 3, 0, "2.30"},
        {"GPS major 0", TWhich::GPS, Byte, "\0\2\0\0"sv, 0, 2, 0, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TExifData data;
        Put(data, c.Which, c.Type, c.Bytes);
        const TCustomExifVersion& version = VersionOf(data, c.Which);
        EXPECT_EQ(version.GetMajor(), c.Major);
        EXPECT_EQ(version.GetMinor(), c.Minor);
        EXPECT_EQ(version.GetRelease(), c.Release);
        EXPECT_EQ(version.GetAsString(), c.Text);
        EXPECT_EQ(version.ToString(), c.Text);
        // In every case, missing or invalid means exactly a major of 0. So "GPS major 0" counts as
        // missing even though its minor reads as 2.
        EXPECT_EQ(version.MissingOrInvalid(), c.Major == 0);
    }
    TExifData empty;
    EXPECT_TRUE(empty.GetExifVersion().MissingOrInvalid());
    EXPECT_EQ(empty.GetExifVersion().GetAsString(), "");
}

TEST(ExifVersions, TextWritesTheWholeVersionInTheTagsForm) {
    struct TCase {
        const char* Name;
        TWhich Which;
        // An empty Before means no tag is put, so SetAsString has to create one.
        std::string_view Before; // empty: no tag
        const char* Text;
        std::string_view After;
        TTiffDataType Type;
        // Defaults to UNDEFINED, so only the case that starts from ASCII names a type.
        TTiffDataType BeforeType = Undefined;
    };
    // The text's digits are written to fixed places, and missing ones become 0. "2.2" becomes
    // "0220" and "1" becomes "0100". "1x00" also becomes "0100", since the separator's character
    // is not checked. A five-byte or ASCII tag is rewritten as four UNDEFINED bytes. GPS is
    // written as four BYTE numbers, so "2.3" becomes 2, 3, 0, 0.
    const TCase cases[] = {
        {"existing Exif", TWhich::Exif, "0230", "2.21", "0221", Undefined},
        // A new ExifVersion holds four digit characters.
        {"new Exif", TWhich::Exif, "", "2.32", "0232", Undefined},
        {"Exif with NUL tens digit", TWhich::Exif,
         "\0"
         "230"sv,
         "2.21", "0221", Undefined},
        {"Exif as numbers", TWhich::Exif, "\0\2\2\1"sv, "2.30", "0230", Undefined},
        {"Exif too long", TWhich::Exif, "02300", "2.21", "0221", Undefined},
        {"Exif as ASCII", TWhich::Exif, "0220\0"sv, "2.30", "0230", Undefined,
         TTiffDataType::tdAscii},
        {"without release", TWhich::Exif, "0230", "2.2", "0220", Undefined},
        {"major only", TWhich::FlashPix, "", "1", "0100", Undefined},
        {"no separator needed", TWhich::Interop, "", "1x00", "0100", Undefined},
        {"new GPS", TWhich::GPS, "", "2.3", "\2\3\0\0"sv, Byte},
        {"existing GPS", TWhich::GPS, "\2\2\0\0"sv, "2.30", "\2\3\0\0"sv, Byte},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TExifData data;
        if (!c.Before.empty()) {
            Put(data, c.Which, c.BeforeType, c.Before);
        }
        VersionOf(data, c.Which).SetAsString(c.Text);
        EXPECT_EQ(Stored(data, c.Which), c.After);
        // ASSERT_NE stops this round before a null tag is dereferenced.
        const TExifTag* const tag = data.GetSection(TagOf(c.Which).Kind).Find(TagOf(c.Which).ID);
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->GetDataType(), c.Type);
    }
}

TEST(ExifVersions, ElementSettersAndRefusals) {
    TExifData data;
    TCustomExifVersion& version = data.GetExifVersion();
    // Setting the major on a missing tag creates it with minor and release 0, giving "0200".
    version.SetMajor(2);
    EXPECT_EQ(Stored(data, TWhich::Exif), "0200");
    version.SetMinor(3);
    version.SetRelease(1);
    EXPECT_EQ(Stored(data, TWhich::Exif), "0231");

    // Every character is checked before the tag is touched.
    EXPECT_EQ(ErrorOf<ERangeError>([&] { version.SetAsString("3.x1"); }), "Range check error");
    EXPECT_EQ(Stored(data, TWhich::Exif), "0231");
    // Each element is one digit, so 10 is out of range and leaves the tag as it was.
    EXPECT_EQ(ErrorOf<ERangeError>([&] { version.SetMinor(10); }), "Range check error");
    EXPECT_EQ(Stored(data, TWhich::Exif), "0231");

    // Empty text removes the tag instead of storing zeros.
    version.SetAsString("");
    EXPECT_EQ(Stored(data, TWhich::Exif), "(missing)");
}

TEST(ExifVersions, AssignCopiesTheWholeVersionOrRemovesTheTag) {
    TExifData source;
    Put(source, TWhich::Exif, Undefined, "0221");
    TExifData target;
    Put(target, TWhich::Exif, Undefined, "0230");
    // The release is copied too: 2.21 stays 2.21.
    target.SetExifVersion(source.GetExifVersion());
    EXPECT_EQ(Stored(target, TWhich::Exif), "0221");

    // Any version may be the source; each keeps its own form.
    target.SetGPSVersion(source.GetExifVersion());
    EXPECT_EQ(Stored(target, TWhich::GPS), "\2\2\1\0"sv);

    TExifData missing;
    // Letters make the source read as missing, so assigning it removes the target's tag.
    Put(missing, TWhich::Exif, Undefined, "0A30");
    target.SetExifVersion(missing.GetExifVersion());
    EXPECT_EQ(Stored(target, TWhich::Exif), "(missing)");
    // A null source removes the tag, as a missing one does.
    target.GetGPSVersion().Assign(nullptr);
    EXPECT_EQ(Stored(target, TWhich::GPS), "(missing)");
}
