// The packet text generated from the model: its exact layout, escaping, namespace declarations,
// and that whatever the model holds comes back from the text unchanged.

#include "XMPTestSupport.h"
#include "support/Interop.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace Kestrix::Exif;
using namespace XMPTestSupport;

// The exact opening lines written for every generated packet, compared literally, with one more
// tab for each nesting level.
const std::string Header =
    "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" KestrixExifVersion=\"1.5.1\">\n"
    "\t<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
// The generated text ends with one space after the closing xpacket instruction, and the exact
// comparisons depend on it.
const std::string Trailer = "\t</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?> ";

// Wraps the expected property lines in the layout of a single Dublin Core description with an
// empty about value.
std::string DCDescription(std::string_view lines) {
    return Header +
           "\t\t<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n" +
           std::string(lines) + "\t\t</rdf:Description>\n" + Trailer;
}

// A new packet is Empty, but saving it still writes the full header and trailer, with no
// description between them.
TEST(XMPPacketWrite, EmptyPacketIsHeaderAndTrailer) {
    TXMPPacket packet;
    EXPECT_TRUE(packet.Empty());
    EXPECT_EQ(Saved(packet), Header + Trailer);
}

// WriteValue on a bag splits "a,b" at the comma into two li items, each on its own line.
TEST(XMPPacketWrite, BagLayout) {
    TXMPPacket packet;
    TXMPProperty& subject =
        packet.FindOrAddSchema(TXMPNamespace::xsDublinCore).AddProperty("subject");
    subject.SetKind(TXMPPropertyKind::xpBagArray);
    subject.WriteValue("a,b");
    EXPECT_EQ(Saved(packet), DCDescription("\t\t\t<dc:subject>\n"
                                           "\t\t\t\t<rdf:Bag>\n"
                                           "\t\t\t\t\t<rdf:li>a</rdf:li>\n"
                                           "\t\t\t\t\t<rdf:li>b</rdf:li>\n"
                                           "\t\t\t\t</rdf:Bag>\n"
                                           "\t\t\t</dc:subject>\n"));
}

// WriteValue on an Alt fills the x-default item. A structure is written as a nested
// rdf:Description, and its field takes the parent's dc prefix.
TEST(XMPPacketWrite, AltItemAndStructureLayout) {
    TXMPPacket packet;
    TXMPSchema& dc = packet.FindOrAddSchema(TXMPNamespace::xsDublinCore);
    TXMPProperty& title = dc.AddProperty("title");
    title.SetKind(TXMPPropertyKind::xpAltArray);
    title.WriteValue("T");
    TXMPProperty& s = dc.AddProperty("s");
    s.SetKind(TXMPPropertyKind::xpStructure);
    s.AddSubProperty("f").WriteValue("1");
    EXPECT_EQ(Saved(packet), DCDescription("\t\t\t<dc:title>\n"
                                           "\t\t\t\t<rdf:Alt>\n"
                                           "\t\t\t\t\t<rdf:li xml:lang=\"x-default\">T</rdf:li>\n"
                                           "\t\t\t\t</rdf:Alt>\n"
                                           "\t\t\t</dc:title>\n"
                                           "\t\t\t<dc:s>\n"
                                           "\t\t\t\t<rdf:Description>\n"
                                           "\t\t\t\t\t<dc:f>1</dc:f>\n"
                                           "\t\t\t\t</rdf:Description>\n"
                                           "\t\t\t</dc:s>\n"));
}

// Schemas are added in one order, but the text must hold one Description per schema in URI order,
// which for these URIs is exif, xmp, MicrosoftPhoto, dc. Each Description repeats the about value
// with & escaped.
TEST(XMPPacketWrite, SchemasInURIOrderEachWithTheAboutValue) {
    TXMPPacket packet;
    packet.FindOrAddSchema(TXMPNamespace::xsXMPBasic);       // http://ns.adobe.com/xap/1.0/
    packet.FindOrAddSchema(TXMPNamespace::xsDublinCore);     // http://purl.org/...
    packet.FindOrAddSchema(TXMPNamespace::xsMicrosoftPhoto); // http://ns.microsoft.com/...
    packet.FindOrAddSchema(TXMPNamespace::xsExif);           // http://ns.adobe.com/exif/1.0/
    packet.SetAboutAttributeValue("uuid:a&b");
    const std::string text = Saved(packet);
    // Finds a Description by its escaped about value followed by its first namespace declaration.
    const auto at = [&](std::string_view prefix) {
        return text.find("rdf:about=\"uuid:a&amp;b\" xmlns:" + std::string(prefix) + "=");
    };
    EXPECT_LT(at("exif"), at("xmp"));
    EXPECT_LT(at("xmp"), at("MicrosoftPhoto"));
    EXPECT_LT(at("MicrosoftPhoto"), at("dc"));
    // A missing description yields npos, which compares greater than any position, so without this
    // check a missing dc would still pass the ordering checks.
    EXPECT_NE(at("dc"), std::string::npos);
}

struct EscapeCase {
    const char* Name;
    std::string Value;
    std::string Written;
};

// In element text all five special characters become entities and tab and line feed are kept.
// Carriage return becomes &#xD;, because XML parsing would otherwise normalize it away. Control
// characters, NUL and the two noncharacters are dropped, and an invalid UTF-8 byte becomes the
// replacement character.
TEST(XMPPacketWrite, ValuesAreEscapedAndForbiddenCharactersDropped) {
    const EscapeCase cases[] = {
        {"QuoteAmpersandQuote", "\"&\"", "&quot;&amp;&quot;"},
        {"AllFive", "<a b='c'>", "&lt;a b=&apos;c&apos;&gt;"},
        {"TabAndLineFeedKept", "a\tb\nc", "a\tb\nc"},
        {"CarriageReturnAsReference", "a\r\nb", "a&#xD;\nb"},
        {"ControlCharactersDropped", std::string("a\x01\x1F") + '\0' + "b", "ab"},
        {"NonCharactersDropped",
         "a\xEF\xBF\xBE\xEF\xBF\xBF"
         "b",
         "ab"},
        {"InvalidUTF8Replaced",
         "a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"NonASCIIKept", "Zoë \xE2\x82\xAC \xF0\x9F\x98\x80", "Zoë \xE2\x82\xAC \xF0\x9F\x98\x80"},
    };
    for (const EscapeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TXMPPacket packet;
        packet.FindOrAddSchema(TXMPNamespace::xsDublinCore).AddProperty("x").WriteValue(c.Value);
        EXPECT_EQ(Saved(packet), DCDescription("\t\t\t<dc:x>" + c.Written + "</dc:x>\n"));
    }
}

// In attribute values, meaning the about value, the namespace URI and xml:lang, tab, line feed and
// carriage return also become character references, because XML attribute normalization would
// otherwise turn them into spaces. The reload checks that every value survives.
TEST(XMPPacketWrite, AttributeValuesAreEscaped) {
    TXMPPacket packet;
    packet.SetAboutAttributeValue("a\"<&>\t\n\r");
    TXMPSchema& schema = packet.FindOrAddSchema("urn:x?a=1&b=\"2\"");
    schema.GetNamespaceInfo().SetPrefix("u");
    TXMPProperty& title = schema.AddProperty("title");
    title.SetKind(TXMPPropertyKind::xpAltArray);
    title.AddSubProperty("en\"<&").WriteValue("v");
    const std::string text = Saved(packet);
    EXPECT_NE(text.find("rdf:about=\"a&quot;&lt;&amp;&gt;&#x9;&#xA;&#xD;\""), std::string::npos);
    EXPECT_NE(text.find("xmlns:u=\"urn:x?a=1&amp;b=&quot;2&quot;\""), std::string::npos);
    EXPECT_NE(text.find("<rdf:li xml:lang=\"en&quot;&lt;&amp;\">v</rdf:li>"), std::string::npos);
    const auto reloaded = LoadedPacket(text);
    EXPECT_EQ(Testing::XMPListing(*reloaded), Testing::XMPListing(packet));
}

// A field in a namespace other than its structure's declares that namespace on its own element,
// while a field in the parent's namespace uses the parent's prefix and no declaration.
TEST(XMPPacketWrite, OwnNamespaceIsDeclaredOnTheElement) {
    TXMPPacket packet;
    TXMPProperty& derived =
        packet.FindOrAddSchema(TXMPNamespace::xsXMPMediaManagement).AddProperty("DerivedFrom");
    derived.SetKind(TXMPPropertyKind::xpStructure);
    TXMPProperty& id = derived.AddSubProperty("documentID");
    id.GetNamespaceInfo().Assign(TXMPNamespace::xsResourceRef);
    id.WriteValue("d");
    derived.AddSubProperty("instanceID").WriteValue("i");
    const std::string text = Saved(packet);
    EXPECT_NE(text.find("\t\t\t\t\t<stRef:documentID "
                        "xmlns:stRef=\"http://ns.adobe.com/xap/1.0/sType/ResourceRef#\">d"
                        "</stRef:documentID>\n"
                        "\t\t\t\t\t<xmpMM:instanceID>i</xmpMM:instanceID>\n"),
              std::string::npos)
        << text;
}

// The loaded prefixes cannot be written back: one namespace came from a default declaration, and
// rdf was bound to another URI. The writer must make up ns1, never rebind rdf, keep x, and avoid
// xmlfoo, since XML reserves names that begin with xml.
TEST(XMPPacketWrite, PrefixIsMadeUpWhereNoneIsUsable) {
    // Loaded from a default namespace, and with the prefix rdf for another namespace; x is free.
    const std::string text =
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description><a xmlns=\"urn:default:\">1</a>"
        "<rdf:b xmlns:rdf=\"urn:not-rdf:\"><rdf:Bag xmlns:rdf=\"http://www.w3.org/1999/02/"
        "22-rdf-syntax-ns#\"><rdf:li>x</rdf:li></rdf:Bag></rdf:b>"
        "<x:c xmlns:x=\"urn:x:\">2</x:c><xmlfoo:d xmlns:xmlfoo=\"urn:xf:\">3</xmlfoo:d>"
        "</rdf:Description></rdf:RDF>";
    const auto packet = LoadedPacket(text);
    EXPECT_EQ(CompactProperties(*packet), "a=1 b<bag>{=x} c=2 d=3");
    // Without this reset, Saved would return the loaded text unchanged instead of generating new
    // text.
    packet->ResetRawXMLCache();
    const std::string written = Saved(*packet);
    EXPECT_NE(written.find("xmlns:ns1=\"urn:default:\">\n\t\t\t<ns1:a>1</ns1:a>"),
              std::string::npos)
        << written;
    EXPECT_EQ(written.find("xmlns:rdf=\"urn:not-rdf:\""), std::string::npos);
    EXPECT_NE(written.find("xmlns:x=\"urn:x:\""), std::string::npos);
    EXPECT_EQ(written.find("xmlns:xmlfoo="), std::string::npos);
    EXPECT_EQ(Testing::XMPListing(*LoadedPacket(written)), Testing::XMPListing(*packet));
}

// Names that are not valid XML names (one with a space, one starting with a digit), a property
// with a prefix but an empty URI, and a schema with no URI are all left out, so only good survives
// the reload.
TEST(XMPPacketWrite, WhatXMLCannotNameIsLeftOut) {
    TXMPPacket packet;
    TXMPSchema& dc = packet.FindOrAddSchema(TXMPNamespace::xsDublinCore);
    dc.AddProperty("bad name").WriteValue("1");
    dc.AddProperty("1digit").WriteValue("2");
    TXMPProperty& noURI = dc.AddProperty("noURI");
    noURI.GetNamespaceInfo().Assign("p", "");
    dc.AddProperty("good").WriteValue("3");
    packet.FindOrAddSchema(""); // no URI to declare
    const auto reloaded = LoadedPacket(Saved(packet));
    EXPECT_EQ(CompactProperties(*reloaded), "good=3");
}

// An about value is written even when there are no schemas, so it survives a save and reload.
TEST(XMPPacketWrite, AboutValueWithoutSchemaIsKept) {
    TXMPPacket packet;
    packet.SetAboutAttributeValue("uuid:1");
    EXPECT_EQ(LoadedPacket(Saved(packet))->GetAboutAttributeValue(), "uuid:1");
}

// The loaded text is saved verbatim until any write, after which the text is generated in the
// standard layout.
TEST(XMPPacketWrite, ChangeDropsTheLoadedText) {
    const std::string text = WrapPacket("", "<dc:format>a</dc:format>");
    const auto packet = LoadedPacket(text);
    EXPECT_EQ(Saved(*packet), text);
    packet->GetSchema(0).GetProperty(0).WriteValue("b");
    EXPECT_EQ(Saved(*packet), DCDescription("\t\t\t<dc:format>b</dc:format>\n"));
    // Generated once, then kept.
    EXPECT_EQ(packet->GetRawXML(), Saved(*packet).substr(0, Saved(*packet).size()));
}

// Every shape the loader accepts comes back from the generated text as the same model.
TEST(XMPPacketWrite, GeneratedTextReloadsIntoTheSameModel) {
    const char* bodies[] = {
        R"(<t:s rdf:parseType="Resource"><t:f>v</t:f><stRef:g>w</stRef:g></t:s>)",
        R"(<t:a><rdf:Alt><rdf:li xml:lang="x-default">A</rdf:li><rdf:li xml:lang="de">B</rdf:li></rdf:Alt></t:a>)",
        R"(<t:b><rdf:Bag><rdf:li rdf:parseType="Resource"><t:f>1</t:f></rdf:li><rdf:li/></rdf:Bag></t:b>)",
        R"(<t:q><rdf:Seq><rdf:li>  </rdf:li><rdf:li>&#13;x&#9;</rdf:li></rdf:Seq></t:q>)",
        R"(<t:e t:f="1"/><t:r rdf:resource="http://x/"/><t:w>  </t:w><dc:title>Zoë</dc:title>)",
        R"(<t:a rdf:parseType="Resource"><rdf:value>v</rdf:value><t:q>1</t:q></t:a>)",
        R"(<t:x><rdf:Alt><rdf:li xml:lang="en"><rdf:Description t:f="1"/></rdf:li></rdf:Alt></t:x>)",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        const auto packet = LoadedPacket(WrapPacket(R"( t:attr="&quot;")", body));
        packet->ResetRawXMLCache();
        const std::string written = Saved(*packet);
        EXPECT_EQ(Testing::XMPListing(*LoadedPacket(written)), Testing::XMPListing(*packet))
            << written;
    }
}

// Generated packets must be well-formed for xmllint and raise no warning in exiftool.
TEST(XMPPacketWriteInterop, ToolsAcceptGeneratedPackets) {
    if (!InteropSupport::ToolInstalled("xmllint") || !InteropSupport::ToolInstalled("exiftool")) {
        GTEST_SKIP() << "xmllint or exiftool missing";
    }
    TXMPPacket packet;
    TXMPSchema& dc = packet.FindOrAddSchema(TXMPNamespace::xsDublinCore);
    TXMPProperty& title = dc.AddProperty("title");
    title.SetKind(TXMPPropertyKind::xpAltArray);
    title.WriteValue("Zoë & \"friends\" <at> the 'lake'\r\n\x01");
    title.AddSubProperty("de").WriteValue("See");
    TXMPProperty& subject = dc.AddProperty("subject");
    subject.SetKind(TXMPPropertyKind::xpBagArray);
    subject.WriteValue("a;b");
    TXMPProperty& derived =
        packet.FindOrAddSchema(TXMPNamespace::xsXMPMediaManagement).AddProperty("DerivedFrom");
    // UpdateSubProperty creates documentID, and the next line moves it into the stRef namespace,
    // so it is written with its own declaration.
    derived.UpdateSubProperty("documentID", "xmp.did:1");
    derived.GetSubProperty(0).GetNamespaceInfo().Assign(TXMPNamespace::xsResourceRef);
    // The empty prefix forces the writer to make up a prefix of its own.
    packet.FindOrAddSchema("urn:no-prefix:").GetNamespaceInfo().SetPrefix("");
    packet.SetAboutAttributeValue("uuid:\"1\"");

    const std::filesystem::path file = InteropSupport::ScratchFolder("xmp-write") / "packet.xmp";
    packet.SaveToFile(file.string());
    EXPECT_TRUE(InteropSupport::RunTool("xmllint --noout " + InteropSupport::Quoted(file)));
    const std::string report = InteropSupport::RunAndCapture(
        "exiftool -j -struct -Warning -Error -XMP:all " + InteropSupport::Quoted(file),
        InteropSupport::StdErr::Merge);
    EXPECT_EQ(report.find("Warning"), std::string::npos) << report;
    EXPECT_EQ(report.find("Error"), std::string::npos) << report;
    // The expected title has no \x01, because the control character is dropped, while CR LF
    // survive through the &#xD; reference.
    EXPECT_NE(report.find("\"Title\": \"Zoë & \\\"friends\\\" <at> the 'lake'\\r\\n\""),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\"DocumentID\": \"xmp.did:1\""), std::string::npos) << report;
}

} // namespace
