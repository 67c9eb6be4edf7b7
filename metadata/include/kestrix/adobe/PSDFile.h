// Photoshop (PSD) files: the header and the image resources section.
#pragma once

#include "kestrix/adobe/AdobeResBlockRebuild.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace Kestrix::Exif {

// "8BPS", version 1, six reserved zero bytes.
inline constexpr std::string_view PSDHeaderPrefix{"8BPS\0\1\0\0\0\0\0\0", 12};

// The colour modes Photoshop names. A file's number is carried through as it is,
// also when it lies outside these names.
enum class TAdobeColorMode : std::uint16_t {
    cmMonochrome = 0,
    cmGrayscale = 1,
    cmIndexed = 2,
    cmRGB = 3,
    cmCMYK = 4,
    cmMultichannel = 5,
    cmHalftone = 6,
    cmLAB = 7,
};

struct TPSDHeaderInfo {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::uint16_t Channels = 0;
    std::uint16_t Depth = 0;
    TAdobeColorMode ColorMode = TAdobeColorMode::cmMonochrome;
    std::vector<std::uint8_t> PaletteData;
};

// A PSD file, big-endian:
//   0       12  "8BPS", version 00 01, six zero bytes
//   12      2   channels
//   14      4   height
//   18      4   width
//   22      2   depth
//   24      2   colour mode
//   26      4   colour mode data length P, then P bytes (the palette)
//   30+P    4   image resources section length R, then R bytes of blocks
//   34+P+R  4   layer and mask information section length, then the layers
//               and the image data to the end of the file
struct TPSDInfo {
    TPSDHeaderInfo Header;
    // Each is the section's length field plus 4: they count their length field.
    std::int64_t ResourceSectionSize = 0;
    std::int64_t LayersSectionSize = 0;

    // Offsets of the sections' length fields from the start of the PSD data.
    std::int64_t GetResourceSectionOffset() const {
        return 30 + static_cast<std::int64_t>(Header.PaletteData.size());
    }
    std::int64_t GetLayersSectionOffset() const {
        return GetResourceSectionOffset() + ResourceSectionSize;
    }
};

// The resource blocks of a PSD file.
class IAdobeResBlockParser {
public:
    virtual ~IAdobeResBlockParser() = default;
    virtual IAdobeResBlockEnumerator& GetEnumerator() = 0;

    TAdobeResBlockIterator begin() { return GetEnumerator().begin(); }
    std::default_sentinel_t end() const { return {}; }
};

inline TAdobeResBlockIterator begin(const std::shared_ptr<IAdobeResBlockParser>& parser) {
    return parser->begin();
}
inline std::default_sentinel_t end(const std::shared_ptr<IAdobeResBlockParser>&) {
    return {};
}

class TAdobeResBlockParser : public TAdobeResBlockEnumerator, public IAdobeResBlockParser {
public:
    // Reads the header from the stream's position into `info` and stands at the
    // first resource block; the run ends with the resources section or the
    // stream, whichever comes first. Raises EInvalidPSDHeader for a wrong prefix
    // or a missing or negative section length, EReadError when the stream ends
    // in the fixed header fields or the palette.
    TAdobeResBlockParser(TStream& stream, TPSDInfo& info);
    TAdobeResBlockParser(std::shared_ptr<TStream> ownedStream, TPSDInfo& info);

    IAdobeResBlockEnumerator& GetEnumerator() override { return *this; }

private:
    void ReadHeader(TPSDInfo& info);
};

// True when the next 12 bytes are the PSD header prefix; the position is unchanged.
bool IsPSDStream(TStream& stream);
std::shared_ptr<IAdobeResBlockParser> ParsePSDResources(TStream& stream, TPSDInfo& info);
std::shared_ptr<IAdobeResBlockParser> ParsePSDResources(std::shared_ptr<TStream> ownedStream,
                                                        TPSDInfo& info);

// Writes the prefix and the header fields, then the palette with its length.
void WritePSDHeader(TStream& stream, const TPSDInfo& info);
// Writes the section length, then each present block in order.
void WritePSDResourceSection(TStream& stream, TAdobeResBlockArray blocks);
// Entries that are not Adobe resource blocks count as missing; a null list
// writes an empty section.
void WritePSDResourceSection(TStream& stream, const TMetadataBlockList* blocks);

// Writes the PSD at the input's position to the output with its resources
// rebuilt: the header as read, the new resources section, then the input from
// its layer and mask section to its end.
void RewritePSDResources(TStream& input, TStream& output, std::span<const TNewAdobeBlock> newBlocks,
                         const TAdobeBlockReplaced& isReplaced);
// The same with the new resources section made by `rebuild` from the old one's
// blocks. A block cut short raises EAdobeResBlockCutShort before anything is written.
void RewritePSDResources(TStream& input, TStream& output, const TAdobeResBlocksRebuild& rebuild);

} // namespace Kestrix::Exif
