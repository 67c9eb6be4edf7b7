// Rewriting an image through a temporary copy, so that a failure leaves it unchanged.
#pragma once

#include "kestrix/platform/FileSystem.h"
#include "kestrix/platform/Streams.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Kestrix::Exif {

// Images from this size up are rewritten through a temporary file, not memory.
inline constexpr std::int64_t InMemoryRewriteLimit = 0xFFFFFF;

// Reads the current image from `input` and writes the updated image to `output`.
using TGraphicWriter = std::function<void(TStream& input, TStream& output)>;
// Picks the writer for the image in `stream` (at position 0); an empty writer
// means the format is not supported.
using TGraphicWriterSelector = std::function<TGraphicWriter(TStream& stream)>;

// Runs the writer into a temporary copy, then copies it over the stream; a
// failure before that leaves the stream unchanged. No writer raises
// EUnsupportedGraphicFormat.
void RewriteStreamInPlace(TStream& stream, const TGraphicWriterSelector& selectWriter);
// Writes the new image to a temporary file beside the original, forces it to
// the disk and renames it over the original; falls back to copying over the
// file when the folder takes no new file or the file has further hard links.
void RewriteFileInPlace(const std::string& fileName, const TGraphicWriterSelector& selectWriter);

// A file's new content, complete and written, waiting to take the file's
// place. Destroying it uncommitted leaves the file as it was and removes the
// new content.
class TFileReplacement {
public:
    ~TFileReplacement();
    TFileReplacement(const TFileReplacement&) = delete;
    TFileReplacement& operator=(const TFileReplacement&) = delete;

    // The file to be replaced (a symbolic link resolved).
    const std::string& GetFileName() const { return FTarget; }
    // Puts the new content in place: renamed over the file when it was
    // written beside it (the folder entry is not forced to the disk; see
    // SyncFolder), else copied over the file. The old content is let go when
    // the replacement is destroyed.
    void Commit();

private:
    friend std::unique_ptr<TFileReplacement>
    PrepareFileRewrite(const std::string&, const TGraphicWriterSelector&, bool);
    TFileReplacement() = default;

    std::string FTarget;
    // The new file beside the target, renamed over it...
    std::string FBeside;
    // ...or the new content, copied over the target, and the temporary file
    // that holds it when it is too large for memory.
    std::unique_ptr<TStream> FContent;
    std::string FContentFile;
    TReplacedContent FReplaced;
    bool FCommitted = false;
};

// Does the work of RewriteFileInPlace but for putting the new content in
// place. With `flushData` the new content is forced to the disk before it can
// be committed, so that a crash after the commit cannot leave the file without
// it; a caller that commits many files may rather write them all, force them
// to the disk at once (SyncFileSystem) and then commit them.
std::unique_ptr<TFileReplacement> PrepareFileRewrite(const std::string& fileName,
                                                     const TGraphicWriterSelector& selectWriter,
                                                     bool flushData = true);
void RewritePersistInPlace(IStreamPersist& object, const TGraphicWriterSelector& selectWriter);

} // namespace Kestrix::Exif
