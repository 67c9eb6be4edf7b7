// The value objects against exiftool: values exiftool writes (flash modes,
// versions, resolutions with units, ISO lists, GPS coordinates with their
// references) read as `exiftool -n` reports them, also on the camera corpus;
// the tags written here are the tags exiftool writes for the same values; and
// the XMP written here reads back in exiftool as written, with no new
// warning from `exiftool -validate`.
#include "ExiftoolListing.h"
#include "kestrix/exif/ExifData.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "kestrix/platform/Text.h"
#include "support/ExifOwner.h"
#include "support/ExifValueObjects.h"
#include "support/Interop.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;
using namespace InteropSupport;
namespace fs = std::filesystem;

namespace {

// exiftool -j -n -a -G1 -D, keyed "Group:ID" (numeric IDs) or "Group:Name".
std::map<std::string, TToolValue> ExiftoolValues(const fs::path& file) {
    // -j gives JSON, -n numbers instead of printed forms, -a duplicate tags, -G1 the directory
    // group and -D numeric tag IDs. Stderr is dropped.
    const std::string json =
        RunAndCapture("exiftool -j -n -a -G1 -D " + Quoted(file), StdErr::Discard);
    // Each value is indexed twice, by "Group:ID" and by "Group:Name". try_emplace keeps the first
    // value when -a reports a tag twice under the same key.
    std::map<std::string, TToolValue> values;
    for (const TToolValue& value : TToolJsonReader(json).Read()) {
        values.try_emplace(value.Group + ":" + std::to_string(value.ID), value);
        values.try_emplace(value.Group + ":" + value.Name, value);
    }
    return values;
}

// Gives a pointer into the map, or nullptr when exiftool did not report the key.
const TToolValue* Find(const std::map<std::string, TToolValue>& values, const std::string& key) {
    const auto found = values.find(key);
    return found != values.end() ? &found->second : nullptr;
}

// std::stod throws when the text does not begin with a number, so callers check IsNumber where a
// value may be text.
double Number(const TToolValue& value) {
    return std::stod(value.Value);
}

// The tolerance is relative for values above 1 and absolute below. For example, expected 4000
// allows 0.004 and expected 0.5 allows 1e-6.
void ExpectNear(long double ours, const TToolValue& theirs) {
    const double expected = Number(theirs);
    EXPECT_NEAR(static_cast<double>(ours), expected, 1e-6 * std::max(1.0, std::abs(expected)))
        << theirs.Group << ":" << theirs.Name;
}

// exiftool shows "0230" for ExifVersion and "2 3 0 0" for GPSVersionID; our
// text is "2.30". Empty for what is no version of digits.
std::string VersionText(const std::string& shown, bool numbers) {
    // Collects digits either from space-separated numbers or from single characters. For example,
    // "0230" gives 0,2,3,0 and, after its leading 0 is dropped, "2.30". "2 3 0 0" gives 2,3,0,0
    // and also "2.30".
    std::vector<int> digits;
    if (numbers) {
        std::istringstream in(shown);
        for (int n = 0; in >> n;) {
            digits.push_back(n);
        }
    } else {
        for (const char c : shown) {
            if (c < '0' || c > '9') {
                return {};
            }
            digits.push_back(c - '0');
        }
        // Text versions must be exactly four digits with a leading zero.
        if (digits.size() != 4 || digits[0] != 0) {
            return {};
        }
        digits.erase(digits.begin());
    }
    // At least three digits remain, the first between 1 and 9. "0100" therefore becomes "1.00",
    // and "0000" gives empty text.
    if (digits.size() < 3 || digits[0] < 1 || digits[0] > 9 || digits[1] > 9 || digits[2] > 9) {
        return {};
    }
    return Format("%d.%d%d", digits[0], digits[1], digits[2]);
}

// One resolution value object: its getter as a member-function pointer, the exiftool group, and
// the tag IDs of X, Y and the unit.
struct TResolutionKeys {
    TCustomExifResolution& (TCustomExifData::*Get)() const;
    const char* Group;
    int XID, YID, UnitID;
};

// Compares every value object with what exiftool reports of the file; gives
// the number of values compared.
int ExpectValueObjectsAsExiftoolReports(TExifData& data, const fs::path& file) {
    const auto values = ExiftoolValues(file);
    int compared = 0;

    TExifSection& details = data.GetSection(TExifSectionKind::esDetails);
    // The flash is compared when exiftool reports a number. Otherwise the container must not hold
    // the flash tag.
    if (const TToolValue* flash = Find(values, "ExifIFD:37385"); flash && flash->IsNumber) {
        EXPECT_EQ(data.GetFlash().GetBitSet(), std::stoi(flash->Value));
        ++compared;
    } else {
        EXPECT_EQ(details.Find(TagIDs::ttFlash), nullptr);
    }
    if (const TToolValue* energy = Find(values, "ExifIFD:41483"); energy && energy->IsNumber) {
        // Strobe energy is compared as the quotient of its fraction.
        ExpectNear(data.GetFlash().GetStrobeEnergy().Quotient(), *energy);
        ++compared;
    }

    // GPS is the only entry whose version exiftool shows as space-separated numbers; the others
    // are digit strings.
    const struct {
        TCustomExifVersion& (TCustomExifData::*Get)() const;
        const char* Key;
        bool Numbers;
    } versions[] = {
        {&TCustomExifData::GetExifVersion, "ExifIFD:36864", false},
        {&TCustomExifData::GetFlashPixVersion, "ExifIFD:40960", false},
        {&TCustomExifData::GetInteropVersion, "InteropIFD:2", false},
        {&TCustomExifData::GetGPSVersion, "GPS:0", true},
    };
    for (const auto& version : versions) {
        const TToolValue* const shown = Find(values, version.Key);
        const std::string ours = (data.*version.Get)().GetAsString();
        // When exiftool reports no version, our text must be empty too.
        if (shown == nullptr) {
            EXPECT_EQ(ours, "") << version.Key;
            continue;
        }
        // Versions exiftool shows in another form are not compared.
        if (const std::string expected = VersionText(shown->Value, version.Numbers);
            !expected.empty()) {
            EXPECT_EQ(ours, expected) << version.Key;
            ++compared;
        }
    }

    // IFD0 and IFD1 use the same tag IDs and differ only by group. The focal-plane resolution
    // lives in the EXIF directory under its own IDs.
    const TResolutionKeys resolutions[] = {
        {&TCustomExifData::GetResolution, "IFD0", 282, 283, 296},
        {&TCustomExifData::GetThumbnailResolution, "IFD1", 282, 283, 296},
        {&TCustomExifData::GetFocalPlaneResolution, "ExifIFD", 41486, 41487, 41488},
    };
    for (const TResolutionKeys& keys : resolutions) {
        SCOPED_TRACE(keys.Group);
        const TCustomExifResolution& resolution = (data.*keys.Get)();
        const std::string group = std::string(keys.Group) + ":";
        const TToolValue* const x = Find(values, group + std::to_string(keys.XID));
        const TToolValue* const y = Find(values, group + std::to_string(keys.YID));
        if (x != nullptr && y != nullptr && x->IsNumber && y->IsNumber) {
            ExpectNear(resolution.GetX().Quotient(), *x);
            ExpectNear(resolution.GetY().Quotient(), *y);
            ++compared;
        }
        const TToolValue* const unit = Find(values, group + std::to_string(keys.UnitID));
        if (unit != nullptr && unit->IsNumber) {
            // The unit enumerator's value is the stored unit number, so it is compared as an
            // integer.
            EXPECT_EQ(static_cast<int>(resolution.GetUnit()), std::stoi(unit->Value));
            ++compared;
        } else if (unit == nullptr) {
            EXPECT_EQ(resolution.GetUnit(), TExifResolutionUnit::ruInch);
        }
    }

    // ISO speeds are compared as a list. Ours is comma-separated and exiftool's space-separated,
    // hence the replace.
    if (const TToolValue* iso = Find(values, "ExifIFD:34855")) {
        const TExifTag* const tag = details.Find(TagIDs::ttISOSpeedRatings);
        EXPECT_NE(tag, nullptr);
        // Only a SHORT tag is read as a list. With any other type our text must be empty.
        if (tag != nullptr && tag->GetDataType() == TTiffDataType::tdShort) {
            std::string ours = data.GetISOSpeedRatings().GetAsString();
            std::replace(ours.begin(), ours.end(), ',', ' ');
            EXPECT_EQ(ours, iso->Value);
            ++compared;
        } else {
            EXPECT_EQ(data.GetISOSpeedRatings().GetAsString(), "");
        }
    }

    // Maps the reference to its letter; any other direction becomes '\0'.
    const auto latitude = [](TGPSLatitudeRef r) {
        return r == TGPSLatitudeRef::ltNorth ? 'N' : r == TGPSLatitudeRef::ltSouth ? 'S' : '\0';
    };
    const auto longitude = [](TGPSLongitudeRef r) {
        return r == TGPSLongitudeRef::lnWest ? 'W' : r == TGPSLongitudeRef::lnEast ? 'E' : '\0';
    };
    const struct {
        const TGPSCoordinate& Coordinate;
        char Direction;
        std::string_view Letters;
    } coordinates[] = {
        {data.GetGPSLatitude(), latitude(data.GetGPSLatitude().GetDirection()), "NS"},
        {data.GetGPSLongitude(), longitude(data.GetGPSLongitude().GetDirection()), "EW"},
        {data.GetGPSDestLatitude(), latitude(data.GetGPSDestLatitude().GetDirection()), "NS"},
        {data.GetGPSDestLongitude(), longitude(data.GetGPSDestLongitude().GetDirection()), "EW"},
    };
    // Each coordinate's degrees, minutes and seconds fold into decimal degrees. With -n, exiftool
    // gives GPS-directory coordinates unsigned, with the sign left to the reference tag.
    for (const auto& [coordinate, direction, letters] : coordinates) {
        SCOPED_TRACE(coordinate.GetTagID());
        const TToolValue* const value =
            Find(values, "GPS:" + std::to_string(coordinate.GetTagID()));
        // Compared only when degrees and minutes are valid. For example, 51° 30′ 2.5″ gives 51 +
        // 0.5 + 0.000694 = 51.500694.
        if (value != nullptr && value->IsNumber && !coordinate.GetDegrees().MissingOrInvalid() &&
            !coordinate.GetMinutes().MissingOrInvalid()) {
            ExpectNear(coordinate.GetDegrees().Quotient() +
                           coordinate.GetMinutes().Quotient() / 60 +
                           coordinate.GetSeconds().Quotient() / 3600,
                       *value);
            ++compared;
        }
        const TToolValue* const ref =
            Find(values, "GPS:" + std::to_string(coordinate.GetRefTagID()));
        // The reference counts only as a single letter, upper-cased, belonging to the axis's pair.
        // Anything else means our direction must be none.
        const char shown =
            ref != nullptr && ref->Value.size() == 1
                ? static_cast<char>(std::toupper(static_cast<unsigned char>(ref->Value[0])))
                : '\0';
        if (shown != '\0' && letters.find(shown) != std::string_view::npos) {
            EXPECT_EQ(direction, shown);
            ++compared;
        } else {
            EXPECT_EQ(direction, '\0');
        }
    }
    return compared;
}

// ImageMagick's convert makes the blank image that exiftool then writes into.
bool ToolsInstalled() {
    return ToolInstalled("exiftool") && ToolInstalled("convert");
}

// A small image (JPEG unless told otherwise) with the EXIF exiftool writes for
// the given arguments.
fs::path ExiftoolFile(const fs::path& folder, const std::string& name, const std::string& args,
                      const std::string& extension = ".jpg") {
    // An old file is removed first, so each call starts from a fresh 8×8 gray image.
    // -overwrite_original leaves no backup copy in the folder.
    const fs::path file = folder / (name + extension);
    fs::remove(file);
    const std::string command = "convert -size 8x8 xc:gray " + Quoted(file) +
                                " && exiftool -q -overwrite_original " + args + " " + Quoted(file);
    EXPECT_TRUE(RunTool(command)) << command;
    return file;
}

struct TRecipe {
    const char* Name;
    std::string Args;
};

// Files are numbered from 1 in this order, so "1.jpg" in the first test is the first recipe.
// Flash#=25 sets the raw value: fired (1) plus auto mode (3 << 3 = 24).
const TRecipe Recipes[] = {
    {"auto flash, energy, versions, inches, two ISO values, camera position",
     "-ExifByteOrder=MM -ExifIFD:Flash#=25 -FlashEnergy=12.5 -ExifVersion=0230"
     " -FlashpixVersion=0100 -InteropIndex=R98 -InteropVersion=0100 -GPSVersionID=2.3.0.0"
     " -XResolution=300 -YResolution=300 -ResolutionUnit=inches -ISO='100 200'"
     " -GPSLatitude=51.5006944 -GPSLatitudeRef=N -GPSLongitude=0.1278 -GPSLongitudeRef=W"
     " -FocalPlaneXResolution=4000 -FocalPlaneYResolution=4000 -FocalPlaneResolutionUnit=cm"},
    {"no flash, centimetres, thumbnail resolution, destination",
     "-ExifByteOrder=II -ExifIFD:Flash#=0 -ExifVersion=0221 -GPSVersionID=2.2.0.0"
     " -XResolution=118 -YResolution=59 -ResolutionUnit=cm -ISO=3200"
     " -IFD1:XResolution=72 -IFD1:YResolution=72 -IFD1:ResolutionUnit=inches"
     " -GPSLatitude='33 52 7.68' -GPSLatitudeRef=S -GPSLongitude='151 12 33.48'"
     " -GPSLongitudeRef=E -GPSDestLatitude=48.8584 -GPSDestLatitudeRef=N"
     " -GPSDestLongitude=2.2945 -GPSDestLongitudeRef=E"},
    {"red eye, return detected, no unit",
     "-ExifIFD:Flash#=95 -ExifVersion=0232 -XResolution=72 -YResolution=72"
     " -ResolutionUnit=none"},
    {"compulsory suppression", "-ExifIFD:Flash#=16 -ExifVersion=0220"},
    {"no flash function", "-ExifByteOrder=II -ExifIFD:Flash#=32"},
    {"compulsory fire, red eye", "-ExifIFD:Flash#=73"},
    {"return not detected", "-ExifIFD:Flash#=5 -ISO='50 100 200'"},
};

} // namespace

TEST(ExifValueObjectsInterop, ValuesExiftoolWritesReadAsItReportsThem) {
    if (!ToolsInstalled()) {
        GTEST_SKIP() << "needs exiftool and ImageMagick";
    }
    const fs::path folder = FreshScratchFolder("exif-value-objects-read");
    int index = 0;
    for (const TRecipe& recipe : Recipes) {
        SCOPED_TRACE(recipe.Name);
        // The recipe's file is created and loaded on each pass.
        const fs::path file = ExiftoolFile(folder, std::to_string(++index), recipe.Args);
        TExifData data;
        ASSERT_TRUE(data.LoadFromGraphic(file.string()));
        // Each file must yield at least two compared values, so a recipe that compares nothing
        // fails.
        EXPECT_GE(ExpectValueObjectsAsExiftoolReports(data, file), 2);
    }
    // A few values by hand, so that a shared misreading cannot pass.
    TExifData first;
    // Reloads the first recipe's file to check a few values directly rather than through the
    // shared comparison.
    ASSERT_TRUE(first.LoadFromGraphic((folder / "1.jpg").string()));
    EXPECT_TRUE(first.GetFlash().GetFired());
    EXPECT_EQ(first.GetFlash().GetMode(), TExifFlashMode::efAuto);
    EXPECT_EQ(first.GetExifVersion().GetAsString(), "2.30");
    EXPECT_EQ(first.GetGPSVersion().GetAsString(), "2.30");
    EXPECT_EQ(first.GetResolution().ToString(), "300\" x 300\"");
    EXPECT_EQ(first.GetISOSpeedRatings().GetItem(1), 200);
    EXPECT_EQ(first.GetGPSLongitude().GetDirection(), TGPSLongitudeRef::lnWest);
}

// Values set here through the value objects must produce tags identical in type, count and bytes
// to what exiftool writes for the same values.
TEST(ExifValueObjectsInterop, TagsWrittenHereAreTheTagsExiftoolWrites) {
    if (!ToolsInstalled()) {
        GTEST_SKIP() << "needs exiftool and ImageMagick";
    }
    const fs::path folder = FreshScratchFolder("exif-value-objects-tags");
    const fs::path file =
        ExiftoolFile(folder, "exiftool",
                     "-ExifIFD:Flash#=0 -ExifVersion=0230 -FlashpixVersion=0100 -InteropIndex=R98"
                     " -InteropVersion=0100 -GPSVersionID=2.3.0.0 -XResolution=300 -YResolution=300"
                     " -ResolutionUnit=cm -ISO='100 200' -GPSLatitude='51 30 2.5' -GPSLatitudeRef=S"
                     " -GPSDestLongitude='0 7 40.08' -GPSDestLongitudeRef=W");
    TExifData theirs;
    ASSERT_TRUE(theirs.LoadFromGraphic(file.string()));

    TExifData ours;
    ours.GetFlash().SetBitSet(0);
    ours.GetExifVersion().SetAsString("2.30");
    ours.GetFlashPixVersion().SetAsString("1.00");
    ours.GetInteropVersion().SetAsString("1.00");
    ours.GetGPSVersion().SetAsString("2.30");
    ours.GetResolution().SetX({300, 1});
    ours.GetResolution().SetY({300, 1});
    ours.GetResolution().SetUnit(TExifResolutionUnit::ruCentimetre);
    // Our list syntax is comma-separated, unlike exiftool's space-separated argument.
    ours.GetISOSpeedRatings().SetAsString("100,200");
    // exiftool's rationals for the seconds; the shape is what is compared.
    ours.GetGPSLatitude().Assign(51u, 30u, theirs.GetGPSLatitude().GetSeconds(),
                                 TGPSLatitudeRef::ltSouth);
    ours.GetGPSDestLongitude().Assign(0u, 7u, theirs.GetGPSDestLongitude().GetSeconds(),
                                      TGPSLongitudeRef::lnWest);

    const struct {
        TExifSectionKind Kind;
        TTiffTagID ID;
    } tags[] = {
        {TExifSectionKind::esDetails, TagIDs::ttFlash},
        {TExifSectionKind::esDetails, TagIDs::ttExifVersion},
        {TExifSectionKind::esDetails, TagIDs::ttFlashPixVersion},
        {TExifSectionKind::esInterop, TagIDs::ttInteropVersion},
        {TExifSectionKind::esGPS, TagIDs::ttGPSVersionID},
        {TExifSectionKind::esGeneral, TagIDs::ttXResolution},
        {TExifSectionKind::esGeneral, TagIDs::ttYResolution},
        {TExifSectionKind::esGeneral, TagIDs::ttResolutionUnit},
        {TExifSectionKind::esDetails, TagIDs::ttISOSpeedRatings},
        {TExifSectionKind::esGPS, TagIDs::ttGPSLatitudeRef},
        {TExifSectionKind::esGPS, TagIDs::ttGPSLatitude},
        {TExifSectionKind::esGPS, TagIDs::ttGPSDestLongitudeRef},
        {TExifSectionKind::esGPS, TagIDs::ttGPSDestLongitude},
    };
    // Both files must hold each tag. Type, element count and raw bytes then have to match exactly.
    for (const auto& t : tags) {
        SCOPED_TRACE(Format("tag 0x%04X", t.ID));
        const TExifTag* const mine = ours.GetSection(t.Kind).Find(t.ID);
        const TExifTag* const tool = theirs.GetSection(t.Kind).Find(t.ID);
        ASSERT_NE(mine, nullptr);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(mine->GetDataType(), tool->GetDataType());
        EXPECT_EQ(mine->GetElementCount(), tool->GetElementCount());
        EXPECT_EQ(BytesOf(*mine), BytesOf(*tool));
    }
}

TEST(ExifValueObjectsInterop, XMPWrittenHereReadsBackInExiftoolAsWritten) {
    if (!ToolsInstalled()) {
        GTEST_SKIP() << "needs exiftool and ImageMagick";
    }
    const fs::path folder = FreshScratchFolder("exif-value-objects-xmp");
    const fs::path base = folder / "base.jpg";
    ASSERT_TRUE(RunTool("convert -size 8x8 xc:gray " + Quoted(base)));
    const fs::path file = folder / "mirrored.jpg";
    // The untouched base stays beside the copy so that its warnings form the baseline.
    fs::copy_file(base, file);

    TExifData data;
    data.SetXMPWritePolicy(TXMPWritePolicy::xwAlwaysUpdate);
    // 0x19 = 25: fired plus auto mode. exiftool reports this below as FlashFired true and
    // FlashMode 3.
    data.GetFlash().SetBitSet(0x19);
    // 25/2 gives FlashEnergy 12.5.
    data.GetFlash().SetStrobeEnergy({25, 2});
    data.GetResolution().SetX({300, 1});
    data.GetResolution().SetY({150, 1});
    data.GetResolution().SetUnit(TExifResolutionUnit::ruCentimetre);
    data.GetFocalPlaneResolution().SetX({4000, 1});
    data.GetFocalPlaneResolution().SetY({4000, 1});
    data.GetFocalPlaneResolution().SetUnit(TExifResolutionUnit::ruInch);
    data.GetISOSpeedRatings().SetAsString("100,200");
    data.GetGPSLatitude().Assign(51u, 30u, TTiffLongWordFraction(5, 2), TGPSLatitudeRef::ltNorth);
    data.GetGPSLongitude().Assign(0u, 7u, TTiffLongWordFraction(4008, 100),
                                  TGPSLongitudeRef::lnWest);
    data.GetGPSDestLatitude().Assign(33u, 52u, 8u, TGPSLatitudeRef::ltSouth);
    // The expectation below reads TFixedDecimal{335000} as 33.5 seconds.
    data.GetGPSDestLongitude().Assign(151u, 12u, TFixedDecimal{335000}, TGPSLongitudeRef::lnEast);
    // Only the XMP packet is saved into the file, so exiftool's XMP groups see what the mirrors
    // hold.
    data.GetXMPPacket().SaveToGraphic(file.string());

    const auto values = ExiftoolValues(file);
    const auto expect = [&](const std::string& key, const std::string& expected) {
        const TToolValue* const value = Find(values, key);
        ASSERT_NE(value, nullptr) << key;
        EXPECT_EQ(value->Value, expected) << key;
    };
    const auto expectNumber = [&](const std::string& key, double expected) {
        const TToolValue* const value = Find(values, key);
        ASSERT_NE(value, nullptr) << key;
        EXPECT_NEAR(Number(*value), expected, 1e-7) << key;
    };
    expect("XMP-exif:FlashFired", "true");
    expect("XMP-exif:FlashFunction", "false");
    expect("XMP-exif:FlashMode", "3");
    expect("XMP-exif:FlashRedEyeMode", "false");
    expect("XMP-exif:FlashReturn", "0");
    expectNumber("XMP-exif:FlashEnergy", 12.5);
    expectNumber("XMP-tiff:XResolution", 300);
    expectNumber("XMP-tiff:YResolution", 150);
    // Centimetres appear as 3 and inches as 2 in the XMP resolution units.
    expect("XMP-tiff:ResolutionUnit", "3");
    expectNumber("XMP-exif:FocalPlaneXResolution", 4000);
    expect("XMP-exif:FocalPlaneResolutionUnit", "2");
    expect("XMP-exif:ISO", "[100,200]");
    // exiftool gives XMP coordinates signed: south and west are negative.
    expectNumber("XMP-exif:GPSLatitude", 51 + 30 / 60.0 + 2.5 / 3600);
    expectNumber("XMP-exif:GPSLongitude", -(7 / 60.0 + 40.08 / 3600));
    expectNumber("XMP-exif:GPSDestLatitude", -(33 + 52 / 60.0 + 8 / 3600.0));
    expectNumber("XMP-exif:GPSDestLongitude", 151 + 12 / 60.0 + 33.5 / 3600);

    // Every warning about the file with our XMP was there before it.
    const std::set<std::string> before = ExiftoolWarnings(base);
    for (const std::string& line : ExiftoolWarnings(file)) {
        EXPECT_TRUE(before.contains(line)) << line;
    }
}

namespace {

// A value written here, as `exiftool -n` shows it in the saved file: a number
// (compared to within rounding) or a text.
struct TShownValue {
    const char* Key;
    std::string Shown;
};

// One write scenario: a name for the trace, an edit applied to a loaded file, and what exiftool
// must then show.
struct TWriteCase {
    const char* Name;
    std::function<void(TExifData&)> Write;
    std::vector<TShownValue> Expected;
};

void ExpectShown(const std::map<std::string, TToolValue>& values, const TShownValue& expected) {
    const TToolValue* const value = Find(values, expected.Key);
    ASSERT_NE(value, nullptr) << expected.Key << " is missing";
    std::size_t used = 0;
    double number = 0;
    try {
        // used stays 0 when the text is not a number at all, which sends the case to the text
        // comparison.
        number = std::stod(expected.Shown, &used);
    } catch (const std::invalid_argument&) {
    }
    // Numbers are compared only when the whole expected text parsed. "2 3 0 0" parses just "2",
    // and "N" parses nothing, so both are compared as text.
    if (value->IsNumber && used == expected.Shown.size()) {
        EXPECT_NEAR(Number(*value), number, 1e-7 * std::max(1.0, std::abs(number))) << expected.Key;
    } else {
        EXPECT_EQ(value->Value, expected.Shown) << expected.Key;
    }
}

// The base files hold a full EXIF block with a flash that fired in
// compulsory-suppression mode (16), at 72 dpi, so that each write changes a
// value that is there or adds one that is not.
const char* const BaseTags =
    "-XResolution=72 -YResolution=72 -ResolutionUnit=inches -YCbCrPositioning=1"
    " -ExifVersion=0232 -ComponentsConfiguration='1 2 3 0' -FlashpixVersion=0100 -ColorSpace=1"
    " -ExifImageWidth=8 -ExifImageHeight=8 -ExifIFD:Flash#=16";

const TWriteCase WriteCases[] = {
    {"auto flash that fired, with its energy",
     [](TExifData& data) {
         // 0x19 replaces the base flash of 16, giving 25.
         data.GetFlash().SetBitSet(0x19);
         data.GetFlash().SetStrobeEnergy({25, 2});
     },
     {{"ExifIFD:Flash", "25"}, {"ExifIFD:FlashEnergy", "12.5"}}},
    {"no flash keeps the tag",
     [](TExifData& data) { data.GetFlash().SetBitSet(0); },
     {{"ExifIFD:Flash", "0"}}},
    {"flash bits one by one",
     [](TExifData& data) {
         TExifFlashInfo& flash = data.GetFlash();
         flash.SetFired(true);
         flash.SetMode(TExifFlashMode::efCompulsoryFire);
         flash.SetStrobeLight(TExifStrobeLight::esDetected);
         // Fired 1 + strobe return detected (3 << 1 = 6) + compulsory fire (1 << 3 = 8) + red eye
         // 64 = 79.
         flash.SetRedEyeReduction(true);
     },
     {{"ExifIFD:Flash", "79"}}},
    {"no flash function",
     [](TExifData& data) { data.GetFlash().SetPresent(false); },
     {{"ExifIFD:Flash", "48"}}},
    {"versions",
     [](TExifData& data) {
         data.GetExifVersion().SetAsString("2.30");
         data.GetFlashPixVersion().SetAsString("1.10");
         data.SetInteropTypeName("R98");
         data.GetInteropVersion().SetAsString("1.00");
         data.GetGPSVersion().SetAsString("2.30");
     },
     {{"ExifIFD:ExifVersion", "0230"},
      {"ExifIFD:FlashpixVersion", "0110"},
      {"InteropIFD:InteropIndex", "R98"},
      {"InteropIFD:InteropVersion", "0100"},
      {"GPS:GPSVersionID", "2 3 0 0"}}},
    {"resolutions in centimetres",
     [](TExifData& data) {
         data.GetResolution().SetX({118, 1});
         data.GetResolution().SetY({59, 1});
         data.GetResolution().SetUnit(TExifResolutionUnit::ruCentimetre);
         data.GetFocalPlaneResolution().SetX({4000, 1});
         // 8000/3 is kept as a fraction and compared within relative rounding against exiftool's
         // 2666.66666666667.
         data.GetFocalPlaneResolution().SetY({8000, 3});
         data.GetFocalPlaneResolution().SetUnit(TExifResolutionUnit::ruCentimetre);
     },
     {{"IFD0:XResolution", "118"},
      {"IFD0:YResolution", "59"},
      {"IFD0:ResolutionUnit", "3"},
      {"ExifIFD:FocalPlaneXResolution", "4000"},
      {"ExifIFD:FocalPlaneYResolution", "2666.66666666667"},
      {"ExifIFD:FocalPlaneResolutionUnit", "3"}}},
    {"resolution without a unit",
     [](TExifData& data) {
         data.GetResolution().SetX({300, 1});
         data.GetResolution().SetY({300, 1});
         data.GetResolution().SetUnit(TExifResolutionUnit::ruNone);
     },
     {{"IFD0:XResolution", "300"}, {"IFD0:ResolutionUnit", "1"}}},
    {"one ISO speed",
     [](TExifData& data) { data.GetISOSpeedRatings().SetAsString("400"); },
     {{"ExifIFD:ISO", "400"}}},
    {"ISO speed list",
     [](TExifData& data) { data.GetISOSpeedRatings().SetAsString("100,200"); },
     {{"ExifIFD:ISO", "100 200"}}},
    {"position with seconds, below sea level",
     [](TExifData& data) {
         data.GetGPSVersion().SetAsString("2.30");
         data.GetGPSLatitude().Assign(51u, 30u, TTiffLongWordFraction(5, 2),
                                      TGPSLatitudeRef::ltNorth);
         // The expected 0.1278 implies 40.08 seconds: 7/60 + 40.08/3600 = 0.11667 + 0.01113.
         data.GetGPSLongitude().Assign(0u, 7u, TFixedDecimal{400800}, TGPSLongitudeRef::lnWest);
         // 241/2 = 120.5 m, and reference 1 marks it below sea level.
         data.SetGPSAltitude({241, 2});
         data.SetGPSAltitudeRef(1);
     },
     {{"GPS:GPSLatitude", "51.5006944444444"},
      {"GPS:GPSLatitudeRef", "N"},
      {"GPS:GPSLongitude", "0.127800000000000"},
      {"GPS:GPSLongitudeRef", "W"},
      {"GPS:GPSAltitude", "120.5"},
      {"GPS:GPSAltitudeRef", "1"}}},
    // A GPS directory made here holds the version EXIF requires of it.
    {"position in degrees and minutes, destination",
     [](TExifData& data) {
         // Minutes of 105/2 = 52.5 with empty seconds give 33 + 52.5/60 = 33.875.
         data.GetGPSLatitude().Assign({33, 1}, {105, 2}, {}, TGPSLatitudeRef::ltSouth);
         data.GetGPSLongitude().Assign(151u, 12u, 33u, TGPSLongitudeRef::lnEast);
         data.GetGPSDestLatitude().Assign(48u, 51u, 30u, TGPSLatitudeRef::ltNorth);
         data.GetGPSDestLongitude().Assign(2u, 17u, 40u, TGPSLongitudeRef::lnEast);
         data.SetGPSAltitude({35, 1});
         data.SetGPSAltitudeRef(0);
     },
     {{"GPS:GPSVersionID", "2 3 0 0"},
      {"GPS:GPSLatitude", "33.875"},
      {"GPS:GPSLatitudeRef", "S"},
      {"GPS:GPSLongitude", "151.209166666667"},
      {"GPS:GPSLongitudeRef", "E"},
      {"GPS:GPSDestLatitude", "48.8583333333333"},
      {"GPS:GPSDestLatitudeRef", "N"},
      {"GPS:GPSDestLongitude", "2.29444444444444"},
      {"GPS:GPSDestLongitudeRef", "E"},
      {"GPS:GPSAltitude", "35"},
      {"GPS:GPSAltitudeRef", "0"}}},
};

// The warnings of `exiftool -validate` about a copy of `base` into which
// exiftool itself wrote the values: what its rules say of the values chosen
// (a TIFF file "requires" GPSProcessingMethod beside GPS tags), not of how
// they were written.
std::set<std::string> WarningsOfExiftoolWriting(const fs::path& base, const fs::path& twin,
                                                const std::vector<TShownValue>& values) {
    // The twin is overwritten on each call, so it always starts as a copy of the base.
    fs::copy_file(base, twin, fs::copy_options::overwrite_existing);
    std::string command = "exiftool -q -n -overwrite_original";
    // Each expected key and shown value becomes one single-quoted assignment. -n makes exiftool
    // take them as raw numbers, matching how they were read.
    for (const TShownValue& value : values) {
        command += " '-" + std::string(value.Key) + "=" + value.Shown + "'";
    }
    EXPECT_TRUE(RunTool(command + " " + Quoted(twin))) << command;
    return ExiftoolWarnings(twin);
}

} // namespace

TEST(ExifValueObjectsInterop, ValuesSavedHereReadBackInExiftoolAsWritten) {
    if (!ToolsInstalled()) {
        GTEST_SKIP() << "needs exiftool and ImageMagick";
    }
    const fs::path folder = FreshScratchFolder("exif-value-objects-saved");
    // The same cases run on a JPEG and a TIFF, each with its own base file.
    for (const std::string extension : {".jpg", ".tif"}) {
        const fs::path base = ExiftoolFile(folder, "base", BaseTags, extension);
        int index = 0;
        for (const TWriteCase& write : WriteCases) {
            SCOPED_TRACE(write.Name + (" in " + extension));
            const fs::path file = folder / (std::to_string(++index) + extension);
            // Each case starts from an untouched copy of the base, not from the previous case's
            // result.
            fs::copy_file(base, file, fs::copy_options::overwrite_existing);
            {
                TExifData data;
                ASSERT_TRUE(data.LoadFromGraphic(file.string()));
                write.Write(data);
                data.SaveToGraphic(file.string());
            }
            const auto values = ExiftoolValues(file);
            for (const TShownValue& expected : write.Expected) {
                ExpectShown(values, expected);
            }
            // A warning passes if the base already had it, or if exiftool raises it after writing
            // the same values itself.
            std::set<std::string> allowed = ExiftoolWarnings(base);
            allowed.merge(
                WarningsOfExiftoolWriting(base, folder / ("twin" + extension), write.Expected));
            for (const std::string& warning : ExiftoolWarnings(file)) {
                EXPECT_TRUE(allowed.contains(warning)) << warning;
            }
        }
    }
}

TEST(ExifValueObjectsInterop, CorpusReadsAsExiftoolReports) {
    const std::vector<TCorpusFile> files = CorpusImageFiles();
    if (files.empty() || !ToolInstalled("exiftool")) {
        GTEST_SKIP() << "needs the corpus and exiftool";
    }
    int loaded = 0;
    int compared = 0;
    for (const TCorpusFile& file : files) {
        SCOPED_TRACE(file.Name);
        TExifData data;
        try {
            // Files the container does not load are skipped and do not count toward the totals.
            if (!data.LoadFromGraphic(file.Path.string())) {
                continue;
            }
        } catch (const Exception&) {
            continue; // damaged on purpose; the container's own tests cover it
        }
        ++loaded;
        compared += ExpectValueObjectsAsExiftoolReports(data, file.Path);
    }
    // The totals guard against a corpus run that loads or compares almost nothing.
    EXPECT_GT(loaded, 80);
    EXPECT_GT(compared, 500);
}
