// The dump listing: the sample JPEG, and small structures built here that
// show the PSD, TIFF and damage paths.
#include "CliTestSupport.h"
#include "kestrix/platform/Text.h"
#include "support/ExifBlock.h"

namespace Pictavo::Cli::Testing {
namespace {

// Joins the parts in the order given into one buffer; an empty list gives an empty buffer. The
// tests use it to build JPEG, PSD and TIFF files byte by byte.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes result;
    for (const Bytes& part : parts) {
        result.insert(result.end(), part.begin(), part.end());
    }
    return result;
}

// Writes the lowest `size` bytes of value, most significant first, and drops any higher bits. For
// example, BigEndian(0x1234, 2) gives 12 34, and BigEndian(300, 1) gives 0x2C.
Bytes BigEndian(std::uint32_t value, int size) {
    Bytes result;
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8) {
        result.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    return result;
}

// 1C 02 5A, length 6, "Berlin": IPTC City.
const Bytes CityDataset{0x1C, 0x02, 0x5A, 0x00, 0x06, 'B', 'e', 'r', 'l', 'i', 'n'};

// A plain substring test. An empty part always matches, so every expected line passed in must be
// non-empty.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class DumpTest : public CliTest {
protected:
    // Each call writes to the same structure.bin path and so replaces the previous file. The
    // neutral extension means the dump has to recognise JPEG, PSD or TIFF from the bytes alone.
    TRunResult DumpBytes(const Bytes& bytes) {
        const std::string file = (FFolder / "structure.bin").string();
        WriteFileBytes(file, bytes);
        return RunCli({"dump", file});
    }
};

TEST_F(DumpTest, SampleJPEGListsSegmentsExifAndIPTC) {
    const TRunResult result = Run({"dump", FFile});
    ASSERT_EQ(result.Status, ExitSuccess) << result.Err;
    // Each line is searched for anywhere in the output, so this checks the content of the listing
    // but not the order of its lines.
    for (const char* line : {
             "JPEG image, 822 bytes\n",
             "           0  FFD8 SOI         -\n",
             "           2  FFE0 APP0       14  JFIF\n",
             "          20  FFE1 APP1      274  Exif\n",
             "    TIFF structure at file offset 30, big-endian (MM); offsets below count from it\n",
             "      IFD0 at offset 8: 8 entries, load errors: none\n",
             "        0x010F  ASCII              8  \"Pictavo\"\n",
             "        Exif sub-directory (pointer tag 0x8769) at offset 158: 7 entries, load "
             "errors: "
             "none\n",
             "          0x9000  UNDEFINED          4  \"0232\"\n",
             "         298  FFED APP13     134  Photoshop image resources\n",
             "    0x0404 ( 1028)  \"\"                       108  IPTC\n",
             "      IPTC datasets: 9, text UTF-8\n",
             "        1:90          3  ESC % G (text is UTF-8)\n",
             "        2:25          9  \"mountains\"\n",
             "        2:90          7  \"Zürich\"\n",
             "         574  FFC0 SOF0       15  64 x 48, 3 components, 8-bit\n",
             "         820  FFD9 EOI         -\n",
         }) {
        EXPECT_TRUE(Contains(result.Out, line)) << line << "in\n" << result.Out;
    }
}

TEST_F(DumpTest, DumpShowsWhatSetWrote) {
    ASSERT_EQ(Run({"set", FFile, "SDAKeywords=first", "SDAKeywords=second"}).Status, ExitSuccess);
    const TRunResult result = Run({"dump", FFile});
    // Each keyword shows as its own 2:25 dataset with its byte length: 5 for "first" and 6 for
    // "second".
    EXPECT_TRUE(Contains(result.Out, "2:25          5  \"first\"\n")) << result.Out;
    EXPECT_TRUE(Contains(result.Out, "2:25          6  \"second\"\n")) << result.Out;
    // No "lake" value may remain anywhere in the listing after the set.
    EXPECT_FALSE(Contains(result.Out, "\"lake\""));
}

TEST_F(DumpTest, CutJPEGIsListedUpToTheDamage) {
    const Bytes sample = ReadFileBytes(SamplePath);
    // The APP13 marker sits at offset 298, so a 300-byte cut keeps only its two marker bytes. The
    // dump must still succeed, list the earlier segments and report where it stopped.
    const TRunResult result = DumpBytes(Bytes(sample.begin(), sample.begin() + 300));
    EXPECT_EQ(result.Status, ExitSuccess) << result.Err;
    EXPECT_TRUE(Contains(result.Out, "FFE1 APP1      274  Exif\n")) << result.Out;
    EXPECT_TRUE(Contains(
        result.Out,
        "  segment list stopped: truncated: the JPEG ends inside segment APP13 at offset 298\n"))
        << result.Out;
}

// Photoshop goes on in the next APP13 segment once one is full: the blocks of
// the run are listed once, after its last segment.
TEST_F(DumpTest, ResourcesOverSeveralAPP13SegmentsAreListedAsOneRun) {
    // The block is "8BIM" (4), ID 0x0404 (2), an empty even-padded name (2), the length 11 (4),
    // the 11 data bytes and one pad byte to make the data even: 24 bytes in all.
    const Bytes iptc =
        Concat({{'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0}, BigEndian(11, 4), CityDataset, {0}});
    // The thumbnail block is 8 + 4 + 6 = 18 bytes. Its data is even, so it needs no pad byte.
    const Bytes thumbnail =
        Concat({{'8', 'B', 'I', 'M', 0x04, 0x0C, 0, 0}, BigEndian(6, 4), {1, 2, 3, 4, 5, 6}});
    const Bytes prefix = {'P', 'h', 'o', 't', 'o', 's', 'h', 'o', 'p', ' ', '3', '.', '0', 0};
    // The thumbnail block starts in the first segment and ends in the second.
    const Bytes first = Concat({prefix, iptc, Bytes(thumbnail.begin(), thumbnail.begin() + 5)});
    // The second segment holds the 13 bytes left of the thumbnail block. With its own 14-byte
    // prefix that makes 27 data bytes.
    const Bytes second = Concat({prefix, Bytes(thumbnail.begin() + 5, thumbnail.end())});
    // The first segment has 14 + 24 + 5 = 43 data bytes and a length field of 45. It starts at
    // offset 2, so the second marker lands at 2 + 2 + 45 = 49, which are the offsets the listing
    // must show.
    const Bytes jpeg = Concat({{0xFF, 0xD8, 0xFF, 0xED},
                               BigEndian(static_cast<std::uint32_t>(first.size() + 2), 2),
                               first,
                               {0xFF, 0xED},
                               BigEndian(static_cast<std::uint32_t>(second.size() + 2), 2),
                               second,
                               {0xFF, 0xD9}});
    const TRunResult result = DumpBytes(jpeg);
    ASSERT_EQ(result.Status, ExitSuccess) << result.Err;
    EXPECT_TRUE(Contains(result.Out,
                         "           2  FFED APP13      43  Photoshop image resources, going on "
                         "in the next segment\n"
                         "          49  FFED APP13      27  Photoshop image resources, the last "
                         "of 2 segments\n"
                         "    ID              name              data bytes  contents\n"
                         "    0x0404 ( 1028)  \"\"                        11  IPTC\n"))
        << result.Out;
    // The 0x040C block is listed whole, with 6 data bytes, even though its bytes were split across
    // the two segments.
    EXPECT_TRUE(Contains(result.Out, "    0x040C ( 1036)  \"\"                         6\n"))
        << result.Out;
    // The split block must be joined, not reported as damaged.
    EXPECT_FALSE(Contains(result.Out, "cut short")) << result.Out;
}

TEST_F(DumpTest, PSDResourcesWithIPTC) {
    const Bytes block =
        Concat({{'8', 'B', 'I', 'M', 0x04, 0x04, 0, 0}, BigEndian(11, 4), CityDataset, {0}});
    // The 26-byte header is signature, version, 6 reserved bytes, 3 channels, height 6, width 8,
    // depth 8 and mode 3. It is followed by an empty colour mode section, the resource section's
    // length and the block, then an empty layer and mask section: 26 + 4 + 4 + 24 + 4 = 62 bytes.
    const Bytes psd = Concat({{'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0},
                              {0, 3},
                              BigEndian(6, 4),
                              BigEndian(8, 4),
                              {0, 8, 0, 3},
                              BigEndian(0, 4),
                              BigEndian(static_cast<std::uint32_t>(block.size()), 4),
                              block,
                              BigEndian(0, 4)});
    const TRunResult result = DumpBytes(psd);
    ASSERT_EQ(result.Status, ExitSuccess) << result.Err;
    // The whole output is compared here, so any extra or reordered line fails. The resource
    // section is reported at 30 with 28 bytes, counting its 4-byte length field, which puts the
    // layer section at 58.
    EXPECT_EQ(result.Out, "Photoshop (PSD) image, 62 bytes\n"
                          "PSD header: 8 x 6, 3 channels, 8-bit, RGB, colour mode data 0 bytes\n"
                          "Image resources (section at 30, 28 bytes):\n"
                          "  ID              name              data bytes  contents\n"
                          "  0x0404 ( 1028)  \"\"                        11  IPTC\n"
                          "    IPTC datasets: 1, text Windows-1252\n"
                          "      dataset  length  value\n"
                          "      2:90          6  \"Berlin\"\n"
                          "Layer and mask section at 58, 4 bytes\n");
}

TEST_F(DumpTest, TiffIPTCIsReadAsStoredAndPointerLoopsAreCut) {
    // Big-endian IFD0 with IPTC as three LONGs (as exiftool writes it) and an
    // Exif pointer back to IFD0 itself.
    const Bytes iptc = Concat({CityDataset, {0}});
    // The header is 8 bytes. The directory adds a 2-byte count, two 12-byte entries and a 4-byte
    // next offset, ending at 8 + 2 + 24 + 4 = 38, which is where the 0x83BB entry points. Three
    // LONGs are 12 bytes: the 11 dataset bytes plus the one 00 byte that the listing reports as
    // trailing. The whole file is 38 + 12 = 50 bytes.
    const Bytes tiff = Concat({{'M', 'M', 0, 42},
                               BigEndian(8, 4),
                               BigEndian(2, 2),
                               {0x83, 0xBB, 0, 4},
                               BigEndian(3, 4),
                               BigEndian(38, 4),
                               {0x87, 0x69, 0, 4},
                               BigEndian(1, 4),
                               BigEndian(8, 4),
                               BigEndian(0, 4),
                               iptc});
    const TRunResult result = DumpBytes(tiff);
    ASSERT_EQ(result.Status, ExitSuccess) << result.Err;
    // The 0x8769 value 8 is the offset of IFD0 itself. The dump must not descend again and only
    // notes that the directory was listed above.
    EXPECT_EQ(result.Out,
              "TIFF image, 50 bytes\n"
              "TIFF structure at file offset 0, big-endian (MM); offsets below count from it\n"
              "  IFD0 at offset 8: 2 entries, load errors: none\n"
              "    tag     type          count  value\n"
              "    0x83BB  LONG               3  IPTC, below\n"
              "    0x8769  LONG               1  8\n"
              "    IPTC datasets: 1, text Windows-1252\n"
              "      dataset  length  value\n"
              "      2:90          6  \"Berlin\"\n"
              "      1 bytes after the last dataset are no dataset: 00\n"
              "    Exif sub-directory at offset 8: listed above\n");
}

TEST_F(DumpTest, XMPPacketInJPEGPSDAndTiff) {
    const std::string text =
        "<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
        "rdf:about=\"uuid:1\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:subject><rdf:Bag>"
        "<rdf:li>lake</rdf:li></rdf:Bag></dc:subject><dc:title><rdf:Alt><rdf:li "
        "xml:lang=\"x-default\">Evening</rdf:li></rdf:Alt></dc:title></rdf:Description>"
        "</rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    const Bytes packet(text.begin(), text.end());
    const auto size = static_cast<std::uint32_t>(packet.size());
    // The length is given explicitly so that the terminating NUL becomes part of the 29-byte
    // prefix; building the string from the literal alone would stop at that NUL.
    const std::string prefix("http://ns.adobe.com/xap/1.0/\0", 29);
    // The APP1 length counts its own 2 bytes, the 29-byte prefix and the packet, hence size + 31.
    const Bytes jpeg = Concat({{0xFF, 0xD8, 0xFF, 0xE1},
                               BigEndian(size + 31, 2),
                               Bytes(prefix.begin(), prefix.end()),
                               packet,
                               {0xFF, 0xD9}});
    // Resource data is padded to an even length, so an odd-sized packet gets one zero byte.
    const Bytes block = Concat(
        {{'8', 'B', 'I', 'M', 0x04, 0x24, 0, 0}, BigEndian(size, 4), packet, Bytes(size % 2, 0)});
    const Bytes psd = Concat({{'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0},
                              {0, 3},
                              BigEndian(6, 4),
                              BigEndian(8, 4),
                              {0, 8, 0, 3},
                              BigEndian(0, 4),
                              BigEndian(static_cast<std::uint32_t>(block.size()), 4),
                              block,
                              BigEndian(0, 4)});
    // A single UNDEFINED (type 7) entry with tag 0x02BC holds the packet. The directory ends at 8
    // + 2 + 12 + 4 = 26, where the packet starts.
    const Bytes tiff = Concat({{'M', 'M', 0, 42},
                               BigEndian(8, 4),
                               BigEndian(1, 2),
                               {0x02, 0xBC, 0, 7},
                               BigEndian(size, 4),
                               BigEndian(26, 4),
                               BigEndian(0, 4),
                               packet});
    // The same packet is placed in each of the three containers, and the same XMP lines must
    // appear for every one.
    for (const Bytes& file : {jpeg, psd, tiff}) {
        const TRunResult result = DumpBytes(file);
        ASSERT_EQ(result.Status, ExitSuccess) << result.Err;
        for (const char* line : {
                 "XMP packet: 1 schemas, about \"uuid:1\"\n",
                 "  schema http://purl.org/dc/elements/1.1/\n",
                 "    dc:subject  bag\n",
                 "      [1]  text  \"lake\"\n",
                 "    dc:title  alternatives\n",
                 "      x-default  text  \"Evening\"\n",
             }) {
            EXPECT_TRUE(Contains(result.Out, line)) << line << "in\n" << result.Out;
        }
    }
    Bytes broken = tiff;
    broken.resize(broken.size() - 20);
    // The last 20 bytes of the packet become spaces, which cuts off its closing tags. The file
    // length and the declared count stay the same, so only the XML parse fails.
    broken.resize(tiff.size(), ' ');
    EXPECT_TRUE(Contains(DumpBytes(broken).Out, "    XMP packet: XMP packet is not valid\n"));
}

TEST_F(DumpTest, TiffWithBadDirectoryOffsetReportsIt) {
    // "II" means little-endian, and the first-directory offset 0xF0 = 240 lies far beyond the
    // 8-byte file. The dump must still exit successfully and identify the file as TIFF.
    const Bytes tiff = Concat({{'I', 'I', 42, 0}, {0xF0, 0, 0, 0}});
    const TRunResult result = DumpBytes(tiff);
    EXPECT_EQ(result.Status, ExitSuccess) << result.Err;
    EXPECT_TRUE(result.Out.starts_with("TIFF image, 8 bytes\n")) << result.Out;
}

TEST_F(DumpTest, MakerNoteShowsItsLayoutByteOrderAndEntries) {
    using namespace Kestrix::Exif;
    namespace Blocks = Kestrix::Exif::Testing;
    // A big-endian Nikon maker note with its own TIFF header at byte 10, in a
    // little-endian block; and a maker note of no known layout.
    const Bytes nikonHeader = {'N', 'i', 'k', 'o', 'n',  0, 2, 0x10, 0,
                               0,   'M', 'M', 0,   0x2A, 0, 0, 0,    8};
    const Bytes nikon = Blocks::MakerNoteDirectory(
        nikonHeader, {Blocks::Ascii(0x0004, "FINE"), Blocks::Short(0x0002, {0, 200})},
        TEndianness::BigEndian, -10);
    struct TCase {
        const char* Make;
        Bytes MakerNote;
        std::vector<std::string> Lines;
    };
    // Each case pairs a Make with a maker note and lines that must appear. The 20 bytes of 0xEE
    // match no known layout and are to be reported as kept unchanged.
    const TCase cases[] = {
        {"NIKON CORPORATION",
         nikon,
         {"NikonType3 layout, big-endian (MM), offsets count from the TIFF header inside it\n",
          "      2 entries, load errors: none\n", "      0x0002  SHORT              2  0 200\n",
          "      0x0004  ASCII              5  \"FINE\"\n"}},
        {"Acme", Bytes(20, 0xEE), {"): no known layout, kept as it is\n"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Make);
        Blocks::TExifBlock block;
        block.Add(Blocks::TExifBlock::Ifd0, Blocks::Ascii(0x010F, c.Make));
        // Tag 0x927C goes into the Exif sub-directory with type 7, and IFD0's Make (0x010F) from
        // the case decides which layout is tried.
        block.Add(Blocks::TExifBlock::Exif, Blocks::ByteEntry(0x927C, 7, c.MakerNote));
        const TRunResult result = DumpBytes(Blocks::JPEGWithExif(block.Build()));
        ASSERT_EQ(result.Status, ExitSuccess) << result.Err;
        // Only the part of the heading up to "offset" is matched, because where the maker note
        // lands depends on how the block is built. The byte count must equal the maker note's
        // size.
        EXPECT_TRUE(Contains(
            result.Out, Kestrix::Exif::Format("    Maker note (tag 0x927C, %zu bytes at offset ",
                                              c.MakerNote.size())))
            << result.Out;
        for (const std::string& line : c.Lines) {
            EXPECT_TRUE(Contains(result.Out, line)) << line << "in\n" << result.Out;
        }
    }
}

} // namespace
} // namespace Pictavo::Cli::Testing
