// The thumbnail of IFD1: creating it from an image, fitting it into the
// standard 160 x 120, and the bytes the EXIF block carries.
#include "kestrix/exif/ExifData.h"
#include "kestrix/jpeg/JPEGScanner.h"
#include "kestrix/platform/Exceptions.h"

#include <algorithm>
#include <cmath>

namespace Kestrix::Exif {

namespace {

int RoundHalfToEven(double value) {
    const double floor = std::floor(value);
    const double fraction = value - floor;
    double result = floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) {
        result += 1.0;
    }
    return static_cast<int>(result);
}

bool StartsAsJPEG(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

// The JPEG data from SOI through EOI: what some cameras leave behind the EOI
// is not the thumbnail's. Bytes that do not scan as a JPEG are kept whole.
std::span<const std::uint8_t> WithoutTrailingBytes(std::span<const std::uint8_t> bytes) {
    if (!StartsAsJPEG(bytes)) {
        return bytes;
    }
    try {
        TUserMemoryStream stream(bytes.data(), bytes.size());
        const std::int64_t size = GetJPEGImageSize(stream);
        if (size > 0 && size < static_cast<std::int64_t>(bytes.size())) {
            return bytes.first(static_cast<std::size_t>(size));
        }
    } catch (const Exception&) {
        // A marker run that does not scan: the bytes go as they are.
    }
    return bytes;
}

} // namespace

void FitImageSize(int width, int height, int maxWidth, int maxHeight, int& newWidth,
                  int& newHeight) {
    newWidth = 0;
    newHeight = 0;
    if (width <= 0 || height <= 0 || maxWidth <= 0 || maxHeight <= 0) {
        return;
    }
    const double ratio = static_cast<double>(width) / height;
    if (height < width) {
        newWidth = maxWidth;
        newHeight = RoundHalfToEven(maxWidth / ratio);
        if (newHeight > maxHeight) {
            newHeight = maxHeight;
            newWidth = RoundHalfToEven(ratio * maxHeight);
        }
    } else {
        newHeight = maxHeight;
        newWidth = RoundHalfToEven(ratio * maxHeight);
        if (newWidth > maxWidth) {
            newWidth = maxWidth;
            newHeight = RoundHalfToEven(maxWidth / ratio);
        }
    }
    // A very long, thin image would round one side away.
    newWidth = std::max(newWidth, 1);
    newHeight = std::max(newHeight, 1);
}

TJPEGImage& TExifData::GetThumbnail() {
    return EnsureThumbnail();
}

void TExifData::SetThumbnail(const TJPEGImage* image) {
    if (image == nullptr || image->Empty()) {
        FreeThumbnail();
        return;
    }
    EnsureThumbnail().Assign(*image);
}

void TExifData::CreateThumbnail(const TRGBImage& source, int thumbnailWidth, int thumbnailHeight) {
    int width = 0;
    int height = 0;
    FitImageSize(source.Width, source.Height, thumbnailWidth, thumbnailHeight, width, height);
    if (width == 0 || source.Pixels.empty()) {
        FreeThumbnail();
        return;
    }
    EnsureThumbnail().SetPixels(ResizeImage(source, width, height));
}

void TExifData::CreateThumbnail(const TJPEGImage* source, int thumbnailWidth, int thumbnailHeight) {
    if (source == nullptr || source->Empty()) {
        FreeThumbnail();
        return;
    }
    TRGBImage pixels;
    if (!DecodeJPEGScaled(source->GetBytes(), thumbnailWidth, thumbnailHeight,
                          TJPEGImage::MaxDecodedPixels, pixels)) {
        throw EInvalidOperation(Consts::SThumbnailSourceNotDecodable);
    }
    CreateThumbnail(pixels, thumbnailWidth, thumbnailHeight);
}

void TExifData::StandardizeThumbnail() {
    if (!HasThumbnail()) {
        return;
    }
    TJPEGImage& thumbnail = *GetThumbnailOrNull();
    if (thumbnail.GetWidth() <= StandardThumbnailWidth &&
        thumbnail.GetHeight() <= StandardThumbnailHeight) {
        return;
    }
    TRGBImage pixels;
    // A thumbnail that does not decode stays as it is.
    if (DecodeJPEGScaled(thumbnail.GetBytes(), StandardThumbnailWidth, StandardThumbnailHeight,
                         TJPEGImage::MaxDecodedPixels, pixels)) {
        CreateThumbnail(pixels, StandardThumbnailWidth, StandardThumbnailHeight);
    }
}

std::vector<std::uint8_t> TExifData::ThumbnailBytesToWrite() {
    if (!HasThumbnail()) {
        return {};
    }
    TJPEGImage& thumbnail = *GetThumbnailOrNull();
    auto bytes = WithoutTrailingBytes(thumbnail.GetBytes());
    if (static_cast<std::int64_t>(bytes.size()) <= MaxThumbnailSize) {
        return {bytes.begin(), bytes.end()};
    }
    // Too large for the block: drawn again at most 160 x 120, at quality 90
    // at most. One that does not decode is written back as its bytes.
    TRGBImage pixels;
    if (!DecodeJPEGScaled(thumbnail.GetBytes(), StandardThumbnailWidth, StandardThumbnailHeight,
                          TJPEGImage::MaxDecodedPixels, pixels)) {
        return {bytes.begin(), bytes.end()};
    }
    int width = pixels.Width;
    int height = pixels.Height;
    if (width > StandardThumbnailWidth || height > StandardThumbnailHeight) {
        FitImageSize(pixels.Width, pixels.Height, StandardThumbnailWidth, StandardThumbnailHeight,
                     width, height);
    }
    thumbnail.SetCompressionQuality(std::min(thumbnail.GetCompressionQuality(), 90));
    thumbnail.SetPixels(ResizeImage(pixels, width, height));
    bytes = thumbnail.GetBytes();
    if (static_cast<std::int64_t>(bytes.size()) > MaxThumbnailSize) {
        throw EAssertionFailed();
    }
    return {bytes.begin(), bytes.end()};
}

} // namespace Kestrix::Exif
