#include "pictavo/core/WriterChain.h"

#include "pictavo/core/StageStream.h"

#include <memory>
#include <stdexcept>

namespace Pictavo::Core {

using namespace Kestrix::Exif;

TGraphicWriter ChainGraphicWriters(std::vector<TGraphicWriter> writers) {
    if (writers.empty()) {
        throw std::invalid_argument("a writer chain needs a writer");
    }
    if (writers.size() == 1) {
        return std::move(writers.front());
    }
    return [writers = std::move(writers)](TStream& input, TStream& output) {
        // Every stage refers to the chain's input, never to the stage before,
        // so that the last writer copies the unchanged bytes from the input.
        std::unique_ptr<TStageStream> previous;
        TStream* source = &input;
        for (std::size_t i = 0; i + 1 < writers.size(); ++i) {
            auto next = std::make_unique<TStageStream>(input);
            source->SetPosition(0);
            writers[i](*source, *next);
            // The stage just read is no longer needed.
            previous = std::move(next);
            source = previous.get();
        }
        source->SetPosition(0);
        writers.back()(*source, output);
    };
}

} // namespace Pictavo::Core
