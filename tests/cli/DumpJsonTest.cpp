// The dump listing as JSON, read back with a JSON parser: the sample JPEG, structures built here
// for PSD, TIFF and XMP, damage, and the key reference in the help.
#include "DumpJson.h"

#include "CliTestSupport.h"
#include "JsonWriter.h"
#include "kestrix/tiff/TiffTagIDs.h"
#include "support/AdobeBytes.h"
#include "support/ExifBlock.h"
#include "support/JPEGBytes.h"
#include "support/TiffBytes.h"

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

namespace Pictavo::Cli::Testing {
namespace {

using nlohmann::json;
using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;

const std::string DC = "http://purl.org/dc/elements/1.1/";

// A packet with one property of each kind, a field in a namespace of its own, and an attribute.
const std::string Packet =
    "<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
    "rdf:about=\"uuid:1\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
    "xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" "
    "xmlns:stRef=\"http://ns.adobe.com/xap/1.0/sType/ResourceRef#\" dc:format=\"image/jpeg\">"
    "<dc:subject><rdf:Bag><rdf:li>lake</rdf:li><rdf:li>Doe, Jane</rdf:li></rdf:Bag></dc:subject>"
    "<dc:creator><rdf:Seq><rdf:li>Zoë</rdf:li></rdf:Seq></dc:creator>"
    "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Evening</rdf:li><rdf:li "
    "xml:lang=\"de\">Abend</rdf:li></rdf:Alt></dc:title>"
    "<xmpMM:DerivedFrom rdf:parseType=\"Resource\"><stRef:documentID>xmp.did:1</stRef:documentID>"
    "</xmpMM:DerivedFrom></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

// An IIM record stored bare, used for both the PSD IPTC block and the TIFF IPTC tag. The dumps
// below read it back as one dataset: record 2, number 90, value "Berlin".
const Bytes CityDataset{0x1C, 0x02, 0x5A, 0x00, 0x06, 'B', 'e', 'r', 'l', 'i', 'n'};

Bytes JPEGWithXMP() {
    // A minimal JPEG: APP0, the packet in APP1, a quantisation table and two bytes of scan data
    // between SOI and EOI.
    return Concat({SOI, App0(), XMPApp1(Packet), DQT(), ScanData({1, 2}), EOI});
}
// Wraps PSDFile so each test passes all its resource blocks as one byte run.
Bytes PSDWith(const Bytes& resources) {
    return PSDFile(resources);
}
// Big-endian: IFD0 with the packet in tag 700, IPTC as three LONGs (as exiftool writes it),
// a rational, a text and 5000 SHORTs, and an Exif pointer back to IFD0 itself.
Bytes TiffWithEverything() {
    TTiffBytes tiff(TEndianness::BigEndian);
    // The packet length becomes the byte count of the XMP tag.
    const auto packetSize = static_cast<std::uint32_t>(Packet.size());
    // The SHORTs' offset is given as raw bytes: a SHORT entry's value field is read as words.
    tiff.Header(8).Directory(8, {OffsetEntry(0x010F, TTiffDataType::tdAscii, 6, 200),
                                 OffsetEntry(0x011A, TTiffDataType::tdRational, 1, 208),
                                 RawEntry(0x0142, TTiffDataType::tdShort, 5000, {0, 0, 0x07, 0xD0}),
                                 OffsetEntry(TagIDs::ttXMP, TTiffDataType::tdByte, packetSize, 300),
                                 OffsetEntry(TagIDs::ttIPTC, TTiffDataType::tdLong, 3, 216),
                                 LongEntry(TagIDs::ttExifOffset, 8)});
    // Fills the bytes the entries point to: the text at 200, the rational 72/1 at 208, and at 216
    // the IPTC bytes plus one zero pad byte. The dump reports that pad byte as trailing.
    tiff.Put(200, "Maker").Long(208, 72).Long(212, 1).Put(216, Concat({CityDataset, {0}}));
    // 5000 SHORTs take 10000 bytes, the size of the zero run placed at 2000.
    tiff.Put(300, Packet).Put(2000, Bytes(10000, 0));
    return tiff.Get();
}

// A JPEG whose Exif block holds a big-endian Nikon maker note with its own TIFF header at byte
// 10, in a little-endian block.
Bytes JPEGWithNikonMakerNote() {
    const Bytes header = {'N', 'i', 'k', 'o', 'n', 0, 2, 0x10, 0, 0, 'M', 'M', 0, 0x2A, 0, 0, 0, 8};
    const Bytes makerNote = MakerNoteDirectory(
        header, {Ascii(0x0004, "FINE"), Short(0x0002, {0, 200})}, TEndianness::BigEndian, -10);
    TExifBlock block;
    block.Add(TExifBlock::Ifd0, Ascii(0x010F, "NIKON CORPORATION"));
    block.Add(TExifBlock::Exif, ByteEntry(0x927C, 7, makerNote));
    return JPEGWithExif(block.Build());
}

class DumpJsonTest : public CliTest {
protected:
    // Every call writes the same file name in the scratch folder, so each structure replaces the
    // previous one.
    json DumpJson(const Bytes& bytes) {
        const std::string file = (FFolder / "structure.bin").string();
        WriteFileBytes(file, bytes);
        return DumpFile(file);
    }
    // These expectations are non-fatal, so a failed run still reaches json::parse. Output that is
    // not JSON then throws, which fails the test.
    json DumpFile(const std::string& file) {
        const TRunResult result = RunCli({"dump", "--json", file});
        EXPECT_EQ(result.Status, ExitSuccess) << result.Err;
        EXPECT_EQ(result.Err, "");
        return json::parse(result.Out);
    }
};

// The first element of the array whose `key` has `value` (an empty object when none has).
const json& Find(const json& array, const char* key, const json& value) {
    // When nothing matches, the test is marked failed and a reference to a static empty object is
    // returned. The comparison that follows then fails too, instead of the test stopping.
    static const json none = json::object();
    for (const json& element : array) {
        // contains is checked first. The json equality then lets 0x010F match the number 271 in
        // the dump.
        if (element.contains(key) && element[key] == value) {
            return element;
        }
    }
    ADD_FAILURE() << "no element with " << key << " = " << value << " in " << array;
    return none;
}

TEST_F(DumpJsonTest, SampleJPEG) {
    const json dump = DumpFile(FFile);
    EXPECT_EQ(dump["format"], "JPEG");
    // The sizes and offsets below are those of the bundled 822-byte sample.
    EXPECT_EQ(dump["size"], 822);
    const json& segments = dump["jpeg"]["segments"];
    // Markers come out as decimal numbers: 216 for SOI, 224 for APP0, 217 for EOI.
    EXPECT_EQ(segments.front(), json::parse(R"({"offset": 0, "marker": 216, "name": "SOI"})"));
    EXPECT_EQ(segments[1], json::parse(R"({"offset": 2, "marker": 224, "name": "APP0",
                                          "data_size": 14, "identifier": "JFIF"})"));
    const json& exif = segments[2]["exif"];
    // file_offset locates the Exif block's TIFF data within the whole file.
    EXPECT_EQ(exif["file_offset"], 30);
    EXPECT_EQ(exif["byte_order"], "MM");
    const json& ifd0 = exif["directories"][0];
    EXPECT_EQ(ifd0["name"], "IFD0");
    EXPECT_EQ(ifd0["entry_count"], 8);
    EXPECT_EQ(ifd0["load_errors"], json::array());
    // ASCII values are given as text with the count as stored: 8 for the seven letters of
    // "Pictavo" plus the terminator.
    EXPECT_EQ(Find(ifd0["tags"], "id", 0x010F),
              json::parse(R"({"id": 271, "type": "ASCII", "type_code": 2, "count": 8,
                              "value": "Pictavo"})"));
    const json& exifDirectory = Find(ifd0["tags"], "id", 0x8769)["sub_directory"];
    EXPECT_EQ(exifDirectory["name"], "Exif");
    EXPECT_EQ(exifDirectory["pointer_tag"], 0x8769);
    EXPECT_EQ(exifDirectory["offset"], 158);
    // A value of this tag is given as hex digits rather than as decoded text.
    EXPECT_EQ(Find(exifDirectory["tags"], "id", 0x9000)["hex"], "30323332");

    // The IPTC data is the first resource block in APP13, id 1028.
    const json& iptc = Find(segments, "name", "APP13")["resources"]["blocks"][0];
    EXPECT_EQ(iptc["id"], 1028);
    EXPECT_EQ(iptc["iptc"]["encoding"], "UTF-8");
    // The record 1 dataset is the character-set marker that makes the block report UTF-8. Its
    // length is 3 bytes.
    EXPECT_EQ(iptc["iptc"]["datasets"][0],
              json::parse(R"({"record": 1, "dataset": 90, "length": 3, "value": "\u001b%G"})"));
    // Length counts bytes, not characters: "Zürich" has six characters but seven UTF-8 bytes.
    EXPECT_EQ(Find(iptc["iptc"]["datasets"], "value", "Zürich"),
              json::parse(R"({"record": 2, "dataset": 90, "length": 7, "value": "Zürich"})"));
    EXPECT_EQ(Find(segments, "name", "SOF0")["frame"],
              json::parse(R"({"width": 64, "height": 48, "components": 3, "precision": 8})"));
    // EOI at offset 820 takes the last two bytes of the 822-byte file.
    EXPECT_EQ(segments.back(), json::parse(R"({"offset": 820, "marker": 217, "name": "EOI"})"));
}

// Every property with its namespace, name, kind and value or items, in JPEG, PSD and TIFF.
TEST_F(DumpJsonTest, XMPPropertiesInEveryFormat) {
    // One expected tree serves all three containers; only the packet size is spliced in. Each
    // property repeats its namespace and prefix. Array items carry only kind and value, plus lang
    // in an Alt.
    const json expected = json::parse(R"({
        "size": )" + std::to_string(Packet.size()) +
                                      R"(, "about": "uuid:1",
        "schemas": [
          {"namespace": "http://ns.adobe.com/xap/1.0/mm/", "prefix": "xmpMM", "properties": [
            {"namespace": "http://ns.adobe.com/xap/1.0/mm/", "prefix": "xmpMM",
             "name": "DerivedFrom", "kind": "structure", "fields": [
              {"namespace": "http://ns.adobe.com/xap/1.0/sType/ResourceRef#", "prefix": "stRef",
               "name": "documentID", "kind": "simple", "value": "xmp.did:1"}]}]},
          {"namespace": "http://purl.org/dc/elements/1.1/", "prefix": "dc", "properties": [
            {"namespace": "http://purl.org/dc/elements/1.1/", "prefix": "dc", "name": "format",
             "kind": "simple", "value": "image/jpeg"},
            {"namespace": "http://purl.org/dc/elements/1.1/", "prefix": "dc", "name": "subject",
             "kind": "bag", "items": [{"kind": "simple", "value": "lake"},
                                      {"kind": "simple", "value": "Doe, Jane"}]},
            {"namespace": "http://purl.org/dc/elements/1.1/", "prefix": "dc", "name": "creator",
             "kind": "seq", "items": [{"kind": "simple", "value": "Zoë"}]},
            {"namespace": "http://purl.org/dc/elements/1.1/", "prefix": "dc", "name": "title",
             "kind": "alt", "items": [{"lang": "x-default", "kind": "simple", "value": "Evening"},
                                      {"lang": "de", "kind": "simple", "value": "Abend"}]}]}]})");
    const json jpeg = DumpJson(JPEGWithXMP());
    EXPECT_EQ(Find(jpeg["jpeg"]["segments"], "name", "APP1")["xmp"], expected);
    // The same packet as a PSD resource block and as tag 700 in the TIFF must give the identical
    // subtree.
    const json psd = DumpJson(PSDWith(ResBlock(AdobeResXMP, ToBytes(Packet))));
    EXPECT_EQ(psd["psd"]["resources"]["blocks"][0]["xmp"], expected);
    const json tiff = DumpJson(TiffWithEverything());
    EXPECT_EQ(Find(tiff["tiff"]["directories"][0]["tags"], "id", 700)["xmp"], expected);

    // An unclosed element turns into an error member in the xmp object; the dump itself still
    // succeeds.
    const Bytes broken = Concat({SOI, XMPApp1("<?xpacket begin=''?><x:xmpmeta><unclosed>"), EOI});
    EXPECT_EQ(Find(DumpJson(broken)["jpeg"]["segments"], "name", "APP1")["xmp"]["error"],
              "XMP packet is not valid");
}

TEST_F(DumpJsonTest, PSDAndTiffValues) {
    // Two resources: the IPTC dataset, and a two-byte block that is listed only with its id, name
    // and data size.
    const json psd =
        DumpJson(PSDWith(Concat({ResBlock(AdobeResIPTC, CityDataset), ResBlock(0x03ED, {1, 2})})));
    // The whole psd object is compared, so any added member breaks this test. IIM data without a
    // character-set marker reports Windows-1252.
    EXPECT_EQ(psd["psd"], json::parse(R"({
        "width": 7, "height": 5, "channels": 3, "depth": 8, "color_mode": 3,
        "color_mode_name": "RGB", "color_mode_data_size": 0,
        "resources": {"offset": 30, "size": 42, "blocks": [
          {"id": 1028, "name": "", "data_size": 11, "iptc": {"encoding": "Windows-1252",
           "datasets": [{"record": 2, "dataset": 90, "length": 6, "value": "Berlin"}]}},
          {"id": 1005, "name": "", "data_size": 2}]},
        "layers": {"offset": 72, "size": 4}})"));

    // file_offset is 0 because here the TIFF is the file itself.
    const json tiff = DumpJson(TiffWithEverything())["tiff"];
    EXPECT_EQ(tiff["file_offset"], 0);
    EXPECT_EQ(tiff["byte_order"], "MM");
    const json& tags = tiff["directories"][0]["tags"];
    EXPECT_EQ(Find(tags, "id", 0x010F)["value"], "Maker");
    // Each rational is a numerator-denominator pair, inside an array with one pair per count.
    EXPECT_EQ(Find(tags, "id", 0x011A)["value"], json::parse("[[72, 1]]"));
    const json& shorts = Find(tags, "id", 0x0142);
    // Long arrays stop at MaxJsonElements and set truncated, instead of listing all 5000 values.
    EXPECT_EQ(shorts["value"].size(), MaxJsonElements);
    EXPECT_EQ(shorts["truncated"], true);
    // The IIM bytes as stored, though the tag says LONG; a pad byte is no dataset.
    EXPECT_EQ(Find(tags, "id", TagIDs::ttIPTC)["iptc"], json::parse(R"({
        "encoding": "Windows-1252",
        "datasets": [{"record": 2, "dataset": 90, "length": 6, "value": "Berlin"}],
        "trailing_bytes": 1, "trailing_hex": "00"})"));
    // The Exif pointer leads back to IFD0 at offset 8. The dump names that directory and marks it
    // skipped instead of walking it again.
    EXPECT_EQ(Find(tags, "id", TagIDs::ttExifOffset)["sub_directory"],
              json::parse(R"({"name": "Exif", "pointer_tag": 34665, "offset": 8,
                              "skipped": "listed above"})"));
}

// Damage ends the list where it is found, and the document is still whole.
TEST_F(DumpJsonTest, DamageIsNamedInAWholeDocument) {
    const Bytes sample = ReadFileBytes(SamplePath);
    // A cut at 300 bytes falls inside APP13, which starts at 298. Segments read before the cut are
    // still listed.
    const json cut = DumpJson(Bytes(sample.begin(), sample.begin() + 300));
    EXPECT_EQ(cut["jpeg"]["error"], "truncated: the JPEG ends inside segment APP13 at offset 298");
    EXPECT_EQ(cut["jpeg"]["segments"][2]["name"], "APP1");

    // A PSD header prefix followed by too few bytes gives the reader's stream error, placed inside
    // the psd object.
    const json badPSD = DumpJson(Concat({ToBytes(PSDHeaderPrefix), {0, 3}}));
    EXPECT_EQ(badPSD["psd"]["error"], "Stream read error");

    // An eight-byte TIFF header alone. The first directory is still listed, carrying a "bad
    // offset" load error instead of failing the dump.
    const json badTiff = DumpJson({'I', 'I', 42, 0, 0xF0, 0, 0, 0});
    EXPECT_EQ(badTiff["tiff"]["directories"][0]["load_errors"], json::parse(R"(["bad offset"])"));

    const std::string file = (FFolder / "image.png").string();
    WriteFileBytes(file, ToBytes("\x89PNG\r\n\x1A\n"));
    // The refusal comes before any JSON is written, so standard output stays empty.
    const TRunResult refused = RunCli({"dump", "--json", file});
    EXPECT_EQ(refused.Status, ExitFailure);
    EXPECT_EQ(refused.Out, "");
    EXPECT_EQ(refused.Err, "pictavo-cli: " + file + ": Unsupported graphic format\n");
}

// Walks objects and arrays depth-first and collects every object key at any depth. Scalars add
// nothing.
void CollectKeys(const json& value, std::set<std::string>& keys) {
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            keys.insert(key);
            CollectKeys(member, keys);
        }
    } else if (value.is_array()) {
        for (const json& element : value) {
            CollectKeys(element, keys);
        }
    }
}

// Every key the listings above use is explained in 'dump --help'.
TEST_F(DumpJsonTest, MakerNoteWithItsLayoutAndEntries) {
    const json dump = DumpJson(JPEGWithNikonMakerNote());
    const json& makerNote = Find(dump["jpeg"]["segments"], "name", "APP1")["exif"]["maker_note"];
    EXPECT_EQ(makerNote["layout"], "NikonType3");
    EXPECT_EQ(makerNote["byte_order"], "MM");
    // The maker note's offsets are reported as counted from its own inner TIFF header.
    EXPECT_EQ(makerNote["offsets_from"], "inner_tiff_header");
    EXPECT_EQ(makerNote["load_errors"], json::array());
    // Tags come out as 2 then 4, the reverse of the order they are passed in. The ASCII count of 5
    // is "FINE" plus its terminator.
    EXPECT_EQ(makerNote["tags"], json::parse(R"([
        {"id": 2, "type": "SHORT", "type_code": 3, "count": 2, "value": [0, 200]},
        {"id": 4, "type": "ASCII", "type_code": 2, "count": 5, "value": "FINE"}])"));
}

TEST_F(DumpJsonTest, HelpNamesEveryKey) {
    const TRunResult help = RunCli({"dump", "--help"});
    ASSERT_EQ(help.Status, ExitSuccess);
    std::set<std::string> keys;
    // These structures include a broken PSD and a maker note, so keys that appear only in errors
    // or maker notes are collected as well.
    for (const Bytes& bytes :
         {ReadFileBytes(SamplePath), JPEGWithXMP(), PSDWith(ResBlock(AdobeResXMP, ToBytes(Packet))),
          TiffWithEverything(), Concat({ToBytes(PSDHeaderPrefix), {0, 3}}),
          JPEGWithNikonMakerNote()}) {
        CollectKeys(DumpJson(bytes), keys);
    }
    // Guards against the collection quietly finding almost nothing.
    EXPECT_GT(keys.size(), 40u);
    for (const std::string& key : keys) {
        // Each key must appear in quotes, so a key that merely occurs inside another word does not
        // count.
        EXPECT_NE(help.Out.find('"' + key + '"'), std::string::npos) << key;
    }
}

// Runs the given writes against a string stream and returns the text produced.
std::string Written(const std::function<void(TJsonWriter&)>& write) {
    std::ostringstream out;
    TJsonWriter json(out);
    write(json);
    return out.str();
}

// Members and elements each get their own line with a two-space indent. BeginArray(true) keeps an
// array on one line, including the arrays nested inside it. NaN is written as null, the largest
// uint64 is written exactly, and an empty object is written as {}.
TEST(JsonWriter, LayoutAndValuesJSONCannotExpress) {
    EXPECT_EQ(Written([](TJsonWriter& json) {
                  json.BeginObject()
                      .Member("a", 1)
                      .Key("b")
                      .BeginArray(true)
                      .Number(NAN)
                      .Number(-0.5)
                      .Number(std::uint64_t{18446744073709551615u})
                      .BeginArray()
                      .String("x\"\n")
                      .EndArray()
                      .EndArray()
                      .Key("c")
                      .BeginObject()
                      .EndObject()
                      .Key("d")
                      .BeginArray()
                      .Bool(false)
                      .Null()
                      .EndArray()
                      .EndObject()
                      .Finish();
              }),
              "{\n  \"a\": 1,\n  \"b\": [null, -0.5, 18446744073709551615, [\"x\\\"\\n\"]],\n"
              "  \"c\": {},\n  \"d\": [\n    false,\n    null\n  ]\n}\n");
    // Cut short after a key: the rest closes with null.
    EXPECT_EQ(Written([](TJsonWriter& json) {
                  // Leaves the writer four levels deep, just after a key that has no value.
                  json.BeginObject().Key("a").BeginArray().BeginObject().Key("b");
                  // Closes everything above depth 1. The dangling key gets null, then the object
                  // and the array close, leaving only the outer object open.
                  json.CloseTo(1);
                  json.EndObject().Finish();
              }),
              "{\n  \"a\": [\n    {\n      \"b\": null\n    }\n  ]\n}\n");
    // Calling Finish with an array still open throws logic_error, as does a key inside an array.
    EXPECT_THROW(Written([](TJsonWriter& json) { json.BeginArray().Finish(); }), std::logic_error);
    EXPECT_THROW(Written([](TJsonWriter& json) { json.BeginArray().Key("a"); }), std::logic_error);
}

} // namespace
} // namespace Pictavo::Cli::Testing
