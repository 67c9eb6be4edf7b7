// A PSD made by ImageMagick and tagged by exiftool is rewritten with new
// resources; both tools must read the result as before.
#include "kestrix/BaseUtils.h"
#include "support/AdobeBytes.h"
#include "support/ByteSources.h"
#include "support/IIMBytes.h"
#include "support/Interop.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;
using namespace InteropSupport;

namespace {

// Returns identify's format, size and pixel signature (%#), so two files give the same text only
// when they decode to the same image.
std::string Pixels(const std::filesystem::path& file) {
    return RunAndCapture("identify -format '%m %wx%h %# ' " + Quoted(file));
}

// Dumps every Photoshop, XMP and EXIF tag exiftool finds: -a keeps duplicate tags, -G1 prefixes
// each with its group and -n prints raw numbers. Any block that moved, vanished or changed its
// contents changes this text.
std::string Resources(const std::filesystem::path& file) {
    return RunAndCapture("exiftool -a -G1 -s -n -Photoshop:all -XMP:all -EXIF:all " + Quoted(file));
}

// Parses the PSD's image resource section and returns the type ID of each block in file order;
// each block that did not load cleanly marks the calling test failed without stopping it.
std::vector<std::uint16_t> TypeIDs(const std::filesystem::path& file) {
    TMemoryStream stream;
    stream.LoadFromFile(file.string());
    TPSDInfo info;
    std::vector<std::uint16_t> result;
    for (const auto& block : ParsePSDResources(stream, info)) {
        EXPECT_TRUE(block->GetLoadedCleanly());
        result.push_back(block->GetTypeID());
    }
    return result;
}

} // namespace

TEST(PSDInterop, RewrittenResourcesReadBackInImageMagickAndExiftool) {
    if (!ToolInstalled("convert") || !ToolInstalled("identify") || !ToolInstalled("exiftool")) {
        GTEST_SKIP() << "ImageMagick or exiftool is not installed";
    }
    const auto folder = ScratchFolder("psd_interop");
    const auto source = folder / "psd_interop_source.psd";
    const auto identity = folder / "psd_interop_identity.psd";
    const auto rebuilt = folder / "psd_interop_rebuilt.psd";
    // The gradient gives the PSD real pixel data, and the exiftool call then adds IPTC, XMP and
    // EXIF resources, so the file holds blocks of several kinds.
    RunAndCapture("convert -size 16x8 gradient:red-blue " + Quoted(source));
    RunAndCapture("exiftool -q -overwrite_original -IPTC:Keywords=alpha -XMP-dc:Title=Sample "
                  "-EXIF:Artist=Someone " +
                  Quoted(source));
    const auto oldIDs = TypeIDs(source);
    // The later check that IPTC moves to the front only means something if the source already
    // holds an IPTC block, and an XMP block that must survive.
    ASSERT_NE(std::find(oldIDs.begin(), oldIDs.end(), AdobeResIPTC), oldIDs.end());
    ASSERT_NE(std::find(oldIDs.begin(), oldIDs.end(), AdobeResXMP), oldIDs.end());

    TMemoryStream input;
    input.LoadFromFile(source.string());

    // Nothing new, nothing replaced: the same file.
    TMemoryStream same;
    // With no new blocks and no removal test, the rewrite must return the input byte for byte.
    RewritePSDResources(input, same, {}, {});
    same.SaveToFile(identity.string());
    EXPECT_EQ(StreamBytes(same), StreamBytes(input));

    // A new IPTC block replaces the old one at the front; the rest stays.
    TBytesSource iptc(Concat({{0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x04}, Dataset(2, 25, "beta")}));
    // The new IPTC data ends with a record 2, dataset 25 entry holding "beta", which exiftool
    // reports as Keywords.
    const TNewAdobeBlock newBlocks[] = {{AdobeResIPTC, &iptc}};
    // The identity rewrite consumed the input; rewinding lets the second rewrite read it from the
    // start.
    input.SetPosition(0);
    TMemoryStream output;
    // The predicate drops every block that IsIPTCBlock(true) accepts, so the old IPTC block is
    // replaced rather than kept beside the new one.
    RewritePSDResources(input, output, newBlocks,
                        [](IAdobeResBlock& block) { return block.IsIPTCBlock(true); });
    output.SaveToFile(rebuilt.string());

    // Expected order: the new IPTC block first, then the source's other IDs in their old order; a
    // source of [A, IPTC, XMP] gives [IPTC, A, XMP].
    std::vector<std::uint16_t> expectedIDs{AdobeResIPTC};
    std::copy_if(oldIDs.begin(), oldIDs.end(), std::back_inserter(expectedIDs),
                 [](std::uint16_t id) { return id != AdobeResIPTC; });
    EXPECT_EQ(TypeIDs(rebuilt), expectedIDs);

    const std::string pixels = Pixels(source);
    // A non-empty result keeps the comparison below from passing just because identify printed
    // nothing for both files.
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(Pixels(rebuilt), pixels);
    const std::string resources = Resources(source);
    EXPECT_NE(resources.find("Sample"), std::string::npos);
    EXPECT_NE(resources.find("Someone"), std::string::npos);
    // The dump leaves out the IPTC group, so it must match exactly even though the keyword
    // changed.
    EXPECT_EQ(Resources(rebuilt), resources);
    EXPECT_EQ(RunAndCapture("exiftool -s3 -IPTC:Keywords " + Quoted(source)), "alpha\n");
    EXPECT_EQ(RunAndCapture("exiftool -s3 -IPTC:Keywords " + Quoted(rebuilt)), "beta\n");
    // The rewritten file may carry no validation warning that the source lacks, and must keep the
    // ones it has.
    EXPECT_EQ(RunAndCapture("exiftool -validate -warning -s3 " + Quoted(rebuilt)),
              RunAndCapture("exiftool -validate -warning -s3 " + Quoted(source)));
}

TEST(PSDInterop, App13BlocksOfAJPEGTaggedByExiftoolAreFound) {
    if (!ToolInstalled("convert") || !ToolInstalled("exiftool")) {
        GTEST_SKIP() << "ImageMagick or exiftool is not installed";
    }
    const auto jpeg = ScratchFolder("psd_interop") / "app13_interop.jpg";
    RunAndCapture("convert -size 8x8 xc:green " + Quoted(jpeg));
    RunAndCapture(
        "exiftool -q -overwrite_original -IPTC:Keywords=gamma -Photoshop:IPTCDigest=new " +
        Quoted(jpeg));
    TMemoryStream stream;
    stream.LoadFromFile(jpeg.string());
    std::vector<std::uint16_t> ids;
    Bytes iptc;
    // Only APP13 segments are read; each must carry the IPTC identifier, and the data of its IPTC
    // resource block is kept for the keyword search.
    for (const auto& segment : ParseJPEGSegments(stream, TJPEGMarkers{jmApp13})) {
        EXPECT_TRUE(segment->IsIPTCBlock(true));
        for (const auto& block : segment->GetEnumerator()) {
            EXPECT_TRUE(block->GetLoadedCleanly());
            ids.push_back(block->GetTypeID());
            if (block->IsIPTCBlock(true)) {
                iptc = StreamBytes(block->GetData());
            }
        }
    }
    // exiftool writes the IPTC block and then the 0x0425 block, in that order, and no other block.
    EXPECT_EQ(ids, (std::vector<std::uint16_t>{AdobeResIPTC, 0x0425}));
    const Bytes keyword = Dataset(2, 25, "gamma");
    // Searching for the encoded keyword dataset checks the value without depending on the rest of
    // exiftool's IPTC bytes.
    EXPECT_NE(std::search(iptc.begin(), iptc.end(), keyword.begin(), keyword.end()), iptc.end());
}
