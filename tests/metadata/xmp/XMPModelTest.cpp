// The model without text: namespaces, property values and kinds, sub-properties, update under a
// write policy, and the change notifications that keep the cached text honest.

#include "XMPTestSupport.h"
#include "kestrix/platform/Exceptions.h"
#include "kestrix/xmp/XMPErrors.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace Kestrix::Exif;
using namespace XMPTestSupport;

TEST(XMPNamespaces, KnownPrefixesAndURIs) {
    const struct {
        TXMPNamespace Kind;
        const char* Prefix;
        const char* URI;
    } cases[] = {
        {TXMPNamespace::xsRDF, "rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"},
        {TXMPNamespace::xsCameraRaw, "crs", "http://ns.adobe.com/camera-raw-settings/1.0/"},
        {TXMPNamespace::xsColorant, "xmpG", "http://ns.adobe.com/xap/1.0/g/"},
        {TXMPNamespace::xsDimensions, "stDim", "http://ns.adobe.com/xap/1.0/sType/Dimensions#"},
        {TXMPNamespace::xsDublinCore, "dc", "http://purl.org/dc/elements/1.1/"},
        {TXMPNamespace::xsFont, "stFnt", "http://ns.adobe.com/xap/1.0/sType/Font#"},
        {TXMPNamespace::xsExif, "exif", "http://ns.adobe.com/exif/1.0/"},
        {TXMPNamespace::xsExifAux, "aux", "http://ns.adobe.com/exif/1.0/aux/"},
        {TXMPNamespace::xsIPTC, "Iptc4xmpCore", "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/"},
        {TXMPNamespace::xsJob, "stJob", "http://ns.adobe.com/xap/1.0/sType/Job#"},
        {TXMPNamespace::xsMicrosoftPhoto, "MicrosoftPhoto", "http://ns.microsoft.com/photo/1.0"},
        {TXMPNamespace::xsPDF, "pdf", "http://ns.adobe.com/pdf/1.3/"},
        {TXMPNamespace::xsPhotoshop, "photoshop", "http://ns.adobe.com/photoshop/1.0/"},
        {TXMPNamespace::xsResourceEvent, "stEvt",
         "http://ns.adobe.com/xap/1.0/sType/ResourceEvent#"},
        {TXMPNamespace::xsResourceRef, "stRef", "http://ns.adobe.com/xap/1.0/sType/ResourceRef#"},
        {TXMPNamespace::xsThumbnail, "xmpGImg", "http://ns.adobe.com/xap/1.0/g/img/"},
        {TXMPNamespace::xsTIFF, "tiff", "http://ns.adobe.com/tiff/1.0/"},
        {TXMPNamespace::xsVersion, "stVer", "http://ns.adobe.com/xap/1.0/sType/Version#"},
        {TXMPNamespace::xsXMPBasic, "xmp", "http://ns.adobe.com/xap/1.0/"},
        {TXMPNamespace::xsXMPBasicJobTicket, "xmpBJ", "http://ns.adobe.com/xap/1.0/bj/"},
        {TXMPNamespace::xsXMPDynamicMedia, "xmpDM", "http://ns.adobe.com/xmp/1.0/DynamicMedia/"},
        {TXMPNamespace::xsXMPMediaManagement, "xmpMM", "http://ns.adobe.com/xap/1.0/mm/"},
        {TXMPNamespace::xsXMPPagedText, "xmpTPg", "http://ns.adobe.com/xap/1.0/t/pg/"},
        {TXMPNamespace::xsXMPRights, "xmpRights", "http://ns.adobe.com/xap/1.0/rights/"},
    };
    // The static_assert keeps the table in step with the number of known namespaces.
    static_assert(std::size(cases) == XMPKnownNamespaceCount);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Prefix);
        EXPECT_EQ(GetXMPNamespacePrefix(c.Kind), c.Prefix);
        EXPECT_EQ(GetXMPNamespaceURI(c.Kind), c.URI);
        EXPECT_EQ(FindXMPNamespace(c.URI), c.Kind);
        // URI lookup ignores case, so an uppercased URI still finds its namespace.
        EXPECT_EQ(FindXMPNamespace(UpperCase(c.URI)), c.Kind);
    }
    // The final slash is part of the URI: adding or removing one gives xsUnknown.
    EXPECT_EQ(FindXMPNamespace("http://ns.microsoft.com/photo/1.0/"), TXMPNamespace::xsUnknown);
    EXPECT_EQ(FindXMPNamespace("http://purl.org/dc/elements/1.1"), TXMPNamespace::xsUnknown);
    EXPECT_EQ(FindXMPNamespace(""), TXMPNamespace::xsUnknown);
}

TEST(XMPNamespaces, LookupFromSeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    // 4 threads × 1000 lookups each: every lookup must succeed, making 4000.
    std::atomic<int> found = 0;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int n = 0; n < 1000; ++n) {
                found += FindXMPNamespace("http://ns.adobe.com/tiff/1.0/") == TXMPNamespace::xsTIFF;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(found, 4000);
}

TEST(XMPNamespaceInfo, SettingPrefixAndURI) {
    const struct {
        const char* Name;
        const char* Prefix;
        const char* URI;
        bool Changed;
        TXMPNamespace Kind;
        const char* ReadPrefix;
        const char* ReadURI;
    } cases[] = {
        {"Unchanged", "dc", "http://purl.org/dc/elements/1.1/", false, TXMPNamespace::xsDublinCore,
         "dc", "http://purl.org/dc/elements/1.1/"},
        {"KnownURIOtherCase", "dc", "HTTP://PURL.ORG/dc/elements/1.1/", true,
         TXMPNamespace::xsDublinCore, "dc", "http://purl.org/dc/elements/1.1/"},
        {"KnownURIOtherPrefix", "d", "http://purl.org/dc/elements/1.1/", true,
         TXMPNamespace::xsDublinCore, "d", "http://purl.org/dc/elements/1.1/"},
        {"OtherKnownURI", "exif", "http://ns.adobe.com/exif/1.0/", true, TXMPNamespace::xsExif,
         "exif", "http://ns.adobe.com/exif/1.0/"},
        {"UnknownURI", "u", "urn:u", true, TXMPNamespace::xsUnknown, "u", "urn:u"},
        {"FinalSlashMakesAnotherURI", "dc", "http://purl.org/dc/elements/1.1", true,
         TXMPNamespace::xsUnknown, "dc", "http://purl.org/dc/elements/1.1"},
    };
    // Assign reports whether anything changed and fires OnChange exactly once when it did. A known
    // URI in another case maps to its kind and reads back in its canonical spelling. An unknown
    // URI is stored as given.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TXMPNamespaceInfo info(TXMPNamespace::xsDublinCore);
        int changes = 0;
        info.SetOnChange([&](TXMPNamespaceInfo&) { ++changes; });
        EXPECT_EQ(info.Assign(c.Prefix, c.URI), c.Changed);
        EXPECT_EQ(changes, c.Changed ? 1 : 0);
        EXPECT_EQ(info.GetKind(), c.Kind);
        EXPECT_EQ(info.GetPrefix(), c.ReadPrefix);
        EXPECT_EQ(info.GetURI(), c.ReadURI);
    }
}

TEST(XMPNamespaceInfo, KindAndPrefix) {
    TXMPNamespaceInfo info("u", "urn:u");
    int changes = 0;
    info.SetOnChange([&](TXMPNamespaceInfo&) { ++changes; });
    // Assigning a kind sets that kind's standard prefix and URI, and counts as one change.
    info.Assign(TXMPNamespace::xsTIFF);
    EXPECT_EQ(info.GetPrefix(), "tiff");
    EXPECT_EQ(info.GetURI(), "http://ns.adobe.com/tiff/1.0/");
    // Assigning the same kind again, or setting the prefix it already has, changes nothing and
    // signals nothing, so the count stays 1.
    info.Assign(TXMPNamespace::xsTIFF);
    info.SetPrefix("tiff");
    EXPECT_EQ(changes, 1);
    info.SetPrefix("t");
    EXPECT_EQ(info.GetPrefix(), "t");
    EXPECT_EQ(changes, 2);
    TXMPNamespaceInfo copy(info);
    EXPECT_TRUE(copy.SameAs(info));
    // xsUnknown has no prefix or URI of its own, so a namespace cannot be built from it.
    EXPECT_THROW(TXMPNamespaceInfo{TXMPNamespace::xsUnknown}, EArgumentException);
}

// A property of the test schema (prefix t) on a fresh packet.
struct TFixture {
    TXMPPacket Packet;
    // Binding this reference needs Packet to be constructed first, which the member order ensures.
    TXMPSchema& Schema = Packet.FindOrAddSchema(TestURI);
    int Changes = 0;

    TFixture() {
        // The prefix is needed because AddProperty throws on a schema without one, as
        // XMPSchema.AddFindRemove shows.
        Schema.GetNamespaceInfo().SetPrefix("t");
        Packet.SetOnChange([this](TXMPPacket&) { ++Changes; });
    }
    // Each call appends a new property "p", since a schema accepts duplicate names. For xpSimple
    // each item is written as the value, so the last one wins. Otherwise each item is split at its
    // first '=' into a sub-property name and value; "=a" gives an unnamed item.
    TXMPProperty& Property(TXMPPropertyKind kind, std::initializer_list<const char*> items = {}) {
        TXMPProperty& property = Schema.AddProperty("p");
        property.SetKind(kind);
        for (const char* item : items) {
            if (kind == TXMPPropertyKind::xpSimple) {
                property.WriteValue(item);
            } else {
                const std::string_view text(item);
                const auto eq = text.find('=');
                property.AddSubProperty(text.substr(0, eq)).WriteValue(text.substr(eq + 1));
            }
        }
        return property;
    }
};

TEST(XMPProperty, ReadValueByKind) {
    using K = TXMPPropertyKind;
    const struct {
        const char* Name;
        K Kind;
        std::initializer_list<const char*> Items;
        std::string Expected; // with the default "D"
    } cases[] = {
        {"SimpleValue", K::xpSimple, {"v"}, "v"},
        {"SimpleEmpty", K::xpSimple, {}, "D"},
        {"AltDefaultItem", K::xpAltArray, {"de=B", "x-default=A"}, "A"},
        {"AltEmptyDefaultItem", K::xpAltArray, {"x-default="}, "D"},
        {"AltWithoutDefault", K::xpAltArray, {"de=B"}, "D"},
        {"BagEmpty", K::xpBagArray, {}, "D"},
        {"BagOneItem", K::xpBagArray, {"=a"}, "a"},
        {"BagOneEmptyItem", K::xpBagArray, {"="}, "D"},
        {"BagItemsJoined", K::xpBagArray, {"=a", "=", "=c"}, "a,,c"},
        {"SeqItemsJoined", K::xpSeqArray, {"=1", "=2"}, "1,2"},
        {"Structure", K::xpStructure, {"f=1"}, "D"},
    };
    // ReadValue takes a default. A simple property yields its value or the default when empty. An
    // alt yields its x-default item or the default. A bag or seq joins its items with "," and
    // gives the default for a lone empty item but keeps empty items among several, e.g. "a,,c". A
    // structure yields the default.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFixture f;
        const TXMPProperty& property = f.Property(c.Kind, c.Items);
        const int changes = f.Changes;
        const int count = property.GetSubPropertyCount();
        EXPECT_EQ(property.ReadValue("D"), c.Expected);
        // Reading must neither signal a change nor create sub-properties.
        EXPECT_EQ(f.Changes, changes);
        EXPECT_EQ(property.GetSubPropertyCount(), count);
    }
}

TEST(XMPProperty, IntegerAndBooleanValues) {
    const struct {
        const char* Text;
        std::int32_t Integer; // default -7
        int Boolean;          // default: -1 means the default was returned
    } cases[] = {
        {"12", 12, -1},  {"-3", -3, -1},   {"x", -7, -1},   {"", -7, -1},
        {"True", -7, 1}, {"FALSE", -7, 0}, {"tRuE", -7, 1}, {"1", 1, 1},
        {"0", 0, 0},     {"2", 2, -1},     {"yes", -7, -1}, {"99999999999", -7, -1},
    };
    // "99999999999" overflows int32 and gives the default -7. Booleans accept true/false in any
    // case and also "1"/"0". Other text such as "2" or "yes" returns the boolean default.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TFixture f;
        const TXMPProperty& property = f.Property(TXMPPropertyKind::xpSimple, {c.Text});
        EXPECT_EQ(property.ReadValue(std::int32_t{-7}), c.Integer);
        if (c.Boolean < 0) {
            // An invalid boolean returns whichever default is passed, so both defaults are
            // checked.
            EXPECT_TRUE(property.ReadValue(true));
            EXPECT_FALSE(property.ReadValue(false));
        } else {
            EXPECT_EQ(property.ReadValue(c.Boolean == 0), c.Boolean == 1);
        }
    }
    TFixture f;
    TXMPProperty& property = f.Property(TXMPPropertyKind::xpSimple);
    // Integers are written as decimal text and booleans as "True"/"False".
    property.WriteValue(std::int32_t{-42});
    EXPECT_EQ(property.GetValue(), "-42");
    property.WriteValue(true);
    EXPECT_EQ(property.GetValue(), "True");
    property.WriteValue(false);
    EXPECT_EQ(property.GetValue(), "False");
}

TEST(XMPProperty, WriteValueByKind) {
    using K = TXMPPropertyKind;
    const struct {
        K Kind;
        const char* Value;
        std::string Expected;
    } cases[] = {
        {K::xpSimple, "v", "p=v"},
        {K::xpBagArray, "a;b,,c", "p<bag>{=a;=b;=;=c}"},
        {K::xpBagArray, "a, b", "p<bag>{=a;= b}"},
        {K::xpSeqArray, "a,", "p<seq>{=a}"},
        {K::xpSeqArray, ",", "p<seq>{=}"},
        {K::xpBagArray, "", "p<bag>{}"},
        {K::xpAltArray, "T", "p<alt>{x-default=T}"},
    };
    // Writing to an array splits at ';' or ',' and drops the last piece when it is empty. "a,"
    // gives [a, ""] and then [a]. "," gives ["", ""] and then [""]. "" gives [""] and then no
    // items. A space after a separator is kept, as "a, b" shows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        TFixture f;
        TXMPProperty& property = f.Property(c.Kind, {});
        property.WriteValue(c.Value);
        EXPECT_EQ(Testing::CompactXMP(property), c.Expected);
    }
    TFixture f;
    TXMPProperty& bag = f.Property(K::xpBagArray, {"=x", "=y", "=z"});
    // Writing to a bag replaces all existing items.
    bag.WriteValue("1;2");
    EXPECT_EQ(Testing::CompactXMP(bag), "p<bag>{=1;=2}");
    TXMPProperty& alt = f.Property(K::xpAltArray, {"x-default=old", "de=B"});
    // Writing to an alt replaces only the x-default item and keeps the other languages.
    alt.WriteValue("new");
    EXPECT_EQ(Testing::CompactXMP(alt), "p<alt>{x-default=new;de=B}");
    try {
        f.Property(K::xpStructure).WriteValue("v");
        ADD_FAILURE() << "no exception";
    } catch (const EInvalidXMPOperation& e) {
        EXPECT_STREQ(e.what(), "Cannot assign a single value to a structure property");
    }
}

TEST(XMPProperty, ChangingKindRenamesOrDropsSubProperties) {
    TFixture f;
    // Going from structure to bag drops the names. Going back names the items SubProp0, SubProp1…
    // by index. An alt keeps those names, and a simple property drops every sub-property and has
    // an empty value.
    TXMPProperty& flash = f.Property(TXMPPropertyKind::xpStructure, {"Fired=True", "Mode=2"});
    flash.SetKind(TXMPPropertyKind::xpBagArray);
    EXPECT_EQ(Testing::CompactXMP(flash), "p<bag>{=True;=2}");
    flash.SetKind(TXMPPropertyKind::xpStructure);
    EXPECT_EQ(Testing::CompactXMP(flash), "p{SubProp0=True;SubProp1=2}");
    flash.SetKind(TXMPPropertyKind::xpAltArray);
    EXPECT_EQ(Testing::CompactXMP(flash), "p<alt>{SubProp0=True;SubProp1=2}");
    flash.SetKind(TXMPPropertyKind::xpSimple);
    EXPECT_EQ(Testing::CompactXMP(flash), "p=");
}

TEST(XMPProperty, SubPropertyCount) {
    TFixture f;
    TXMPProperty& structure = f.Property(TXMPPropertyKind::xpStructure, {"a=1"});
    // Growing the count appends items named by their index, so after a=1 come SubProp1 and
    // SubProp2. A negative count clears the list.
    structure.SetSubPropertyCount(3);
    EXPECT_EQ(Testing::CompactXMP(structure), "p{a=1;SubProp1=;SubProp2=}");
    structure.SetSubPropertyCount(-5);
    EXPECT_EQ(structure.GetSubPropertyCount(), 0);
    TXMPProperty& seq = f.Property(TXMPPropertyKind::xpSeqArray);
    seq.SetSubPropertyCount(2);
    EXPECT_EQ(Testing::CompactXMP(seq), "p<seq>{=;=}");

    TXMPProperty& simple = f.Property(TXMPPropertyKind::xpSimple);
    simple.SetSubPropertyCount(0);
    // A simple property accepts a count of 0 but refuses any sub-property.
    EXPECT_THROW(simple.SetSubPropertyCount(1), EInvalidXMPOperation);
    EXPECT_THROW(simple.GetSubProperty(0), EListError);
}

TEST(XMPProperty, AddFindAndRemoveSubProperties) {
    TFixture f;
    try {
        f.Property(TXMPPropertyKind::xpSimple).AddSubProperty("x");
        ADD_FAILURE() << "no exception";
    } catch (const EInvalidXMPOperation& e) {
        EXPECT_STREQ(e.what(), "Property type does not support sub-properties");
    }
    for (const auto kind : {TXMPPropertyKind::xpStructure, TXMPPropertyKind::xpAltArray}) {
        try {
            f.Property(kind).AddSubProperty("");
            ADD_FAILURE() << "no exception";
        } catch (const EInvalidXMPOperation& e) {
            EXPECT_STREQ(e.what(), "Sub-properties must be named");
        }
    }
    TXMPProperty& bag = f.Property(TXMPPropertyKind::xpBagArray);
    // Bag items are unnamed, so the name given here is discarded.
    EXPECT_EQ(bag.AddSubProperty("dropped").GetName(), "");

    TXMPProperty& s = f.Property(TXMPPropertyKind::xpStructure, {"a=1", "b=2", "a=3"});
    // FindSubProperty matches names case-sensitively and returns the last match, while
    // RemoveSubProperty removes the first.
    EXPECT_EQ(s.FindSubProperty("a")->GetValue(), "3"); // the last of that name
    EXPECT_EQ(s.FindSubProperty("A"), nullptr);
    TXMPProperty* found = nullptr;
    EXPECT_TRUE(s.FindSubProperty("b", found));
    EXPECT_EQ(found, &s.GetSubProperty(1));
    EXPECT_TRUE(s.RemoveSubProperty("a")); // the first of that name
    EXPECT_EQ(Testing::CompactXMP(s), "p{b=2;a=3}");
    EXPECT_FALSE(s.RemoveSubProperty("zz"));
    // GetSubProperty by name adds the sub-property when it is missing, which raises the count to
    // 3.
    EXPECT_EQ(s.GetSubProperty("new").GetName(), "new");
    EXPECT_EQ(s.GetSubPropertyCount(), 3);

    EXPECT_THROW(s.SetName(""), EInvalidXMPOperation);
    s.SetName("renamed");
    EXPECT_EQ(s.GetName(), "renamed");
}

TEST(XMPProperty, UpdateSubPropertyFollowsThePolicy) {
    using P = TXMPWritePolicy;
    using K = TXMPPropertyKind;
    const struct {
        const char* Name;
        P Policy;
        K Kind;
        std::initializer_list<const char*> Items;
        const char* Value;
        std::string Expected;
    } cases[] = {
        {"AlwaysAdds", P::xwAlwaysUpdate, K::xpStructure, {"a=1"}, "2", "p{a=1;f=2}"},
        {"AlwaysUpdates", P::xwAlwaysUpdate, K::xpStructure, {"f=1"}, "2", "p{f=2}"},
        {"AlwaysMakesAStructure",
         P::xwAlwaysUpdate,
         K::xpBagArray,
         {"=x"},
         "2",
         "p{SubProp0=x;f=2}"},
        {"AlwaysSimpleBecomesStructure", P::xwAlwaysUpdate, K::xpSimple, {}, "2", "p{f=2}"},
        {"AltStaysAlt", P::xwAlwaysUpdate, K::xpAltArray, {}, "2", "p<alt>{f=2}"},
        {"IfExistsLeavesMissing", P::xwUpdateIfExists, K::xpStructure, {"a=1"}, "2", "p{a=1}"},
        {"IfExistsUpdates", P::xwUpdateIfExists, K::xpStructure, {"f=1"}, "2", "p{f=2}"},
        {"RemoveRemoves", P::xwRemove, K::xpStructure, {"f=1", "a=1"}, "2", "p{a=1}"},
        {"EmptyRemoves", P::xwAlwaysUpdate, K::xpStructure, {"f=1", "a=1"}, "", "p{a=1}"},
    };
    // Under xwAlwaysUpdate a missing sub-property is added. A bag or simple property becomes a
    // structure, with bag items renamed by index, while an alt stays an alt. An empty value
    // removes the sub-property. xwUpdateIfExists only changes a sub-property that exists, and
    // xwRemove removes it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TFixture f;
        f.Packet.SetUpdatePolicy(c.Policy);
        TXMPProperty& property = f.Property(c.Kind, c.Items);
        property.UpdateSubProperty("f", c.Value);
        EXPECT_EQ(Testing::CompactXMP(property), c.Expected);
    }
    TFixture f;
    TXMPProperty& flash = f.Property(TXMPPropertyKind::xpStructure);
    flash.UpdateSubProperty("Fired", true);
    flash.UpdateSubProperty("Mode", std::int32_t{2});
    flash.UpdateSubProperty("List", TXMPPropertyKind::xpSeqArray, "a;b");
    // The typed overloads write "True", "2" and a seq split at ';', in the order they are called.
    EXPECT_EQ(Testing::CompactXMP(flash), "p{Fired=True;Mode=2;List<seq>{=a;=b}}");
}

TEST(XMPSchema, AddFindRemove) {
    TXMPPacket packet;
    // An unknown URI gives a schema with no prefix, so adding a property is refused until a prefix
    // is set.
    TXMPSchema& unknown = packet.FindOrAddSchema("urn:u");
    EXPECT_EQ(unknown.GetNamespaceInfo().GetKind(), TXMPNamespace::xsUnknown);
    try {
        unknown.AddProperty("a");
        ADD_FAILURE() << "no exception";
    } catch (const EInvalidXMPOperation& e) {
        EXPECT_STREQ(e.what(),
                     "The schema's PreferredPrefix property must be set before a new item can be "
                     "added");
    }
    TXMPSchema& dc = packet.FindOrAddSchema(TXMPNamespace::xsDublinCore);
    for (const char* name : {"a", "b", "a", "c"}) {
        dc.AddProperty(name).WriteValue(name);
    }
    // FindOrAddProperty returns the existing property. FindProperty returns the first of a
    // duplicated name, unlike FindSubProperty, which returns the last.
    EXPECT_EQ(&dc.FindOrAddProperty("b"), &dc.GetProperty(1));
    EXPECT_EQ(dc.FindProperty("a"), &dc.GetProperty(0)); // the first of that name
    // Every property with a listed name is removed, both "a"s and "c", and the result is true. A
    // later removal of "a" finds nothing.
    EXPECT_TRUE(dc.RemoveProperties({"a", "c"}));
    EXPECT_EQ(CompactProperties(packet), "b=b");
    EXPECT_FALSE(dc.RemoveProperty("a"));
    EXPECT_EQ(dc.FindOrAddProperty("new").GetName(), "new");
    EXPECT_THROW(dc.GetProperty(5), EListError);
    EXPECT_THROW(packet.GetSchema(2), EListError);
}

TEST(XMPModel, EveryChangeIsSignalledAndDropsTheCachedText) {
    const std::string text = WrapPacket(
        "", "<t:s rdf:parseType=\"Resource\"><t:f>1</t:f></t:s><t:b><rdf:Bag><rdf:li>a</rdf:li>"
            "</rdf:Bag></t:b>");
    const std::function<void(TXMPPacket&)> changes[] = {
        [](TXMPPacket& p) { p.GetSchema(0).GetProperty(0).GetSubProperty(0).WriteValue("2"); },
        [](TXMPPacket& p) { p.GetSchema(0).GetProperty(0).SetName("t"); },
        [](TXMPPacket& p) { p.GetSchema(0).GetProperty(0).SetKind(TXMPPropertyKind::xpSimple); },
        [](TXMPPacket& p) { p.GetSchema(0).GetProperty(0).AddSubProperty("g"); },
        [](TXMPPacket& p) { p.GetSchema(0).GetProperty(0).RemoveSubProperty("f"); },
        [](TXMPPacket& p) { p.GetSchema(0).GetProperty(1).SetSubPropertyCount(3); },
        [](TXMPPacket& p) { p.GetSchema(0).AddProperty("n"); },
        [](TXMPPacket& p) { p.GetSchema(0).RemoveProperty("b"); },
        [](TXMPPacket& p) { p.GetSchema(0).GetNamespaceInfo().SetPrefix("u"); },
        [](TXMPPacket& p) { p.GetSchema(0).GetProperty(0).GetNamespaceInfo().SetPrefix("u"); },
        [](TXMPPacket& p) {
            p.GetSchema(0).GetProperty(0).GetSubProperty(0).GetNamespaceInfo().Assign(
                TXMPNamespace::xsExif);
        },
        [](TXMPPacket& p) { p.GetSchema(0).GetProperty(0).SetParentNamespace(false); },
        [](TXMPPacket& p) { p.SetAboutAttributeValue("x"); },
        [](TXMPPacket& p) { p.Clear(); },
    };
    // Each change to a freshly loaded packet must signal at least once. The saved text must differ
    // from the loaded text, proving the cache was dropped, and reloading it must give the same
    // listing.
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        const auto packet = LoadedPacket(text);
        int signalled = 0;
        packet->SetOnChange([&](TXMPPacket&) { ++signalled; });
        changes[i](*packet);
        EXPECT_GE(signalled, 1);
        const std::string written = Saved(*packet);
        EXPECT_NE(written, text);
        EXPECT_EQ(Testing::XMPListing(*LoadedPacket(written)), Testing::XMPListing(*packet))
            << written;
    }
}

TEST(XMPModel, NamespaceChangesReachThePropertiesThatFollowTheirParent) {
    const auto packet = LoadedPacket(WrapPacket(
        "", "<t:s rdf:parseType=\"Resource\"><t:f>1</t:f><dc:g>2</dc:g></t:s><t:a>3</t:a>"));
    TXMPSchema& schema = packet->GetSchema(0);
    ASSERT_EQ(schema.GetNamespaceInfo().GetURI(), TestURI);
    // Sub-properties that follow their parent take the new URI, dc:g keeps its own, and the second
    // property reads the new prefix "n".
    schema.GetNamespaceInfo().Assign("n", "urn:new:");
    const TXMPProperty& s = schema.GetProperty(0);
    EXPECT_EQ(s.GetNamespaceInfo().GetURI(), "urn:new:");
    EXPECT_EQ(s.GetSubProperty(0).GetNamespaceInfo().GetURI(), "urn:new:");
    EXPECT_EQ(s.GetSubProperty(1).GetNamespaceInfo().GetURI(), DCURI); // its own
    EXPECT_EQ(schema.GetProperty(1).GetNamespaceInfo().GetPrefix(), "n");

    // A property given its own namespace takes its followers along, and leaves its parent.
    TXMPProperty& own = schema.GetProperty(0);
    // Giving a property its own namespace clears its parent flag, and the sub-properties that
    // follow it move along. Setting the flag again restores the schema's URI to both.
    own.GetNamespaceInfo().Assign(TXMPNamespace::xsExif);
    EXPECT_FALSE(own.GetParentNamespace());
    EXPECT_EQ(own.GetSubProperty(0).GetNamespaceInfo().GetKind(), TXMPNamespace::xsExif);
    own.SetParentNamespace(true);
    EXPECT_EQ(own.GetNamespaceInfo().GetURI(), "urn:new:");
    EXPECT_EQ(own.GetSubProperty(0).GetNamespaceInfo().GetURI(), "urn:new:");
}

} // namespace
