// The three resolutions of the EXIF container: their text, the unit's
// default, their XMP mirrors and copying one into another.
#include "kestrix/exif/ExifData.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "support/ExifValueObjects.h"

#include <gtest/gtest.h>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;

namespace {

// Short names for the three sections that the resolutions below read.
constexpr auto General = TExifSectionKind::esGeneral;
constexpr auto Details = TExifSectionKind::esDetails;
constexpr auto Thumbnail = TExifSectionKind::esThumbnail;

// Y is written to tag ID first + 1, so first must be an X tag whose Y partner has the next ID. A
// negative unit writes no unit tag. The details section takes the focal-plane unit tag, and the
// other sections take ttResolutionUnit.
void PutResolution(TExifData& data, TExifSectionKind kind, TTiffTagID first,
                   TTiffLongWordFraction x, TTiffLongWordFraction y, int unit) {
    PutRationals(data, kind, first, {x});
    PutRationals(data, kind, static_cast<TTiffTagID>(first + 1), {y});
    if (unit >= 0) {
        const TTiffTagID unitID =
            kind == Details ? TagIDs::ttFocalPlaneResolutionUnit : TagIDs::ttResolutionUnit;
        PutTag<std::uint16_t>(data, kind, unitID, TTiffDataType::tdShort,
                              {static_cast<std::uint16_t>(unit)});
    }
}

// Besides the three TIFF properties, the packet holds a lower-case "xresolution" duplicate, so the
// assign test can check that the duplicate is updated and later removed along with them.
const std::string TiffSchemaPacket =
    "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
    "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
    "<rdf:Description rdf:about='' xmlns:tiff='http://ns.adobe.com/tiff/1.0/'>"
    "<tiff:XResolution>72</tiff:XResolution><tiff:YResolution>72</tiff:YResolution>"
    "<tiff:ResolutionUnit>2</tiff:ResolutionUnit><tiff:xresolution>72</tiff:xresolution>"
    "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";

} // namespace

TEST(ExifResolutions, TextAndUnit) {
    struct TCase {
        const char* Name;
        TTiffLongWordFraction X, Y;
        int Unit; // -1: no unit tag
        TExifResolutionUnit Expected;
        const char* Text;
    };
    using enum TExifResolutionUnit;
    // Y {236, 2} keeps its own fraction for GetY yet prints as 118, its quotient. Unit 1 maps to
    // ruNone and drops the unit marks. 1/3 prints with six decimals, and a zero denominator prints
    // as 0.
    const TCase cases[] = {
        {"inches", {300, 1}, {300, 1}, 2, ruInch, "300\" x 300\""},
        {"centimetres", {118, 1}, {236, 2}, 3, ruCentimetre, "118cm x 118cm"},
        {"no unit", {72, 1}, {96, 1}, 1, ruNone, "72 x 96"},
        // TIFF and EXIF make a missing unit inches.
        {"unit missing", {72, 1}, {72, 1}, -1, ruInch, "72\" x 72\""},
        {"fractions", {1, 3}, {0, 1}, 2, ruInch, "0.333333\" x 0\""},
        {"zero denominator", {72, 0}, {72, 1}, 2, ruInch, "0\" x 72\""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TExifData data;
        PutResolution(data, General, TagIDs::ttXResolution, c.X, c.Y, c.Unit);
        const TCustomExifResolution& resolution = data.GetResolution();
        EXPECT_EQ(resolution.GetX(), c.X);
        EXPECT_EQ(resolution.GetY(), c.Y);
        EXPECT_EQ(resolution.GetUnit(), c.Expected);
        EXPECT_EQ(resolution.ToString(), c.Text);
        // Every case here, the zero denominator included, counts as present and valid.
        EXPECT_FALSE(resolution.MissingOrInvalid());
    }
}

TEST(ExifResolutions, EachReadsItsOwnSection) {
    TExifData data;
    PutResolution(data, General, TagIDs::ttXResolution, {72, 1}, {72, 1}, 2);
    // The thumbnail's unit 3 makes it read as centimetres, while the focal-plane resolution has no
    // unit tag and falls back to inches.
    PutResolution(data, Thumbnail, TagIDs::ttXResolution, {96, 1}, {96, 1}, 3);
    PutResolution(data, Details, TagIDs::ttFocalPlaneXResolution, {3000, 1}, {3000, 1}, -1);
    EXPECT_EQ(data.GetResolution().ToString(), "72\" x 72\"");
    EXPECT_EQ(data.GetThumbnailResolution().ToString(), "96cm x 96cm");
    EXPECT_EQ(data.GetFocalPlaneResolution().ToString(), "3000\" x 3000\"");
    EXPECT_EQ(data.GetFocalPlaneResolution().GetUnit(), TExifResolutionUnit::ruInch);
    // The thumbnail resolution is bound to the thumbnail section object itself, not to a copy.
    EXPECT_EQ(&data.GetThumbnailResolution().GetSection(), &data.GetSection(Thumbnail));
}

// A resolution counts as present only when both X and Y are unsigned rationals; X alone, or a
// signed-rational Y, counts as missing, and a missing one gives empty text.
TEST(ExifResolutions, MissingUnlessBothAreRationals) {
    struct TCase {
        const char* Name;
        void (*Put)(TExifData&);
        bool Missing;
    };
    const TCase cases[] = {
        {"nothing", [](TExifData&) {}, true},
        {"X only",
         [](TExifData& d) {
             PutRationals(d, General, TagIDs::ttXResolution, {{72, 1}});
         },
         true},
        {"both",
         [](TExifData& d) {
             PutResolution(d, General, TagIDs::ttXResolution, {72, 1}, {72, 1}, -1);
         },
         false},
        {"signed Y",
         [](TExifData& d) {
             PutRationals(d, General, TagIDs::ttXResolution, {{72, 1}});
             PutRationals(d, General, TagIDs::ttYResolution, {{72, 1}}, TTiffDataType::tdSRational);
         },
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TExifData data;
        c.Put(data);
        EXPECT_EQ(data.GetResolution().MissingOrInvalid(), c.Missing);
        if (c.Missing) {
            EXPECT_EQ(data.GetResolution().ToString(), "");
        }
    }
}

TEST(ExifResolutions, SettersMirrorIntoTheirSchema) {
    TExifData data;
    // xwAlwaysUpdate makes the setters write XMP properties even though the packet starts with
    // none.
    data.SetXMPWritePolicy(TXMPWritePolicy::xwAlwaysUpdate);
    data.GetResolution().SetX({300, 1});
    data.GetResolution().SetY({600, 2});
    data.GetResolution().SetUnit(TExifResolutionUnit::ruCentimetre);
    EXPECT_EQ(XMPValueOf(data, TXMPNamespace::xsTIFF, "XResolution"), "300");
    // The XMP text keeps the fraction as written: 600/2 stays "600/2", while a denominator of 1
    // gives the bare "300".
    EXPECT_EQ(XMPValueOf(data, TXMPNamespace::xsTIFF, "YResolution"), "600/2");
    EXPECT_EQ(XMPValueOf(data, TXMPNamespace::xsTIFF, "ResolutionUnit"), "3");
    const TExifTag* const unit = data.GetSection(General).Find(TagIDs::ttResolutionUnit);
    ASSERT_NE(unit, nullptr);
    // SetUnit creates the unit tag as one SHORT when it was absent.
    EXPECT_EQ(unit->GetDataType(), TTiffDataType::tdShort);
    EXPECT_EQ(unit->GetElementCount(), 1);
    // XMP knows inches and centimetres only.
    data.GetResolution().SetUnit(TExifResolutionUnit::ruNone);
    // ruNone stays in the EXIF tag even though its XMP property is removed.
    EXPECT_EQ(data.GetResolution().GetUnit(), TExifResolutionUnit::ruNone);
    EXPECT_EQ(XMPValueOf(data, TXMPNamespace::xsTIFF, "ResolutionUnit"), "(missing)");

    data.GetFocalPlaneResolution().SetX({4000, 1});
    // Focal-plane values mirror into the exif namespace, not the TIFF one.
    EXPECT_EQ(XMPValueOf(data, TXMPNamespace::xsExif, "FocalPlaneXResolution"), "4000");
    data.GetFocalPlaneResolution().SetUnit(TExifResolutionUnit::ruInch);
    EXPECT_EQ(XMPValueOf(data, TXMPNamespace::xsExif, "FocalPlaneResolutionUnit"), "2");

    // The thumbnail has no XMP form.
    const std::string before = data.GetXMPPacket().GetRawXML();
    data.GetThumbnailResolution().SetX({72, 1});
    data.GetThumbnailResolution().SetUnit(TExifResolutionUnit::ruInch);
    // The raw XML is compared before and after, so any change to the packet at all would fail the
    // check.
    EXPECT_EQ(data.GetXMPPacket().GetRawXML(), before);
}

TEST(ExifResolutions, AssignCopiesOrRemovesTheThreeTagsAndTheirXMP) {
    TExifData source;
    PutResolution(source, General, TagIDs::ttXResolution, {300, 1}, {300, 1}, 3);
    TExifData target;
    target.GetXMPPacket().SetRawXML(TiffSchemaPacket);
    PutResolution(target, General, TagIDs::ttXResolution, {72, 1}, {72, 1}, 2);
    int changes = 0;
    // The whole assignment must fire OnChange once, not once per tag written.
    target.SetOnChange([&](TCustomExifData&) { ++changes; });
    target.SetResolution(source.GetResolution());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(target.GetResolution().ToString(), "300cm x 300cm");
    EXPECT_EQ(XMPValueOf(target, TXMPNamespace::xsTIFF, "XResolution"), "300");
    // The lower-case duplicate from TiffSchemaPacket is updated along with XResolution.
    EXPECT_EQ(XMPValueOf(target, TXMPNamespace::xsTIFF, "xresolution"), "300");
    EXPECT_EQ(XMPValueOf(target, TXMPNamespace::xsTIFF, "ResolutionUnit"), "3");

    // The source has no unit: the copy has none either, so both read inches.
    TExifData noUnit;
    PutResolution(noUnit, Thumbnail, TagIDs::ttXResolution, {96, 1}, {96, 1}, -1);
    // The source may belong to another section; its values go into the target's general section.
    target.SetResolution(noUnit.GetThumbnailResolution());
    // The unit tag holding 3 from the first assignment is removed rather than kept, so the copy
    // matches its unit-less source.
    EXPECT_EQ(target.GetSection(General).Find(TagIDs::ttResolutionUnit), nullptr);
    EXPECT_EQ(target.GetResolution().ToString(), "96\" x 96\"");
    EXPECT_EQ(XMPValueOf(target, TXMPNamespace::xsTIFF, "ResolutionUnit"), "(missing)");

    // A missing resolution removes the tags and the TIFF properties.
    TExifData missing;
    // A fresh container has no resolution tags, so assigning its resolution counts as assigning a
    // missing one.
    target.SetResolution(missing.GetResolution());
    for (const TTiffTagID id :
         {TagIDs::ttXResolution, TagIDs::ttYResolution, TagIDs::ttResolutionUnit}) {
        EXPECT_EQ(target.GetSection(General).Find(id), nullptr) << id;
    }
    for (const char* name : {"XResolution", "YResolution", "ResolutionUnit", "xresolution"}) {
        EXPECT_EQ(XMPValueOf(target, TXMPNamespace::xsTIFF, name), "(missing)") << name;
    }
}
