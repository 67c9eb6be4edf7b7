// The EXIF container's text properties: the tags they read and write, their
// XMP mirrors under each write policy, and the rules that keep a value
// written back unchanged from changing anything.
#include "kestrix/exif/ExifData.h"
#include "kestrix/exif/ExifErrors.h"
#include "kestrix/exif/ExifPropertyTagIDs.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "support/ExifProperties.h"

#include <gtest/gtest.h>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;

namespace {

using Bytes = std::vector<std::uint8_t>;
using TKind = TExifSectionKind;

// Builds an XMP element holding a language alternative with one x-default item; Alt("dc:title",
// "Kept") wraps Kept in rdf:Alt and rdf:li inside dc:title.
std::string Alt(const std::string& name, const std::string& value) {
    return "<" + name + "><rdf:Alt><rdf:li xml:lang='x-default'>" + value +
           "</rdf:li></rdf:Alt></" + name + ">";
}

// Returns the raw bytes of the tag with this ID in that section, or an empty vector when there is
// no such tag, so an empty result also stands for absence.
Bytes TagBytes(TCustomExifData& data, TKind kind, TTiffTagID id) {
    const TExifTag* const tag = data.GetSection(kind).Find(id);
    return tag == nullptr ? Bytes{} : Bytes(tag->GetBytes().begin(), tag->GetBytes().end());
}

// One byte per char, plus an optional single 0 terminator.
Bytes Text(std::string_view text, bool terminated) {
    Bytes bytes(text.begin(), text.end());
    if (terminated) {
        bytes.push_back(0);
    }
    return bytes;
}

// UTF-16 code units written low byte first, plus an optional two-byte zero terminator; u"Hi" gives
// 48 00 69 00.
Bytes UTF16(std::u16string_view text, bool terminated) {
    Bytes bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    if (terminated) {
        bytes.insert(bytes.end(), {0, 0});
    }
    return bytes;
}

// One text property: its published name, the section and tag ID it writes, and whether it is
// stored as UTF-16 in a BYTE tag instead of as ASCII.
struct TTextCase {
    const char* Name;
    TKind Section;
    TTiffTagID ID;
    bool Windows;
};

// Drives the write test, the write-back test and the name-based checks below.
const TTextCase TextProperties[] = {
    {"CameraMake", TKind::esGeneral, 0x010F, false},
    {"CameraModel", TKind::esGeneral, 0x0110, false},
    {"Copyright", TKind::esGeneral, 0x8298, false},
    {"ImageDescription", TKind::esGeneral, 0x010E, false},
    {"Software", TKind::esGeneral, 0x0131, false},
    {"Author", TKind::esGeneral, 0x9C9D, true},
    {"Comments", TKind::esGeneral, 0x9C9C, true},
    {"Keywords", TKind::esGeneral, 0x9C9E, true},
    {"Subject", TKind::esGeneral, 0x9C9F, true},
    {"Title", TKind::esGeneral, 0x9C9B, true},
    {"BodySerialNumber", TKind::esDetails, 0xA431, false},
    {"CameraOwnerName", TKind::esDetails, 0xA430, false},
    {"ImageUniqueID", TKind::esDetails, 0xA420, false},
    {"LensMake", TKind::esDetails, 0xA433, false},
    {"LensModel", TKind::esDetails, 0xA434, false},
    {"LensSerialNumber", TKind::esDetails, 0xA435, false},
    {"RelatedSoundFile", TKind::esDetails, 0xA004, false},
    {"SpectralSensitivity", TKind::esDetails, 0x8824, false},
    {"SubsecTime", TKind::esDetails, 0x9290, false},
    {"SubsecTimeOriginal", TKind::esDetails, 0x9291, false},
    {"SubsecTimeDigitized", TKind::esDetails, 0x9292, false},
    {"InteropTypeName", TKind::esInterop, 0x0001, false},
    {"GPSSatellites", TKind::esGPS, 0x0008, false},
    {"GPSMapDatum", TKind::esGPS, 0x0012, false},
    {"GPSDateStamp", TKind::esGPS, 0x001D, false},
};

} // namespace

// Each property written by name creates its tag: ASCII with one NUL, or UTF-16 with a two-byte
// zero for the Windows rows. Reading by name returns the text, and the data is marked modified.
// Empty text removes the tag, and Empty() then also shows that no other tag was left behind.
TEST(ExifTextProperties, EachWritesItsTagWithTerminatorAndEmptyTextRemovesIt) {
    for (const TTextCase& c : TextProperties) {
        SCOPED_TRACE(c.Name);
        TExifData data;
        data.SetPropertyText(c.Name, "R98");
        const TExifTag* const tag = data.GetSection(c.Section).Find(c.ID);
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->GetDataType(), c.Windows ? TTiffDataType::tdByte : TTiffDataType::tdAscii);
        EXPECT_EQ(TagBytes(data, c.Section, c.ID),
                  c.Windows ? UTF16(u"R98", true) : Text("R98", true));
        EXPECT_EQ(data.GetPropertyText(c.Name), "R98");
        EXPECT_TRUE(data.GetModified());
        data.SetPropertyText(c.Name, "");
        EXPECT_EQ(data.GetPropertyText(c.Name), "");
        EXPECT_TRUE(data.Empty());
    }
}

// As exiftool shows them: up to the first NUL, without the blanks that pad
// fixed-size fields.
TEST(ExifTextProperties, AsciiTagsReadUpToTheirFirstNulWithoutPadding) {
    // Type 2 entries read up to the first NUL and lose trailing blanks but keep leading ones. An
    // entry of type 7 at the same ID reads as empty.
    struct {
        TBlockEntry Entry;
        std::string Expected;
    } const cases[] = {
        {ByteEntry(0x010F, 2, Text("Alpha ", false)), "Alpha"},
        {ByteEntry(0x010F, 2, Text("Alpha  ", true)), "Alpha"},
        {ByteEntry(0x010F, 2, Text(std::string_view("A\0B", 3), true)), "A"},
        {ByteEntry(0x010F, 2, Text(std::string_view("SONY\0\0\0", 7), true)), "SONY"},
        {ByteEntry(0x010F, 2, Text("  Beta", true)), "  Beta"},
        // Windows-1252 bytes read as the characters they stand for.
        {ByteEntry(0x010F, 2, Text("\xA9 Caf\xE9", true)), "\xC2\xA9 Caf\xC3\xA9"},
        {ByteEntry(0x010F, 7, Text("Alpha", true)), ""},
    };
    for (const auto& c : cases) {
        TExifData data;
        Load(data, TExifBlock().Add(TExifBlock::Ifd0, c.Entry));
        EXPECT_EQ(data.GetCameraMake(), c.Expected);
        // Writing back what was read keeps the padding.
        const Bytes stored = TagBytes(data, TKind::esGeneral, 0x010F);
        // Writing the same visible text must not rewrite the tag, or its trailing blanks and NULs
        // would be lost.
        data.SetCameraMake(data.GetCameraMake());
        EXPECT_EQ(TagBytes(data, TKind::esGeneral, 0x010F), stored);
    }
}

// With EnforceASCII on, non-ASCII text throws ENotOnlyASCIIError and leaves both the tag and its
// XMP mirror alone. Once it is off, the text is stored as Windows-1252 bytes and mirrored to XMP
// as UTF-8.
TEST(ExifTextProperties, EnforcedAsciiRefusesNewTextAndChangesNothing) {
    TExifData data;
    data.GetXMPPacket().SetRawXML(Packet("<tiff:Make>Old</tiff:Make>"));
    // Sets the tag to the XMP's value, so the mirror's state before the refused write is known.
    data.SetCameraMake("Old");
    EXPECT_THROW(data.SetCameraMake("Caf\xC3\xA9"), ENotOnlyASCIIError);
    EXPECT_EQ(data.GetCameraMake(), "Old");
    EXPECT_EQ(XMP(data, TXMPNamespace::xsTIFF, "Make"), "Make=Old");
    data.SetEnforceASCII(false);
    data.SetCameraMake("Caf\xC3\xA9");
    EXPECT_EQ(TagBytes(data, TKind::esGeneral, 0x010F), Text("Caf\xE9", true));
    EXPECT_EQ(XMP(data, TXMPNamespace::xsTIFF, "Make"), "Make=Caf\xC3\xA9");
}

// The field table writes every row back: what was read must go back without
// loss, refusal or change.
TEST(ExifTextProperties, WritingBackWhatWasReadChangesNothing) {
    TExifData data;
    Load(data,
         TExifBlock()
             .Add(TExifBlock::Ifd0, Ascii(0x8298, "\xA9 Studio"))
             .Add(TExifBlock::Ifd0, Ascii(0x013B, "Doe, Jane"))
             .Add(TExifBlock::Exif,
                  ByteEntry(0x9286, 7, Text(std::string_view("JIS\0\0\0\0\0\x1B$B", 11), false))));
    // These XMP values differ from the tags, and dc:title exists although no Title tag does.
    data.GetXMPPacket().SetRawXML(
        Packet(Alt("dc:title", "Kept") + Alt("dc:description", "Kept too") +
               Alt("exif:UserComment", "Also kept") + "<tiff:Make>Maker</tiff:Make>"));
    const std::string xmpBefore = data.GetXMPPacket().GetRawXML();
    // Clears the flag after loading, so only the write-backs could set it again.
    data.SetModified(false);
    for (const TTextCase& c : TextProperties) {
        SCOPED_TRACE(c.Name);
        EXPECT_NO_THROW(data.SetPropertyText(c.Name, data.GetPropertyText(c.Name)));
    }
    EXPECT_FALSE(data.GetModified());
    // Writing back an empty value, which elsewhere removes the mirror, must be skipped here, so
    // dc:title and the other values survive.
    EXPECT_EQ(data.GetXMPPacket().GetRawXML(), xmpBefore);
    EXPECT_EQ(data.GetCopyright(), "\xC2\xA9 Studio");
    // The user comment keeps all 11 bytes, even though Comments was written back as empty.
    EXPECT_EQ(TagBytes(data, TKind::esDetails, 0x9286).size(), 11u);
}

TEST(ExifTextProperties, MirrorsFollowTheWritePolicy) {
    struct {
        const char* Property;
        TXMPNamespace Schema;
        const char* XMPName;
        const char* Existing;
        const char* Updated;
    } const cases[] = {
        {"CameraMake", TXMPNamespace::xsTIFF, "Make", "<tiff:Make>A</tiff:Make>", "Make=New"},
        {"CameraModel", TXMPNamespace::xsTIFF, "Model", "<tiff:Model>A</tiff:Model>", "Model=New"},
        {"Copyright", TXMPNamespace::xsDublinCore, "rights", "", "rights<alt>{x-default=New}"},
        {"ImageDescription", TXMPNamespace::xsDublinCore, "description", "",
         "description<alt>{x-default=New}"},
        {"Software", TXMPNamespace::xsXMPBasic, "CreatorTool",
         "<xmp:CreatorTool>A</xmp:CreatorTool>", "CreatorTool=New"},
        {"Software", TXMPNamespace::xsTIFF, "Software", "<tiff:Software>A</tiff:Software>",
         "Software=New"},
        {"Author", TXMPNamespace::xsDublinCore, "creator", "", "creator<seq>{=New}"},
        {"Author", TXMPNamespace::xsTIFF, "Artist", "<tiff:Artist>A</tiff:Artist>", "Artist=New"},
        {"Comments", TXMPNamespace::xsExif, "UserComment", "", "UserComment<alt>{x-default=New}"},
        {"Keywords", TXMPNamespace::xsDublinCore, "subject", "", "subject<bag>{=New}"},
        {"Keywords", TXMPNamespace::xsMicrosoftPhoto, "LastKeywordXMP", "",
         "LastKeywordXMP<bag>{=New}"},
        {"Subject", TXMPNamespace::xsDublinCore, "description", "",
         "description<alt>{x-default=New}"},
        {"Title", TXMPNamespace::xsDublinCore, "title", "", "title<alt>{x-default=New}"},
        {"ImageUniqueID", TXMPNamespace::xsExif, "ImageUniqueID",
         "<exif:ImageUniqueID>A</exif:ImageUniqueID>", "ImageUniqueID=New"},
        {"RelatedSoundFile", TXMPNamespace::xsExif, "RelatedSoundFile", "", "RelatedSoundFile=New"},
        {"SpectralSensitivity", TXMPNamespace::xsExif, "SpectralSensitivity", "",
         "SpectralSensitivity=New"},
        {"GPSSatellites", TXMPNamespace::xsExif, "GPSSatellites", "", "GPSSatellites=New"},
        {"GPSMapDatum", TXMPNamespace::xsExif, "GPSMapDatum", "", "GPSMapDatum=New"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Property) + " " + c.XMPName);
        // Updated only where it exists (an alternative or bag made from the
        // existing simple text when the case gives one).
        TExifData data;
        // Where the case gives no XML, a simple element with value A is built from the schema
        // prefix and the XMP name.
        const std::string existing =
            *c.Existing != '\0'
                ? c.Existing
                : std::string("<") + GetXMPNamespacePrefix(c.Schema) + ":" + c.XMPName + ">A</" +
                      GetXMPNamespacePrefix(c.Schema) + ":" + c.XMPName + ">";
        data.GetXMPPacket().SetRawXML(Packet(existing));
        data.SetPropertyText(c.Property, "New");
        EXPECT_EQ(XMP(data, c.Schema, c.XMPName), c.Updated);
        data.SetPropertyText(c.Property, "");
        EXPECT_EQ(XMP(data, c.Schema, c.XMPName), "<none>");
        // Not created while missing...
        TExifData fresh;
        // An unrelated property keeps the packet non-empty while the mirrored name is absent.
        fresh.GetXMPPacket().SetRawXML(Packet("<tiff:Orientation>1</tiff:Orientation>"));
        fresh.SetPropertyText(c.Property, "New");
        EXPECT_EQ(XMP(fresh, c.Schema, c.XMPName), "<none>");
        // ...unless always updating; removing removes whatever the text.
        TExifData always;
        always.SetXMPWritePolicy(TXMPWritePolicy::xwAlwaysUpdate);
        always.SetPropertyText(c.Property, "New");
        EXPECT_EQ(XMP(always, c.Schema, c.XMPName), c.Updated);
        always.SetXMPWritePolicy(TXMPWritePolicy::xwRemove);
        // Non-empty text under xwRemove still removes the mirror.
        always.SetPropertyText(c.Property, "Newer");
        EXPECT_EQ(XMP(always, c.Schema, c.XMPName), "<none>");
    }
}

// ImageDescription and Subject share dc:description, so clearing one keeps the XMP value while the
// other still holds text; it goes only when both are empty.
TEST(ExifTextProperties, ClearingTheDescriptionKeepsTheXMPOneWhileSubjectExists) {
    TExifData data;
    data.SetXMPWritePolicy(TXMPWritePolicy::xwAlwaysUpdate);
    data.SetImageDescription("Pier");
    data.SetSubject("Pier");
    data.SetImageDescription("");
    EXPECT_EQ(XMP(data, TXMPNamespace::xsDublinCore, "description"),
              "description<alt>{x-default=Pier}");
    data.SetSubject("");
    EXPECT_EQ(XMP(data, TXMPNamespace::xsDublinCore, "description"), "<none>");
}

// Non-ASCII text goes only to the Windows author tag, and an existing Artist tag disappears. ASCII
// text rewrites whichever of the two tags exist, or creates both when neither does. The dc:creator
// sequence always gets the whole name as one item, comma included.
TEST(ExifTextProperties, AuthorKeepsArtistAsciiAndNamesWhole) {
    struct {
        const char* Name;
        std::vector<TBlockEntry> Before;
        const char* Author;
        Bytes Artist;   // empty: no tag
        Bytes XPAuthor; // empty: no tag
    } const cases[] = {
        {"non-ASCII goes to XPAuthor alone",
         {Ascii(0x013B, "Studio")},
         "Se\xC3\xB1or",
         {},
         UTF16(u"Se\u00F1or", true)},
        {"an existing Artist alone is rewritten, with its NUL",
         {Ascii(0x013B, "Studio")},
         "Lab",
         Text("Lab", true),
         {}},
        {"both exist: both rewritten",
         {Ascii(0x013B, "Studio"), ByteEntry(0x9C9D, 1, UTF16(u"Studio", true))},
         "Lab",
         Text("Lab", true),
         UTF16(u"Lab", true)},
        {"neither exists: both made",
         {},
         "Doe, Jane",
         Text("Doe, Jane", true),
         UTF16(u"Doe, Jane", true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TExifData data;
        TExifBlock block;
        for (const TBlockEntry& entry : c.Before) {
            block.Add(TExifBlock::Ifd0, entry);
        }
        Load(data, block);
        // Set after loading, so every case writes dc:creator.
        data.SetXMPWritePolicy(TXMPWritePolicy::xwAlwaysUpdate);
        data.SetAuthor(c.Author);
        EXPECT_EQ(data.GetAuthor(), c.Author);
        EXPECT_EQ(TagBytes(data, TKind::esGeneral, 0x013B), c.Artist);
        EXPECT_EQ(TagBytes(data, TKind::esGeneral, 0x9C9D), c.XPAuthor);
        EXPECT_EQ(XMP(data, TXMPNamespace::xsDublinCore, "creator"),
                  std::string("creator<seq>{=") + c.Author + "}");
    }
}

// Keywords are stored as one UTF-16 string but split only at semicolons, so "b, c" stays one
// keyword. The list form joins with ';' and keeps empty words.
TEST(ExifTextProperties, KeywordsAreWordsBetweenSemicolons) {
    TExifData data;
    data.SetXMPWritePolicy(TXMPWritePolicy::xwAlwaysUpdate);
    data.SetKeywords("a;b, c");
    EXPECT_EQ(TagBytes(data, TKind::esGeneral, 0x9C9E), UTF16(u"a;b, c", true));
    EXPECT_EQ(data.GetKeywordList(), (std::vector<std::string>{"a", "b, c"}));
    EXPECT_EQ(XMP(data, TXMPNamespace::xsDublinCore, "subject"), "subject<bag>{=a;=b, c}");
    EXPECT_EQ(XMP(data, TXMPNamespace::xsMicrosoftPhoto, "LastKeywordXMP"),
              "LastKeywordXMP<bag>{=a;=b, c}");
    const std::vector<std::string> words = {"x", "", "y z"};
    data.SetKeywordList(words);
    EXPECT_EQ(data.GetKeywords(), "x;;y z");
    // A trailing semicolon yields a final empty word.
    data.SetKeywords("a;");
    EXPECT_EQ(data.GetKeywordList(), (std::vector<std::string>{"a", ""}));
    data.SetKeywords("");
    // Empty text still gives a list of one empty word, not an empty list.
    EXPECT_EQ(data.GetKeywordList(), (std::vector<std::string>{""}));
}

TEST(ExifTextProperties, WindowsTextDropsTerminatorsOnly) {
    struct {
        Bytes Stored;
        const char* Expected;
    } const cases[] = {
        {UTF16(u"Hi", true), "Hi"},
        {UTF16(u"Hi", false), "Hi"},               // no terminator: the last unit is text
        {Bytes{'a', 0, 'b', 0, 'c', 0, 0}, "abc"}, // an odd last byte is ignored
        {UTF16(u"Hi\0\0", true), "Hi"},
        {Bytes{'a'}, ""},
    };
    // Only zero terminators and an odd trailing byte are dropped; a single lone byte therefore
    // reads as empty.
    for (const auto& c : cases) {
        TExifData data;
        Load(data, TExifBlock().Add(TExifBlock::Ifd0, ByteEntry(0x9C9B, 1, c.Stored)));
        EXPECT_EQ(data.GetTitle(), c.Expected);
    }
}

TEST(ExifTextProperties, CommentsReadXPCommentElseAnAsciiOrUnicodeUserComment) {
    // An 8-byte header naming the code, then text padded with trailing blanks that the read drops.
    const Bytes ascii = Text(std::string_view("ASCII\0\0\0Hello   ", 16), false);
    Bytes unicode = Text(std::string_view("UNICODE\0", 8), false);
    const Bytes hi = UTF16(u"Hi \u00E9", false);
    // The UNICODE header is followed by UTF-16 text with no terminator.
    unicode.insert(unicode.end(), hi.begin(), hi.end());
    struct {
        std::vector<TBlockEntry> Ifd0;
        Bytes UserComment;
        std::uint16_t Type;
        const char* Expected;
    } const cases[] = {
        {{}, ascii, 7, "Hello"},
        {{}, unicode, 7, "Hi \xC3\xA9"},
        {{}, unicode, 1, "Hi \xC3\xA9"},
        {{}, unicode, 2, ""},
        {{}, Text(std::string_view("JIS\0\0\0\0\0ab", 10), false), 7, ""},
        {{}, Text(std::string_view("ASCII\0\0\0a", 9), false), 7, ""},
        {{ByteEntry(0x9C9C, 1, UTF16(u"XP", true))}, ascii, 7, "XP"},
    };
    // The Windows comment tag wins over the user comment. The user comment is read as UNDEFINED
    // (7) or BYTE (1) but not as ASCII (2). The JIS case and the short ASCII case both read as
    // empty.
    for (const auto& c : cases) {
        TExifData data;
        TExifBlock block;
        for (const TBlockEntry& entry : c.Ifd0) {
            block.Add(TExifBlock::Ifd0, entry);
        }
        Load(data, block.Add(TExifBlock::Exif, ByteEntry(0x9286, c.Type, c.UserComment)));
        EXPECT_EQ(data.GetComments(), c.Expected);
    }
}

// Setting Comments rewrites an existing user comment, whatever its type, as UNDEFINED with the
// UNICODE header and UTF-16 text, and writes the Windows tag as well. With no user comment, none
// is created. Empty text removes both tags.
TEST(ExifTextProperties, CommentsRewriteAnExistingUserCommentAsUndefinedUnicode) {
    TExifData data;
    Load(data, TExifBlock().Add(TExifBlock::Exif, ByteEntry(0x9286, 1, Bytes(20, ' '))));
    data.SetComments("x");
    const TExifTag& userComment = *data.GetSection(TKind::esDetails).Find(0x9286);
    EXPECT_EQ(userComment.GetDataType(), TTiffDataType::tdUndefined);
    // The header, then x as one UTF-16 unit with no terminator.
    Bytes expected = Text(std::string_view("UNICODE\0x\0", 10), false);
    EXPECT_EQ(TagBytes(data, TKind::esDetails, 0x9286), expected);
    EXPECT_EQ(TagBytes(data, TKind::esGeneral, 0x9C9C), UTF16(u"x", true));

    TExifData without;
    without.SetComments("x");
    EXPECT_EQ(without.GetSection(TKind::esDetails).Find(0x9286), nullptr);
    // The text is read back from the Windows tag alone.
    EXPECT_EQ(without.GetComments(), "x");
    data.SetComments("");
    EXPECT_EQ(data.GetSection(TKind::esDetails).Find(0x9286), nullptr);
    EXPECT_EQ(data.GetSection(TKind::esGeneral).Find(0x9C9C), nullptr);
}

// Properties are reachable by name as text: booleans print as True and accept lowercase input, and
// enumerations use their identifier names. Unknown names, unknown enumeration values, bad booleans
// and read-only properties raise EPropertyError with the messages listed below.
TEST(ExifPublishedProperties, ByNameAsText) {
    TExifData data;
    EXPECT_EQ(data.GetPropertyText("EnforceASCII"), "True");
    data.SetPropertyText("EnforceASCII", "false");
    EXPECT_FALSE(data.GetEnforceASCII());
    EXPECT_EQ(data.GetPropertyText("XMPWritePolicy"), "xwUpdateIfExists");
    data.SetPropertyText("XMPWritePolicy", "xwRemove");
    EXPECT_EQ(data.GetXMPWritePolicy(), TXMPWritePolicy::xwRemove);
    // Empty is readable by name even though writing it is refused below.
    EXPECT_EQ(data.GetPropertyText("Empty"), "True");

    struct {
        const char* Name;
        const char* Value;
        const char* Message;
    } const refused[] = {
        {"Nonsense", "1", "Property Nonsense does not exist"},
        {"XMPWritePolicy", "xwSometimes", "Invalid property element: xwSometimes"},
        {"EnsureEnumsInRange", "yes", "Invalid property element: yes"},
        {"Empty", "False", "Property Empty is read-only"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Name);
        try {
            data.SetPropertyText(c.Name, c.Value);
            ADD_FAILURE() << "accepted";
        } catch (const EPropertyError& error) {
            EXPECT_STREQ(error.what(), c.Message);
        }
    }
    // The name list begins with CameraMake, the first row of the text property table.
    EXPECT_EQ(data.GetPropertyNames().front(), "CameraMake");
}
