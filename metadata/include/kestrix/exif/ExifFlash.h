// The flash of an EXIF container: the bit field of tag Flash (0x9209) and the
// flash energy (0xA20B), both in the Exif sub-directory, mirrored into the
// EXIF schema of the container's XMP packet.
#pragma once

#include "kestrix/tiff/TiffFraction.h"

#include <cstdint>

namespace Kestrix::Exif {

class TCustomExifData;

// Bits 3-4 of the flash value.
enum class TExifFlashMode : std::uint8_t {
    efUnknown = 0,
    efCompulsoryFire,
    efCompulsorySuppression,
    efAuto,
};

// Bits 1-2 of the flash value: 00, 10 and 11.
enum class TExifStrobeLight : std::uint8_t {
    esNoDetectionFunction = 0,
    esUndetected,
    esDetected,
};

// A view over the container's tags; it holds no value of its own.
//
// Flash value bits: 0 fired, 1-2 strobe return, 3-4 mode, 5 no flash
// function, 6 red-eye reduction.
class TExifFlashInfo {
public:
    explicit TExifFlashInfo(TCustomExifData& owner) : FOwner(owner) {}
    TExifFlashInfo(const TExifFlashInfo&) = delete;
    TExifFlashInfo& operator=(const TExifFlashInfo&) = delete;

    // Copies the flash value and the energy, each removed here (with its XMP
    // property) when the source has none; null removes both.
    void Assign(const TExifFlashInfo* source);

    // The flash value; 0 when the tag is missing.
    std::uint16_t GetBitSet() const;
    // Written as one SHORT, 0 ("did not fire, no mode given") included; the XMP
    // property "Flash" becomes the structure of the five fields.
    void SetBitSet(std::uint16_t value);

    bool GetFired() const;
    void SetFired(bool value);
    TExifFlashMode GetMode() const;
    void SetMode(TExifFlashMode value);
    // The camera has a flash function (bit 5 clear).
    bool GetPresent() const;
    void SetPresent(bool value);
    bool GetRedEyeReduction() const;
    void SetRedEyeReduction(bool value);
    TExifStrobeLight GetStrobeLight() const;
    void SetStrobeLight(TExifStrobeLight value);

    // The flash energy in BCPS; 0/0 when missing. Setting 0/0 removes it.
    TTiffLongWordFraction GetStrobeEnergy() const;
    void SetStrobeEnergy(TTiffLongWordFraction value);

    // Neither a SHORT (or SSHORT) flash value nor a rational flash energy.
    bool MissingOrInvalid() const;

    TCustomExifData& GetOwner() const { return FOwner; }

private:
    // The flash value can be read (a BYTE or SHORT tag, signed or not).
    bool HasBitSet() const;
    void RemoveBitSet();
    void SetBits(std::uint16_t mask, std::uint16_t bits);
    void MirrorBitSet(std::uint16_t value);

    TCustomExifData& FOwner;
};

} // namespace Kestrix::Exif
