// The flash of the EXIF container: the bits of the flash value, writing them,
// the flash energy, and the XMP structure that mirrors them.
#include "kestrix/exif/ExifData.h"
#include "kestrix/exif/ExifErrors.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "support/ExifValueObjects.h"

#include <gtest/gtest.h>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;

namespace {

// Every flash tag in these tests lives in the details section.
constexpr auto Details = TExifSectionKind::esDetails;

// Stores the flash value as one SHORT element.
void PutFlash(TExifData& data, std::uint16_t value) {
    PutTag<std::uint16_t>(data, Details, TagIDs::ttFlash, TTiffDataType::tdShort, {value});
}

// Returns null when the details section has no flash tag.
const TExifTag* FlashTag(TExifData& data) {
    return data.GetSection(Details).Find(TagIDs::ttFlash);
}

} // namespace

TEST(ExifFlash, BitsReadAsTheirProperties) {
    struct TCase {
        std::uint16_t BitSet;
        bool Fired;
        TExifFlashMode Mode;
        bool Present;
        TExifStrobeLight StrobeLight;
        bool RedEye;
    };
    using enum TExifFlashMode;
    using enum TExifStrobeLight;
    // Bit 0x01 is fired, 0x06 the strobe return, 0x18 the mode, 0x20 no flash present and 0x40
    // red-eye reduction. So 0x19 is fired with mode 3 (auto), 0x09 is mode 1 (compulsory fire) and
    // 0x10 is mode 2 (compulsory suppression). 0x05 is return 2 (undetected), 0x07 is return 3
    // (detected), and 0x5F sets every bit except 0x20.
    const TCase cases[] = {
        {0x00, false, efUnknown, true, esNoDetectionFunction, false},
        {0x19, true, efAuto, true, esNoDetectionFunction, false},
        {0x05, true, efUnknown, true, esUndetected, false},
        {0x07, true, efUnknown, true, esDetected, false},
        // 01 is a reserved strobe return: no detection function.
        {0x02, false, efUnknown, true, esNoDetectionFunction, false},
        {0x09, true, efCompulsoryFire, true, esNoDetectionFunction, false},
        {0x10, false, efCompulsorySuppression, true, esNoDetectionFunction, false},
        {0x20, false, efUnknown, false, esNoDetectionFunction, false},
        {0x5F, true, efAuto, true, esDetected, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.BitSet);
        TExifData data;
        PutFlash(data, c.BitSet);
        const TExifFlashInfo& flash = data.GetFlash();
        EXPECT_EQ(flash.GetBitSet(), c.BitSet);
        EXPECT_EQ(flash.GetFired(), c.Fired);
        EXPECT_EQ(flash.GetMode(), c.Mode);
        EXPECT_EQ(flash.GetPresent(), c.Present);
        EXPECT_EQ(flash.GetStrobeLight(), c.StrobeLight);
        EXPECT_EQ(flash.GetRedEyeReduction(), c.RedEye);
        // Any SHORT flash value counts as present, 0 included.
        EXPECT_FALSE(flash.MissingOrInvalid());
    }
}

// Each setter writes through to the stored tag and changes only its own field's bits.
TEST(ExifFlash, EachSetterChangesItsBitsOnly) {
    struct TCase {
        const char* Name;
        std::uint16_t Before;
        void (*Set)(TExifFlashInfo&);
        std::uint16_t After;
    };
    // Setting suppression on 0x19 gives 0x11: the mode bits 0x18 become 0x10 and the fired bit
    // stays. Setting not present adds 0x20 (0x11 to 0x31), not fired clears 0x01 (0x5F to 0x5E),
    // and detected sets both return bits (0x01 to 0x07).
    const TCase cases[] = {
        {"mode suppression", 0x19,
         [](TExifFlashInfo& f) { f.SetMode(TExifFlashMode::efCompulsorySuppression); }, 0x11},
        {"mode fire", 0x19, [](TExifFlashInfo& f) { f.SetMode(TExifFlashMode::efCompulsoryFire); },
         0x09},
        {"mode unknown", 0x19, [](TExifFlashInfo& f) { f.SetMode(TExifFlashMode::efUnknown); },
         0x01},
        {"not present", 0x11, [](TExifFlashInfo& f) { f.SetPresent(false); }, 0x31},
        {"present", 0x31, [](TExifFlashInfo& f) { f.SetPresent(true); }, 0x11},
        {"fired", 0x10, [](TExifFlashInfo& f) { f.SetFired(true); }, 0x11},
        {"not fired", 0x5F, [](TExifFlashInfo& f) { f.SetFired(false); }, 0x5E},
        {"red eye", 0x01, [](TExifFlashInfo& f) { f.SetRedEyeReduction(true); }, 0x41},
        {"return detected", 0x01,
         [](TExifFlashInfo& f) { f.SetStrobeLight(TExifStrobeLight::esDetected); }, 0x07},
        {"return undetected", 0x07,
         [](TExifFlashInfo& f) { f.SetStrobeLight(TExifStrobeLight::esUndetected); }, 0x05},
        {"no detection", 0x07,
         [](TExifFlashInfo& f) { f.SetStrobeLight(TExifStrobeLight::esNoDetectionFunction); },
         0x01},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TExifData data;
        PutFlash(data, c.Before);
        // GetFlash returns a reference, and the setter changes the data in place through it.
        c.Set(data.GetFlash());
        EXPECT_EQ(data.GetFlash().GetBitSet(), c.After);
        ASSERT_NE(FlashTag(data), nullptr);
        // After every setter, the tag is still a single SHORT element.
        EXPECT_EQ(FlashTag(data)->GetDataType(), TTiffDataType::tdShort);
        EXPECT_EQ(FlashTag(data)->GetElementCount(), 1);
    }
}

// Clearing the only set bit leaves a stored 0, while Assign with null removes the flash value and
// the energy, along with their XMP entries.
TEST(ExifFlash, NoFlashIsAValueOnlyAMissingFlashRemovesTheTag) {
    TExifData data;
    // Always updating the XMP side lets the test read the mirrored Flash structure.
    data.SetXMPWritePolicy(TXMPWritePolicy::xwAlwaysUpdate);
    PutFlash(data, 0x01);
    data.GetFlash().SetFired(false);
    // 0 says the flash did not fire: it stays a tag.
    ASSERT_NE(FlashTag(data), nullptr);
    EXPECT_EQ(data.GetFlash().GetBitSet(), 0);
    EXPECT_FALSE(data.GetFlash().MissingOrInvalid());
    // Every field of the structure is written, even when all of them are off.
    EXPECT_EQ(XMPValueOf(data, TXMPNamespace::xsExif, "Flash"),
              "Fired=False;Function=False;Mode=0;RedEyeMode=False;Return=0;");

    // Energy is stored first, so the test can check that the removal below clears it too.
    data.GetFlash().SetStrobeEnergy({12, 10});
    data.GetFlash().Assign(nullptr);
    EXPECT_EQ(FlashTag(data), nullptr);
    EXPECT_EQ(data.GetSection(Details).Find(TagIDs::ttFlashEnergy), nullptr);
    EXPECT_TRUE(data.GetFlash().MissingOrInvalid());
    EXPECT_EQ(XMPValueOf(data, TXMPNamespace::xsExif, "Flash"), "(missing)");
    EXPECT_EQ(XMPValueOf(data, TXMPNamespace::xsExif, "FlashEnergy"), "(missing)");
}

// The flash counts as present when there is a SHORT or SSHORT value with at least one element. It
// also counts as present with only an energy tag of type RATIONAL or SRATIONAL and no flash value.
TEST(ExifFlash, MissingUnlessAFlashValueOrEnergyOfTheRightType) {
    struct TCase {
        const char* Name;
        void (*Put)(TExifData&);
        bool Missing;
    };
    const TCase cases[] = {
        {"nothing", [](TExifData&) {}, true},
        {"SHORT", [](TExifData& d) { PutFlash(d, 0); }, false},
        {"SSHORT",
         [](TExifData& d) {
             PutTag<std::uint16_t>(d, Details, TagIDs::ttFlash, TTiffDataType::tdSShort, {1});
         },
         false},
        {"LONG",
         [](TExifData& d) {
             PutTag<std::uint32_t>(d, Details, TagIDs::ttFlash, TTiffDataType::tdLong, {1});
         },
         true},
        {"no element",
         [](TExifData& d) {
             // An element count of 0, with no data.
             d.GetSection(Details).AddOrUpdate(TagIDs::ttFlash, TTiffDataType::tdShort, 0);
         },
         true},
        {"energy only",
         [](TExifData& d) {
             PutRationals(d, Details, TagIDs::ttFlashEnergy, {{5, 1}});
         },
         false},
        {"signed energy",
         [](TExifData& d) {
             PutRationals(d, Details, TagIDs::ttFlashEnergy, {{5, 1}}, TTiffDataType::tdSRational);
         },
         false},
        {"ASCII energy",
         [](TExifData& d) {
             PutBytes(d, Details, TagIDs::ttFlashEnergy, TTiffDataType::tdAscii, {"5\0", 2});
         },
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TExifData data;
        c.Put(data);
        EXPECT_EQ(data.GetFlash().MissingOrInvalid(), c.Missing);
    }
}

TEST(ExifFlash, TheXMPStructureFollowsThePolicy) {
    // An EXIF schema that already holds a Flash structure containing only Fired.
    const std::string existing =
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:exif='http://ns.adobe.com/exif/1.0/'>"
        "<exif:Flash rdf:parseType='Resource'><exif:Fired>True</exif:Fired></exif:Flash>"
        "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
    // An XMP packet with a Dublin Core schema and no EXIF schema.
    const std::string otherSchemaOnly =
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
        "<dc:format>image/jpeg</dc:format></rdf:Description></rdf:RDF></x:xmpmeta>"
        "<?xpacket end='w'?>";
    // The mirror of 0x5F: Mode=3 is auto, Return=3 is detected, and Function=False because bit
    // 0x20 is clear.
    const std::string full = "Fired=True;Function=False;Mode=3;RedEyeMode=True;Return=3;";
    struct TCase {
        const char* Name;
        // A reference to one of the strings above, which outlive the loop.
        const std::string& Packet;
        TXMPWritePolicy Policy;
        const char* Expected;
        bool ExifSchema;
    };
    // Update-if-exists rewrites an existing structure, always-update adds both the schema and the
    // structure, and remove drops the structure while the EXIF schema stays.
    const TCase cases[] = {
        {"update existing", existing, TXMPWritePolicy::xwUpdateIfExists, full.c_str(), true},
        // Nothing is made, not even an empty EXIF schema.
        {"update, none there", otherSchemaOnly, TXMPWritePolicy::xwUpdateIfExists, "(missing)",
         false},
        {"always", otherSchemaOnly, TXMPWritePolicy::xwAlwaysUpdate, full.c_str(), true},
        {"remove", existing, TXMPWritePolicy::xwRemove, "(missing)", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TExifData data;
        // The packet and the policy are set before the flash value, which is the change the XMP
        // side follows.
        data.GetXMPPacket().SetRawXML(c.Packet);
        data.SetXMPWritePolicy(c.Policy);
        data.GetFlash().SetBitSet(0x5F);
        EXPECT_EQ(XMPValueOf(data, TXMPNamespace::xsExif, "Flash"), c.Expected);
        EXPECT_EQ(data.GetXMPPacket().FindSchema(TXMPNamespace::xsExif) != nullptr, c.ExifSchema);
    }
}

TEST(ExifFlash, EnergyIsARationalMirroredAsText) {
    TExifData data;
    data.SetXMPWritePolicy(TXMPWritePolicy::xwAlwaysUpdate);
    data.GetFlash().SetStrobeEnergy({25, 10});
    EXPECT_EQ(data.GetFlash().GetStrobeEnergy(), TTiffLongWordFraction(25, 10));
    // The fraction is mirrored unreduced, as numerator/denominator text.
    EXPECT_EQ(XMPValueOf(data, TXMPNamespace::xsExif, "FlashEnergy"), "25/10");
    EXPECT_FALSE(data.GetFlash().MissingOrInvalid());
    // An empty fraction removes the energy tag and its XMP entry.
    data.GetFlash().SetStrobeEnergy({});
    EXPECT_EQ(data.GetSection(Details).Find(TagIDs::ttFlashEnergy), nullptr);
    EXPECT_EQ(XMPValueOf(data, TXMPNamespace::xsExif, "FlashEnergy"), "(missing)");
}

// SetFlash replaces the target's flash value and energy with the source's in one change, so the
// change callback fires once.
TEST(ExifFlash, AssignCopiesWhatTheSourceHasInOneChange) {
    TExifData source;
    PutFlash(source, 0x19);
    TExifData target;
    // The target holds energy beforehand, and the copy drops it.
    PutRationals(target, Details, TagIDs::ttFlashEnergy, {{7, 1}});
    int changes = 0;
    target.SetOnChange([&](TCustomExifData&) { ++changes; });
    target.SetFlash(source.GetFlash());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(target.GetFlash().GetBitSet(), 0x19);
    // The source has no energy, so neither has the copy.
    EXPECT_TRUE(target.GetFlash().GetStrobeEnergy().MissingOrInvalid());

    // A source with energy but no flash value removes the value.
    TExifData energyOnly;
    PutRationals(energyOnly, Details, TagIDs::ttFlashEnergy, {{3, 1}});
    // Assigning from an energy-only source removes the target's flash tag and takes the 3/1
    // energy.
    target.SetFlash(energyOnly.GetFlash());
    EXPECT_EQ(FlashTag(target), nullptr);
    EXPECT_EQ(target.GetFlash().GetStrobeEnergy(), TTiffLongWordFraction(3, 1));
}

// A default TCustomExifData refuses to add the flash tag: it throws EIllegalEditOfExifData and
// stays empty.
TEST(ExifFlash, AContainerThatMayNotGrowRefusesANewTag) {
    TCustomExifData data;
    EXPECT_THROW(data.GetFlash().SetBitSet(1), EIllegalEditOfExifData);
    EXPECT_TRUE(data.Empty());
}
