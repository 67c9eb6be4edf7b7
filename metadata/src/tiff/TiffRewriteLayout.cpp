/*
 * Plans where a rewritten TIFF puts its directories, tag data and image data, then copies the
 * image data. Call order matters. Plan runs once over the whole chain: it pins maker notes (kept
 * in place, or restored to an earlier offset), merges image blocks and maker-note blocks into runs
 * per source parser, and builds sorted, disjoint reserved areas. LayOut then runs for each
 * directory in chain order and assigns new offsets through a forward-only allocator that skips
 * reserved areas. GetEnd gives the output size. CopyImageData copies every run to its new place.
 */
#include "TiffRewriteSupport.h"
#include "kestrix/tiff/TiffErrors.h"
#include "kestrix/tiff/TiffTagIDs.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

namespace Kestrix::Exif {

namespace {

using TTagToWrite = TTiffDirectoryRewriter::TTagToWrite;

// The largest offset a TIFF can hold.
constexpr std::uint64_t MaxTiffOffset = 0xFFFFFFFF;
// Restoring a moved maker note never puts it at or beyond this offset.
constexpr std::int64_t MakerNoteRestoreLimit = 0xFFFFFFF1;

// TIFF puts values and directories on word boundaries.
std::uint64_t Even(std::uint64_t offset) {
    // Rounds up to even: 7 gives 8, 8 stays 8.
    return offset + (offset & 1);
}

// The single SLONG value of a tag to write, as stored in the source.
std::optional<std::int32_t> ReadSingleSLong(const TTagToWrite& tag) {
    // An internal tag loads its bytes through its parser, already converted to host order. An
    // external tag copies the first four bytes of its data. Any other tag kind, or external data
    // shorter than four bytes, gives nothing.
    std::array<std::uint8_t, 4> bytes{};
    if (const auto* internal = dynamic_cast<const TInternaTiffTagToWrite*>(&tag)) {
        internal->GetParser()->LoadTagData(internal->GetInfo(), bytes);
    } else if (const auto* external = dynamic_cast<const TExternalTiffTagToWrite*>(&tag)) {
        const auto data = external->GetSource()->GetData().GetBytes();
        if (data.size() < bytes.size()) {
            return std::nullopt;
        }
        std::copy_n(data.begin(), bytes.size(), bytes.begin());
    } else {
        return std::nullopt;
    }
    std::int32_t value = 0;
    std::memcpy(&value, bytes.data(), sizeof(value));
    return value;
}

// Orders pieces by parser, then by start offset. std::less gives a total order on pointers to
// unrelated objects, which a plain < does not guarantee.
bool PieceOrder(const ITiffParser* parserA, std::uint64_t startA, const ITiffParser* parserB,
                std::uint64_t startB) {
    const std::less<const ITiffParser*> before;
    return before(parserA, parserB) || (parserA == parserB && startA < startB);
}

} // namespace

// Maker notes are found first, so their tags are pinned before image blocks join them in runs.
void TTiffRewriteLayout::Plan(std::span<const std::unique_ptr<TTiffDirectoryRewriter>> chain) {
    FInputLength = TiffInputLength(FInput);
    for (std::size_t i = 0; i < chain.size(); ++i) {
        FindMakerNotes(*chain[i], i == 0);
    }
    for (const auto& rewriter : chain) {
        GatherBlocks(*rewriter);
    }
    BuildRuns();
    if (FRestored) {
        const std::uint64_t start = FRestoredAt;
        const std::uint64_t end = start + static_cast<std::uint64_t>(FRestored->Tag->DataSize());
        // Half-open overlap test against every run that keeps its place.
        const bool clashes = std::ranges::any_of(FRuns, [&](const TRun& run) {
            return run.KeepsPlace && run.OldStart < end && start < run.OldEnd;
        });
        if (clashes) {
            // Where it stood before would overwrite an area that keeps its
            // place: it stays where it is.
            const TMakerNote makerNote = *FRestored;
            // The note is reset before KeepInPlace adds its pieces, and the runs are rebuilt
            // because the pieces changed.
            FRestored.reset();
            KeepInPlace(makerNote);
            BuildRuns();
        } else {
            FRestored->Tag->SetNewDataOffset(static_cast<std::uint32_t>(start));
            // Once the note is back at its old offset, the offset-schema tag that gave its shift
            // is removed.
            FRestored->Details->RemoveTag(TagIDs::ttOffsetSchema);
            FReserved.push_back({start, end});
        }
    }
    for (const TRun& run : FRuns) {
        if (run.KeepsPlace) {
            // A run that keeps its place has NewStart equal to OldStart, so its old area is
            // reserved.
            FReserved.push_back({run.NewStart, run.NewStart + (run.OldEnd - run.OldStart)});
        }
    }
    std::ranges::sort(FReserved, {}, &TArea::Start);
    std::vector<TArea> merged;
    // Areas that overlap or touch merge: [10,20) and [20,30) become [10,30). This leaves the
    // sorted, disjoint list that Allocate relies on.
    for (const TArea& area : FReserved) {
        if (!merged.empty() && area.Start <= merged.back().End) {
            merged.back().End = std::max(merged.back().End, area.End);
        } else {
            merged.push_back(area);
        }
    }
    FReserved = std::move(merged);
}

// Recurses into sub-directories written under this rewriter. Only pointers held directly by the
// chain's first directory pass firstDirectory as true.
void TTiffRewriteLayout::FindMakerNotes(TTiffDirectoryRewriter& rewriter, bool firstDirectory) {
    for (const auto& tag : rewriter.FTagsToWrite) {
        auto* pointer = dynamic_cast<TTiffSubDirToWrite*>(tag.get());
        if (pointer == nullptr) {
            continue;
        }
        for (TTiffSubDirToWrite::TElement& element : pointer->GetElements()) {
            // An EXIF sub-directory written elsewhere (first reached through
            // another pointer, say) is this pointer's EXIF data all the same.
            TTiffDirectoryRewriter* target = element.Directory ? element.Directory.get()
                                             : element.Shared  ? element.Shared->Rewriter
                                                               : nullptr;
            if (target != nullptr && pointer->GetID() == TagIDs::ttExifOffset) {
                AddMakerNote(*target, firstDirectory);
            }
            if (element.Directory) {
                FindMakerNotes(*element.Directory, false);
            }
        }
    }
}

// Only an UNDEFINED maker note of more than 4 bytes, stored outside its entry at offset 8 or
// above, is pinned. FFixedTags makes an EXIF directory reached twice pin its note once.
void TTiffRewriteLayout::AddMakerNote(TTiffDirectoryRewriter& details, bool firstDirectory) {
    TTagToWrite* tag = details.FindTag(TagIDs::ttMakerNote);
    if (tag == nullptr || tag->GetDataType() != TTiffDataType::tdUndefined ||
        tag->GetElementCount() <= 4 || tag->GetOldDataOffset() < 8 || FFixedTags.contains(tag)) {
        return;
    }
    // The area must lie within the input, so a value from elsewhere cannot
    // stretch the output.
    const std::uint64_t start = tag->GetOldDataOffset();
    const auto size = static_cast<std::uint64_t>(tag->DataSize());
    // Written as a subtraction so it cannot overflow. With an input of 1000 bytes, start 900 and
    // size 200, 200 exceeds 100 and the note is refused. A start past the end leaves 0 room.
    if (size >
        static_cast<std::uint64_t>(FInputLength) - std::min<std::uint64_t>(start, FInputLength)) {
        return;
    }
    FFixedTags.insert(tag);
    // By default the note keeps its old offset.
    tag->SetNewDataOffset(static_cast<std::uint32_t>(start));
    const TMakerNote makerNote{tag, &details};
    // Only one maker note, from the first directory, can be restored.
    if (firstDirectory && !FRestored) {
        if (const auto original = FindOriginalPlace(makerNote)) {
            FRestored = makerNote;
            FRestoredAt = *original;
            return;
        }
    }
    KeepInPlace(makerNote);
}

// An internal note and every block its own directories point at outside it become pieces that keep
// their place, so offsets counted from the TIFF header stay valid.
void TTiffRewriteLayout::KeepInPlace(const TMakerNote& makerNote) {
    const std::uint64_t start = makerNote.Tag->GetOldDataOffset();
    const std::uint64_t end = start + static_cast<std::uint64_t>(makerNote.Tag->DataSize());
    const auto* internal = dynamic_cast<const TInternaTiffTagToWrite*>(makerNote.Tag);
    if (internal == nullptr) {
        // Its bytes come from the callback: only its area is kept free.
        FReserved.push_back({start, end});
        return;
    }
    ITiffParser* parser = internal->GetParser().get();
    FPieces.push_back({parser, start, end, 0, true, false});
    for (const auto& [blockStart, blockEnd] : FindMakerNoteBlocks(*parser, internal->GetInfo())) {
        FPieces.push_back({parser, blockStart, blockEnd, 0, true, false});
    }
}

std::optional<std::uint64_t>
TTiffRewriteLayout::FindOriginalPlace(const TMakerNote& makerNote) const {
    // The shift is one SLONG in the EXIF directory holding the note.
    const TTagToWrite* schema = makerNote.Details->FindTag(TagIDs::ttOffsetSchema);
    if (schema == nullptr || schema->GetDataType() != TTiffDataType::tdSLong ||
        schema->GetElementCount() != 1) {
        return std::nullopt;
    }
    const auto moved = ReadSingleSLong(*schema);
    if (!moved) {
        return std::nullopt;
    }
    // Example: a note now at 5000 with a shift of 1200 was originally at 3800. An original below
    // 8, at or past the limit, or whose data would run past the input is refused.
    const std::int64_t original = std::int64_t{makerNote.Tag->GetOldDataOffset()} - *moved;
    if (original < 8 || original >= MakerNoteRestoreLimit ||
        makerNote.Tag->DataSize() > FInputLength - original) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(original);
}

// Every non-empty image block of this directory and of its nested sub-directories becomes a
// movable piece.
void TTiffRewriteLayout::GatherBlocks(TTiffDirectoryRewriter& rewriter) {
    for (const TTiffDirectoryRewriter::TImageItem& block : rewriter.FImageInfo) {
        if (block.ByteCount != 0) {
            FPieces.push_back({rewriter.FSourceParser.get(), block.OldOffset,
                               std::uint64_t{block.OldOffset} + block.ByteCount, 0, false, false});
        }
    }
    for (const auto& tag : rewriter.FTagsToWrite) {
        if (auto* pointer = dynamic_cast<TTiffSubDirToWrite*>(tag.get())) {
            for (TTiffSubDirToWrite::TElement& element : pointer->GetElements()) {
                if (element.Directory) {
                    GatherBlocks(*element.Directory);
                }
            }
        }
    }
}

// Pieces are sorted, and those of the same parser that overlap are merged: [100,200) and [150,300)
// become [100,300). A piece starting exactly at a run's end, such as [300,400), starts a new run.
// A run keeps its place if any of its pieces does.
void TTiffRewriteLayout::BuildRuns() {
    std::ranges::sort(FPieces, [](const TRun& a, const TRun& b) {
        return PieceOrder(a.Parser, a.OldStart, b.Parser, b.OldStart);
    });
    FRuns.clear();
    for (const TRun& piece : FPieces) {
        if (!FRuns.empty() && FRuns.back().Parser == piece.Parser &&
            piece.OldStart < FRuns.back().OldEnd) {
            TRun& run = FRuns.back();
            run.OldEnd = std::max(run.OldEnd, piece.OldEnd);
            run.KeepsPlace = run.KeepsPlace || piece.KeepsPlace;
        } else {
            FRuns.push_back(piece);
        }
    }
    for (TRun& run : FRuns) {
        // Kept runs are placed at their old start now; the others wait for LayOut to place them at
        // their first block.
        run.Placed = run.KeepsPlace;
        run.NewStart = run.KeepsPlace ? run.OldStart : 0;
    }
}

// Precondition: some run of this parser starts at or before the offset. Every image block became a
// piece, so this holds for blocks.
TTiffRewriteLayout::TRun& TTiffRewriteLayout::RunOf(const ITiffParser* parser,
                                                    std::uint64_t oldOffset) {
    // The last run starting at or before the offset; the blocks made the runs,
    // so one of them holds it.
    const auto after = std::upper_bound(
        FRuns.begin(), FRuns.end(), oldOffset, [parser](std::uint64_t offset, const TRun& run) {
            // upper_bound finds the first run ordered after (parser, offset), and std::prev steps
            // back to the run holding it.
            return PieceOrder(parser, offset, run.Parser, run.OldStart);
        });
    return *std::prev(after);
}

void TTiffRewriteLayout::LayOut(TTiffDirectoryRewriter& rewriter) {
    const std::size_t count = rewriter.FTagsToWrite.size();
    // A directory's entry count is a 16-bit word.
    if (count > 0xFFFF) {
        throw EInvalidTiffData();
    }
    // The entry count takes 2 bytes, each entry 12, and the next-directory offset 4, so the
    // directory takes 12n + 6 bytes.
    rewriter.FNewIFDOffset = Allocate(12 * count + 6);
    for (std::size_t i = 0; i < count; ++i) {
        TTagToWrite& tag = *rewriter.FTagsToWrite[i];
        if (FFixedTags.contains(&tag)) {
            continue;
        }
        if (tag.DataSize() > 4) {
            tag.SetNewDataOffset(Allocate(static_cast<std::uint64_t>(tag.DataSize())));
        } else {
            // Data of 4 bytes or less sits in the entry's value field: 2 + 12i + 8 bytes into the
            // directory, so entry 0 is at +10.
            tag.SetNewDataOffset(rewriter.FNewIFDOffset + static_cast<std::uint32_t>(12 * i + 10));
        }
        if (auto* pointer = dynamic_cast<TTiffSubDirToWrite*>(&tag)) {
            for (TTiffSubDirToWrite::TElement& element : pointer->GetElements()) {
                if (element.Directory) {
                    // A sub-directory is allocated right after the pointer tag's data, so the
                    // layout is depth-first.
                    LayOut(*element.Directory);
                }
            }
        }
    }
    for (TTiffDirectoryRewriter::TImageItem& block : rewriter.FImageInfo) {
        if (block.ByteCount == 0) {
            continue;
        }
        // The first block of a run places the whole run; later blocks keep their distance from its
        // start. Example: a run [1000,3000) placed at 500 puts a block from 1200 at 700.
        TRun& run = RunOf(rewriter.FSourceParser.get(), block.OldOffset);
        if (!run.Placed) {
            run.NewStart = Allocate(run.OldEnd - run.OldStart);
            run.Placed = true;
        }
        block.NewOffset =
            static_cast<std::uint32_t>(run.NewStart + (block.OldOffset - run.OldStart));
    }
}

// Example: with FNextFree 101, size 10 and a reserved area [105,120), start becomes 102. Since 112
// is not below 105 and 102 is below 120, start moves to 120, and FNextFree becomes 130.
std::uint32_t TTiffRewriteLayout::Allocate(std::uint64_t size) {
    std::uint64_t start = Even(FNextFree);
    // The areas are sorted and disjoint, and allocation only moves forward.
    while (FNextReserved < FReserved.size() && FReserved[FNextReserved].End <= start) {
        ++FNextReserved;
    }
    for (std::size_t i = FNextReserved; i < FReserved.size(); ++i) {
        const TArea& area = FReserved[i];
        // An allocation that would end exactly at an area's start is also moved past that area.
        if (start + size < area.Start) {
            break;
        }
        if (start < area.End) {
            start = Even(area.End);
        }
    }
    FNextFree = start + size;
    // Throws when the allocation ends past what a 32-bit offset can hold.
    if (FNextFree > MaxTiffOffset) {
        throw EInvalidTiffData();
    }
    return static_cast<std::uint32_t>(start);
}

std::uint64_t TTiffRewriteLayout::GetEnd() const {
    // Reserved areas kept in place may end beyond everything allocated.
    return std::max(FNextFree, FReserved.empty() ? 0 : FReserved.back().End);
}

void TTiffRewriteLayout::CopyImageData(TStream& output, std::int64_t outputBase) {
    // Copied as runs, not through a buffer here: a file or a writer chain's
    // stage passes them on without this process copying the bytes.
    for (const TRun& run : FRuns) {
        const std::uint64_t size = run.OldEnd - run.OldStart;
        if (size == 0) {
            continue;
        }
        TStream& input = run.Parser->GetStream();
        // Each run is read from its own parser's stream, relative to that parser's base, and
        // written at the same distance from the output base.
        input.SetPosition(run.Parser->GetBasePosition() + static_cast<std::int64_t>(run.OldStart));
        output.SetPosition(outputBase + static_cast<std::int64_t>(run.NewStart));
        output.CopyFrom(input, static_cast<std::int64_t>(size));
    }
}

} // namespace Kestrix::Exif
