// What all value objects of the EXIF container share: they are views over its
// tags, made once, and reading them never touches the XMP packet.
#include "support/ExifValueObjects.h"

#include "kestrix/exif/ExifData.h"
#include "kestrix/exif/ExifTagIDs.h"

#include <gtest/gtest.h>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;

namespace {

// Every getter of every value object.
void ReadEverything(TExifData& data) {
    // Each getter is called only for its effects: the (void) casts drop every result, and the
    // comma operator just chains several calls on one line.
    const TExifFlashInfo& flash = data.GetFlash();
    (void)flash.GetBitSet(), (void)flash.GetFired(), (void)flash.GetMode();
    (void)flash.GetPresent(), (void)flash.GetRedEyeReduction(), (void)flash.GetStrobeLight();
    (void)flash.GetStrobeEnergy(), (void)flash.MissingOrInvalid();
    // The braced list of addresses lets one loop body read four version objects; taking their
    // addresses works because each getter returns a reference to an object the container keeps.
    for (TCustomExifVersion* version : {&data.GetExifVersion(), &data.GetFlashPixVersion(),
                                        &data.GetGPSVersion(), &data.GetInteropVersion()}) {
        (void)version->GetMajor(), (void)version->GetMinor(), (void)version->GetRelease();
        (void)version->GetAsString(), (void)version->MissingOrInvalid();
    }
    for (TCustomExifResolution* resolution :
         {&data.GetResolution(), &data.GetThumbnailResolution(), &data.GetFocalPlaneResolution()}) {
        (void)resolution->GetX(), (void)resolution->GetY(), (void)resolution->GetUnit();
        (void)resolution->ToString(), (void)resolution->MissingOrInvalid();
    }
    // GetItem(0) is also called on the empty container at the end of the test, so reading index 0
    // must be allowed when no rating is stored.
    const TISOSpeedRatings& iso = data.GetISOSpeedRatings();
    (void)iso.GetAsString(), (void)iso.GetCount(), (void)iso.GetItem(0),
        (void)iso.MissingOrInvalid();
    // Both the position and the destination latitude are read, so each object that decodes a GPS
    // coordinate is covered once.
    for (TGPSLatitude* latitude : {&data.GetGPSLatitude(), &data.GetGPSDestLatitude()}) {
        (void)latitude->GetDirection(), (void)latitude->GetAsString();
        (void)latitude->GetSeconds(), (void)latitude->MissingOrInvalid();
    }
    for (TGPSLongitude* longitude : {&data.GetGPSLongitude(), &data.GetGPSDestLongitude()}) {
        (void)longitude->GetDirection(), (void)longitude->GetAsString();
        (void)longitude->GetSeconds(), (void)longitude->MissingOrInvalid();
    }
}

} // namespace

// Reading every value object must leave the XMP packet alone under each write policy, both with
// missing tags and with tags that decode to real values.
TEST(ExifValueObjects, ReadingNeverChangesTheXMPPacket) {
    const std::string packet =
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
        "<dc:format>image/jpeg</dc:format></rdf:Description></rdf:RDF></x:xmpmeta>"
        "<?xpacket end='w'?>";
    for (const TXMPWritePolicy policy :
         {TXMPWritePolicy::xwAlwaysUpdate, TXMPWritePolicy::xwUpdateIfExists,
          TXMPWritePolicy::xwRemove}) {
        // The policy is printed as a number so that a failure names the loop round it came from.
        SCOPED_TRACE(static_cast<int>(policy));
        // Without tags the getters take their missing-value paths. With tags, a flash tag stored
        // as SHORT and a three-rational latitude give them data to decode.
        for (const bool withTags : {false, true}) {
            TExifData data;
            data.GetXMPPacket().SetRawXML(packet);
            data.SetXMPWritePolicy(policy);
            if (withTags) {
                PutTag<std::uint16_t>(data, TExifSectionKind::esDetails, TagIDs::ttFlash,
                                      TTiffDataType::tdShort, {0x19});
                PutRationals(data, TExifSectionKind::esGPS, TagIDs::ttGPSLatitude,
                             {{1, 1}, {2, 1}, {3, 1}});
            }
            // The callback counts every change the packet reports; it captures the counter by
            // reference, so the count is read after ReadEverything returns.
            int changes = 0;
            data.GetXMPPacket().SetOnChange([&](TXMPPacket&) { ++changes; });
            // The flag is cleared after the setup writes, so the check below sees only what
            // reading did.
            data.SetModified(false);
            ReadEverything(data);
            EXPECT_EQ(changes, 0);
            EXPECT_FALSE(data.GetModified());
            EXPECT_EQ(data.GetXMPPacket().GetSchemaCount(), 1);
            // Comparing the raw XML to the input shows that the packet was neither reparsed nor
            // reserialised into a different text.
            EXPECT_EQ(data.GetXMPPacket().GetRawXML(), packet);
        }
    }
    // On an empty container, reading may not create an XMP schema or any tag.
    TExifData empty;
    ReadEverything(empty);
    EXPECT_TRUE(empty.GetXMPPacket().Empty());
    EXPECT_TRUE(empty.Empty());
}

TEST(ExifValueObjects, EachIsTheContainersOwnForItsLifetime) {
    TExifData data;
    EXPECT_EQ(&data.GetFlash().GetOwner(), &data);
    // The getter hands back the same object on each call, not a fresh view.
    EXPECT_EQ(&data.GetExifVersion(), &data.GetExifVersion());
    EXPECT_EQ(&data.GetGPSVersion().GetOwner(), &data);
    // Each object carries the tag, reference tag and section it reads from, fixed when the
    // container builds it.
    EXPECT_EQ(data.GetGPSLatitude().GetTagID(), TagIDs::ttGPSLatitude);
    EXPECT_EQ(data.GetGPSDestLatitude().GetRefTagID(), TagIDs::ttGPSDestLatitudeRef);
    EXPECT_EQ(data.GetGPSLongitude().GetTagID(), TagIDs::ttGPSLongitude);
    EXPECT_EQ(data.GetGPSDestLongitude().GetRefTagID(), TagIDs::ttGPSDestLongitudeRef);
    EXPECT_EQ(data.GetInteropVersion().GetSectionKind(), TExifSectionKind::esInterop);
    // Setting a property copies the value; the object stays the same one.
    TExifData other;
    other.GetExifVersion().SetAsString("2.32");
    TCustomExifVersion* const before = &data.GetExifVersion();
    // The value is copied from the other container's object. The target object keeps its address
    // and takes the text "2.32".
    data.SetExifVersion(other.GetExifVersion());
    EXPECT_EQ(&data.GetExifVersion(), before);
    EXPECT_EQ(data.GetExifVersion().GetAsString(), "2.32");
}

TEST(ExifValueObjects, RewriteStoresEachAgainInItsOwnFormAndDropsWhatItCannotRead) {
    using enum TExifSectionKind;
    TExifData data;
    // Each tag is put in a form other than the one Rewrite writes. Here a flash stored as BYTE
    // must come back as SHORT.
    PutTag<std::uint8_t>(data, esDetails, TagIDs::ttFlash, TTiffDataType::tdByte, {0x19});
    // Five bytes, holding the version text and its NUL, stored as ASCII. Rewrite stores four bytes
    // as UNDEFINED.
    PutBytes(data, esDetails, TagIDs::ttExifVersion, TTiffDataType::tdAscii,
             std::string_view("0220\0", 5));
    PutBytes(data, esInterop, TagIDs::ttInteropVersion, TTiffDataType::tdAscii,
             std::string_view("0100\0", 5));
    // XResolution is put without YResolution, so Rewrite drops it.
    PutRationals(data, esGeneral, TagIDs::ttXResolution, {{72, 1}});
    PutTag<std::uint16_t>(data, esDetails, TagIDs::ttISOSpeedRatings, TTiffDataType::tdSShort,
                          {200});
    // Two rationals go in and three come out. The lower-case reference "n" comes back as "N" with
    // its NUL.
    PutRationals(data, esGPS, TagIDs::ttGPSLatitude, {{51, 1}, {61, 2}});
    PutBytes(data, esGPS, TagIDs::ttGPSLatitudeRef, TTiffDataType::tdAscii,
             std::string_view("n\0", 2));
    data.Rewrite();

    // ASSERT_NE ends the test before a null tag could be dereferenced.
    const TExifTag* const flash = data.GetSection(esDetails).Find(TagIDs::ttFlash);
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->GetDataType(), TTiffDataType::tdShort);
    EXPECT_EQ(BytesOfTag(data, esDetails, TagIDs::ttExifVersion), "0220");
    EXPECT_EQ(data.GetSection(esDetails).Find(TagIDs::ttExifVersion)->GetDataType(),
              TTiffDataType::tdUndefined);
    // The interoperability version is not among the values Rewrite stores again.
    EXPECT_EQ(data.GetSection(esInterop).Find(TagIDs::ttInteropVersion)->GetDataType(),
              TTiffDataType::tdAscii);
    // An X without a Y is no resolution.
    EXPECT_EQ(data.GetSection(esGeneral).Find(TagIDs::ttXResolution), nullptr);
    EXPECT_EQ(data.GetSection(esDetails).Find(TagIDs::ttISOSpeedRatings)->GetDataType(),
              TTiffDataType::tdShort);
    EXPECT_EQ(data.GetSection(esGPS).Find(TagIDs::ttGPSLatitude)->GetElementCount(), 3);
    EXPECT_EQ(BytesOfTag(data, esGPS, TagIDs::ttGPSLatitudeRef), std::string_view("N\0", 2));

    // Nothing is made up where there was nothing.
    TExifData empty;
    empty.Rewrite();
    EXPECT_TRUE(empty.Empty());
}
