// Rebuilding a run of resource blocks when a container saves.
#pragma once

#include "kestrix/adobe/AdobeResBlockEnumerator.h"

#include <cstdint>
#include <functional>
#include <span>

namespace Kestrix::Exif {

// A block a saver puts in front of the run, made with CreateAdobeBlock from
// its source; none is made when the source is null or Empty.
struct TNewAdobeBlock {
    std::uint16_t TypeID;
    IStreamPersistEx* Source;
};

// Tells which old blocks a saver replaces, e.g. IsIPTCBlock(true).
using TAdobeBlockReplaced = std::function<bool(IAdobeResBlock& block)>;

// The new blocks first (in the order given), then every old block that is not
// replaced, in its old order. `oldBlocks` may be null.
TAdobeResBlockList RebuildAdobeResBlocks(std::span<const TNewAdobeBlock> newBlocks,
                                         IAdobeResBlockEnumerator* oldBlocks,
                                         const TAdobeBlockReplaced& isReplaced);

} // namespace Kestrix::Exif
