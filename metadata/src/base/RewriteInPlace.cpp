#include "kestrix/base/RewriteInPlace.h"

#include "kestrix/base/LibraryErrors.h"
#include "kestrix/platform/FileSystem.h"

namespace Kestrix::Exif {

namespace {

TGraphicWriter SelectWriter(TStream& stream, const TGraphicWriterSelector& selectWriter) {
    stream.SetPosition(0);
    TGraphicWriter writer = selectWriter ? selectWriter(stream) : TGraphicWriter();
    if (!writer) {
        throw EUnsupportedGraphicFormat();
    }
    stream.SetPosition(0);
    return writer;
}

// Deletes a temporary file unless it was put to use.
class TTemporaryFile {
public:
    explicit TTemporaryFile(std::unique_ptr<TFileStream> stream)
        : FStream(std::move(stream)), FFileName(FStream->GetFileName()) {}
    ~TTemporaryFile() {
        FStream.reset();
        if (!FKept) {
            DeleteFile(FFileName);
        }
    }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    TFileStream& GetStream() { return *FStream; }
    const std::string& GetFileName() const { return FFileName; }
    void Close() { FStream.reset(); }
    void Keep() { FKept = true; }

private:
    std::unique_ptr<TFileStream> FStream;
    std::string FFileName;
    bool FKept = false;
};

void CopyOver(TStream& stream, TStream& replacement) {
    stream.SetPosition(0);
    const std::int64_t size = replacement.GetSize();
    if (size > 0) {
        stream.CopyFrom(replacement, 0);
    }
    stream.SetSize(size);
}

// The writer's output goes to memory for small images, else to a file in the
// system's temporary folder; only once it is complete is it copied back.
void RewriteThroughCopy(TStream& stream, const TGraphicWriter& writer) {
    if (stream.GetSize() < InMemoryRewriteLimit) {
        TMemoryStream output;
        writer(stream, output);
        CopyOver(stream, output);
        return;
    }
    TTemporaryFile output(CreateUniqueFile(GetTempFolder(), "tmp"));
    writer(stream, output.GetStream());
    CopyOver(stream, output.GetStream());
}

// Null when the folder takes no new file.
std::unique_ptr<TTemporaryFile> TryCreateFileBeside(const std::string& fileName) {
    try {
        return std::make_unique<TTemporaryFile>(
            CreateUniqueFile(ExtractFileDir(fileName), ".pictavo-tmp"));
    } catch (const EFileStreamError&) {
        return nullptr;
    }
}

} // namespace

void RewriteStreamInPlace(TStream& stream, const TGraphicWriterSelector& selectWriter) {
    RewriteThroughCopy(stream, SelectWriter(stream, selectWriter));
}

TFileReplacement::~TFileReplacement() {
    if (!FCommitted && !FBeside.empty()) {
        DeleteFile(FBeside);
    }
    FContent.reset();
    if (!FContentFile.empty()) {
        DeleteFile(FContentFile);
    }
}

void TFileReplacement::Commit() {
    if (FCommitted) {
        return;
    }
    if (!FBeside.empty()) {
        FReplaced = ReplaceFile(FBeside, FTarget, false);
    } else {
        TFileStream file(FTarget, TFileMode::fmOpenReadWrite);
        CopyOver(file, *FContent);
    }
    FCommitted = true;
}

std::unique_ptr<TFileReplacement> PrepareFileRewrite(const std::string& fileName,
                                                     const TGraphicWriterSelector& selectWriter,
                                                     bool flushData) {
    std::unique_ptr<TFileReplacement> result(new TFileReplacement());
    // A link is followed, so that the file it names is replaced, not the link.
    result->FTarget = ResolveSymbolicLinks(fileName);
    TFileStream file(result->FTarget, TFileMode::fmOpenReadWrite);
    const TGraphicWriter writer = SelectWriter(file, selectWriter);
    // Other names of the file would keep the old content after a rename.
    auto beside =
        GetHardLinkCount(result->FTarget) > 1 ? nullptr : TryCreateFileBeside(result->FTarget);
    if (beside) {
        writer(file, beside->GetStream());
        if (flushData) {
            beside->GetStream().Flush();
        } else {
            // On its way to the disk while the next files are written, so
            // that the caller's sync finds little left to wait for.
            beside->GetStream().StartFlush();
        }
        beside->Close();
        CopyFilePermissions(result->FTarget, beside->GetFileName());
        result->FBeside = beside->GetFileName();
        beside->Keep();
        return result;
    }
    // The new content waits in memory, or in the system's temporary folder
    // when large, to be copied over the file.
    if (file.GetSize() < InMemoryRewriteLimit) {
        result->FContent = std::make_unique<TMemoryStream>();
    } else {
        auto content = CreateUniqueFile(GetTempFolder(), "tmp");
        result->FContentFile = content->GetFileName();
        result->FContent = std::move(content);
    }
    writer(file, *result->FContent);
    return result;
}

void RewriteFileInPlace(const std::string& fileName, const TGraphicWriterSelector& selectWriter) {
    const auto replacement = PrepareFileRewrite(fileName, selectWriter, true);
    replacement->Commit();
    SyncFolder(ExtractFileDir(replacement->GetFileName()));
}

void RewritePersistInPlace(IStreamPersist& object, const TGraphicWriterSelector& selectWriter) {
    TMemoryStream stream;
    object.SaveToStream(stream);
    RewriteStreamInPlace(stream, selectWriter);
    stream.SetPosition(0);
    object.LoadFromStream(stream);
}

} // namespace Kestrix::Exif
