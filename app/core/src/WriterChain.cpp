#include "pictavo/core/WriterChain.h"

#include "kestrix/platform/FileSystem.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace Pictavo::Core {

using namespace Kestrix::Exif;

namespace {

// The image between two writers; a file stage is deleted with it.
class TStage {
public:
    TStage(std::int64_t expectedSize, std::int64_t inMemoryLimit) {
        if (expectedSize < inMemoryLimit) {
            FStream = std::make_unique<TMemoryStream>();
            return;
        }
        auto file = CreateUniqueFile(GetTempFolder(), "pictavo-stage");
        FFileName = file->GetFileName();
        FStream = std::move(file);
    }
    ~TStage() {
        FStream.reset();
        if (!FFileName.empty()) {
            DeleteFile(FFileName);
        }
    }
    TStage(const TStage&) = delete;
    TStage& operator=(const TStage&) = delete;

    TStream& Stream() { return *FStream; }

private:
    std::unique_ptr<TStream> FStream;
    std::string FFileName;
};

} // namespace

TGraphicWriter ChainGraphicWriters(std::vector<TGraphicWriter> writers,
                                   std::int64_t inMemoryLimit) {
    if (writers.empty()) {
        throw std::invalid_argument("a writer chain needs a writer");
    }
    if (writers.size() == 1) {
        return std::move(writers.front());
    }
    return [writers = std::move(writers), inMemoryLimit](TStream& input, TStream& output) {
        std::unique_ptr<TStage> previous;
        TStream* source = &input;
        for (std::size_t i = 0; i + 1 < writers.size(); ++i) {
            auto next = std::make_unique<TStage>(source->GetSize(), inMemoryLimit);
            source->SetPosition(0);
            writers[i](*source, next->Stream());
            // The stage just read is no longer needed.
            previous = std::move(next);
            source = &previous->Stream();
        }
        source->SetPosition(0);
        writers.back()(*source, output);
    };
}

} // namespace Pictavo::Core
