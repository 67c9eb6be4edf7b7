// The JPEG codec: libjpeg-turbo through its TurboJPEG interface.
#include "kestrix/platform/JPEGImage.h"

#include "kestrix/platform/Exceptions.h"

#include <algorithm>
#include <array>
#include <memory>
#include <turbojpeg.h>
#include <utility>

namespace Kestrix::Exif {

namespace {

// Lets unique_ptr release a TurboJPEG handle with tjDestroy, so each early return in Decode,
// ReadJPEGSize and EncodeJPEG frees the handle.
struct TTurboJPEGDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TTurboJPEGHandle = std::unique_ptr<void, TTurboJPEGDeleter>;

// Buffers that tjCompress2 allocates must be freed with tjFree, not delete. This deleter pairs
// with the unique_ptr in EncodeJPEG.
struct TTurboJPEGBufferDeleter {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

// The codec takes sizes as unsigned long and int: larger input is refused.
bool FitsCodec(std::span<const std::uint8_t> jpeg) {
    // Empty input is refused as well, so the codec never receives a zero-length buffer.
    return !jpeg.empty() && jpeg.size() <= static_cast<std::size_t>(INT32_MAX);
}

// Reads only the header. Subsampling and colorspace are required outputs of tjDecompressHeader3
// but are discarded. On failure, width and height may already have been written.
bool ReadHeader(tjhandle handle, std::span<const std::uint8_t> jpeg, int& width, int& height) {
    int subsampling = 0;
    int colorspace = 0;
    return tjDecompressHeader3(handle, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &width,
                               &height, &subsampling, &colorspace) == 0 &&
           width > 0 && height > 0;
}

// Decodes to tightly packed RGB, 3 bytes per pixel, possibly reduced by one of the codec's scaling
// factors. image is written only on success.
bool Decode(std::span<const std::uint8_t> jpeg, int minWidth, int minHeight, std::int64_t maxPixels,
            TRGBImage& image) {
    if (!FitsCodec(jpeg)) {
        return false;
    }
    const TTurboJPEGHandle handle(tjInitDecompress());
    int width = 0;
    int height = 0;
    if (!handle || !ReadHeader(handle.get(), jpeg, width, height)) {
        return false;
    }
    // The smallest scale that still covers the wanted size; 1/1 when no
    // smaller size is wanted.
    int scaledWidth = width;
    int scaledHeight = height;
    int count = 0;
    const tjscalingfactor* const factors = tjGetScalingFactors(&count);
    // A factor is kept only when it still covers minWidth×minHeight and is no larger than the best
    // so far, so the smallest covering size wins. For example, 4000×3000 with a minimum of
    // 500×400: 1/8 gives 500×375 and fails on height, while 1/4 gives 1000×750 and is kept.
    for (int i = 0; factors != nullptr && i < count; ++i) {
        const int w = TJSCALED(width, factors[i]);
        const int h = TJSCALED(height, factors[i]);
        if (w >= minWidth && h >= minHeight && w <= scaledWidth && h <= scaledHeight) {
            scaledWidth = w;
            scaledHeight = h;
        }
    }
    // The pixel limit is checked on the scaled size before allocating, in 64 bits so the product
    // cannot overflow.
    if (static_cast<std::int64_t>(scaledWidth) * scaledHeight > maxPixels) {
        return false;
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(scaledWidth) * scaledHeight * 3);
    // Passing the scaled size makes tjDecompress2 use the matching scaling factor. Pitch 0 means
    // rows of scaledWidth*3 bytes.
    if (tjDecompress2(handle.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()),
                      pixels.data(), scaledWidth, 0, scaledHeight, TJPF_RGB, 0) != 0) {
        return false;
    }
    image.Width = scaledWidth;
    image.Height = scaledHeight;
    image.Pixels = std::move(pixels);
    return true;
}

} // namespace

bool ReadJPEGSize(std::span<const std::uint8_t> jpeg, int& width, int& height) {
    if (!FitsCodec(jpeg)) {
        return false;
    }
    const TTurboJPEGHandle handle(tjInitDecompress());
    return handle && ReadHeader(handle.get(), jpeg, width, height);
}

bool DecodeJPEG(std::span<const std::uint8_t> jpeg, std::int64_t maxPixels, TRGBImage& image) {
    // With INT32_MAX minimums no factor qualifies, so the image decodes at its full size.
    return Decode(jpeg, INT32_MAX, INT32_MAX, maxPixels, image);
}

bool DecodeJPEGScaled(std::span<const std::uint8_t> jpeg, int minWidth, int minHeight,
                      std::int64_t maxPixels, TRGBImage& image) {
    // Minimums below 1 are raised to 1, so a zero or negative request gives the smallest size any
    // factor produces.
    return Decode(jpeg, std::max(minWidth, 1), std::max(minHeight, 1), maxPixels, image);
}

namespace {

// The source pixels [first, last) that destination pixel `index` of `count`
// covers: at least one.
std::pair<std::int64_t, std::int64_t> Covered(std::int64_t index, std::int64_t count,
                                              std::int64_t sourceCount) {
    // first rounds down and last rounds up, so neighbouring ranges may overlap. Three pixels over
    // ten give [0,4), [3,7) and [6,10). The clamp keeps at least one pixel and stays within the
    // source.
    const std::int64_t first = index * sourceCount / count;
    const std::int64_t last = ((index + 1) * sourceCount + count - 1) / count;
    return {first, std::clamp(last, first + 1, sourceCount)};
}

} // namespace

// Box-filter resize: each output pixel is the rounded mean of the source rectangle Covered gives
// it, which also enlarges by repeating pixels. The result is at least 1×1. A source without valid
// dimensions or with too few bytes yields an all-zero image of the target size.
TRGBImage ResizeImage(const TRGBImage& image, int width, int height) {
    TRGBImage result;
    result.Width = std::max(width, 1);
    result.Height = std::max(height, 1);
    result.Pixels.resize(static_cast<std::size_t>(result.Width) * result.Height * 3);
    if (image.Width <= 0 || image.Height <= 0 ||
        image.Pixels.size() < static_cast<std::size_t>(image.Width) * image.Height * 3) {
        return result;
    }
    for (int y = 0; y < result.Height; ++y) {
        const auto [top, bottom] = Covered(y, result.Height, image.Height);
        for (int x = 0; x < result.Width; ++x) {
            const auto [left, right] = Covered(x, result.Width, image.Width);
            std::array<std::uint64_t, 3> sum{};
            for (std::int64_t sy = top; sy < bottom; ++sy) {
                const std::uint8_t* row =
                    &image.Pixels[static_cast<std::size_t>((sy * image.Width + left) * 3)];
                for (std::int64_t sx = left; sx < right; ++sx, row += 3) {
                    sum[0] += row[0];
                    sum[1] += row[1];
                    sum[2] += row[2];
                }
            }
            const auto covered = static_cast<std::uint64_t>((bottom - top) * (right - left));
            std::uint8_t* out =
                &result.Pixels[(static_cast<std::size_t>(y) * result.Width + x) * 3];
            for (int c = 0; c < 3; ++c) {
                // Adding half the divisor rounds to nearest: a sum of 5 over 2 pixels gives
                // (5+1)/2 = 3.
                out[c] = static_cast<std::uint8_t>((sum[c] + covered / 2) / covered);
            }
        }
    }
    return result;
}

// Encodes with 4:2:0 chroma subsampling and quality clamped to 1..100. Throws EInvalidOperation on
// a malformed image or a codec failure.
std::vector<std::uint8_t> EncodeJPEG(const TRGBImage& image, int quality) {
    const std::int64_t expected = static_cast<std::int64_t>(image.Width) * image.Height * 3;
    if (image.Width <= 0 || image.Height <= 0 ||
        static_cast<std::int64_t>(image.Pixels.size()) != expected) {
        throw EInvalidOperation("Cannot encode an empty image");
    }
    const TTurboJPEGHandle handle(tjInitCompress());
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int result =
        handle ? tjCompress2(handle.get(), image.Pixels.data(), image.Width, 0, image.Height,
                             TJPF_RGB, &buffer, &size, TJSAMP_420, std::clamp(quality, 1, 100), 0)
               : -1;
    // Ownership is taken before the result is checked, so a buffer allocated by a failed
    // compression is still freed.
    const std::unique_ptr<unsigned char, TTurboJPEGBufferDeleter> owned(buffer);
    if (result != 0 || buffer == nullptr) {
        throw EInvalidOperation("Cannot encode the image as JPEG");
    }
    // Copies the codec's bytes into the vector; the owning pointer then frees the codec buffer.
    return {buffer, buffer + size};
}

void TJPEGImage::LoadFromStream(TStream& stream) {
    // Reads from the current position to the end, not the whole stream.
    const std::int64_t size = stream.BytesLeft();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    stream.ReadBuffer(bytes.data(), bytes.size());
    TakeBytes(std::move(bytes));
}

void TJPEGImage::SaveToStream(TStream& stream) {
    stream.WriteBuffer(FBytes);
}

void TJPEGImage::LoadFromBytes(std::vector<std::uint8_t> bytes) {
    TakeBytes(std::move(bytes));
}

void TJPEGImage::Assign(const TJPEGImage& source) {
    // A self-assignment skips the reload and the FOnChange notification.
    if (&source != this) {
        TakeBytes(source.FBytes);
    }
}

void TJPEGImage::Clear() {
    TakeBytes({});
}

bool TJPEGImage::GetPixels(TRGBImage& image) const {
    // Decodes at full size under the MaxDecodedPixels cap. On failure, image keeps its previous
    // contents.
    return HasValidHeader() && DecodeJPEG(FBytes, MaxDecodedPixels, image);
}

void TJPEGImage::SetPixels(const TRGBImage& image) {
    // If EncodeJPEG throws, TakeBytes is never reached and FBytes and the cached size stay as they
    // were.
    TakeBytes(EncodeJPEG(image, FCompressionQuality));
}

void TJPEGImage::SetCompressionQuality(int value) {
    FCompressionQuality = std::clamp(value, 1, 100);
}

// Every load path ends here, so the cached FWidth and FHeight always describe FBytes. FOnChange
// fires only after both are updated.
void TJPEGImage::TakeBytes(std::vector<std::uint8_t> bytes) {
    FBytes = std::move(bytes);
    FWidth = 0;
    FHeight = 0;
    if (!ReadJPEGSize(FBytes, FWidth, FHeight)) {
        // ReadJPEGSize may leave partly written values on failure, so both are reset to 0, meaning
        // the size is unknown.
        FWidth = 0;
        FHeight = 0;
    }
    if (FOnChange) {
        FOnChange(*this);
    }
}

} // namespace Kestrix::Exif
