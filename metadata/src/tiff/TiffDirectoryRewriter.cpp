/*
 * Plans the rewrite of one TIFF directory: the tags to write, kept sorted by ID, the rewriters of
 * sub-directories that pointer tags lead to, and the image blocks that offsets tags refer to. The
 * constructor first lets the callback add tags, the only time AddTag and AddSubDirectory are
 * allowed. It then takes over the source's remaining tags, which FilterOldTag may still drop. For
 * a parsed source, pointer tags are followed into sub-directory rewriters that share one context,
 * which records which pointer claimed each directory. Write expects FNewIFDOffset and each tag's
 * new data offset to be set beforehand.
 */
#include "TiffRewriteSupport.h"
#include "kestrix/base/StreamHelpers.h"
#include "kestrix/jpeg/JPEGScanner.h"
#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/Messages.h"
#include "kestrix/tiff/FoundTiffTag.h"
#include "kestrix/tiff/TiffErrors.h"
#include "kestrix/tiff/TiffTagIDs.h"

#include <algorithm>
#include <array>
#include <vector>

namespace Kestrix::Exif {

namespace {

using TTagToWrite = TTiffDirectoryRewriter::TTagToWrite;
using TKind = TInternaTiffTagToWrite::TKind;

// An offsets tag of another type is not treated as image data; a byte-count tag of another type
// counts as if the sizes were absent.
const TTiffDataTypes ImageOffsetTypes = {TTiffDataType::tdShort, TTiffDataType::tdLong,
                                         TTiffDataType::tdIFD};
const TTiffDataTypes ImageByteCountTypes = {TTiffDataType::tdShort, TTiffDataType::tdLong,
                                            TTiffDataType::tdSLong};

// A JPEG Huffman table: 16 counts of codes per length, then the code values.
constexpr std::size_t HuffmanCountsSize = 16;

TTiffTagInfo InfoOf(const ITiffTag& tag) {
    return TTiffTagInfo{.HeaderOffset = 0,
                        .DataOffset = tag.GetOriginalDataOffset(),
                        .ID = tag.GetID(),
                        .DataType = tag.GetDataType(),
                        .ElementCount = tag.GetElementCount()};
}

// The image blocks of one offsets tag, as the directory lists them.
class TBlockList {
public:
    // Reads every offset, and the byte counts when given, when the list is built. Callers pass
    // byteCounts only when its element count equals that of the offsets, which the indexing in
    // Blocks relies on.
    TBlockList(ITiffParser& parser, const TTiffOffsetTag& rule,
               const TInternaTiffTagToWrite& offsets, const TInternaTiffTagToWrite* byteCounts)
        : FParser(parser), FRule(rule), FOffsets(LoadTiffNumbers(parser, offsets.GetSourceInfo())),
          FInputLength(TiffInputLength(parser)) {
        if (byteCounts != nullptr) {
            FCounts = LoadTiffNumbers(parser, byteCounts->GetSourceInfo());
        }
    }

    // Blocks at offsets in the header or past the input's end, which a reader
    // cannot find either.
    bool IsOutside(std::uint32_t offset) const { return offset < 8 || offset >= FInputLength; }

    // The blocks, or empty when every block with data lies outside the input
    // (the tags are then copied as the numbers they are). Without sizes
    // (`haveSizes` false), a block inside the input cannot be carried over:
    // ETiffImageDataNotMovable, as when some blocks with data lie inside and
    // others outside. EReadError when a block runs past the input's end.
    TTiffDirectoryRewriter::TImageInfo Blocks(bool haveSizes) const {
        // For example, under a byte-count rule with an input of 1000 bytes, offsets {100, 5000}
        // with counts {50, 0} give a 50-byte block plus an empty block left as it is, while counts
        // {50, 10} throw ETiffImageDataNotMovable.
        TTiffDirectoryRewriter::TImageInfo blocks(FOffsets.size());
        bool inside = false;
        bool outside = false;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const std::uint32_t offset = FOffsets[i];
            const std::uint32_t listedSize = FCounts.empty() ? 0 : FCounts[i];
            if (IsOutside(offset)) {
                // A block of no bytes is neither found nor lost.
                outside = outside || FCounts.empty() || listedSize != 0;
                blocks[i] = {listedSize, offset, offset};
                continue;
            }
            if (!haveSizes) {
                throw ETiffImageDataNotMovable(FRule.Offsets);
            }
            const std::uint64_t size = SizeAt(i);
            // The subtraction can't go negative, because IsOutside has already refused offsets at
            // or past the input's length.
            if (size > static_cast<std::uint64_t>(FInputLength - offset)) {
                throw EReadError();
            }
            blocks[i] = {static_cast<std::uint32_t>(size), offset, offset};
            inside = inside || size != 0;
        }
        if (!inside) {
            return {};
        }
        if (outside) {
            throw ETiffImageDataNotMovable(FRule.Offsets);
        }
        return blocks;
    }

private:
    std::uint64_t SizeAt(std::size_t i) const {
        switch (FRule.Size) {
        case TTiffBlockSize::bsByteCountTag:
            // Without counts, this case is reached only for the JPEG interchange format tag, whose
            // stream is then measured.
            return FCounts.empty() ? MeasuredJPEGSize(FOffsets[i]) : FCounts[i];
        case TTiffBlockSize::bsFixed:
            return FRule.FixedSize;
        case TTiffBlockSize::bsHuffmanTable:
            return HuffmanTableSize(FOffsets[i]);
        }
        return 0;
    }

    // An old-style JPEG stream without its length tag: up to its EOI, or to
    // the input's end when it has none.
    std::uint64_t MeasuredJPEGSize(std::uint32_t offset) const {
        TStream& stream = FParser.GetStream();
        stream.SetPosition(FParser.GetBasePosition() + offset);
        if (!IsJPEGStream(stream)) {
            throw ETiffImageDataNotMovable(FRule.Offsets);
        }
        return static_cast<std::uint64_t>(GetJPEGImageSize(stream));
    }

    std::uint64_t HuffmanTableSize(std::uint32_t offset) const {
        // The 16 count bytes must lie inside the input. The table's size is those 16 plus the sum
        // of the counts; for example, counts adding up to 12 give 28 bytes.
        if (HuffmanCountsSize > static_cast<std::uint64_t>(FInputLength - offset)) {
            throw EReadError();
        }
        std::array<std::uint8_t, HuffmanCountsSize> counts{};
        TStream& stream = FParser.GetStream();
        stream.SetPosition(FParser.GetBasePosition() + offset);
        stream.ReadBuffer(counts.data(), counts.size());
        std::uint64_t size = counts.size();
        for (const std::uint8_t count : counts) {
            size += count;
        }
        return size;
    }

    ITiffParser& FParser;
    const TTiffOffsetTag& FRule;
    std::vector<std::uint32_t> FOffsets;
    std::vector<std::uint32_t> FCounts;
    std::int64_t FInputLength;
};

} // namespace

TTiffDirectoryRewriter::TTiffDirectoryRewriter(std::shared_ptr<ITiffDirectory> source,
                                               ITiffRewriteCallback* callback)
    : TTiffDirectoryRewriter(TPrivate{}, std::move(source), callback,
                             std::make_shared<TTiffRewriteContext>()) {}

// The callback runs before FDoneInitialization is set, so AddTag and AddSubDirectory pass
// CheckAddingAllowed only during that call.
TTiffDirectoryRewriter::TTiffDirectoryRewriter(TPrivate, std::shared_ptr<ITiffDirectory> source,
                                               ITiffRewriteCallback* callback,
                                               std::shared_ptr<TTiffRewriteContext> context)
    : FSource(std::move(source)), FContext(std::move(context)) {
    if (callback != nullptr) {
        callback->AddTagsToWrite(*this);
    }
    FDoneInitialization = true;
    // When FRewriteSource is false or there is no source, the source's tags are not taken over.
    if (!FRewriteSource || !FSource) {
        return;
    }
    if (auto* parsed = dynamic_cast<IFoundTiffDirectory*>(FSource.get())) {
        TakeOverParsedTags(*parsed, callback);
    } else {
        TakeOverTags(callback);
    }
}

TTiffDirectoryRewriter::~TTiffDirectoryRewriter() = default;

void TTiffDirectoryRewriter::TakeOverParsedTags(IFoundTiffDirectory& source,
                                                ITiffRewriteCallback* callback) {
    FSourceInfo = source.GetTagInfo();
    FSourceParser = source.GetParser();
    // Charges the entry table at 12 bytes per entry plus 6 for the 2-byte count and the 4-byte
    // next offset, so 10 entries give 126.
    FContext->Charge(*FSourceParser, 12 * static_cast<std::int64_t>(FSourceInfo.size()) + 6);
    // IDs the callback already added are marked, so the source's copies of them are skipped.
    std::vector<bool> taken = TakenIDs();
    for (const TTiffTagInfo& info : FSourceInfo) {
        if (!RetainOldTag(info, callback, taken)) {
            continue;
        }
        // A pointer tag that leads to no directory falls through and is copied as plain numbers.
        if (IsTiffPointerTag(info.ID, info.DataType) && TryTakeOverPointer(info, callback)) {
            continue;
        }
        if (info.DataSize() > 4) {
            FContext->Charge(*FSourceParser, info.DataSize());
        }
        FTagsToWrite.push_back(
            std::make_unique<TInternaTiffTagToWrite>(*this, FSourceParser, info));
    }
    // FindImageBlocks looks tags up by binary search, which needs the sorted order.
    SortTags();
    // Pairing after all entries are in works whatever order the file keeps
    // its entries in.
    FindImageBlocks();
}

// Turns one pointer tag into one sub-directory element per offset. A directory already claimed by
// a different pointer is shared; one that parses gets its own rewriter and claim; one that doesn't
// parse keeps its number. Returns false when no offset leads to a directory, so that the caller
// copies the tag as it is.
bool TTiffDirectoryRewriter::TryTakeOverPointer(const TTiffTagInfo& info,
                                                ITiffRewriteCallback* callback) {
    std::vector<TTiffSubDirToWrite::TElement> elements;
    bool leadsSomewhere = false;
    for (const std::uint32_t offset : LoadTiffNumbers(*FSourceParser, info)) {
        TTiffSubDirToWrite::TElement& element = elements.emplace_back();
        element.Value = offset;
        TTiffRewriteContext::TDirectoryClaim* claim = FContext->FindClaim(*FSourceParser, offset);
        if (claim != nullptr && claim->PointerID != info.ID) {
            element.Shared = claim;
            leadsSomewhere = true;
            continue;
        }
        // The parser refuses offsets into the header and directories on the
        // path that led here (depth and cycle rules); a directory on the path
        // is shared, anything else stays the number it is.
        auto subDirectory = FSourceParser->ParseSubDirectoryAt(FSource, info.ID, offset);
        if (!subDirectory) {
            element.Shared = claim;
            leadsSomewhere = leadsSomewhere || claim != nullptr;
            continue;
        }
        TTiffRewriteContext::TDirectoryClaim& own =
            FContext->ClaimSubDirectory(*subDirectory, info.ID);
        auto rewriter = std::make_unique<TTiffDirectoryRewriter>(
            TPrivate{}, std::move(subDirectory), callback, FContext);
        leadsSomewhere = true;
        // When every element is popped this way, the tag is left out entirely, while returning
        // true still keeps the caller from copying it.
        if (!rewriter->FRewriteSource) {
            // An ignored sub-directory takes its pointer along.
            elements.pop_back();
            continue;
        }
        // The first rewriter of a claimed directory is the one recorded in the claim.
        if (own.Rewriter == nullptr) {
            own.Rewriter = rewriter.get();
        }
        element.Directory = std::move(rewriter);
    }
    if (!leadsSomewhere) {
        return false;
    }
    if (info.DataSize() > 4) {
        FContext->Charge(*FSourceParser, info.DataSize());
    }
    if (!elements.empty()) {
        FTagsToWrite.push_back(std::make_unique<TTiffSubDirToWrite>(*this, info.ID, info.DataOffset,
                                                                    std::move(elements)));
    }
    return true;
}

void TTiffDirectoryRewriter::TakeOverTags(ITiffRewriteCallback* callback) {
    // Pointer tags of such a source are written as the plain numbers stored.
    std::vector<bool> taken = TakenIDs();
    // The order here need not be by ID; SortTags restores it afterwards.
    for (const std::shared_ptr<ITiffTag>& tag : *FSource) {
        if (RetainOldTag(InfoOf(*tag), callback, taken)) {
            FTagsToWrite.push_back(std::make_unique<TExternalTiffTagToWrite>(*this, tag));
        }
    }
    SortTags();
}

std::vector<bool> TTiffDirectoryRewriter::TakenIDs() const {
    // One flag per possible 16-bit tag ID, 65536 in all.
    std::vector<bool> taken(std::size_t{0xFFFF} + 1);
    for (const auto& tag : FTagsToWrite) {
        taken[tag->GetID()] = true;
    }
    return taken;
}

bool TTiffDirectoryRewriter::RetainOldTag(const TTiffTagInfo& info, ITiffRewriteCallback* callback,
                                          std::vector<bool>& taken) const {
    // Malformed entries, such as those marked with a count of -1 on loading, and IDs already taken
    // are dropped. The first entry of a duplicated ID wins, because the flag is set as soon as it
    // is kept.
    if (!info.IsWellFormed() || taken[info.ID]) {
        return false;
    }
    bool rewrite = true;
    if (callback != nullptr) {
        callback->FilterOldTag(*FSource, info.ID, rewrite, info.DataType);
    }
    if (rewrite) {
        taken[info.ID] = true;
    }
    return rewrite;
}

void TTiffDirectoryRewriter::FindImageBlocks() {
    // Only tags taken over from the parsed source are examined: the cast skips tags the callback
    // added and sub-directory pointers.
    for (const TTiffOffsetTag& rule : TiffOffsetTags()) {
        auto* offsets = dynamic_cast<TInternaTiffTagToWrite*>(FindTag(rule.Offsets));
        if (offsets == nullptr || !ImageOffsetTypes.Contains(offsets->GetDataType())) {
            continue;
        }
        TInternaTiffTagToWrite* byteCounts = nullptr;
        // Fixed-size and Huffman-table rules get their sizes without a byte-count tag.
        bool haveSizes = rule.Size != TTiffBlockSize::bsByteCountTag;
        if (!haveSizes) {
            byteCounts = dynamic_cast<TInternaTiffTagToWrite*>(FindTag(rule.ByteCounts));
            // Counts are usable only with an accepted type and one count per offset.
            haveSizes = byteCounts != nullptr &&
                        ImageByteCountTypes.Contains(byteCounts->GetDataType()) &&
                        byteCounts->GetElementCount() == offsets->GetElementCount();
            if (!haveSizes && FindTag(rule.ByteCounts) == nullptr &&
                rule.Offsets == TagIDs::ttJPEGInterchangeFormat) {
                // Old-style JPEG streams often come without their length.
                haveSizes = true;
            }
            // Unusable counts are not passed on, so TBlockList never indexes past them.
            if (!haveSizes) {
                byteCounts = nullptr;
            }
        }
        const TBlockList list(*FSourceParser, rule, *offsets, byteCounts);
        TImageInfo blocks = list.Blocks(haveSizes);
        if (blocks.empty()) {
            continue;
        }
        // The blocks of all rules go into one list, and each tag records where its run starts and
        // how long it is.
        const std::size_t first = FImageInfo.size();
        FImageInfo.insert(FImageInfo.end(), blocks.begin(), blocks.end());
        offsets->SetKind(TKind::itImageOffsets, first, blocks.size());
        if (byteCounts != nullptr) {
            byteCounts->SetKind(TKind::itImageByteCounts, first, blocks.size());
        }
    }
}

void TTiffDirectoryRewriter::CheckAddingAllowed() const {
    if (FDoneInitialization) {
        throw EInvalidOperation(Consts::STagsOnlyDuringAddTagsToWrite);
    }
}

void TTiffDirectoryRewriter::AddTag(std::shared_ptr<ITiffTag> source) {
    CheckAddingAllowed();
    if (!source) {
        throw EAssertionFailed();
    }
    if (!InfoOf(*source).IsWellFormed()) {
        throw EInvalidTiffData();
    }
    const TTiffTagID id = source->GetID();
    // A duplicate ID, including one the callback added earlier, throws ETagAlreadyExists and
    // inserts nothing.
    if (!TryInsert(std::make_unique<TExternalTiffTagToWrite>(*this, std::move(source)))) {
        throw ETagAlreadyExists(id);
    }
}

void TTiffDirectoryRewriter::AddTag(TTiffTagID id, IStreamPersistEx& source,
                                    TTiffDataType dataType) {
    CheckAddingAllowed();
    // Checked here as well, before the tag is built from the source.
    AddTag(std::make_shared<TFoundTiffTag>(id, dataType, &source));
}

void TTiffDirectoryRewriter::AddSubDirectory(TTiffTagID offsetID,
                                             std::shared_ptr<ITiffDirectory> subDirectory,
                                             ITiffRewriteCallback* callback) {
    CheckAddingAllowed();
    // The child rewriter runs its own callback and shares this context; a child whose
    // FRewriteSource ends up false is dropped without adding a tag.
    auto rewriter = std::make_unique<TTiffDirectoryRewriter>(TPrivate{}, std::move(subDirectory),
                                                             callback, FContext);
    if (!rewriter->FRewriteSource) {
        return;
    }
    // Offset 0, as an added sub-directory has no original data offset.
    if (!TryInsert(std::make_unique<TTiffSubDirToWrite>(*this, offsetID, 0, std::move(rewriter)))) {
        throw ETagAlreadyExists(offsetID);
    }
}

TTagToWrite* TTiffDirectoryRewriter::FindTag(TTiffTagID id) const {
    // Binary search over the ID-sorted list; returns null when the ID is absent.
    const auto found = std::lower_bound(FTagsToWrite.begin(), FTagsToWrite.end(), id,
                                        [](const std::unique_ptr<TTagToWrite>& tag,
                                           TTiffTagID wanted) { return tag->GetID() < wanted; });
    return found != FTagsToWrite.end() && (*found)->GetID() == id ? found->get() : nullptr;
}

// Inserting at the lower bound keeps the list sorted without a full sort.
bool TTiffDirectoryRewriter::TryInsert(std::unique_ptr<TTagToWrite> tag) {
    const auto place =
        std::lower_bound(FTagsToWrite.begin(), FTagsToWrite.end(), tag->GetID(),
                         [](const std::unique_ptr<TTagToWrite>& existing, TTiffTagID wanted) {
                             return existing->GetID() < wanted;
                         });
    if (place != FTagsToWrite.end() && (*place)->GetID() == tag->GetID()) {
        return false;
    }
    FTagsToWrite.insert(place, std::move(tag));
    return true;
}

void TTiffDirectoryRewriter::SortTags() {
    std::ranges::sort(FTagsToWrite, {}, [](const auto& tag) { return tag->GetID(); });
}

// Erasing keeps the order of the remaining tags, so the list stays sorted.
void TTiffDirectoryRewriter::RemoveTag(TTiffTagID id) {
    std::erase_if(FTagsToWrite,
                  [id](const std::unique_ptr<TTagToWrite>& tag) { return tag->GetID() == id; });
}

// Removes pointer tags whose DropUnwrittenElements call returns false, then treats the
// sub-directories of the remaining pointer tags the same way, down the whole tree.
void TTiffDirectoryRewriter::DropPointersToUnwrittenDirectories() {
    std::erase_if(FTagsToWrite, [](const std::unique_ptr<TTagToWrite>& tag) {
        auto* pointer = dynamic_cast<TTiffSubDirToWrite*>(tag.get());
        return pointer != nullptr && !pointer->DropUnwrittenElements();
    });
    for (const auto& tag : FTagsToWrite) {
        if (auto* pointer = dynamic_cast<TTiffSubDirToWrite*>(tag.get())) {
            for (TTiffSubDirToWrite::TElement& element : pointer->GetElements()) {
                if (element.Directory) {
                    element.Directory->DropPointersToUnwrittenDirectories();
                }
            }
        }
    }
}

// Writes at FNewIFDOffset relative to outputBase: a 16-bit count, 12 bytes per tag, and the
// next-directory offset, so 3 tags take 2 + 36 + 4 = 42 bytes. Data over 4 bytes is written
// afterwards at each tag's new data offset; smaller data goes into the value field.
void TTiffDirectoryRewriter::Write(TStream& output, std::int64_t outputBase, TEndianness endianness,
                                   std::uint32_t nextIFDOffset) {
    output.SetPosition(outputBase + FNewIFDOffset);
    WriteWord(output, static_cast<std::uint16_t>(FTagsToWrite.size()), endianness);
    for (const auto& tag : FTagsToWrite) {
        WriteWord(output, tag->GetID(), endianness);
        WriteWord(output, static_cast<std::uint16_t>(tag->GetDataType()), endianness);
        WriteLongWord(output, static_cast<std::uint32_t>(tag->GetElementCount()), endianness);
        if (tag->DataSize() > 4) {
            WriteLongWord(output, tag->GetNewDataOffset(), endianness);
        } else {
            tag->WriteData(output, endianness);
        }
    }
    WriteLongWord(output, nextIFDOffset, endianness);
    for (const auto& tag : FTagsToWrite) {
        if (tag->DataSize() > 4) {
            output.SetPosition(outputBase + tag->GetNewDataOffset());
            tag->WriteData(output, endianness);
        }
        if (auto* pointer = dynamic_cast<TTiffSubDirToWrite*>(tag.get())) {
            for (TTiffSubDirToWrite::TElement& element : pointer->GetElements()) {
                if (element.Directory) {
                    // Each nested directory is written with a next offset of 0, which ends its
                    // chain.
                    element.Directory->Write(output, outputBase, endianness, 0);
                }
            }
        }
    }
}

} // namespace Kestrix::Exif
