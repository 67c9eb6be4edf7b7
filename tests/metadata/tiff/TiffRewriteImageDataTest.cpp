// Every block of image data survives a rewrite: sub-images listed by SubIFDs,
// old-style JPEG streams and tables, free space, blocks two directories share,
// and the blocks a maker note points at. The structures are built by hand and
// rewritten as an IPTC save rewrites them; every block is then compared byte
// for byte with the input, and every tag apart from offsets.
#include "kestrix/IPTC.h"
#include "kestrix/TiffUtils.h"
#include "support/ByteSources.h"
#include "support/Errors.h"
#include "support/TiffBytes.h"
#include "support/TiffImageData.h"
#include "support/TiffReadBack.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;

namespace {

constexpr TEndianness BothOrders[] = {TEndianness::SmallEndian, TEndianness::BigEndian};

// The image with an IPTC record saved into it, as the IPTC container saves.
Bytes SaveIPTC(const Bytes& image) {
    TIPTCData data;
    TMemoryStream stream(image);
    data.LoadFromGraphic(stream);
    data.SetPropertyStrings("Keywords", {"lake", "sunset"});
    TBytesSource graphic(image);
    data.SaveToGraphic(graphic);
    return graphic.GetBytes();
}

// Every block and tag of the input is in the output; how many blocks were compared.
std::size_t ExpectSameImageData(const Bytes& input, const Bytes& output) {
    TImageDataComparison comparison(input, output, TagIDs::ttIPTC);
    EXPECT_EQ(comparison.Problems(), std::vector<std::string>{});
    return comparison.BlocksCompared();
}

// A directory of `width` x 1 pixels whose strips (or tiles) are at `offsets`,
// each `size` bytes, with the offsets and counts listed out of line at `table`
// when there are more than one.
std::vector<TEntry> ImageEntries(TTiffTagID offsetsID, TTiffTagID countsID,
                                 const std::vector<std::uint32_t>& offsets, std::uint32_t size,
                                 std::uint32_t table, TTiffBytes& bytes,
                                 std::vector<TEntry> extra = {}) {
    std::vector<TEntry> entries = {ShortEntry(TagIDs::ttImageWidth, 8),
                                   ShortEntry(TagIDs::ttImageHeight, 1)};
    const auto count = static_cast<std::uint32_t>(offsets.size());
    if (count == 1) {
        entries.push_back(LongEntry(offsetsID, offsets.front()));
        entries.push_back(LongEntry(countsID, size));
    } else {
        for (std::uint32_t i = 0; i < count; ++i) {
            bytes.Long(table + 4 * i, offsets[i]).Long(table + 4 * (count + i), size);
        }
        entries.push_back(OffsetEntry(offsetsID, TTiffDataType::tdLong, count, table));
        entries.push_back(OffsetEntry(countsID, TTiffDataType::tdLong, count, table + 4 * count));
    }
    entries.insert(entries.end(), extra.begin(), extra.end());
    std::ranges::sort(entries, {}, &TEntry::ID);
    return entries;
}

// The sub-directory offsets `parent`'s tag lists in the rewritten output.
std::vector<std::shared_ptr<IFoundTiffDirectory>>
SubDirectories(TParsedOutput& output, const std::shared_ptr<IFoundTiffDirectory>& parent,
               TTiffTagID id) {
    std::vector<std::shared_ptr<IFoundTiffDirectory>> result;
    for (const std::uint32_t offset : NumbersOf(*parent, id)) {
        result.push_back(output.Parser().ParseSubDirectoryAt(parent, id, offset));
    }
    return result;
}

} // namespace

// Three sub-images in one SubIFDs tag, one of them with a SubIFDs tag of its
// own: each keeps its strips or tiles. The pointer comes out as LONG, whatever
// its type was.
TEST(TiffRewriteImageData, SubImagesOfASubIFDsTagKeepTheirData) {
    for (const TTiffDataType pointerType : {TTiffDataType::tdLong, TTiffDataType::tdIFD}) {
        for (const TEndianness order : BothOrders) {
            SCOPED_TRACE(testing::Message()
                         << "type " << int(pointerType) << " order " << int(order));
            TTiffBytes input(order);
            input.Header(8);
            input.Long(420, 600).Long(424, 700).Long(428, 800);
            input.Directory(8, ImageEntries(TagIDs::ttStripOffsets, TagIDs::ttStripByteCounts,
                                            {1000, 1010}, 10, 400, input,
                                            {{TagIDs::ttSubIFDs, pointerType, 3, 420}}));
            input.Directory(600, ImageEntries(TagIDs::ttStripOffsets, TagIDs::ttStripByteCounts,
                                              {1100}, 30, 0, input, {LongEntry(0x00FE, 1)}));
            input.Directory(700, ImageEntries(TagIDs::ttStripOffsets, TagIDs::ttStripByteCounts,
                                              {1200, 1240}, 20, 1600, input,
                                              {LongEntry(0x00FE, 1),
                                               {TagIDs::ttSubIFDs, pointerType, 1, 1700}}));
            input.Directory(800,
                            ImageEntries(TagIDs::ttTileOffsets, TagIDs::ttTileByteCounts,
                                         {1300, 1364}, 64, 900, input, {LongEntry(0x00FE, 1)}));
            input.Directory(
                1700, ImageEntries(TagIDs::ttStripOffsets, TagIDs::ttStripByteCounts, {1500}, 16, 0,
                                   input, {OffsetEntry(0x010E, TTiffDataType::tdAscii, 9, 950)}));
            input.Put(950, std::string_view("nested!\0", 9));
            for (const std::uint32_t at :
                 {1000u, 1010u, 1100u, 1200u, 1240u, 1300u, 1364u, 1500u}) {
                input.Put(at, Pattern(64, static_cast<std::uint8_t>(at / 10)));
            }
            const Bytes output = SaveIPTC(input.Get());
            // IFD0's 2 strips, 1 + 2 strips and 2 tiles in the sub-images, 1 nested.
            EXPECT_EQ(ExpectSameImageData(input.Get(), output), 8u);

            TParsedOutput parsed(output);
            const auto ifd0 = parsed.Chain()[0];
            EXPECT_EQ(EntryOf(*ifd0, TagIDs::ttSubIFDs)->DataType, TTiffDataType::tdLong);
            const auto subImages = SubDirectories(parsed, ifd0, TagIDs::ttSubIFDs);
            ASSERT_EQ(subImages.size(), 3u);
            for (const auto& subImage : subImages) {
                ASSERT_TRUE(subImage);
            }
            const auto nested = SubDirectories(parsed, subImages[1], TagIDs::ttSubIFDs);
            ASSERT_EQ(nested.size(), 1u);
            ASSERT_TRUE(nested[0]);
            EXPECT_EQ(DataOf(*nested[0], 0x010E), ToBytes(std::string_view("nested!\0", 9)));
        }
    }
}

// An old-style JPEG image (compression 6): the strip lies inside the JPEG stream
// that 0x0201/0x0202 list, and so does the quantisation table; the Huffman
// tables lie outside it. All keep their bytes and the strip and table their
// place inside the stream. A later page lists its stream without a length,
// which is then measured up to the EOI.
TEST(TiffRewriteImageData, OldStyleJPEGInAChainOfPages) {
    for (const TEndianness order : BothOrders) {
        SCOPED_TRACE(int(order));
        TTiffBytes input(order);
        input.Header(8);
        Bytes stream = Pattern(300, 40);
        stream[0] = 0xFF;
        stream[1] = 0xD8;
        stream[298] = 0xFF;
        stream[299] = 0xD9;
        for (std::size_t i = 2; i < 298; ++i) {
            stream[i] = static_cast<std::uint8_t>(stream[i] == 0xFF ? 0xFE : stream[i]);
        }
        Bytes huffman(16 + 5, 7);
        std::fill_n(huffman.begin(), 16, 0);
        huffman[0] = 2;
        huffman[1] = 3; // 5 values follow the 16 counts
        input.Put(2000, stream).Put(2400, huffman).Put(2500, huffman);
        input.Directory(
            8,
            {ShortEntry(TagIDs::ttImageWidth, 8), ShortEntry(0x0103, 6),
             LongEntry(TagIDs::ttStripOffsets, 2100), LongEntry(TagIDs::ttStripByteCounts, 150),
             LongEntry(TagIDs::ttJPEGInterchangeFormat, 2000),
             LongEntry(TagIDs::ttJPEGInterchangeFormatLength, 300),
             LongEntry(TagIDs::ttJPEGQTables, 2020), LongEntry(TagIDs::ttJPEGDCTables, 2400),
             LongEntry(TagIDs::ttJPEGACTables, 2500)},
            200);
        // Three more pages; the second has its stream without a length.
        input.Put(3000, stream);
        input.Directory(200,
                        {ShortEntry(0x0103, 6), LongEntry(TagIDs::ttStripOffsets, 2700),
                         LongEntry(TagIDs::ttStripByteCounts, 40)},
                        260);
        input.Directory(260,
                        {ShortEntry(0x0103, 6), LongEntry(TagIDs::ttStripOffsets, 3050),
                         LongEntry(TagIDs::ttStripByteCounts, 200),
                         LongEntry(TagIDs::ttJPEGInterchangeFormat, 3000)},
                        320);
        input.Directory(320, {ShortEntry(0x0103, 1), LongEntry(TagIDs::ttStripOffsets, 2800),
                              LongEntry(TagIDs::ttStripByteCounts, 60)});
        input.Put(2700, Pattern(40, 1)).Put(2800, Pattern(60, 2));
        const Bytes output = SaveIPTC(input.Get());
        ExpectSameImageData(input.Get(), output);

        TParsedOutput parsed(output);
        ASSERT_EQ(parsed.Chain().size(), 4u);
        auto& ifd0 = *parsed.Chain()[0];
        const std::uint32_t jpeg = NumbersOf(ifd0, TagIDs::ttJPEGInterchangeFormat).front();
        EXPECT_EQ(Slice(parsed.Raw(), jpeg, 300), stream);
        EXPECT_EQ(NumbersOf(ifd0, TagIDs::ttStripOffsets).front(), jpeg + 100);
        EXPECT_EQ(NumbersOf(ifd0, TagIDs::ttJPEGQTables).front(), jpeg + 20);
        for (const TTiffTagID id : {TagIDs::ttJPEGDCTables, TagIDs::ttJPEGACTables}) {
            EXPECT_EQ(Slice(parsed.Raw(), NumbersOf(ifd0, id).front(), huffman.size()), huffman);
        }
        auto& third = *parsed.Chain()[2];
        EXPECT_FALSE(EntryOf(third, TagIDs::ttJPEGInterchangeFormatLength));
        const std::uint32_t measured = NumbersOf(third, TagIDs::ttJPEGInterchangeFormat).front();
        EXPECT_EQ(Slice(parsed.Raw(), measured, 300), stream);
        EXPECT_EQ(NumbersOf(third, TagIDs::ttStripOffsets).front(), measured + 50);
    }
}

// Free space is image data too; strips two pages share, or that overlap, are
// copied once and keep their overlap.
TEST(TiffRewriteImageData, FreeSpaceAndSharedStripsKeepTheirBytes) {
    for (const TEndianness order : BothOrders) {
        SCOPED_TRACE(int(order));
        TTiffBytes input(order);
        input.Header(8);
        input.Directory(
            8,
            ImageEntries(TagIDs::ttStripOffsets, TagIDs::ttStripByteCounts, {500}, 40, 0, input,
                         {OffsetEntry(TagIDs::ttFreeOffsets, TTiffDataType::tdLong, 2, 300),
                          OffsetEntry(TagIDs::ttFreeByteCounts, TTiffDataType::tdLong, 2, 308)}),
            100);
        input.Long(300, 700).Long(304, 800).Long(308, 30).Long(312, 50);
        input.Directory(100,
                        ImageEntries(TagIDs::ttStripOffsets, TagIDs::ttStripByteCounts, {500, 520},
                                     40, 200, input),
                        0);
        input.Put(500, Pattern(60, 1)).Put(700, Pattern(30, 2)).Put(800, Pattern(50, 3));
        const Bytes output = SaveIPTC(input.Get());
        EXPECT_EQ(ExpectSameImageData(input.Get(), output), 5u);

        TParsedOutput parsed(output);
        const auto first = NumbersOf(*parsed.Chain()[0], TagIDs::ttStripOffsets);
        const auto second = NumbersOf(*parsed.Chain()[1], TagIDs::ttStripOffsets);
        ASSERT_EQ(second.size(), 2u);
        EXPECT_EQ(first.front(), second[0]);
        EXPECT_EQ(second[1], second[0] + 20);
        // 60 bytes of strips and 80 of free space, copied once each, fit with
        // the directories and the IPTC block in less than the input's size.
        EXPECT_LT(output.size(), input.Get().size());
    }
}

// A pointer tag that leads to a directory written elsewhere (a page of the
// chain, or one another pointer tag leads to) points at it where it is written;
// when that directory is left out, the pointer goes with it.
TEST(TiffRewriteImageData, PointersToDirectoriesWrittenElsewhereFollowThem) {
    TTiffBytes input;
    input.Header(8)
        .Directory(8,
                   {LongEntry(TagIDs::ttExifOffset, 300),
                    {TagIDs::ttSubIFDs, TTiffDataType::tdIFD, 1, 100},
                    LongEntry(TagIDs::ttGPSOffset, 300)},
                   100)
        .Directory(100, {ShortEntry(0x0100, 2), ShortEntry(0x0101, 3)})
        .Directory(300, {ShortEntry(0x9000, 7)});
    for (const bool ignoreSecondPage : {false, true}) {
        SCOPED_TRACE(ignoreSecondPage);
        TLambdaCallback callback;
        callback.Add = [&](TTiffDirectoryRewriter& rewriter) {
            const auto& source = rewriter.GetSource();
            if (ignoreSecondPage && source && source->GetParent() == nullptr &&
                source->GetIndex() == 1) {
                rewriter.IgnoreDirectory();
            }
        };
        TParsedOutput output(Rewrite(input.Get(), &callback));
        const auto ifd0 = output.Chain()[0];
        EXPECT_EQ(NumbersOf(*ifd0, TagIDs::ttGPSOffset), NumbersOf(*ifd0, TagIDs::ttExifOffset));
        const auto gps = output.SubDirectory(ifd0, TagIDs::ttGPSOffset);
        ASSERT_TRUE(gps);
        EXPECT_EQ(IDsOf(*gps), std::vector<TTiffTagID>{0x9000});
        if (ignoreSecondPage) {
            EXPECT_EQ(output.Chain().size(), 1u);
            EXPECT_FALSE(EntryOf(*ifd0, TagIDs::ttSubIFDs));
        } else {
            ASSERT_EQ(output.Chain().size(), 2u);
            EXPECT_EQ(NumbersOf(*ifd0, TagIDs::ttSubIFDs),
                      std::vector<std::uint32_t>{
                          static_cast<std::uint32_t>(output.Chain()[1]->GetOffset())});
        }
    }
}

// A maker note keeps its place, and so does what its directories point at
// outside it: data of a headerless maker note whose offsets count from the TIFF
// header, and the preview a Nikon-style maker note's preview directory lists,
// counted from the maker note's own TIFF header.
TEST(TiffRewriteImageData, MakerNoteAndTheBlocksItPointsAtKeepTheirPlace) {
    struct Case {
        const char* What;
        std::function<Bytes(TEndianness)> MakerNote;
        std::uint32_t Outside; // where the block outside the maker note lies
        std::uint32_t OutsideSize;
    };
    const Case cases[] = {
        {"headerless",
         [](TEndianness order) {
             TTiffBytes note(order);
             note.Directory(
                 0, {OffsetEntry(0x0001, TTiffDataType::tdAscii, 20, 3000), ShortEntry(0x0002, 5)});
             return note.Resize(80).Get();
         },
         3000, 20},
        {"Nikon type 3 with a preview directory",
         [](TEndianness) {
             // Its own little-endian TIFF header at byte 10; offsets count from it.
             TTiffBytes note(TEndianness::SmallEndian);
             note.Put(0, std::string_view("Nikon\0\2\x10\0\0", 10));
             note.Put(10, {'I', 'I', 42, 0, 8, 0, 0, 0});
             note.Directory(18, {LongEntry(0x0011, 40)});
             note.Directory(50, {LongEntry(TagIDs::ttJPEGInterchangeFormat, 2990),
                                 LongEntry(TagIDs::ttJPEGInterchangeFormatLength, 24)});
             return note.Resize(120).Get();
         },
         4000, 24},
    };
    for (const Case& c : cases) {
        for (const TEndianness order : BothOrders) {
            SCOPED_TRACE(testing::Message() << c.What << " order " << int(order));
            const Bytes makerNote = c.MakerNote(order);
            TTiffBytes input(order);
            input.Header(8)
                .Directory(8, ImageEntries(TagIDs::ttStripOffsets, TagIDs::ttStripByteCounts, {500},
                                           40, 0, input, {LongEntry(TagIDs::ttExifOffset, 200)}))
                .Directory(200,
                           {RawEntry(0x9000, TTiffDataType::tdUndefined, 4, {'0', '2', '3', '0'}),
                            OffsetEntry(TagIDs::ttMakerNote, TTiffDataType::tdUndefined,
                                        static_cast<std::uint32_t>(makerNote.size()), 1000),
                            OffsetEntry(0x9286, TTiffDataType::tdUndefined, 900, 1200)})
                .Put(500, Pattern(40, 1))
                .Put(1000, makerNote)
                .Put(1200, Pattern(900, 2))
                .Put(c.Outside, Pattern(c.OutsideSize, 3));
            const Bytes output = SaveIPTC(input.Get());
            ExpectSameImageData(input.Get(), output);

            TParsedOutput parsed(output);
            const auto exif = parsed.SubDirectory(parsed.Chain()[0], TagIDs::ttExifOffset);
            ASSERT_TRUE(exif);
            EXPECT_EQ(EntryOf(*exif, TagIDs::ttMakerNote)->DataOffset, 1000u);
            EXPECT_EQ(Slice(parsed.Raw(), 1000, makerNote.size()), makerNote);
            EXPECT_EQ(Slice(parsed.Raw(), c.Outside, c.OutsideSize), Pattern(c.OutsideSize, 3));
        }
    }
}

// Image data whose offsets tag cannot say where all of it is refuses the save
// with the tag's ID, and the image is left as it was.
TEST(TiffRewriteImageData, ImageDataThatCannotMoveIntactRefusesTheSave) {
    struct Case {
        const char* What;
        std::vector<TEntry> Entries;
        const char* Message;
    };
    const Case cases[] = {
        {"strips without byte counts",
         {LongEntry(TagIDs::ttStripOffsets, 300)},
         "The image data of TIFF tag 273 cannot be moved intact; nothing was written"},
        {"byte counts of another length",
         {LongEntry(TagIDs::ttStripOffsets, 300),
          {TagIDs::ttStripByteCounts, TTiffDataType::tdShort, 2, 10 | (10u << 16)}},
         "The image data of TIFF tag 273 cannot be moved intact; nothing was written"},
        {"byte counts of a type no count has",
         {LongEntry(TagIDs::ttStripOffsets, 300),
          RawEntry(TagIDs::ttStripByteCounts, TTiffDataType::tdAscii, 1, {'x', 0, 0, 0})},
         "The image data of TIFF tag 273 cannot be moved intact; nothing was written"},
        {"strips in the file and past its end",
         {OffsetEntry(TagIDs::ttStripOffsets, TTiffDataType::tdLong, 2, 200),
          OffsetEntry(TagIDs::ttStripByteCounts, TTiffDataType::tdLong, 2, 208)},
         "The image data of TIFF tag 273 cannot be moved intact; nothing was written"},
        {"tiles without byte counts",
         {LongEntry(TagIDs::ttTileOffsets, 300)},
         "The image data of TIFF tag 324 cannot be moved intact; nothing was written"},
        {"a stream without its length that is no JPEG",
         {LongEntry(TagIDs::ttJPEGInterchangeFormat, 300)},
         "The image data of TIFF tag 513 cannot be moved intact; nothing was written"},
        {"quantisation tables in the file and past its end",
         {OffsetEntry(TagIDs::ttJPEGQTables, TTiffDataType::tdLong, 2, 200)},
         "The image data of TIFF tag 519 cannot be moved intact; nothing was written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TTiffBytes input(TEndianness::BigEndian);
        input.Header(8)
            .Directory(8, c.Entries)
            .Long(200, 300)
            .Long(204, 90000)
            .Long(208, 10)
            .Long(212, 10)
            .Put(300, Pattern(300, 9));
        const Bytes image = input.Get();
        TIPTCData data;
        data.SetPropertyStrings("Keywords", {"lake"});
        TBytesSource graphic(image);
        EXPECT_EQ(ErrorOf([&] { data.SaveToGraphic(graphic); }), c.Message);
        EXPECT_EQ(graphic.GetBytes(), image);
    }

    // A callback that drops the byte counts of strips it keeps.
    TTiffBytes input;
    input.Header(8)
        .Directory(
            8, {LongEntry(TagIDs::ttStripOffsets, 300), LongEntry(TagIDs::ttStripByteCounts, 10)})
        .Put(300, Pattern(10, 1));
    TLambdaCallback dropCounts;
    dropCounts.Filter = [](const ITiffDirectory&, TTiffTagID id, bool& rewrite, TTiffDataType) {
        rewrite = id != TagIDs::ttStripByteCounts;
    };
    TMemoryStream in(input.Get());
    TMemoryStream out;
    EXPECT_THROW(RewriteTiffStream(in, out, &dropCounts), ETiffImageDataNotMovable);
    EXPECT_EQ(out.GetSize(), 0);
}

// Every page's EXIF maker note keeps its place, not only the first page's; also
// when its EXIF sub-directory is first reached through another pointer (the
// second page lists its GPS pointer first, to the same directory).
TEST(TiffRewriteImageData, MakerNotesOfEveryPageKeepTheirPlace) {
    TTiffBytes input;
    input.Header(8)
        .Directory(8, {LongEntry(TagIDs::ttExifOffset, 100)}, 50)
        .Directory(50, {LongEntry(TagIDs::ttGPSOffset, 140), LongEntry(TagIDs::ttExifOffset, 140)})
        .Directory(100, {OffsetEntry(TagIDs::ttMakerNote, TTiffDataType::tdUndefined, 40, 601)})
        .Directory(140, {OffsetEntry(TagIDs::ttMakerNote, TTiffDataType::tdUndefined, 40, 700)})
        .Put(601, Pattern(40, 1))
        .Put(700, Pattern(40, 2));
    const Bytes output = SaveIPTC(input.Get());
    ExpectSameImageData(input.Get(), output);
    TParsedOutput parsed(output);
    ASSERT_EQ(parsed.Chain().size(), 2u);
    for (const auto& [page, offset] : {std::pair(0, 601u), std::pair(1, 700u)}) {
        const auto exif = parsed.SubDirectory(parsed.Chain()[page], TagIDs::ttExifOffset);
        ASSERT_TRUE(exif);
        EXPECT_EQ(EntryOf(*exif, TagIDs::ttMakerNote)->DataOffset, offset);
    }
}

// Tiles never written (offset and count 0, as libtiff leaves them in a sparse
// file) keep their zeros; the others move with their bytes.
TEST(TiffRewriteImageData, EmptyBlocksKeepTheirNumbers) {
    TTiffBytes input;
    input.Header(8)
        .Directory(8, {OffsetEntry(TagIDs::ttTileOffsets, TTiffDataType::tdLong, 3, 200),
                       OffsetEntry(TagIDs::ttTileByteCounts, TTiffDataType::tdLong, 3, 212)})
        .Long(200, 0)
        .Long(204, 300)
        .Long(208, 0)
        .Long(212, 0)
        .Long(216, 64)
        .Long(220, 0)
        .Put(300, Pattern(64, 4));
    const Bytes output = SaveIPTC(input.Get());
    EXPECT_EQ(ExpectSameImageData(input.Get(), output), 1u);
    TParsedOutput parsed(output);
    const auto offsets = NumbersOf(*parsed.Chain()[0], TagIDs::ttTileOffsets);
    ASSERT_EQ(offsets.size(), 3u);
    EXPECT_EQ(offsets[0], 0u);
    EXPECT_EQ(offsets[2], 0u);
}

// Strip offsets may be typed IFD; they still point at image data, even image
// data that reads like a directory.
TEST(TiffRewriteImageData, OffsetsTypedIFDStayImageData) {
    TTiffBytes strip;
    strip.Directory(0, {ShortEntry(1, 1), ShortEntry(2, 2), ShortEntry(3, 3)});
    TTiffBytes input;
    input.Header(8)
        .Directory(8, {{TagIDs::ttStripOffsets, TTiffDataType::tdIFD, 1, 300},
                       LongEntry(TagIDs::ttStripByteCounts, strip.Size())})
        .Put(300, strip.Get());
    const Bytes output = SaveIPTC(input.Get());
    EXPECT_EQ(ExpectSameImageData(input.Get(), output), 1u);
    TParsedOutput parsed(output);
    EXPECT_EQ(EntryOf(*parsed.Chain()[0], TagIDs::ttStripOffsets)->DataType, TTiffDataType::tdIFD);
}
