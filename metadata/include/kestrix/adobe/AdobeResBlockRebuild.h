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

// Turns the blocks of a run as read into the blocks to write in their place.
using TAdobeResBlocksRebuild = std::function<TAdobeResBlockList(TAdobeResBlockList oldBlocks)>;

// Every block of a run, for writing back. A block cut short raises
// EAdobeResBlockCutShort: only the part of it that loaded could be written.
TAdobeResBlockList ReadAdobeResBlocks(IAdobeResBlockEnumerator& blocks);

// The new blocks first (in the order given), then every old block that is not
// replaced, in its old order.
TAdobeResBlockList RebuildAdobeResBlocks(std::span<const TNewAdobeBlock> newBlocks,
                                         const TAdobeResBlockList& oldBlocks,
                                         const TAdobeBlockReplaced& isReplaced);
// The same over a run as read: `oldBlocks` may be null; one cut short raises
// EAdobeResBlockCutShort.
TAdobeResBlockList RebuildAdobeResBlocks(std::span<const TNewAdobeBlock> newBlocks,
                                         IAdobeResBlockEnumerator* oldBlocks,
                                         const TAdobeBlockReplaced& isReplaced);

} // namespace Kestrix::Exif
