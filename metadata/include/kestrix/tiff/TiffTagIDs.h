// Tag IDs the TIFF layer refers to by name. The EXIF tag IDs are in
// kestrix/exif/ExifTagIDs.h, in the same namespace.
#pragma once

#include <cstdint>

namespace Kestrix::Exif::TagIDs {

// Image structure (TIFF 6.0)
inline constexpr std::uint16_t ttImageWidth = 0x0100;
inline constexpr std::uint16_t ttImageHeight = 0x0101;
inline constexpr std::uint16_t ttCompression = 0x0103;
inline constexpr std::uint16_t ttStripOffsets = 0x0111;
inline constexpr std::uint16_t ttRowsPerStrip = 0x0116;
inline constexpr std::uint16_t ttStripByteCounts = 0x0117;
inline constexpr std::uint16_t ttFreeOffsets = 0x0120;
inline constexpr std::uint16_t ttFreeByteCounts = 0x0121;
inline constexpr std::uint16_t ttTileOffsets = 0x0144;
inline constexpr std::uint16_t ttTileByteCounts = 0x0145;
// Old-style JPEG compression (6); in IFD1 of EXIF data the thumbnail
inline constexpr std::uint16_t ttJPEGInterchangeFormat = 0x0201;       // thumbnail offset
inline constexpr std::uint16_t ttJPEGInterchangeFormatLength = 0x0202; // thumbnail length
inline constexpr std::uint16_t ttJPEGQTables = 0x0207;
inline constexpr std::uint16_t ttJPEGDCTables = 0x0208;
inline constexpr std::uint16_t ttJPEGACTables = 0x0209;

// Metadata carried in IFD0
inline constexpr std::uint16_t ttXMP = 0x02BC;
inline constexpr std::uint16_t ttIPTC = 0x83BB;
inline constexpr std::uint16_t ttPhotoshopResources = 0x8649; // Adobe image resource blocks

// Sub-directory pointers
inline constexpr std::uint16_t ttSubIFDs = 0x014A; // reduced or alternative images
inline constexpr std::uint16_t ttExifOffset = 0x8769;
inline constexpr std::uint16_t ttGPSOffset = 0x8825;
inline constexpr std::uint16_t ttInteropOffset = 0xA005;

// EXIF image dimensions
inline constexpr std::uint16_t ttExifImageWidth = 0xA002;
inline constexpr std::uint16_t ttExifImageHeight = 0xA003;

// The maker note, which a rewrite leaves where it was, and the offset a moved
// one records
inline constexpr std::uint16_t ttMakerNote = 0x927C;
inline constexpr std::uint16_t ttOffsetSchema = 0xEA1D;

} // namespace Kestrix::Exif::TagIDs
