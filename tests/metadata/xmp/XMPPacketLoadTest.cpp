// Loading packet text into the model: the accepted shapes, the RDF lookup, hostile input, the
// cached text and the deferred load.

#include "XMPTestSupport.h"
#include "kestrix/xmp/XMPErrors.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace Kestrix::Exif;
using namespace XMPTestSupport;

// One row of the shape table: Attributes and Body are passed to WrapPacket as its first two
// arguments, and Expected is the CompactProperties rendering that the loaded model must equal.
struct ShapeCase {
    const char* Name;
    const char* Attributes;
    const char* Body;
    // As the rows show, top-level properties are separated by spaces, a structure is written as
    // name{field;field}, and an array as name<alt|bag|seq>{lang=value;...}, with an empty key for
    // unnamed items.
    const char* Expected; // CompactProperties
};

// Each row pins down one loader rule. For example, AltSkipsItemsWithoutLanguage keeps only the
// x-default and de items, because the third item has no xml:lang and the fourth has an empty one.
// NamespaceErrorsNameNoProperty has an undeclared u prefix and t:xmlns:e, which is not a valid
// qualified name, so only the structure s remains, and it is empty because its one child u:b is
// dropped as well.
const ShapeCase ShapeCases[] = {
    {"Attribute", R"( t:a="1")", "", "a=1"},
    {"TextElement", "", "<t:a>x y</t:a>", "a=x y"},
    {"TextAndCDATAConcatenated", "", "<t:a>x<![CDATA[<y>]]>z&amp;</t:a>", "a=x<y>z&"},
    {"WhiteSpaceValueKept", "", "<t:a>  </t:a>", "a=  "},
    {"CharacterReferences", "", "<t:a>&#13;&#x9;&lt;</t:a>", "a=\r\t<"},
    {"ParseTypeResourceIgnoresOwnAttributes", "",
     R"(<t:s rdf:parseType="Resource" t:ignored="1"><t:f>v</t:f><t:g>w</t:g></t:s>)", "s{f=v;g=w}"},
    {"DescriptionStructure", "",
     R"(<t:s><rdf:Description t:f1="1" xml:lang="en"><t:f2>2</t:f2></rdf:Description></t:s>)",
     "s{f1=1;f2=2}"},
    {"AltSkipsItemsWithoutLanguage", "",
     R"(<t:a><rdf:Alt><rdf:li xml:lang="x-default">A</rdf:li><rdf:li xml:lang="de">B</rdf:li>)"
     R"(<rdf:li>none</rdf:li><rdf:li xml:lang="">empty</rdf:li></rdf:Alt></t:a>)",
     "a<alt>{x-default=A;de=B}"},
    {"AltItemWithEmptyValue", "", R"(<t:a><rdf:Alt><rdf:li xml:lang="x-default"/></rdf:Alt></t:a>)",
     "a<alt>{x-default=}"},
    {"BagTakesOnlyItems", "",
     "<t:b><rdf:Bag><rdf:li>a</rdf:li><t:other>x</t:other><rdf:li>b</rdf:li></rdf:Bag></t:b>",
     "b<bag>{=a;=b}"},
    {"Seq", "", "<t:q><rdf:Seq><rdf:li>1</rdf:li><rdf:li/></rdf:Seq></t:q>", "q<seq>{=1;=}"},
    {"StructureItems", "",
     R"(<t:b><rdf:Bag><rdf:li rdf:parseType="Resource"><t:f>1</t:f></rdf:li>)"
     R"(<rdf:li><rdf:Description t:f="2"/></rdf:li></rdf:Bag></t:b>)",
     "b<bag>{{f=1};{f=2}}"},
    {"QualifiedValue", "",
     R"(<t:a rdf:parseType="Resource"><rdf:value>v</rdf:value><t:q>1</t:q></t:a>)",
     "a{value=v;q=1}"},
    {"OtherFirstElementLeavesValueEmpty", "", "<t:a><t:x>1</t:x></t:a>", "a="},
    {"EmptyElementWithResource", "", R"(<t:a rdf:resource="http://x/"/>)", "a{resource=http://x/}"},
    {"EmptyElementWithFieldAttributes", "", R"(<t:a t:f="1" t:g="2"> </t:a>)", "a{f=1;g=2}"},
    {"EmptyElement", "", "<t:a/>", "a="},
    {"LanguageIsNoField", "", R"(<t:a xml:lang="en"/>)", "a="},
    {"ElementWithoutNamespaceIgnored", "", "<plain>1</plain><t:a>2</t:a>", "a=2"},
    {"AttributesWithoutNamespaceIgnored", R"( plain="1" xml:lang="en")", "<t:a>2</t:a>", "a=2"},
    {"NamespaceErrorsNameNoProperty", R"( u:x="1")",
     R"(<u:a>1</u:a><t:xmlns:e t:f="1"/><t:s rdf:parseType="Resource"><u:b>2</u:b></t:s>)", "s{}"},
    {"ElementsKeepDocumentOrder", R"( t:z="1")", "<t:b>2</t:b><t:a>3</t:a>", "z=1 b=2 a=3"},
};

// The fixture has no state; it exists only so TEST_P can receive ShapeCase rows.
class XMPShapeTest : public testing::TestWithParam<ShapeCase> {};

// Loads through the shared helper and compares the compact rendering, so a failing row is reported
// under its own name.
TEST_P(XMPShapeTest, LoadsIntoTheModel) {
    const ShapeCase& c = GetParam();
    const auto packet = LoadedPacket(WrapPacket(c.Attributes, c.Body));
    EXPECT_EQ(CompactProperties(*packet), c.Expected);
}

// gtest builds each test name from the row's Name, so every Name must be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, XMPShapeTest, testing::ValuesIn(ShapeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Declares t, a second prefix T2 whose URI differs from t's only in case, and zz, and also adds a
// dc element. Schemas must come out in URI order: the Dublin Core URI first, then urn:a:, then the
// test schema.
TEST(XMPPacketLoad, SchemasAreKeyedByURIAndSorted) {
    const auto packet = LoadedPacket(WrapPacket(
        R"( t:a="1" xmlns:T2="URN:TEST:" T2:b="2" xmlns:zz="urn:a:" zz:c="3")", "<dc:title/>"));
    // There are three schemas, not four, because T2's URI merges into the test schema.
    ASSERT_EQ(packet->GetSchemaCount(), 3);
    EXPECT_EQ(packet->GetSchema(0).GetNamespaceInfo().GetURI(), DCURI);
    EXPECT_EQ(packet->GetSchema(1).GetNamespaceInfo().GetURI(), "urn:a:");
    // URIs that differ only in case are one schema, keyed by the first spelling met.
    TXMPSchema& test = packet->GetSchema(2);
    EXPECT_EQ(test.GetNamespaceInfo().GetURI(), TestURI);
    EXPECT_EQ(test.GetNamespaceInfo().GetPrefix(), "t");
    ASSERT_EQ(test.GetPropertyCount(), 2);
    // A lookup under yet another case spelling finds the same schema object.
    EXPECT_EQ(packet->FindSchema("URN:test:"), &test);
    EXPECT_EQ(packet->FindSchema(TXMPNamespace::xsDublinCore), &packet->GetSchema(0));
    // The second property's URI is spelt differently: it keeps a namespace of its own.
    const TXMPProperty& b = test.GetProperty(1);
    // GetParentNamespace is false when a property carries namespace info of its own instead of
    // sharing its schema's; t:a, which matches the schema's spelling, shares it.
    EXPECT_FALSE(b.GetParentNamespace());
    EXPECT_EQ(b.GetNamespaceInfo().GetURI(), "URN:TEST:");
    EXPECT_EQ(b.GetNamespaceInfo().GetPrefix(), "T2");
    EXPECT_TRUE(test.GetProperty(0).GetParentNamespace());
}

// The stRef field sits in a namespace other than its structure's, so it gets its own namespace
// info, while the xmpMM:x field shares the parent's namespace.
TEST(XMPPacketLoad, StructureFieldInAnotherNamespaceHasItsOwn) {
    const auto packet = LoadedPacket(WrapPacket(
        "", R"(<xmpMM:DerivedFrom rdf:parseType="Resource"><stRef:documentID>d</stRef:documentID>)"
            R"(<xmpMM:x>1</xmpMM:x></xmpMM:DerivedFrom>)"));
    const TXMPProperty& derived = packet->GetSchema(0).GetProperty(0);
    EXPECT_EQ(derived.GetNamespaceInfo().GetKind(), TXMPNamespace::xsXMPMediaManagement);
    const TXMPProperty& field = derived.GetSubProperty(0);
    EXPECT_EQ(field.GetNamespaceInfo().GetKind(), TXMPNamespace::xsResourceRef);
    EXPECT_FALSE(field.GetParentNamespace());
    EXPECT_TRUE(derived.GetSubProperty(1).GetParentNamespace());
}

// In each case the RDF element is found by its namespace URI and not by its prefix or its wrapper:
// as the document root, under the prefix r, and inside the xapmeta wrapper instead of xmpmeta.
TEST(XMPPacketLoad, FindsTheRDFElementByNamespace) {
    const std::string rdfURI(RDFNamespaceURI);
    const struct {
        const char* Name;
        std::string Text;
    } cases[] = {
        {"RootIsRDF", "<rdf:RDF xmlns:rdf=\"" + rdfURI +
                          "\"><rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                          "dc:format=\"image/jpeg\"/></rdf:RDF>"},
        {"OtherPrefixForRDF",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><r:RDF xmlns:r=\"" + rdfURI +
             "\"><r:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:format>"
             "image/jpeg</dc:format></r:Description></r:RDF></x:xmpmeta>"},
        {"OldXapMeta", "<x:xapmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"" + rdfURI +
                           "\"><rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                           "dc:format=\"image/jpeg\"/></rdf:RDF></x:xapmeta>"},
    };
    // SCOPED_TRACE labels any failed expectation with the name of the case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto packet = LoadedPacket(c.Text);
        EXPECT_EQ(CompactProperties(*packet), "format=image/jpeg");
    }
}

// The first Description has no about, the second has rdf:about and the third an unprefixed about.
// The expected uuid:1 shows that the first rdf:about wins. All three descriptions merge into one
// schema, with properties kept in document order.
TEST(XMPPacketLoad, AboutComesFromTheFirstDescriptionThatHasOne) {
    const std::string text =
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" xmlns:t=\"urn:test:\">"
        "<rdf:Description t:a=\"1\"/>"
        "<rdf:Description rdf:about=\"uuid:1\" t:b=\"2\"/>"
        "<rdf:Description about=\"uuid:2\"><t:c>3</t:c></rdf:Description></rdf:RDF>";
    const auto packet = LoadedPacket(text);
    EXPECT_EQ(packet->GetAboutAttributeValue(), "uuid:1");
    EXPECT_EQ(packet->GetSchemaCount(), 1);
    EXPECT_EQ(CompactProperties(*packet), "a=1 b=2 c=3");
}

// Puts a NUL byte inside the value and prepends the XMPHeader prefix. The loader must skip the
// prefix and read the NUL as a space, and the cached text must begin at the packet start, without
// the prefix.
TEST(XMPPacketLoad, JPEGPrefixIsSkippedAndZeroBytesReadAsSpaces) {
    std::string text = WrapPacket("", "<t:a>x_y</t:a>");
    // Turns the underscore in x_y into a NUL byte, so the loaded value must be "x y".
    text[text.find('_')] = '\0';
    text.insert(0, XMPHeader);
    TUserMemoryStream stream(text.data(), text.size());
    TXMPPacket packet;
    packet.LoadFromStream(stream);
    EXPECT_EQ(CompactProperties(packet), "a=x y");
    EXPECT_EQ(packet.GetRawXML().substr(0, 10), XMPPacketStart);
}

// ReadValue is called with the default true, so the expected false can only come from parsing the
// text "False" as a boolean.
TEST(XMPPacketLoad, FlashFieldReadsAsBoolean) {
    const auto packet = LoadedPacket(WrapPacket(
        "", R"(<exif:Flash rdf:parseType="Resource"><exif:Fired>False</exif:Fired></exif:Flash>)"));
    TXMPSchema* exif = packet->FindSchema(TXMPNamespace::xsExif);
    ASSERT_NE(exif, nullptr);
    TXMPProperty* flash = exif->FindProperty("Flash");
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->GetKind(), TXMPPropertyKind::xpStructure);
    EXPECT_EQ(flash->GetSubPropertyCount(), 1);
    EXPECT_FALSE(flash->GetSubProperty("Fired").ReadValue(true));
}

// Nests MaxXMPNestingDepth + 10 structures. The load must still succeed and keep exactly
// MaxXMPNestingDepth levels, dropping everything deeper.
TEST(XMPPacketLoad, DeepNestingIsCutAtTheCap) {
    std::string body;
    for (int i = 0; i < MaxXMPNestingDepth + 10; ++i) {
        body += R"(<t:s rdf:parseType="Resource">)";
    }
    for (int i = 0; i < MaxXMPNestingDepth + 10; ++i) {
        body += "</t:s>";
    }
    const auto packet = LoadedPacket(WrapPacket("", body));
    int depth = 0;
    // Follows the first sub-property down to a leaf and counts the levels; had nothing been cut,
    // the count would be MaxXMPNestingDepth + 10.
    for (const TXMPProperty* p = &packet->GetSchema(0).GetProperty(0);; p = &p->GetSubProperty(0)) {
        ++depth;
        if (p->GetSubPropertyCount() == 0) {
            break;
        }
    }
    EXPECT_EQ(depth, MaxXMPNestingDepth);
}

struct RefusedCase {
    const char* Name;
    std::string Text;
};

// Builds every input the loader must refuse. It refuses any DOCTYPE, even one with no entities or
// external reference. TooLarge pads a valid packet with MaxXMPPacketSize spaces, so the total
// exceeds the limit by the packet's own length. TooDeep opens 1000 nested elements.
std::vector<RefusedCase> RefusedCases() {
    const std::string valid = WrapPacket("", "<t:a>1</t:a>");
    std::string deep = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">";
    for (int i = 0; i < 1000; ++i) {
        deep += "<x:a>";
    }
    return {
        {"Empty", ""},
        {"NotXML", "not xml at all"},
        {"Unclosed", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF>"},
        {"NoRDFElement", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>"},
        {"RDFInAnotherNamespace",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"urn:no\"/></x:xmpmeta>"},
        {"InternalEntities",
         "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>" +
             WrapPacket("", "<t:a>&b;</t:a>")},
        {"ExternalDTD", "<!DOCTYPE x SYSTEM \"http://127.0.0.1:9/x.dtd\">" + valid},
        {"PlainDocType", "<!DOCTYPE x:xmpmeta>" + valid},
        {"UndeclaredEntity", WrapPacket("", "<t:a>&undeclared;</t:a>")},
        {"TooDeep", deep},
        {"TooLarge", valid + std::string(MaxXMPPacketSize, ' ')},
    };
}

// For each refused input: TryLoadFromStream returns false, prints nothing and leaves the earlier
// model, cached text and change count untouched. LoadFromStream throws EInvalidXMPPacket while no
// error handler is set. Once OnLoadError is set, the same call reports the packet and the stream
// to the handler instead of throwing, and the model is still kept.
TEST(XMPPacketLoad, RefusedTextLeavesThePacketAsItWasAndStaysQuiet) {
    const std::string before = WrapPacket("", "<t:kept>1</t:kept>");
    for (const RefusedCase& c : RefusedCases()) {
        SCOPED_TRACE(c.Name);
        TXMPPacket packet;
        packet.SetRawXML(before);
        int changes = 0;
        packet.SetOnChange([&](TXMPPacket&) { ++changes; });
        TUserMemoryStream stream(c.Text.data(), c.Text.size());

        testing::internal::CaptureStderr();
        EXPECT_FALSE(packet.TryLoadFromStream(stream));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

        EXPECT_EQ(CompactProperties(packet), "kept=1");
        EXPECT_EQ(packet.GetRawXML(), before);
        EXPECT_EQ(changes, 0);

        // Rewinds the stream, because the failed attempt may have consumed it.
        stream.SetPosition(0);
        try {
            packet.LoadFromStream(stream);
            ADD_FAILURE() << "no exception";
        } catch (const EInvalidXMPPacket& e) {
            EXPECT_STREQ(e.what(), "XMP packet is not valid");
        }
        TStream* reported = nullptr;
        packet.SetOnLoadError([&](TXMPPacket& sender, TStream& source) {
            EXPECT_EQ(&sender, &packet);
            reported = &source;
        });
        stream.SetPosition(0);
        // This call is outside any try block, so throwing here instead of calling the handler
        // would fail the test.
        packet.LoadFromStream(stream);
        EXPECT_EQ(reported, &stream);
        EXPECT_EQ(CompactProperties(packet), "kept=1");
    }
}

// SetRawXML parses the text and signals exactly one change, and it keeps the given text as the
// cached text instead of generating new text.
TEST(XMPPacketLoad, LoadSignalsOneChangeWithoutDroppingTheText) {
    TXMPPacket packet;
    int changes = 0;
    packet.SetOnChange([&](TXMPPacket&) { ++changes; });
    const std::string text = WrapPacket("", "<t:a>1</t:a>");
    packet.SetRawXML(text);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(packet.GetRawXML(), text);
}

// Reading must neither signal a change nor alter the saved text, including reads that could create
// items: an Alt with no x-default item, and a bag whose items are joined with commas.
TEST(XMPPacketLoad, ReadingNeverChangesThePacket) {
    const std::string text =
        WrapPacket("", "<t:alt><rdf:Alt><rdf:li xml:lang=\"de\">B</rdf:li></rdf:Alt></t:alt>"
                       "<t:bag><rdf:Bag><rdf:li>a</rdf:li><rdf:li>b</rdf:li></rdf:Bag></t:bag>");
    const auto packet = LoadedPacket(text);
    int changes = 0;
    packet->SetOnChange([&](TXMPPacket&) { ++changes; });
    TXMPSchema& schema = packet->GetSchema(0);
    const TXMPProperty& alt = *schema.FindProperty("alt");
    // The only Alt item is de, so ReadValue returns the given default; the item count staying at 1
    // shows that reading did not add an x-default item.
    EXPECT_EQ(alt.ReadValue("default"), "default");
    EXPECT_EQ(alt.ReadValue(), "");
    EXPECT_EQ(alt.GetSubPropertyCount(), 1);
    EXPECT_EQ(schema.FindProperty("bag")->ReadValue(), "a,b");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(Saved(*packet), text);
}

// Saving right after a load must return the loaded text byte for byte: a trailing space, a Literal
// parse type, comments and processing instructions, and a bare RDF element with no wrapper.
TEST(XMPPacketLoad, LoadedTextIsWrittenBackByteForByte) {
    const std::string withSpace = WrapPacket("", "<t:a>1</t:a>") + " ";
    const std::string unusual = WrapPacket("", "<t:a>1</t:a><t:b rdf:parseType='Literal'><i/></t:b>"
                                               "<!-- comment --><?pi x?>");
    const std::string bare = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"/>";
    const struct {
        std::string Loaded;
        std::string Written;
    } cases[] = {
        {withSpace, withSpace},
        {unusual, unusual},
        {bare, bare},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Loaded);
        EXPECT_EQ(Saved(*LoadedPacket(c.Loaded)), c.Written);
    }
}

// A minimal metadata block whose data stream holds the given bytes, used to feed
// SetDataToLazyLoad.
class TBlock : public TMetadataBlock {
public:
    explicit TBlock(std::string_view bytes) { GetData().WriteBuffer(bytes.data(), bytes.size()); }
};

// SetDataToLazyLoad only stores the block. Empty, Saved and GetRawXML answer from its bytes
// without parsing, and the block stays attached. The first access to the model, GetSchemaCount
// here, parses the block and detaches it.
TEST(XMPPacketLoad, DeferredBlockIsParsedOnFirstUseOnly) {
    const std::string text = WrapPacket("", "<t:a>1</t:a>");
    const auto block = std::make_shared<TBlock>(std::string(XMPHeader) + text);
    TXMPPacket packet;
    packet.SetDataToLazyLoad(block);
    EXPECT_FALSE(packet.Empty());
    EXPECT_EQ(packet.GetDataToLazyLoad(), block);
    EXPECT_EQ(Saved(packet), text); // the block's bytes, without the prefix
    EXPECT_EQ(packet.GetRawXML(), text);
    EXPECT_EQ(packet.GetDataToLazyLoad(), block);

    EXPECT_EQ(packet.GetSchemaCount(), 1);
    EXPECT_EQ(packet.GetDataToLazyLoad(), nullptr);
    EXPECT_EQ(CompactProperties(packet), "a=1");
    EXPECT_EQ(Saved(packet), text);
}

// When the deferred parse fails, the first model access throws, and afterwards the model reads as
// empty without throwing. The block's bytes are still saved and are copied by Assign. Only a
// change to the model detaches the block, after which Saved generates fresh text.
TEST(XMPPacketLoad, DeferredBlockThatFailsIsKeptUntilTheModelChanges) {
    const std::string broken = "<?xpacket begin=''?><x:xmpmeta><unclosed>";
    const auto block = std::make_shared<TBlock>(broken);
    TXMPPacket packet;
    packet.SetDataToLazyLoad(block);
    EXPECT_THROW(packet.GetSchemaCount(), EInvalidXMPPacket);
    // Reported once; the block is neither parsed again nor dropped.
    EXPECT_EQ(packet.GetSchemaCount(), 0);
    EXPECT_FALSE(packet.Empty());
    EXPECT_EQ(Saved(packet), broken);

    TXMPPacket copy;
    copy.Assign(&packet);
    EXPECT_EQ(copy.GetSchemaCount(), 0);
    EXPECT_EQ(Saved(copy), broken);

    packet.FindOrAddSchema(TXMPNamespace::xsDublinCore).AddProperty("format").WriteValue("x");
    EXPECT_EQ(packet.GetDataToLazyLoad(), nullptr);
    EXPECT_NE(Saved(packet).find("<dc:format>x</dc:format>"), std::string::npos);
}

// With a handler set, a deferred failure is reported once even though two different accessors
// touch the model, and the readers see an empty model instead of an exception.
TEST(XMPPacketLoad, DeferredFailureGoesToTheHandler) {
    TXMPPacket packet;
    int reported = 0;
    packet.SetOnLoadError([&](TXMPPacket&, TStream&) { ++reported; });
    packet.SetDataToLazyLoad(std::make_shared<TBlock>("garbage"));
    EXPECT_EQ(packet.FindSchema(TXMPNamespace::xsDublinCore), nullptr);
    EXPECT_EQ(packet.GetAboutAttributeValue(), "");
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(Saved(packet), "garbage");
}

// Files are stamped on several threads: packets load side by side, also the very first ones.
TEST(XMPPacketLoad, PacketsLoadOnSeveralThreadsAtOnce) {
    // The u:bad element uses an undeclared prefix, so a successful load must drop it and yield
    // exactly the expected rendering.
    const std::string text = WrapPacket(R"( t:a="1")", "<dc:subject><rdf:Bag><rdf:li>x</rdf:li>"
                                                       "</rdf:Bag></dc:subject><u:bad/>");
    std::vector<std::thread> threads;
    // The counter is atomic because all four threads increment it at the same time.
    std::atomic<int> loaded = 0;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int n = 0; n < 50; ++n) {
                TXMPPacket packet;
                // n % 2 * 30 is 0 for even n and 30 for odd n, so half of the 200 loads read text
                // cut 30 bytes short.
                TUserMemoryStream stream(text.data(), text.size() - n % 2 * 30);
                if (packet.TryLoadFromStream(stream) &&
                    CompactProperties(packet) == "subject<bag>{=x} a=1") {
                    ++loaded;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // 4 threads times 25 full-length loads each gives 100 successes; nothing may reach stderr, not
    // even from the first loads.
    EXPECT_EQ(loaded, 100); // the cut ones are refused
}

// Assign copies both the model and the cached text. Clear empties the packet, resets the about
// value and signals one change; a second Clear on an already empty packet signals nothing.
// Assign(nullptr) and SetRawXML("") both leave the packet empty.
TEST(XMPPacketLoad, ClearAndAssign) {
    std::string text = WrapPacket("", "<t:a>1</t:a>");
    // Replaces the wrapper's 8-character about="" with a real value, so the about value is also
    // carried over by Assign.
    text.replace(text.find("about=\"\""), 8, "about=\"uuid:9\"");
    const auto source = LoadedPacket(text);
    TXMPPacket packet;
    int changes = 0;
    packet.SetOnChange([&](TXMPPacket&) { ++changes; });
    packet.Assign(source.get());
    EXPECT_EQ(Testing::XMPListing(packet), Testing::XMPListing(*source));
    EXPECT_EQ(packet.GetRawXML(), text);

    changes = 0;
    packet.Clear();
    EXPECT_TRUE(packet.Empty());
    EXPECT_EQ(packet.GetAboutAttributeValue(), "");
    EXPECT_EQ(changes, 1);
    packet.Clear();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(packet.GetRawXML().find(TestURI), std::string::npos);

    packet.Assign(source.get());
    packet.Assign(nullptr);
    EXPECT_TRUE(packet.Empty());
    packet.SetRawXML(text);
    packet.SetRawXML("");
    EXPECT_TRUE(packet.Empty());
}

} // namespace
