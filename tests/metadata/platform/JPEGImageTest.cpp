// The JPEG image behind the EXIF thumbnail: header-only loading, decoding on
// demand with a size cap, scaled decoding, and encoding checked with
// ImageMagick.
#include "kestrix/platform/JPEGImage.h"

#include "kestrix/platform/Text.h"
#include "support/Interop.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace Kestrix::Exif;
using namespace InteropSupport;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Red rises with x, green with y and blue is fixed, so every pixel differs from its neighbours;
// for a 16-wide image, x = 8 gives red 127.
TRGBImage Gradient(int width, int height) {
    TRGBImage image{width, height, Bytes(static_cast<std::size_t>(width * height * 3))};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = &image.Pixels[static_cast<std::size_t>((y * width + x) * 3)];
            pixel[0] = static_cast<std::uint8_t>(x * 255 / width);
            pixel[1] = static_cast<std::uint8_t>(y * 255 / height);
            pixel[2] = 0x80;
        }
    }
    return image;
}

// A real JPEG whose frame header is patched to declare width x height.
Bytes Declaring(std::uint16_t width, std::uint16_t height) {
    // A genuine 16x16 image is encoded and only its frame header's size fields are changed, so the
    // scan data still describes 16x16 pixels.
    Bytes bytes = EncodeJPEG(Gradient(16, 16), 90);
    // The search starts past the two SOI bytes, and i + 9 < size keeps bytes i+5 to i+8 inside the
    // buffer; only the first FF C0 frame header is patched.
    for (std::size_t i = 2; i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            // FF C0, length, precision, then height and width.
            bytes[i + 5] = static_cast<std::uint8_t>(height >> 8);
            bytes[i + 6] = static_cast<std::uint8_t>(height);
            bytes[i + 7] = static_cast<std::uint8_t>(width >> 8);
            bytes[i + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    }
    return bytes;
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
    // The temporary stream is closed at the end of this statement, so the file is complete when
    // the caller goes on.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

} // namespace

// Loading fires the change handler once, reads the size from the header and keeps the bytes as
// given; saving writes those same bytes, and Clear fires the handler a second time.
TEST(JPEGImage, LoadsBytesAndReadsTheHeaderOnly) {
    const Bytes jpeg = EncodeJPEG(Gradient(40, 30), 90);
    TJPEGImage image;
    int changes = 0;
    image.SetOnChange([&](TJPEGImage&) { ++changes; });
    TUserMemoryStream stream(jpeg.data(), jpeg.size());
    image.LoadFromStream(stream);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(image.Empty());
    EXPECT_EQ(image.GetWidth(), 40);
    EXPECT_EQ(image.GetHeight(), 30);
    EXPECT_EQ(Bytes(image.GetBytes().begin(), image.GetBytes().end()), jpeg);
    TMemoryStream saved;
    image.SaveToStream(saved);
    EXPECT_EQ(Bytes(saved.GetBytes().begin(), saved.GetBytes().end()), jpeg);
    image.Clear();
    EXPECT_TRUE(image.Empty());
    EXPECT_EQ(changes, 2);
}

// Bytes the codec cannot read are kept as they are; a size far above any
// thumbnail is read from the header but never decoded.
TEST(JPEGImage, KeepsWhatItCannotDecode) {
    struct TCase {
        const char* Name;
        Bytes Data;
        int Width;
    };
    // The garbage case has no frame header, so its width stays 0, while the huge case declares
    // 60000 pixels in each direction; in both, GetPixels returns false and leaves the pixel buffer
    // empty.
    const TCase cases[] = {
        {"garbage", {0xFF, 0xD8, 0x01, 0x02, 0x03}, 0},
        {"huge", Declaring(60000, 60000), 60000},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TJPEGImage image;
        image.LoadFromBytes(c.Data);
        EXPECT_FALSE(image.Empty());
        EXPECT_EQ(image.GetWidth(), c.Width);
        EXPECT_EQ(Bytes(image.GetBytes().begin(), image.GetBytes().end()), c.Data);
        TRGBImage pixels;
        EXPECT_FALSE(image.GetPixels(pixels));
        EXPECT_TRUE(pixels.Pixels.empty());
    }
}

// The expected sizes follow scales in eighths of 400x300: 2/8 gives exactly 100x75; 101 wide needs
// 3/8, giving 150 wide and 300*3/8 = 112.5 rounded up to 113 high; 1x1 takes 1/8, 50x37.5 rounded
// up to 38; a request above full size gets full size, never an enlargement.
TEST(JPEGImage, ScaledDecodingTakesTheSmallestScaleThatCovers) {
    const Bytes jpeg = EncodeJPEG(Gradient(400, 300), 90);
    struct TCase {
        int MinWidth;
        int MinHeight;
        int Width;
        int Height;
    };
    for (const TCase c : {TCase{100, 75, 100, 75}, TCase{101, 75, 150, 113}, TCase{1, 1, 50, 38},
                          TCase{400, 300, 400, 300}, TCase{800, 600, 400, 300}}) {
        TRGBImage image;
        ASSERT_TRUE(
            DecodeJPEGScaled(jpeg, c.MinWidth, c.MinHeight, TJPEGImage::MaxDecodedPixels, image));
        EXPECT_EQ(image.Width, c.Width);
        EXPECT_EQ(image.Height, c.Height);
        // The RGB buffer holds three bytes per pixel with no row padding.
        EXPECT_EQ(image.Pixels.size(), static_cast<std::size_t>(c.Width * c.Height * 3));
    }
}

// What we encode, ImageMagick reads at the size and quality we asked for; what
// ImageMagick encodes, we decode to the pixels it decodes.
TEST(JPEGImage, AgreesWithImageMagick) {
    if (!ToolInstalled("identify") || !ToolInstalled("convert")) {
        GTEST_SKIP() << "needs ImageMagick";
    }
    const fs::path folder = ScratchFolder("jpeg-image");
    TJPEGImage ours;
    ours.SetPixels(Gradient(64, 48));
    // SetPixels encodes at once, with a default quality of 90.
    EXPECT_EQ(ours.GetCompressionQuality(), 90);
    WriteFile(folder / "ours.jpg", Bytes(ours.GetBytes().begin(), ours.GetBytes().end()));
    // ImageMagick's %Q estimates the quality from the file's quantization tables, so this checks
    // the quality actually written.
    EXPECT_EQ(RunAndCapture("identify -format '%w %h %Q' " + Quoted(folder / "ours.jpg")),
              "64 48 90");

    const fs::path theirs = folder / "theirs.jpg";
    ASSERT_TRUE(RunTool("convert -size 32x16 gradient:red-blue -quality 95 " + Quoted(theirs)));
    std::ifstream in(theirs, std::ios::binary);
    // The extra parentheses around the first argument keep the declaration from being read as a
    // function declaration.
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TJPEGImage image;
    image.LoadFromBytes(bytes);
    TRGBImage pixels;
    ASSERT_TRUE(image.GetPixels(pixels));
    ASSERT_EQ(pixels.Width, 32);
    ASSERT_EQ(pixels.Height, 16);
    // ImageMagick's decoding of two pixels, as "r g b" (8-bit).
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{31, 15}}) {
        const std::string text =
            RunAndCapture(Format("convert %s -depth 8 -format '%%[fx:int(255*p{%d,%d}.r)] "
                                 "%%[fx:int(255*p{%d,%d}.g)] %%[fx:int(255*p{%d,%d}.b)]' info:",
                                 Quoted(theirs).c_str(), x, y, x, y, x, y));
        int r = 0, g = 0, b = 0;
        // sscanf must fill all three numbers, or the tool's output was not in the expected format.
        ASSERT_EQ(std::sscanf(text.c_str(), "%d %d %d", &r, &g, &b), 3) << text;
        const std::uint8_t* pixel = &pixels.Pixels[static_cast<std::size_t>((y * 32 + x) * 3)];
        // A tolerance of 3 per channel allows the small differences between two independent
        // decoders.
        EXPECT_NEAR(pixel[0], r, 3);
        EXPECT_NEAR(pixel[1], g, 3);
        EXPECT_NEAR(pixel[2], b, 3);
    }
}
