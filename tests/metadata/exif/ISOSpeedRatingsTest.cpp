// The ISO speed ratings of the EXIF container: the SHORT list, its text, its
// items and count, and the XMP seq that mirrors it.
#include "kestrix/exif/ExifData.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "kestrix/platform/Exceptions.h"
#include "support/Errors.h"
#include "support/ExifOwner.h"
#include "support/ExifValueObjects.h"

#include <gtest/gtest.h>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;

namespace {

constexpr auto Details = TExifSectionKind::esDetails;

// Stores 16-bit values under whichever type a case names, to test which types the reader accepts.
void PutISO(TExifData& data, TTiffDataType type, std::initializer_list<std::uint16_t> values) {
    PutTag(data, Details, TagIDs::ttISOSpeedRatings, type, values);
}

// Null when the tag is absent; the tests use this to check removal.
const TExifTag* ISOTag(TExifData& data) {
    return data.GetSection(Details).Find(TagIDs::ttISOSpeedRatings);
}

// Returns "(missing)" when the packet has no such property, as the later checks expect.
std::string XMPISO(TExifData& data) {
    return XMPValueOf(data, TXMPNamespace::xsExif, "ISOSpeedRatings");
}

} // namespace

// SHORT and SSHORT lists are read, while an SLONG tag reads as empty. GetItem is zero-based, so
// item 1 of {100, 200} is 200. An out-of-range index gives 0 here, whereas SetItem throws.
TEST(ISOSpeedRatings, OnlyASHORTListCounts) {
    struct TCase {
        const char* Name;
        void (*Put)(TExifData&);
        int Count;
        const char* Text;
        int Item1;
    };
    const TCase cases[] = {
        {"SHORT",
         [](TExifData& d) {
             PutISO(d, TTiffDataType::tdShort, {100, 200});
         },
         2, "100,200", 200},
        {"SSHORT", [](TExifData& d) { PutISO(d, TTiffDataType::tdSShort, {400}); }, 1, "400", 0},
        {"SLONG",
         [](TExifData& d) {
             PutTag<std::uint32_t>(d, Details, TagIDs::ttISOSpeedRatings, TTiffDataType::tdSLong,
                                   {100, 200});
         },
         0, "", 0},
        {"missing", [](TExifData&) {}, 0, "", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TExifData data;
        c.Put(data);
        const TISOSpeedRatings& iso = data.GetISOSpeedRatings();
        EXPECT_EQ(iso.GetCount(), c.Count);
        EXPECT_EQ(iso.GetAsString(), c.Text);
        EXPECT_EQ(iso.ToString(), c.Text);
        EXPECT_EQ(iso.GetItem(1), c.Item1);
        EXPECT_EQ(iso.GetItem(-1), 0);
        EXPECT_EQ(iso.GetItem(2), 0);
        // Missing means exactly that no items were read.
        EXPECT_EQ(iso.MissingOrInvalid(), c.Count == 0);
    }
}

// Text is split at commas, and blanks after a comma are accepted. Whatever tag existed is replaced
// by a SHORT tag, and XMP receives a seq array with the same values.
TEST(ISOSpeedRatings, TextBecomesASHORTListAndItsSeq) {
    struct TCase {
        const char* Name;
        void (*Put)(TExifData&);
        const char* Text;
        std::vector<std::uint16_t> Values;
        const char* XMP;
    };
    const TCase cases[] = {
        {"new", [](TExifData&) {}, "100,400", {100, 400}, "100,400"},
        {"one",
         [](TExifData& d) { PutISO(d, TTiffDataType::tdShort, {100}); },
         "3200",
         {3200},
         "3200"},
        {"blank after comma", [](TExifData&) {}, "100, 200", {100, 200}, "100,200"},
        // A tag of another type is made SHORT, which readers take.
        {"over SLONG",
         [](TExifData& d) {
             PutTag<std::uint32_t>(d, Details, TagIDs::ttISOSpeedRatings, TTiffDataType::tdSLong,
                                   {1});
         },
         "800",
         {800},
         "800"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TExifData data;
        data.SetXMPWritePolicy(TXMPWritePolicy::xwAlwaysUpdate);
        c.Put(data);
        data.GetISOSpeedRatings().SetAsString(c.Text);
        ASSERT_NE(ISOTag(data), nullptr);
        EXPECT_EQ(ISOTag(data)->GetDataType(), TTiffDataType::tdShort);
        EXPECT_EQ(ValuesOf<std::uint16_t>(*ISOTag(data)), c.Values);
        EXPECT_EQ(XMPISO(data), c.XMP);
        EXPECT_EQ(XMPPropertyOf(data, TXMPNamespace::xsExif, "ISOSpeedRatings")->GetKind(),
                  TXMPPropertyKind::xpSeqArray);
    }
}

// 70000 does not fit in 16 bits, so it raises ERangeError; "fast" raises EConvertError. Both leave
// the stored "100" in place. Empty text removes the tag instead of throwing.
TEST(ISOSpeedRatings, BadTextChangesNothing) {
    TExifData data;
    PutISO(data, TTiffDataType::tdShort, {100});
    EXPECT_THROW(data.GetISOSpeedRatings().SetAsString("70000"), ERangeError);
    EXPECT_THROW(data.GetISOSpeedRatings().SetAsString("fast"), EConvertError);
    EXPECT_EQ(data.GetISOSpeedRatings().GetAsString(), "100");
    data.GetISOSpeedRatings().SetAsString("");
    EXPECT_EQ(ISOTag(data), nullptr);
}

TEST(ISOSpeedRatings, ItemsAndCount) {
    TExifData data;
    data.SetXMPWritePolicy(TXMPWritePolicy::xwAlwaysUpdate);
    TISOSpeedRatings& iso = data.GetISOSpeedRatings();
    // Indexes are checked against the current count (0 here), and the message quotes the bad
    // index.
    EXPECT_EQ(ErrorOf<EListError>([&] { iso.SetItem(0, 100); }), "List index out of bounds (0)");
    // Growing the list pads with zeros, and shrinking keeps the leading items. Each change is
    // mirrored into the XMP seq.
    iso.SetCount(2);
    EXPECT_EQ(iso.GetAsString(), "0,0");
    iso.SetItem(1, 800);
    EXPECT_EQ(iso.GetAsString(), "0,800");
    EXPECT_EQ(XMPISO(data), "0,800");
    EXPECT_EQ(ErrorOf<EListError>([&] { iso.SetItem(2, 1); }), "List index out of bounds (2)");
    EXPECT_EQ(ErrorOf<EListError>([&] { iso.SetItem(-1, 1); }), "List index out of bounds (-1)");
    iso.SetCount(3);
    EXPECT_EQ(iso.GetAsString(), "0,800,0");
    iso.SetCount(1);
    EXPECT_EQ(iso.GetAsString(), "0");
    EXPECT_EQ(XMPISO(data), "0");
    // A count of zero removes the tag and its XMP property.
    iso.SetCount(0);
    EXPECT_EQ(ISOTag(data), nullptr);
    EXPECT_EQ(XMPISO(data), "(missing)");

    // Values of a LONG tag are kept as far as a SHORT holds them.
    PutTag<std::uint32_t>(data, Details, TagIDs::ttISOSpeedRatings, TTiffDataType::tdLong,
                          {200, 70000});
    // Resizing a LONG tag turns it into SHORT. Values above 65535 are clamped, so 70000 becomes
    // 65535.
    iso.SetCount(2);
    EXPECT_EQ(iso.GetAsString(), "200,65535");
}

TEST(ISOSpeedRatings, AnExistingSeqOfAnyLengthFollowsTheItems) {
    const std::string packet =
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:exif='http://ns.adobe.com/exif/1.0/'>"
        "<exif:ISOSpeedRatings><rdf:Seq><rdf:li>100</rdf:li></rdf:Seq></exif:ISOSpeedRatings>"
        "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
    TExifData data;
    data.GetXMPPacket().SetRawXML(packet);
    PutISO(data, TTiffDataType::tdShort, {100, 200});
    // The seq had one item only; it now holds both.
    data.GetISOSpeedRatings().SetItem(1, 400);
    EXPECT_EQ(XMPISO(data), "100,400");

    // Without the property nothing is made under the default policy.
    TExifData plain;
    PutISO(plain, TTiffDataType::tdShort, {100});
    // Without the property the default policy creates nothing, not even the exif schema.
    plain.GetISOSpeedRatings().SetItem(0, 200);
    EXPECT_EQ(plain.GetXMPPacket().FindSchema(TXMPNamespace::xsExif), nullptr);
}

TEST(ISOSpeedRatings, AssignCopiesTheListOrRemovesIt) {
    TExifData source;
    PutISO(source, TTiffDataType::tdSShort, {100, 200});
    TExifData target;
    target.SetXMPWritePolicy(TXMPWritePolicy::xwAlwaysUpdate);
    // An SSHORT source is copied as a SHORT tag with the same values and is mirrored into XMP.
    target.SetISOSpeedRatings(source.GetISOSpeedRatings());
    EXPECT_EQ(ISOTag(target)->GetDataType(), TTiffDataType::tdShort);
    EXPECT_EQ(target.GetISOSpeedRatings().GetAsString(), "100,200");
    EXPECT_EQ(XMPISO(target), "100,200");

    TExifData wrongType;
    PutTag<std::uint32_t>(wrongType, Details, TagIDs::ttISOSpeedRatings, TTiffDataType::tdLong,
                          {100});
    // A LONG source reads as an empty list, so assigning it removes the target's tag and its XMP
    // property.
    target.SetISOSpeedRatings(wrongType.GetISOSpeedRatings());
    EXPECT_EQ(ISOTag(target), nullptr);
    EXPECT_EQ(XMPISO(target), "(missing)");
}
