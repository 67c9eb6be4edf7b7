// Walking a run of Adobe image resource blocks.
#pragma once

#include "kestrix/adobe/AdobeResBlock.h"

#include <cstdint>
#include <iterator>
#include <memory>

namespace Kestrix::Exif {

class IAdobeResBlockEnumerator;

// Walks an enumerator with range-for.
class TAdobeResBlockIterator {
public:
    using value_type = std::shared_ptr<IAdobeResBlock>;
    using difference_type = std::ptrdiff_t;

    TAdobeResBlockIterator() = default;
    explicit TAdobeResBlockIterator(IAdobeResBlockEnumerator& enumerator);
    const value_type& operator*() const { return FCurrent; }
    TAdobeResBlockIterator& operator++();
    void operator++(int) { ++*this; }
    friend bool operator==(const TAdobeResBlockIterator& it, std::default_sentinel_t) {
        return it.FCurrent == nullptr;
    }

private:
    IAdobeResBlockEnumerator* FEnumerator = nullptr;
    value_type FCurrent;
};

// Yields the blocks of a run one after another; each is a fresh copy that the
// caller may keep.
class IAdobeResBlockEnumerator {
public:
    virtual ~IAdobeResBlockEnumerator() = default;
    virtual std::shared_ptr<IAdobeResBlock> GetCurrent() const = 0;
    virtual bool MoveNext() = 0;

    TAdobeResBlockIterator begin() { return TAdobeResBlockIterator(*this); }
    std::default_sentinel_t end() const { return {}; }
};

inline TAdobeResBlockIterator begin(const std::shared_ptr<IAdobeResBlockEnumerator>& blocks) {
    return blocks->begin();
}
inline std::default_sentinel_t end(const std::shared_ptr<IAdobeResBlockEnumerator>&) {
    return {};
}

class TAdobeResBlockEnumerator : public virtual IAdobeResBlockEnumerator {
public:
    // The run goes from the stream's position to its end. `keepAlive` holds
    // whatever owns the stream's bytes for as long as the enumerator lives.
    explicit TAdobeResBlockEnumerator(TStream& stream, std::shared_ptr<const void> keepAlive = {});
    explicit TAdobeResBlockEnumerator(std::shared_ptr<TStream> ownedStream);

    std::shared_ptr<IAdobeResBlock> GetCurrent() const override { return FCurrent; }
    // A block cut short is the last one yielded.
    bool MoveNext() override;

protected:
    TStream* GetStream() const { return FStream; }
    void SetRun(std::int64_t nextPos, std::int64_t posTooFar);

private:
    void ReleaseStream();

    std::shared_ptr<IAdobeResBlock> FCurrent;
    std::int64_t FNextPos = 0;
    std::int64_t FPosTooFar = 0;
    TStream* FStream;
    std::shared_ptr<TStream> FOwnedStream;
    std::shared_ptr<const void> FKeepAlive;
    TStreamOwnership FStreamOwnership;
};

// An enumerator over nothing.
std::shared_ptr<IAdobeResBlockEnumerator> CreateEmptyAdobeResBlockEnumerator();

} // namespace Kestrix::Exif
