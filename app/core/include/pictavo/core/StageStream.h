// An image between two writers of a chain, held as the bytes the writers wrote
// themselves and, for the bytes they copied unchanged from the chain's input,
// only where those lie in the input. The image data of a large file so passes
// from writer to writer without being copied, and the last writer copies it
// straight from the input to the new file.
#pragma once

#include "kestrix/platform/Streams.h"

#include <cstdint>
#include <vector>

namespace Pictavo::Core {

class TStageStream : public Kestrix::Exif::TStream {
public:
    // `input` must outlive the stage and keep its bytes while the stage lives.
    explicit TStageStream(Kestrix::Exif::TStream& input) : FInput(input) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, Kestrix::Exif::TSeekOrigin origin) override;
    std::int64_t GetSize() override;
    void SetSize(std::int64_t newSize) override;
    // Bytes copied from the input are kept as a reference to them.
    std::int64_t CopyFrom(Kestrix::Exif::TStream& source, std::int64_t count) override;
    // Bytes that came from the input are copied from the input itself.
    void CopyTo(Kestrix::Exif::TStream& destination, std::int64_t count) override;

    // The number of pieces the stage is made of (for tests).
    std::size_t PieceCount() const { return FPieces.size(); }

private:
    // A run of the stage's bytes starting at Start: Length bytes of the input
    // from InputOffset, or, with InputOffset < 0, the bytes in Own.
    struct TPiece {
        std::int64_t Start = 0;
        std::int64_t Length = 0;
        std::int64_t InputOffset = -1;
        std::vector<std::uint8_t> Own;

        bool IsInput() const { return InputOffset >= 0; }
        std::int64_t End() const { return Start + Length; }
    };

    // The index of the piece holding `position` (< size).
    std::size_t PieceAt(std::int64_t position) const;
    // Makes `position` (<= size) the start of a piece; returns that piece's
    // index (the piece count at the end).
    std::size_t SplitAt(std::int64_t position);
    // Puts `piece` in place of the bytes it covers, zeros before it when it
    // starts past the end.
    void Place(TPiece piece);
    void AppendZeros(std::int64_t count);

    Kestrix::Exif::TStream& FInput;
    std::vector<TPiece> FPieces;
    std::int64_t FPosition = 0;
};

} // namespace Pictavo::Core
