// The update operations of a packet under each write policy: simple values, arrays from lists and
// from text, the lowercase twins of TIFF properties, dates, and removal.

#include "XMPTestSupport.h"
#include "kestrix/platform/Exceptions.h"
#include "kestrix/xmp/XMPDateTime.h"
#include "kestrix/xmp/XMPErrors.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace Kestrix::Exif;
using namespace XMPTestSupport;
using enum TXMPWritePolicy;
using enum TXMPPropertyKind;

// Maps each write policy to the short label that the scoped traces below print, so a failing case
// names its policy; the switch has no default, so a value matching none of the three cases falls
// through to the "?" return.
const char* PolicyName(TXMPWritePolicy policy) {
    switch (policy) {
    case xwAlwaysUpdate:
        return "always";
    case xwUpdateIfExists:
        return "if-exists";
    case xwRemove:
        return "remove";
    }
    return "?";
}

// Every schema's URI and its properties in compact form, or "-" for a packet without schemas.
std::string Model(TXMPPacket& packet) {
    // Builds one line per packet: each schema's prefix and a colon, with " | " before every schema
    // after the first, then each property's compact form after a space. A schema left with no
    // properties still shows as, say, "dc:", which is how the tests see that a removal kept the
    // schema. Example: dc holding source=new and format=x gives "dc: source=new format=x".
    std::string text;
    for (TXMPSchema& schema : packet) {
        text += (text.empty() ? "" : " | ") + schema.GetNamespaceInfo().GetPrefix() + ":";
        for (const TXMPProperty& property : schema) {
            text += " " + Testing::CompactXMP(property);
        }
    }
    // "-" marks a packet with no schemas at all, which keeps it apart from one holding an empty
    // schema such as "dc:".
    return text.empty() ? "-" : text;
}

// An empty body gives a bare packet with no schemas, rather than the wrapper around an empty
// rdf:Description; the policy is set after loading, so it governs only the updates the test makes
// next.
std::unique_ptr<TXMPPacket> PacketWith(std::string_view body, TXMPWritePolicy policy) {
    auto packet =
        body.empty() ? std::make_unique<TXMPPacket>() : LoadedPacket(WrapPacket("", body));
    packet->SetUpdatePolicy(policy);
    return packet;
}

// Each policy against a property that exists, one that is missing from its schema and one
// whose schema is missing; values empty, blank and with trailing blanks.
TEST(XMPUpdate, SimpleValueUnderEachPolicy) {
    // The three start states: no dc schema, dc present without source, and source present before
    // format.
    const std::string none;
    const std::string schema = "<dc:format>x</dc:format>";
    const std::string exists = "<dc:source>old</dc:source><dc:format>x</dc:format>";
    // Start is a reference to one of the three locals above, which outlive the array.
    const struct {
        TXMPWritePolicy Policy;
        const std::string& Start;
        const char* Value;
        const char* Expected;
    } cases[] = {
        {xwAlwaysUpdate, none, "new", "dc: source=new"},
        {xwAlwaysUpdate, schema, "new", "dc: format=x source=new"},
        {xwAlwaysUpdate, exists, "new", "dc: source=new format=x"},
        {xwUpdateIfExists, none, "new", "-"},
        {xwUpdateIfExists, schema, "new", "dc: format=x"},
        {xwUpdateIfExists, exists, "new", "dc: source=new format=x"},
        {xwRemove, none, "new", "-"},
        {xwRemove, exists, "new", "dc: format=x"},
        // An empty value removes under every policy, and never adds a schema.
        {xwAlwaysUpdate, exists, "", "dc: format=x"},
        {xwAlwaysUpdate, none, "", "-"},
        {xwUpdateIfExists, exists, "", "dc: format=x"},
        // Trailing blanks and control characters go after the emptiness test.
        {xwAlwaysUpdate, none, "   ", "dc: source="},
        {xwUpdateIfExists, exists, " \t", "dc: source= format=x"},
        {xwAlwaysUpdate, exists, " a b \t\r\n", "dc: source= a b format=x"},
    };
    // Each case gets a fresh packet, so no update carries over into the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(PolicyName(c.Policy)) + " [" + c.Start + "] '" + c.Value + "'");
        const auto packet = PacketWith(c.Start, c.Policy);
        // The expected strings show where the value lands: appended after format when only the
        // schema exists, and in place when source already exists.
        packet->UpdateProperty(TXMPNamespace::xsDublinCore, "source", c.Value);
        EXPECT_EQ(Model(*packet), c.Expected);
    }
}

// The integer overload writes -1 as text. Both schemas are made on demand under their known
// prefixes, and the model lists exif before xmp although xmp was created first.
TEST(XMPUpdate, IntegerAndKnownSchemaCreatedWithItsPrefix) {
    TXMPPacket packet;
    packet.UpdateProperty(TXMPNamespace::xsXMPBasic, "Rating", -1);
    packet.UpdateProperty(TXMPNamespace::xsExif, "ExposureTime", "1/60");
    EXPECT_EQ(Model(packet), "exif: ExposureTime=1/60 | xmp: Rating=-1");
}

// Arrays written from text (split at the caller's separators) and from lists, over properties
// of every earlier shape.
TEST(XMPUpdate, ArraysFromTextAndLists) {
    // Start shapes for dc:subject: absent, a simple value, a structure, a bag mixing a structure
    // and text, a two-language alt, and a three-item bag; several sit next to dc:format to show
    // where the result is placed.
    const std::string none;
    const std::string simple = "<dc:subject>old</dc:subject><dc:format>x</dc:format>";
    const std::string structure =
        "<dc:subject rdf:parseType='Resource'><dc:a>1</dc:a></dc:subject><dc:format>x</dc:format>";
    const std::string bagOfStructures =
        "<dc:subject><rdf:Bag><rdf:li rdf:parseType='Resource'><dc:a>1</dc:a></rdf:li>"
        "<rdf:li>b</rdf:li></rdf:Bag></dc:subject>";
    const std::string alt = "<dc:subject><rdf:Alt><rdf:li xml:lang='x-default'>old</rdf:li>"
                            "<rdf:li xml:lang='de'>alt</rdf:li></rdf:Alt></dc:subject>";
    const std::string bag = "<dc:subject><rdf:Bag><rdf:li>p</rdf:li><rdf:li>q</rdf:li>"
                            "<rdf:li>r</rdf:li></rdf:Bag></dc:subject>";
    using TUpdate = std::function<void(TXMPPacket&)>;
    // Wraps the text form of UpdateProperty; by default the text splits at both "," and ";", as
    // the first two cases show, and passing other separators narrows that, with "" meaning no
    // split at all.
    const auto text = [](TXMPPropertyKind kind, std::string value,
                         std::string separators = std::string(XMPListSeparators)) -> TUpdate {
        return [=](TXMPPacket& p) {
            p.UpdateProperty(TXMPNamespace::xsDublinCore, "subject", kind, value, separators);
        };
    };
    // Wraps the list overload, which stores each item exactly as given, blanks and empty strings
    // included; an empty list removes the property.
    const auto bagList = [](std::vector<std::string> values) -> TUpdate {
        return [=](TXMPPacket& p) {
            p.UpdateBagProperty(TXMPNamespace::xsDublinCore, "subject", values);
        };
    };
    const struct {
        const char* Name;
        const std::string& Start;
        TUpdate Update;
        const char* Expected;
    } cases[] = {
        {"comma and space", none, text(xpBagArray, "a, b"), "dc: subject<bag>{=a;= b}"},
        {"empty part counts", none, text(xpSeqArray, "a;;b"), "dc: subject<seq>{=a;=;=b}"},
        {"nothing after a final separator", none, text(xpBagArray, "a,"), "dc: subject<bag>{=a}"},
        {"one name, no separators", none, text(xpSeqArray, "Doe, Jane", ""),
         "dc: subject<seq>{=Doe, Jane}"},
        {"keywords at ; only", none, text(xpBagArray, "Doe, Jane;lake", ";"),
         "dc: subject<bag>{=Doe, Jane;=lake}"},
        {"trailing blanks trimmed first", none, text(xpBagArray, "a;b ;  "),
         "dc: subject<bag>{=a;=b }"},
        {"blank text is an empty array", none, text(xpBagArray, "  "), "dc: subject<bag>{}"},
        {"fewer items than before", bag, text(xpBagArray, "a"), "dc: subject<bag>{=a}"},
        {"simple becomes a bag in place", simple, text(xpBagArray, "a"),
         "dc: subject<bag>{=a} format=x"},
        {"items that were structures become text", bagOfStructures, text(xpBagArray, "a,b"),
         "dc: subject<bag>{=a;=b}"},
        {"alt keeps its other languages", alt, text(xpAltArray, "new"),
         "dc: subject<alt>{x-default=new;de=alt}"},
        {"bag as alt drops the old items", bag, text(xpAltArray, "new"),
         "dc: subject<alt>{x-default=new}"},
        {"list items as given", none, bagList({"a", "", " b "}), "dc: subject<bag>{=a;=;= b }"},
        {"list over a bag", bag, bagList({"x"}), "dc: subject<bag>{=x}"},
        {"list replaces a structure at the end", structure, bagList({"a"}),
         "dc: format=x subject<bag>{=a}"},
        {"list replaces an alt", alt, bagList({"a"}), "dc: subject<bag>{=a}"},
        {"empty list removes", simple, bagList({}), "dc: format=x"},
    };
    // Every case starts from its own fresh packet under xwAlwaysUpdate, so only the shape of the
    // start and the form of the update vary.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto packet = PacketWith(c.Start, xwAlwaysUpdate);
        c.Update(*packet);
        EXPECT_EQ(Model(*packet), c.Expected);
    }
}

// Both array forms obey the policy like simple values do: under xwUpdateIfExists nothing is
// created, and under xwRemove the bag goes while the schema stays, leaving "dc:".
TEST(XMPUpdate, ArrayFormsFollowThePolicy) {
    const std::string bag = "<dc:subject><rdf:Bag><rdf:li>p</rdf:li></rdf:Bag></dc:subject>";
    // Both updates below write two items, a and b: the bag from this list, the seq from "a;b"
    // split at ";".
    const std::vector<std::string> items{"a", "b"};
    const struct {
        TXMPWritePolicy Policy;
        std::string Start;
        const char* Expected;
    } cases[] = {
        {xwAlwaysUpdate, "", "dc: subject<bag>{=a;=b} creator<seq>{=a;=b}"},
        {xwUpdateIfExists, "", "-"},
        {xwUpdateIfExists, bag, "dc: subject<bag>{=a;=b}"},
        {xwRemove, bag, "dc:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(PolicyName(c.Policy)) + " [" + c.Start + "]");
        const auto packet = PacketWith(c.Start, c.Policy);
        packet->UpdateBagProperty(TXMPNamespace::xsDublinCore, "subject", items);
        packet->UpdateSeqProperty(TXMPNamespace::xsDublinCore, "creator", "a;b", ";");
        EXPECT_EQ(Model(*packet), c.Expected);
    }
    // Here the list and text overloads are compared directly: a single list item "Doe, Jane" stays
    // whole, and so does the text "Doe, Jane" when the separators are "".
    TXMPPacket packet;
    packet.UpdateBagProperty(TXMPNamespace::xsDublinCore, "subject", {"x", "y"});
    packet.UpdateSeqProperty(TXMPNamespace::xsDublinCore, "creator", {"Doe, Jane"});
    packet.UpdateBagProperty(TXMPNamespace::xsXMPRights, "Owner", "Doe, Jane", "");
    EXPECT_EQ(Model(packet), "xmpRights: Owner<bag>{=Doe, Jane} | "
                             "dc: subject<bag>{=x;=y} creator<seq>{=Doe, Jane}");
}

// A simple TIFF property whose name does not start with a lowercase letter keeps a lowercase
// twin in step, but never creates one; other schemas and kinds have no twin.
TEST(XMPUpdate, TiffPropertiesRefreshTheirLowercaseTwin) {
    // WrapPacket declares no tiff prefix, so each element carries its own namespace declaration.
    const std::string tiff = " xmlns:tiff='http://ns.adobe.com/tiff/1.0/'";
    // Yields, for example, <tiff:ImageDescription xmlns:tiff='...'>old</tiff:ImageDescription>.
    const auto element = [&](const char* name, const char* value) {
        return "<tiff:" + std::string(name) + tiff + ">" + value + "</tiff:" + name + ">";
    };
    // Start with both spellings present, so the case can check that one update refreshes both.
    const std::string both =
        element("ImageDescription", "old") + element("imagedescription", "old2");
    // Start with only the lowercase twin present.
    const std::string lowerOnly = element("imagedescription", "old2");
    using TUpdate = std::function<void(TXMPPacket&)>;
    const auto simple = [](TXMPNamespace schema, const char* name, const char* value) -> TUpdate {
        return [=](TXMPPacket& p) { p.UpdateProperty(schema, name, value); };
    };
    const struct {
        const char* Name;
        TXMPWritePolicy Policy;
        std::string Start;
        TUpdate Update;
        const char* Expected;
    } cases[] = {
        {"both refreshed", xwAlwaysUpdate, both,
         simple(TXMPNamespace::xsTIFF, "ImageDescription", "new"),
         "tiff: ImageDescription=new imagedescription=new"},
        {"twin never created", xwAlwaysUpdate, "",
         simple(TXMPNamespace::xsTIFF, "ImageDescription", "new"), "tiff: ImageDescription=new"},
        {"twin alone refreshed", xwUpdateIfExists, lowerOnly,
         simple(TXMPNamespace::xsTIFF, "ImageDescription", "new"), "tiff: imagedescription=new"},
        {"twin alone refreshed, the other made", xwAlwaysUpdate, lowerOnly,
         simple(TXMPNamespace::xsTIFF, "ImageDescription", "new"),
         "tiff: imagedescription=new ImageDescription=new"},
        {"both removed by an empty value", xwAlwaysUpdate, both,
         simple(TXMPNamespace::xsTIFF, "ImageDescription", ""), "tiff:"},
        {"both removed by the policy", xwRemove, both,
         simple(TXMPNamespace::xsTIFF, "ImageDescription", "new"), "tiff:"},
        {"lowercase start has no twin", xwAlwaysUpdate, element("xresolution", "1"),
         simple(TXMPNamespace::xsTIFF, "xResolution", "2"), "tiff: xresolution=1 xResolution=2"},
        {"no twin outside TIFF", xwAlwaysUpdate, "<dc:title>t</dc:title>",
         simple(TXMPNamespace::xsDublinCore, "Title", "T"), "dc: title=t Title=T"},
        {"no twin for arrays", xwAlwaysUpdate, element("artist", "a"),
         [](TXMPPacket& p) { p.UpdateProperty(TXMPNamespace::xsTIFF, "Artist", xpSeqArray, "b"); },
         "tiff: artist=a Artist<seq>{=b}"},
    };
    // As in the other tables: fresh packet per case, the case's policy, one update, then the model
    // compared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto packet = PacketWith(c.Start, c.Policy);
        c.Update(*packet);
        EXPECT_EQ(Model(*packet), c.Expected);
    }
}

// The start holds dc:a twice, so the list removal below must drop every property with that name,
// not just the first.
TEST(XMPUpdate, RemovingPropertiesByName) {
    const auto packet =
        PacketWith("<dc:a>1</dc:a><dc:b>2</dc:b><dc:a>3</dc:a><dc:c>4</dc:c>", xwUpdateIfExists);
    // "missing" names no property and is passed over without error.
    packet->RemoveProperties(TXMPNamespace::xsDublinCore, {"a", "c", "missing"});
    EXPECT_EQ(Model(*packet), "dc: b=2");
    packet->RemoveProperty(TXMPNamespace::xsExif, "b"); // no such schema: nothing to do
    packet->RemoveProperty(TXMPNamespace::xsDublinCore, "b");
    EXPECT_EQ(Model(*packet), "dc:");
}

// Writing back what is there signals nothing, so the loaded text is what gets saved.
TEST(XMPUpdate, UpdatesThatChangeNothingKeepTheLoadedText) {
    // The start mixes an attribute property, a bag, an alt and a date without offset, each written
    // back below in a form that should compare equal to what was loaded.
    const std::string text =
        WrapPacket(" dc:source='s'", "<dc:subject><rdf:Bag><rdf:li>a</rdf:li><rdf:li>b</rdf:li>"
                                     "</rdf:Bag></dc:subject><dc:title><rdf:Alt>"
                                     "<rdf:li xml:lang='x-default'>T</rdf:li></rdf:Alt></dc:title>"
                                     "<exif:DateTimeOriginal>2024-03-01T10:15:00.000"
                                     "</exif:DateTimeOriginal>");
    const auto packet = LoadedPacket(text);
    int changes = 0;
    // The callback counts every change the packet signals; the test expects none.
    packet->SetOnChange([&](TXMPPacket&) { ++changes; });
    packet->UpdateProperty(TXMPNamespace::xsDublinCore, "source", "s");
    packet->UpdateBagProperty(TXMPNamespace::xsDublinCore, "subject", "a;b");
    packet->UpdateBagProperty(TXMPNamespace::xsDublinCore, "subject", {"a", "b"});
    // The trailing blank is trimmed before comparing, so "T " equals the stored x-default item
    // "T".
    packet->UpdateProperty(TXMPNamespace::xsDublinCore, "title", xpAltArray, "T ");
    // false means no local offset is added, so the written text matches the loaded date, which has
    // none.
    packet->UpdateDateTimeProperty(TXMPNamespace::xsExif, "DateTimeOriginal",
                                   EncodeDateTime(2024, 3, 1, 10, 15, 0, 0), false);
    // From here on nothing may be created, so the update of a missing exif property and the
    // removal of a missing dc property must both leave the packet as it was.
    packet->SetUpdatePolicy(xwUpdateIfExists);
    packet->UpdateProperty(TXMPNamespace::xsExif, "Missing", "x");
    packet->RemoveProperty(TXMPNamespace::xsDublinCore, "missing");
    EXPECT_EQ(changes, 0);
    // With no change signalled, saving returns the loaded text byte for byte.
    EXPECT_EQ(Saved(*packet), text);
}

TEST(XMPUpdate, UnknownNamespaceIsRefused) {
    // One call per public update form, each aimed at xsUnknown.
    const std::vector<std::function<void(TXMPPacket&)>> operations = {
        [](TXMPPacket& p) { p.UpdateProperty(TXMPNamespace::xsUnknown, "a", "1"); },
        [](TXMPPacket& p) { p.UpdateProperty(TXMPNamespace::xsUnknown, "a", 1); },
        [](TXMPPacket& p) { p.UpdateBagProperty(TXMPNamespace::xsUnknown, "a", {"1"}); },
        [](TXMPPacket& p) { p.UpdateSeqProperty(TXMPNamespace::xsUnknown, "a", "1"); },
        [](TXMPPacket& p) {
            p.UpdateDateTimeProperty(TXMPNamespace::xsUnknown, "a", TDateTimeTagValue(), false);
        },
        [](TXMPPacket& p) { p.RemoveProperty(TXMPNamespace::xsUnknown, "a"); },
    };
    // Each operation must throw EArgumentException and leave the packet empty, so no schema is
    // created before the refusal.
    for (const auto& operation : operations) {
        TXMPPacket packet;
        EXPECT_THROW(operation(packet), EArgumentException);
        EXPECT_TRUE(packet.Empty());
    }
}

// ---------------------------------------------------------------------------
// Dates

// Sets TZ for the test's lifetime (each test runs in a process of its own under ctest).
class TTimeZone {
public:
    // Keeps the previous TZ so the destructor can put it back; tzset makes the C library reread
    // the zone now rather than at some later call.
    explicit TTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            FOld = old;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // An empty FOld means TZ was unset at the start, so it is unset again instead of set to an
    // empty string.
    ~TTimeZone() {
        if (FOld) {
            ::setenv("TZ", FOld->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    // Copying is deleted so that only one object restores the zone.
    TTimeZone(const TTimeZone&) = delete;
    TTimeZone& operator=(const TTimeZone&) = delete;

private:
    std::optional<std::string> FOld;
};

TEST(XMPUpdate, DatesWithTheirOffset) {
    // POSIX rules, so no time-zone database is needed: New York, summer time from the second
    // Sunday of March to the first Sunday of November.
    const TTimeZone zone("EST5EDT,M3.2.0,M11.1.0");
    // 10:15 on 15 January falls in standard time, -05:00; 23:59:59.999 on 1 July falls in summer
    // time, -04:00, and also tests the last millisecond of a day.
    const TDateTime winter = EncodeDateTime(2024, 1, 15, 10, 15, 0, 250);
    const TDateTime summer = EncodeDateTime(2024, 7, 1, 23, 59, 59, 999);
    using TUpdate = std::function<void(TXMPPacket&)>;
    const auto bias = [](TDateTimeTagValue value, bool applyLocalBias) -> TUpdate {
        return [=](TXMPPacket& p) {
            p.UpdateDateTimeProperty(TXMPNamespace::xsXMPBasic, "CreateDate", value,
                                     applyLocalBias);
        };
    };
    // Takes an explicit offset in minutes in place of the local bias: 330 becomes +05:30 and -210
    // becomes -03:30.
    const auto offset = [](TDateTimeTagValue value, int minutes) -> TUpdate {
        return [=](TXMPPacket& p) {
            p.UpdateDateTimeProperty(TXMPNamespace::xsXMPBasic, "CreateDate", value,
                                     std::chrono::minutes(minutes));
        };
    };
    const struct {
        TUpdate Update;
        const char* Expected;
    } cases[] = {
        {bias(winter, false), "xmp: CreateDate=2024-01-15T10:15:00.250"},
        {bias(winter, true), "xmp: CreateDate=2024-01-15T10:15:00.250-05:00"},
        {bias(summer, true), "xmp: CreateDate=2024-07-01T23:59:59.999-04:00"},
        {offset(winter, 0), "xmp: CreateDate=2024-01-15T10:15:00.250+00:00"},
        {offset(winter, 330), "xmp: CreateDate=2024-01-15T10:15:00.250+05:30"},
        {offset(winter, -210), "xmp: CreateDate=2024-01-15T10:15:00.250-03:30"},
        {bias(EncodeDate(1, 1, 1), false), "xmp: CreateDate=0001-01-01T00:00:00.000"},
        {bias(TDateTimeTagValue(), true), "xmp:"},
        {offset(TDateTimeTagValue(), 60), "xmp:"},
        {bias(EncodeDate(9999, 12, 31) + 1, false), "xmp:"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        TXMPPacket packet;
        // Every case starts from CreateDate=old, so the cases expecting "xmp:" show that a missing
        // date or one after 9999-12-31 removes the property rather than leaving it.
        packet.UpdateProperty(TXMPNamespace::xsXMPBasic, "CreateDate", "old");
        cases[i].Update(packet);
        EXPECT_EQ(Model(packet), cases[i].Expected);
    }
    // An offset of a full 24 hours lies outside the accepted range and throws.
    TXMPPacket packet;
    EXPECT_THROW(packet.UpdateDateTimeProperty(TXMPNamespace::xsXMPBasic, "CreateDate", winter,
                                               std::chrono::hours(24)),
                 EArgumentException);
}

// Each accepted text gives a value, the finest field present as its precision, and an offset in
// minutes: Z is 0, +02:00 is 120, -05:30 is -330, and no suffix means no offset.
TEST(XMPDateTime, ReadsEveryPrecision) {
    using enum TXMPDateTimePrecision;
    const auto at = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
        return EncodeDateTime(y, mo, d, h, mi, s, ms);
    };
    // Fractions are rounded to the nearest millisecond: .0005 becomes 1 ms, .123456789 becomes 123
    // ms, and 23:59:59.9996 on 31 December rounds up into 2025-01-01.
    const struct {
        const char* Text;
        TDateTime Value;
        TXMPDateTimePrecision Precision;
        std::optional<int> Offset;
    } cases[] = {
        {"2024", at(2024, 1, 1), dpYear, {}},
        {"2024-03", at(2024, 3, 1), dpMonth, {}},
        {"2024-02-29", at(2024, 2, 29), dpDay, {}},
        {"2024-03-01T10:15", at(2024, 3, 1, 10, 15), dpMinute, {}},
        {"2024-03-01T10:15Z", at(2024, 3, 1, 10, 15), dpMinute, 0},
        {"2024-03-01T10:15:30+02:00", at(2024, 3, 1, 10, 15, 30), dpSecond, 120},
        {"2024-03-01T10:15:30.5-05:30", at(2024, 3, 1, 10, 15, 30, 500), dpFraction, -330},
        {"2024-03-01T10:15:30.123456789Z", at(2024, 3, 1, 10, 15, 30, 123), dpFraction, 0},
        {"2024-03-01T10:15:30.0005", at(2024, 3, 1, 10, 15, 30, 1), dpFraction, {}},
        {"2024-12-31T23:59:59.9996", at(2025, 1, 1), dpFraction, {}},
        {"0001-01-01", at(1, 1, 1), dpDay, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const auto parsed = TryParseXMPDateTime(c.Text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(DateTimeToStr(parsed->Value), DateTimeToStr(c.Value));
        EXPECT_EQ(parsed->Precision, c.Precision);
        EXPECT_EQ(parsed->UTCOffsetMinutes, c.Offset);
    }
    // Texts that must fail: years other than four digits, one-digit month or day, impossible
    // dates, year 0000, a time cut off after T or after the hour, fields out of range, offsets not
    // written as ±hh:mm or reaching 24:00, trailing characters, a space or lowercase t before the
    // time, Z on a date alone, and surrounding blanks.
    for (const char* text : {"",
                             "24",
                             "02024",
                             "2024-3-1",
                             "2024-13",
                             "2024-02-30",
                             "2023-02-29",
                             "0000",
                             "2024-03-01T",
                             "2024-03-01T10",
                             "2024-03-01T24:00",
                             "2024-03-01T10:60",
                             "2024-03-01T10:15:60",
                             "2024-03-01T10:15:30.",
                             "2024-03-01T10:15:30+2",
                             "2024-03-01T10:15:30+0200",
                             "2024-03-01T10:15:30+24:00",
                             "2024-03-01T10:15:30Zx",
                             "2024-03-01 10:15",
                             "2024-03-01Z",
                             "2024-03-01t10:15",
                             " 2024",
                             "2024-03-01T10:15:30 "}) {
        EXPECT_FALSE(TryParseXMPDateTime(text)) << text;
    }
}

TEST(XMPDateTime, WrittenFormReadsBack) {
    // The offsets run from -12:00 to +14:00 and include -1 minute, checking that the sign survives
    // when the hour part is zero.
    for (const int offset : {-720, -1, 0, 45, 840}) {
        // The 7 ms must come back exactly, so the written fraction holds three digits.
        const TDateTime value = EncodeDateTime(1999, 12, 31, 23, 59, 58, 7);
        const auto text = FormatXMPDateTime(value, offset);
        ASSERT_TRUE(text);
        const auto parsed = TryParseXMPDateTime(*text);
        ASSERT_TRUE(parsed) << *text;
        EXPECT_EQ(DateTimeToStr(parsed->Value), DateTimeToStr(value));
        EXPECT_EQ(parsed->UTCOffsetMinutes, offset);
    }
    // Without an offset the text ends at the milliseconds and carries no zone suffix.
    EXPECT_EQ(FormatXMPDateTime(EncodeDate(2024, 3, 1)), "2024-03-01T00:00:00.000");
    // 24 * 60 minutes is a full day, which has no written form.
    EXPECT_FALSE(FormatXMPDateTime(EncodeDate(2024, 3, 1), 24 * 60));
    // The missing value gives no text at all rather than a placeholder date.
    EXPECT_FALSE(FormatXMPDateTime(TDateTimeTagValue::MissingValue));
}

} // namespace
