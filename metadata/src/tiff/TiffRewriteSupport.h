// Pieces shared by the files of the TIFF rewrite.
#pragma once

#include "kestrix/tiff/MakerNoteBlocks.h"
#include "kestrix/tiff/TiffParser.h"
#include "kestrix/tiff/TiffRewriter.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Kestrix::Exif {

// What one rewrite keeps track of across its directories.
//
// It bounds what the rewrite takes over from its inputs: directory entry
// tables and out-of-line tag data. In a sound TIFF these do not overlap, so
// together they come to no more than the input's own bytes; a hostile file
// whose entries all point at the same large block would otherwise make the
// output grow with the square of its size. (Image data cannot inflate the
// output: blocks that overlap in the input are copied once.)
//
// It also knows every directory taken over, and which rewriter writes it. A
// pointer that leads to a directory of the main chain, or to one first reached
// through a pointer of another ID, refers to that directory where it is
// written, as it did in the input. Pages that share one sub-directory through
// the same pointer tag each get their own copy.
class TTiffRewriteContext {
public:
    // A directory taken over, and the rewriter that writes it (none while it
    // is being built, or when it is not written).
    struct TDirectoryClaim {
        std::int32_t PointerID = 0; // -1 for the main chain
        TTiffDirectoryRewriter* Rewriter = nullptr;
    };

    // EInvalidTiffData once more than twice the largest input's bytes (and a
    // little slack for tiny inputs) have been taken over.
    void Charge(ITiffParser& parser, std::int64_t bytes);
    TDirectoryClaim& ClaimMainDirectory(const IFoundTiffDirectory& directory);
    // The claim on the directory at `offset` of the parser's structure; null
    // when it has not been taken over.
    TDirectoryClaim* FindClaim(const ITiffParser& parser, std::int64_t offset);
    // The claim on the directory, made for `pointerID` when there is none yet.
    TDirectoryClaim& ClaimSubDirectory(const IFoundTiffDirectory& directory, TTiffTagID pointerID);

private:
    std::int64_t FTaken = 0;
    std::int64_t FLimit = 0;
    // std::map keeps its elements in place, so a claim can be referred to.
    std::map<std::pair<const ITiffParser*, std::int64_t>, TDirectoryClaim> FDirectories;
};

// Bytes of the structure from the parser's base position to the stream's end.
std::int64_t TiffInputLength(ITiffParser& parser);

// The elements of a SHORT, LONG, SLONG or IFD entry as unsigned 32-bit numbers.
std::vector<std::uint32_t> LoadTiffNumbers(ITiffParser& parser, const TTiffTagInfo& info);

// Writes elements held in host byte order in the given byte order: 16-bit types
// as 16-bit numbers, DOUBLE as 64-bit, the other 4- and 8-byte types as 32-bit
// numbers (each half of a rational on its own), bytes as they are.
void WriteTiffElements(TStream& stream, TEndianness endianness, TTiffDataType dataType,
                       std::span<const std::uint8_t> hostData);

// Zero bytes up to `size`, after `written` bytes of a value.
void WriteTiffPadding(TStream& stream, std::int64_t written, std::int64_t size);

// ---------------------------------------------------------------------------
// The tags whose numbers are places in the file

// How the size of each block an offsets tag lists is known.
enum class TTiffBlockSize {
    bsByteCountTag, // from the paired byte-count tag
    bsFixed,        // the same for every block
    bsHuffmanTable, // 16 code-length counts, then as many values as they add up to
};

struct TTiffOffsetTag {
    TTiffTagID Offsets;
    TTiffBlockSize Size;
    TTiffTagID ByteCounts;   // with bsByteCountTag
    std::uint32_t FixedSize; // with bsFixed
};

// Every offsets tag of TIFF 6, TIFF/EP, DNG and EXIF whose blocks the rewrite
// carries over, in ascending ID order.
std::span<const TTiffOffsetTag> TiffOffsetTags();

// Whether the rewrite takes a tag for a list of sub-directory offsets: its type
// is IFD, or it is a LONG pointer tag of TIFF, TIFF/EP, DNG or EXIF (Exif, GPS,
// Interoperability, SubIFDs); never a tag of the offsets table, whatever its
// type. Any other number is a value.
bool IsTiffPointerTag(TTiffTagID id, TTiffDataType dataType);

// ---------------------------------------------------------------------------
// The kinds of tags to write

// An entry of a parsed source directory.
class TInternaTiffTagToWrite final : public TTiffDirectoryRewriter::TTagToWrite {
public:
    enum class TKind {
        itNormal,          // the data copied
        itImageOffsets,    // the new offsets of some of the directory's image blocks
        itImageByteCounts, // the byte counts of some of the directory's image blocks
    };

    TInternaTiffTagToWrite(TTiffDirectoryRewriter& parent, std::shared_ptr<ITiffParser> parser,
                           const TTiffTagInfo& info)
        : TTagToWrite(parent, info), FParser(std::move(parser)) {}

    const std::shared_ptr<ITiffParser>& GetParser() const { return FParser; }
    // The entry as read; the data type is LONG once image offsets or counts
    // stored as SHORT are rewritten.
    const TTiffTagInfo& GetInfo() const { return FInfo; }
    // The entry as the source stores it.
    const TTiffTagInfo& GetSourceInfo() const { return FSourceInfo; }
    TKind GetKind() const { return FKind; }
    // The tag stands for `count` of the directory's image blocks from `first`
    // on. Image offsets and counts are written as 32-bit numbers, so an entry
    // stored as SHORT becomes LONG.
    void SetKind(TKind kind, std::size_t first, std::size_t count);
    void WriteData(TStream& stream, TEndianness endianness) override;

private:
    std::shared_ptr<ITiffParser> FParser;
    TKind FKind = TKind::itNormal;
    TTiffTagInfo FSourceInfo = FInfo;
    std::size_t FFirstBlock = 0;
    std::size_t FBlockCount = 0;
};

// A tag given from outside: an EXIF tag, or a metadata block wrapped as a tag.
class TExternalTiffTagToWrite final : public TTiffDirectoryRewriter::TTagToWrite {
public:
    TExternalTiffTagToWrite(TTiffDirectoryRewriter& parent, std::shared_ptr<ITiffTag> source);

    const std::shared_ptr<ITiffTag>& GetSource() const { return FTag; }
    // Data shorter than the element count says is padded with zero bytes.
    void WriteData(TStream& stream, TEndianness endianness) override;

private:
    std::shared_ptr<ITiffTag> FTag;
};

// A pointer to one or more sub-directories, always written as LONG.
class TTiffSubDirToWrite final : public TTiffDirectoryRewriter::TTagToWrite {
public:
    // One element: a sub-directory written here, one written elsewhere that
    // this pointer shares, or (neither) a number that led to no directory.
    struct TElement {
        std::unique_ptr<TTiffDirectoryRewriter> Directory;
        const TTiffRewriteContext::TDirectoryClaim* Shared = nullptr;
        std::uint32_t Value = 0;
    };

    TTiffSubDirToWrite(TTiffDirectoryRewriter& parent, TTiffTagID id, std::uint32_t oldDataOffset,
                       std::vector<TElement> elements);
    // A pointer to one sub-directory written here.
    TTiffSubDirToWrite(TTiffDirectoryRewriter& parent, TTiffTagID id, std::uint32_t oldDataOffset,
                       std::unique_ptr<TTiffDirectoryRewriter> directory);

    std::span<TElement> GetElements() { return FElements; }
    // The first sub-directory written here; null when there is none.
    TTiffDirectoryRewriter* FindDirectory() const;
    // Drops the elements that share a directory which is not written; false
    // when no element is left.
    bool DropUnwrittenElements();
    void WriteData(TStream& stream, TEndianness endianness) override;

private:
    std::vector<TElement> FElements;
};

// ---------------------------------------------------------------------------
// Where everything goes

// Assigns the new offsets, all relative to the output header, once every
// directory is built, and copies the image data.
//
// Areas that keep their place come first: the maker note of each EXIF
// sub-directory (or where tag 0xEA1D says an earlier writer moved it from) and
// the blocks its directories point at. Image blocks are gathered into runs:
// blocks that overlap in the input form one run, copied once, so their overlap
// survives; a run that overlaps an area keeping its place keeps its place too.
// Everything else is allocated forward from offset 8 at even offsets, jumping
// over the areas that keep their place.
class TTiffRewriteLayout {
public:
    explicit TTiffRewriteLayout(ITiffParser& input) : FInput(input) {}

    // `chain` holds the retained main-chain rewriters in order.
    void Plan(std::span<const std::unique_ptr<TTiffDirectoryRewriter>> chain);
    void LayOut(TTiffDirectoryRewriter& rewriter);
    // Where the structure ends: an area keeping its place may lie beyond
    // everything else.
    std::uint64_t GetEnd() const;
    // Writes every run of image data to its new place.
    void CopyImageData(TStream& output, std::int64_t outputBase);

private:
    struct TArea {
        std::uint64_t Start = 0;
        std::uint64_t End = 0;
    };
    // Input bytes copied as one piece.
    struct TRun {
        ITiffParser* Parser = nullptr;
        std::uint64_t OldStart = 0;
        std::uint64_t OldEnd = 0;
        std::uint64_t NewStart = 0;
        bool KeepsPlace = false;
        bool Placed = false;
    };
    struct TMakerNote {
        TTiffDirectoryRewriter::TTagToWrite* Tag = nullptr;
        TTiffDirectoryRewriter* Details = nullptr;
    };

    void FindMakerNotes(TTiffDirectoryRewriter& rewriter, bool firstDirectory);
    void AddMakerNote(TTiffDirectoryRewriter& details, bool firstDirectory);
    // The maker note's area, and the blocks its directories point at, keep
    // their place.
    void KeepInPlace(const TMakerNote& makerNote);
    // Where tag 0xEA1D says the maker note stood before an earlier writer
    // moved it; empty when it says nothing usable.
    std::optional<std::uint64_t> FindOriginalPlace(const TMakerNote& makerNote) const;
    void GatherBlocks(TTiffDirectoryRewriter& rewriter);
    void BuildRuns();
    TRun& RunOf(const ITiffParser* parser, std::uint64_t oldOffset);
    std::uint32_t Allocate(std::uint64_t size);

    ITiffParser& FInput;
    std::int64_t FInputLength = 0;
    std::unordered_set<const TTiffDirectoryRewriter::TTagToWrite*> FFixedTags;
    // The maker note moved back by 0xEA1D, if any, and its place.
    std::optional<TMakerNote> FRestored;
    std::uint64_t FRestoredAt = 0;
    // Input ranges that keep their place, and the blocks to copy.
    std::vector<TRun> FPieces;
    std::vector<TRun> FRuns;
    // Output ranges allocation jumps over: sorted, disjoint.
    std::vector<TArea> FReserved;
    std::size_t FNextReserved = 0;
    std::uint64_t FNextFree = 8;
};

} // namespace Kestrix::Exif
