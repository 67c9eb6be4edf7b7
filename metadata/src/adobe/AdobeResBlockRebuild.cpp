/*
 * Merges new Adobe resource blocks with existing ones and writes the result into a PSD file or a
 * fresh APP13 segment. Old blocks are read in full through ReadAdobeResBlocks, which throws at the
 * first block that did not load cleanly, so a partial list is never rebuilt. New blocks come first
 * in the order given, then each old block the predicate does not mark as replaced; without a
 * predicate every old block is kept.
 */
#include "kestrix/adobe/AdobeResBlockRebuild.h"

#include "kestrix/adobe/AdobeApp13Segment.h"
#include "kestrix/adobe/AdobeErrors.h"
#include "kestrix/adobe/PSDFile.h"
#include "kestrix/platform/Text.h"

namespace Kestrix::Exif {

TAdobeResBlockList ReadAdobeResBlocks(IAdobeResBlockEnumerator& blocks) {
    TAdobeResBlockList result;
    for (const auto& block : blocks) {
        // The error names the type ID of the cut-short block.
        if (!block->GetLoadedCleanly()) {
            throw EAdobeResBlockCutShort(
                Format(Consts::SAdobeResBlockCutShort, unsigned{block->GetTypeID()}));
        }
        result.push_back(block);
    }
    return result;
}

TAdobeResBlockList RebuildAdobeResBlocks(std::span<const TNewAdobeBlock> newBlocks,
                                         const TAdobeResBlockList& oldBlocks,
                                         const TAdobeBlockReplaced& isReplaced) {
    TAdobeResBlockList blocks;
    for (const auto& [typeID, source] : newBlocks) {
        // Null or empty sources add nothing, so an empty source whose type the predicate matches
        // removes that block.
        if (source != nullptr && !source->Empty()) {
            blocks.push_back(CreateAdobeBlock(typeID, source));
        }
    }
    for (const auto& block : oldBlocks) {
        if (!isReplaced || !isReplaced(*block)) {
            blocks.push_back(block);
        }
    }
    return blocks;
}

TAdobeResBlockList RebuildAdobeResBlocks(std::span<const TNewAdobeBlock> newBlocks,
                                         IAdobeResBlockEnumerator* oldBlocks,
                                         const TAdobeBlockReplaced& isReplaced) {
    // A null enumerator stands for no old blocks.
    return RebuildAdobeResBlocks(
        newBlocks, oldBlocks != nullptr ? ReadAdobeResBlocks(*oldBlocks) : TAdobeResBlockList{},
        isReplaced);
}

void RewritePSDResources(TStream& input, TStream& output, std::span<const TNewAdobeBlock> newBlocks,
                         const TAdobeBlockReplaced& isReplaced) {
    RewritePSDResources(input, output, [&](TAdobeResBlockList oldBlocks) {
        return RebuildAdobeResBlocks(newBlocks, oldBlocks, isReplaced);
    });
}

void RewritePSDResources(TStream& input, TStream& output, const TAdobeResBlocksRebuild& rebuild) {
    // Kept because the layer section's offset is measured from where the PSD starts.
    const std::int64_t start = input.GetPosition();
    TPSDInfo info;
    const auto parser = ParsePSDResources(input, info);
    // Every old block is read and checked before anything is written, so a cut-short block throws
    // while output is still empty.
    const auto blocks = rebuild(ReadAdobeResBlocks(parser->GetEnumerator()));
    WritePSDHeader(output, info);
    WritePSDResourceSection(output, blocks);
    // The parser has read the layer section's length field, so the rest is
    // never empty.
    input.SetPosition(start + info.GetLayersSectionOffset());
    // Everything from the layer section on is copied unchanged.
    output.CopyFrom(input, input.BytesLeft());
}

std::shared_ptr<TUserJPEGSegment>
RebuildAdobeApp13Segment(IJPEGSegment* oldSegment, std::span<const TNewAdobeBlock> newBlocks,
                         const TAdobeBlockReplaced& isReplaced) {
    // The enumerator is held here while the rebuild reads from it; a null segment gives no old
    // blocks.
    const auto oldBlocks = oldSegment != nullptr ? oldSegment->GetEnumerator() : nullptr;
    return CreateAdobeApp13Segment(RebuildAdobeResBlocks(newBlocks, oldBlocks.get(), isReplaced));
}

} // namespace Kestrix::Exif
