// ReplaceJPEGApp1Blocks against independent tools: exiftool must accept the
// result and ImageMagick must decode the same pixels.
#include "kestrix/BaseUtils.h"
#include "support/ByteSources.h"
#include "support/Interop.h"
#include "support/JPEGBytes.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;
using namespace InteropSupport;
namespace fs = std::filesystem;

namespace {

// The TIFF structure of the first Exif APP1 segment, as a container would save it.
Bytes TiffOfFirstExifSegment(TStream& jpeg) {
    // The APP1 segments are walked in file order, and the first one whose IsExifBlock is true
    // supplies the result; any later Exif segment is ignored.
    for (const auto& segment : ParseJPEGSegments(jpeg, {jmApp1})) {
        if (segment->IsExifBlock()) {
            const Bytes data = StreamBytes(segment->GetData());
            // The Exif identifier prefix (ExifHeader's bytes) is cut off so that only the TIFF
            // structure is left, the form a byte source passed to ReplaceJPEGApp1Blocks carries.
            return Bytes(data.begin() + static_cast<std::ptrdiff_t>(ExifHeader.size()), data.end());
        }
    }
    // An empty result means no Exif APP1 was found; the test asserts against it before rewriting.
    return {};
}

} // namespace

TEST(JPEGInterop, RebuiltCameraJPEGValidatesAndKeepsItsPixels) {
    // The test needs outside tools, so without them it is skipped rather than failed.
    if (!ToolInstalled("exiftool") || !ToolInstalled("convert") || !ToolInstalled("identify")) {
        GTEST_SKIP() << "needs exiftool and ImageMagick";
    }
    const fs::path folder = ScratchFolder("jpeg-interop");
    const fs::path original = folder / "camera.jpg";
    const fs::path rebuilt = folder / "rebuilt.jpg";
    const fs::path stripped = folder / "stripped.jpg";
    // A camera-style JPEG: JFIF APP0, an Exif APP1 with IFD0 and Exif IFD tags,
    // an XMP APP1 and an APP13 with IPTC.
    RunAndCapture("convert -size 96x64 gradient:orange-navy -quality 90 " + Quoted(original),
                  StdErr::Merge);
    RunAndCapture(
        "exiftool -q -overwrite_original -Make=Kestrel -Model='K-1 Mark II' "
        "-DateTimeOriginal='2024:05:06 07:08:09' -ExposureTime=1/125 -FNumber=5.6 "
        "-ExifImageWidth=96 -ExifImageHeight=64 -XMP-dc:Title=Harbour -IPTC:Keywords=sea " +
            Quoted(original),
        StdErr::Merge);
    // The generated input is validated first, so a later validation failure points at the rewrite
    // and not at the file exiftool produced.
    ASSERT_NE(RunAndCapture("exiftool -validate -warning -a " + Quoted(original), StdErr::Merge)
                  .find("OK"),
              std::string::npos);

    TMemoryStream input;
    input.LoadFromFile(original.string());
    // The new Exif is the file's own TIFF data, so the rebuilt file should carry the same tags as
    // the original.
    TBytesSource newExif(TiffOfFirstExifSegment(input));
    ASSERT_FALSE(newExif.Empty());
    TBytesSource none({});
    // Two rewrites of the same input: one writes the extracted Exif back, the other passes an
    // empty source, which removes the Exif segment; a null XMP source keeps the XMP segment as it
    // is.
    for (const auto& [path, source] : {std::pair{rebuilt, &newExif}, std::pair{stripped, &none}}) {
        // ReplaceJPEGApp1Blocks starts at the input's current position, and the previous pass has
        // read to the end, so each pass rewinds first.
        input.SetPosition(0);
        TMemoryStream output;
        ReplaceJPEGApp1Blocks(input, output, source, nullptr);
        output.SaveToFile(path.string());
    }

    const std::string report =
        RunAndCapture("exiftool -validate -warning -a " + Quoted(rebuilt), StdErr::Merge);
    EXPECT_NE(report.find("Validate                        : OK"), std::string::npos) << report;
    // The XMP and IPTC blocks must pass through unchanged beside the rewritten Exif.
    EXPECT_EQ(RunAndCapture("exiftool -s3 -Model -XMP-dc:Title -IPTC:Keywords " + Quoted(rebuilt),
                            StdErr::Merge),
              "K-1 Mark II\nHarbour\nsea\n");
    EXPECT_EQ(RunAndCapture("exiftool -s3 -EXIF:Model " + Quoted(stripped), StdErr::Merge), "")
        << "Empty removed the Exif";

    const std::string pixels =
        RunAndCapture("identify -format '%#' " + Quoted(original), StdErr::Merge);
    // A length check keeps an error message from being taken for a pixel signature and compared as
    // one.
    ASSERT_EQ(pixels.size(), 64u) << pixels;
    // Both rewrites must leave the compressed image data alone, so all three files decode to the
    // same signature.
    EXPECT_EQ(RunAndCapture("identify -format '%#' " + Quoted(rebuilt), StdErr::Merge), pixels);
    EXPECT_EQ(RunAndCapture("identify -format '%#' " + Quoted(stripped), StdErr::Merge), pixels);
}
