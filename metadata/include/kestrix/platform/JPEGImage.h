// JPEG images as the EXIF thumbnail needs them: the bytes kept as they are,
// the size read from the frame header, pixels decoded only on demand, and
// encoding of new pixels. The codec behind it is libjpeg-turbo.
#pragma once

#include "kestrix/platform/Streams.h"

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace Kestrix::Exif {

// 8-bit RGB pixels, rows top to bottom, no padding.
struct TRGBImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels;
};

// The image drawn stretched to width x height (each at least 1): every new
// pixel is the average of the pixels it covers, so a reduction does not alias.
TRGBImage ResizeImage(const TRGBImage& image, int width, int height);

// Reads the size from the frame header; false when the codec finds no usable
// header.
bool ReadJPEGSize(std::span<const std::uint8_t> jpeg, int& width, int& height);
// Decodes at full size; false when the data does not decode or its
// width x height is above maxPixels (checked before anything is allocated).
bool DecodeJPEG(std::span<const std::uint8_t> jpeg, std::int64_t maxPixels, TRGBImage& image);
// Decodes at the smallest of the codec's scales (1/8 up to 1) that still gives
// at least minWidth x minHeight: cheap input for a smaller copy.
bool DecodeJPEGScaled(std::span<const std::uint8_t> jpeg, int minWidth, int minHeight,
                      std::int64_t maxPixels, TRGBImage& image);
// Baseline JPEG with 4:2:0 chroma subsampling; quality 1..100.
// EInvalidOperation for an empty image or a failure of the codec.
std::vector<std::uint8_t> EncodeJPEG(const TRGBImage& image, int quality);

// A JPEG image held as its bytes.
class TJPEGImage final : public IStreamPersist {
public:
    // The most pixels GetPixels decodes: far above any thumbnail, far below
    // what a forged header can declare.
    static constexpr std::int64_t MaxDecodedPixels = 4096 * 4096;
    static constexpr int DefaultCompressionQuality = 90;

    // No bytes.
    bool Empty() const { return FBytes.empty(); }
    // From the frame header; 0 when the bytes have no header the codec reads.
    int GetWidth() const { return FWidth; }
    int GetHeight() const { return FHeight; }
    // The bytes decode far enough to give a size.
    bool HasValidHeader() const { return FWidth > 0 && FHeight > 0; }
    std::span<const std::uint8_t> GetBytes() const { return FBytes; }

    // Takes every byte from the position to the end of the stream and reads
    // the header only; bytes the codec cannot read are kept all the same.
    void LoadFromStream(TStream& stream) override;
    // Writes the bytes as held.
    void SaveToStream(TStream& stream) override;
    void LoadFromBytes(std::vector<std::uint8_t> bytes);
    void Assign(const TJPEGImage& source);
    void Clear();

    // Decoded on each call; false when the bytes do not decode or are larger
    // than MaxDecodedPixels.
    bool GetPixels(TRGBImage& image) const;
    // Encodes the pixels at the compression quality.
    void SetPixels(const TRGBImage& image);
    // Used by the next SetPixels; 1..100.
    int GetCompressionQuality() const { return FCompressionQuality; }
    void SetCompressionQuality(int value);

    using TChangeEvent = std::function<void(TJPEGImage& sender)>;
    // Called after every change of the bytes.
    const TChangeEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TChangeEvent handler) { FOnChange = std::move(handler); }

private:
    void TakeBytes(std::vector<std::uint8_t> bytes);

    std::vector<std::uint8_t> FBytes;
    int FWidth = 0;
    int FHeight = 0;
    int FCompressionQuality = DefaultCompressionQuality;
    TChangeEvent FOnChange;
};

} // namespace Kestrix::Exif
