/*
 * Enumerates Adobe resource blocks stored back to back in a stream between FNextPos and
 * FPosTooFar. Each MoveNext seeks to FNextPos, loads one TAdobeBlock bounded by FPosTooFar and
 * moves past it, so the stream's own position between calls does not matter. Once the range is
 * used up, the stream, any owned stream and the keep-alive owner are released, and every later
 * call returns false. The iterator pulls the first block when it is built and holds null once the
 * enumerator ends.
 */
#include "kestrix/adobe/AdobeResBlockEnumerator.h"

namespace Kestrix::Exif {

namespace {

class TEmptyAdobeResBlockEnumerator : public IAdobeResBlockEnumerator {
public:
    std::shared_ptr<IAdobeResBlock> GetCurrent() const override { return nullptr; }
    bool MoveNext() override { return false; }
};

} // namespace

TAdobeResBlockIterator::TAdobeResBlockIterator(IAdobeResBlockEnumerator& enumerator)
    : FEnumerator(&enumerator) {
    // Fetching here means a fresh iterator already holds the first block, or null when there is
    // none.
    ++*this;
}

TAdobeResBlockIterator& TAdobeResBlockIterator::operator++() {
    FCurrent = FEnumerator->MoveNext() ? FEnumerator->GetCurrent() : nullptr;
    return *this;
}

// ---------------------------------------------------------------------------

TAdobeResBlockEnumerator::TAdobeResBlockEnumerator(TStream& stream,
                                                   std::shared_ptr<const void> keepAlive)
    : FNextPos(stream.GetPosition()), FPosTooFar(stream.GetSize()), FStream(&stream),
      FKeepAlive(std::move(keepAlive)), FStreamOwnership(TStreamOwnership::soReference) {}

// Delegation reads position and size from the stream before it is moved into FOwnedStream.
TAdobeResBlockEnumerator::TAdobeResBlockEnumerator(std::shared_ptr<TStream> ownedStream)
    : TAdobeResBlockEnumerator(*ownedStream) {
    FOwnedStream = std::move(ownedStream);
    FStreamOwnership = TStreamOwnership::soOwned;
}

// Narrows the range, as the PSD parser does for its resource section.
void TAdobeResBlockEnumerator::SetRun(std::int64_t nextPos, std::int64_t posTooFar) {
    FNextPos = nextPos;
    FPosTooFar = posTooFar;
}

void TAdobeResBlockEnumerator::ReleaseStream() {
    FStream = nullptr;
    FOwnedStream.reset();
    FKeepAlive.reset();
}

bool TAdobeResBlockEnumerator::MoveNext() {
    FCurrent.reset();
    // A block takes at least 12 bytes; one that ends exactly with the run is
    // still read.
    if (FStream == nullptr || FNextPos > FPosTooFar - MinAdobeResBlockSize) {
        // Releasing drops the stream and its owner as soon as the blocks run out, rather than when
        // the enumerator is destroyed.
        ReleaseStream();
        return false;
    }
    FStream->SetPosition(FNextPos);
    auto block = std::make_shared<TAdobeBlock>();
    block->LoadFromStream(*FStream, FPosTooFar);
    // A block cut short leaves no reliable place for a next one.
    FNextPos = block->GetLoadedCleanly() ? FStream->GetPosition() : FPosTooFar;
    FCurrent = std::move(block);
    return true;
}

std::shared_ptr<IAdobeResBlockEnumerator> CreateEmptyAdobeResBlockEnumerator() {
    return std::make_shared<TEmptyAdobeResBlockEnumerator>();
}

} // namespace Kestrix::Exif
