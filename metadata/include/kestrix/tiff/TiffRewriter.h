// Rewriting a TIFF structure
//
// A rewrite lays every directory of the input out again from offset 8: for each
// main-chain directory its entry table, the out-of-line data of its tags in ID
// order with each sub-directory (entry table, data, image data) placed where
// its pointer tag comes, then its image data; then the next directory. Every
// offset laid out is even (TIFF wants values and directories on word
// boundaries).
//
// Image data is every block an offset tag of TIFF 6, TIFF/EP, DNG or EXIF
// points at (strips, tiles, free space, old-style JPEG streams and tables, the
// EXIF thumbnail). Blocks that overlap or coincide in the input, such as the
// strips inside an old-style JPEG stream or strips shared by two directories,
// keep their overlap: each run of overlapping blocks moves as one piece.
//
// Tags are rebuilt as sub-directories only when they are pointers by type (IFD)
// or by ID (Exif, GPS, Interoperability, SubIFDs); every element of such a tag
// that leads to a directory is followed. Any other number is copied as it is.
//
// The maker note of an EXIF sub-directory keeps its place, since its own offsets
// would break if it moved, and so does every block its directories point at.
#pragma once

#include "kestrix/base/ByteOrder.h"
#include "kestrix/base/MetadataBlock.h"
#include "kestrix/tiff/TiffDirectory.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Kestrix::Exif {

class IFoundTiffDirectory;
class ITiffParser;
class TTiffDirectoryRewriter;
class TTiffRewriteContext;

// The caller's hook into a rewrite.
class ITiffRewriteCallback {
public:
    virtual ~ITiffRewriteCallback() = default;
    // Called once per directory before its old tags are taken over: the only
    // time AddTag and AddSubDirectory may be called; may call IgnoreDirectory.
    virtual void AddTagsToWrite(TTiffDirectoryRewriter& rewriter) = 0;
    // Called for each old tag that would otherwise be kept; clearing `rewrite`
    // drops it.
    virtual void FilterOldTag(const ITiffDirectory& source, TTiffTagID tagID, bool& rewrite,
                              TTiffDataType dataType) = 0;
};

// One directory to write, and the sub-directories it points to.
class TTiffDirectoryRewriter {
public:
    // One strip, tile or thumbnail block. Old offsets count from the input's
    // base position, new ones from the output header.
    struct TImageItem {
        std::uint32_t ByteCount = 0;
        std::uint32_t OldOffset = 0;
        std::uint32_t NewOffset = 0;
    };
    // In the order of the source's offsets tag.
    using TImageInfo = std::vector<TImageItem>;

    // A tag to write: its entry and how to produce its value bytes.
    class TTagToWrite {
    public:
        TTagToWrite(TTiffDirectoryRewriter& parent, const TTiffTagInfo& info)
            : FInfo(info), FParent(parent) {}
        virtual ~TTagToWrite() = default;
        TTagToWrite(const TTagToWrite&) = delete;
        TTagToWrite& operator=(const TTagToWrite&) = delete;

        std::uint32_t GetNewDataOffset() const { return FNewDataOffset; }
        void SetNewDataOffset(std::uint32_t value) { FNewDataOffset = value; }
        TTiffDataType GetDataType() const { return FInfo.DataType; }
        std::int32_t GetElementCount() const { return FInfo.ElementCount; }
        TTiffTagID GetID() const { return FInfo.ID; }
        std::uint32_t GetOldDataOffset() const { return FInfo.DataOffset; }
        TTiffDirectoryRewriter& GetParent() const { return FParent; }
        std::int32_t DataSize() const { return FInfo.DataSize(); }
        // Writes exactly DataSize() bytes, at least 4 (zero bytes after short
        // values), in the given byte order.
        virtual void WriteData(TStream& stream, TEndianness endianness) = 0;

    protected:
        std::uint32_t FNewDataOffset = 0;
        TTiffTagInfo FInfo;
        TTiffDirectoryRewriter& FParent;
    };

    // A rewriter for `source` (may be empty: only the tags the callback adds are
    // written). The callback, which may be null, is consulted for this
    // directory and every sub-directory taken over from a parsed source.
    TTiffDirectoryRewriter(std::shared_ptr<ITiffDirectory> source, ITiffRewriteCallback* callback);
    ~TTiffDirectoryRewriter();
    TTiffDirectoryRewriter(const TTiffDirectoryRewriter&) = delete;
    TTiffDirectoryRewriter& operator=(const TTiffDirectoryRewriter&) = delete;

    // The three adders work only inside the callback's AddTagsToWrite
    // (EInvalidOperation otherwise) and raise ETagAlreadyExists for an ID
    // already added.
    void AddTag(std::shared_ptr<ITiffTag> source);
    // The source's saved bytes become the tag's data; its element count is
    // their size div the type's element size.
    void AddTag(TTiffTagID id, IStreamPersistEx& source, TTiffDataType dataType);
    // Writes `subDirectory` (rebuilt with `callback`, which may be null) and a
    // LONG pointer tag `offsetID` to it, unless that rewriter ignores its
    // directory.
    void AddSubDirectory(TTiffTagID offsetID, std::shared_ptr<ITiffDirectory> subDirectory,
                         ITiffRewriteCallback* callback);
    // Leaves the directory out; in a main chain its neighbours are linked up.
    void IgnoreDirectory() { FRewriteSource = false; }

    const std::shared_ptr<ITiffDirectory>& GetSource() const { return FSource; }
    bool GetRewriteSource() const { return FRewriteSource; }
    // Every block of image data of the directory, in the order of its offset
    // tags (by ID) and within each in the order of its elements.
    const TImageInfo& GetImageInfo() const { return FImageInfo; }
    // Where the entry table goes, from the output header; set by the layout.
    std::uint32_t GetNewIFDOffset() const { return FNewIFDOffset; }
    // The tags in ascending ID order.
    std::size_t GetTagCount() const { return FTagsToWrite.size(); }
    TTagToWrite& GetTag(std::size_t index) const { return *FTagsToWrite[index]; }
    // Null when no tag has this ID.
    TTagToWrite* FindTag(TTiffTagID id) const;

private:
    // The key to the constructor below, which only the rewrite itself can make.
    struct TPrivate {
        explicit TPrivate() = default;
    };

public:
    // Construction inside the rewrite, with its shared context.
    TTiffDirectoryRewriter(TPrivate, std::shared_ptr<ITiffDirectory> source,
                           ITiffRewriteCallback* callback,
                           std::shared_ptr<TTiffRewriteContext> context);

private:
    friend void RewriteTiffStream(TStream& input, TStream& output, ITiffRewriteCallback* callback);
    friend class TTiffRewriteLayout;
    friend class TTiffRewritePlan;

    void TakeOverParsedTags(IFoundTiffDirectory& source, ITiffRewriteCallback* callback);
    void TakeOverTags(ITiffRewriteCallback* callback);
    // A pointer tag by type or ID: each element that leads to a directory
    // becomes that directory's rewriter, or a reference to a directory written
    // elsewhere; false when no element does, so the tag stays a plain number.
    bool TryTakeOverPointer(const TTiffTagInfo& info, ITiffRewriteCallback* callback);
    // `taken` marks the IDs in the list (65536 flags); a retained tag's ID is added.
    bool RetainOldTag(const TTiffTagInfo& info, ITiffRewriteCallback* callback,
                      std::vector<bool>& taken) const;
    std::vector<bool> TakenIDs() const;
    void FindImageBlocks();
    void CheckAddingAllowed() const;
    // Puts the tag at its sorted place; false (the tag freed) when its ID is
    // already taken.
    bool TryInsert(std::unique_ptr<TTagToWrite> tag);
    // Old tags are appended and sorted once, so a directory stored in reverse
    // order costs no more than a sorted one.
    void SortTags();
    void RemoveTag(TTiffTagID id);
    // Drops pointers to directories that are not written, in this directory
    // and every sub-directory it owns.
    void DropPointersToUnwrittenDirectories();
    void Write(TStream& output, std::int64_t outputBase, TEndianness endianness,
               std::uint32_t nextIFDOffset);

    bool FDoneInitialization = false;
    TImageInfo FImageInfo;
    std::uint32_t FNewIFDOffset = 0;
    bool FRewriteSource = true;
    std::shared_ptr<ITiffDirectory> FSource;
    TTiffTagInfoDynArray FSourceInfo;
    std::shared_ptr<ITiffParser> FSourceParser;
    std::vector<std::unique_ptr<TTagToWrite>> FTagsToWrite;
    std::shared_ptr<TTiffRewriteContext> FContext;
};

// Rewrites the TIFF structure at the input's position into the output at its
// position, in the input's byte order, consulting the callback (may be null).
// EInvalidTiffData when the input is no TIFF, or when its directories refer to
// far more data than it holds; EReadError when image data runs past its end;
// ETiffImageDataNotMovable when image data could not be carried over intact
// (its offsets tag lacks sizes that fit it, or lists blocks both inside and
// outside the input). Every refusal comes before anything is written. The
// output is left just after the structure.
void RewriteTiffStream(TStream& input, TStream& output, ITiffRewriteCallback* callback);

// "II" or "MM", 42 and the first IFD offset, in that byte order.
void WriteTiffFileHeader(TStream& stream, TEndianness endianness, std::uint32_t firstIFDOffset);

} // namespace Kestrix::Exif
