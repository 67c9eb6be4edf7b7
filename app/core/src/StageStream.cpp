/*
 * A stream whose content is an ordered run of pieces covering positions from 0 to its size with no
 * gaps, each either bytes held in memory or a range of the input stream FInput. Write and CopyFrom
 * build a piece and hand it to Place, which splits the pieces at the new range's ends and replaces
 * what lies between, so data copied from the input is not read until Read or CopyTo needs it.
 * Those two walk the pieces, seeking FInput for input pieces. FPosition is the one position that
 * all operations move.
 */
#include "pictavo/core/StageStream.h"

#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/Messages.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

namespace Pictavo::Core {

using namespace Kestrix::Exif;

// Because the pieces are contiguous, the size is where the last one ends.
std::int64_t TStageStream::GetSize() {
    return FPieces.empty() ? 0 : FPieces.back().End();
}

// upper_bound finds the first piece starting after the position, and the one before it holds the
// position; with starts 0, 10 and 25, position 12 gives piece 1. Callers pass only positions
// inside the stream.
std::size_t TStageStream::PieceAt(std::int64_t position) const {
    const auto after = std::ranges::upper_bound(FPieces, position, {}, &TPiece::Start);
    return static_cast<std::size_t>(std::distance(FPieces.begin(), after)) - 1;
}

// Returns the index of the piece that starts at the position, splitting one if needed; at or past
// the end it returns size(), the index to insert at. With a piece at 10 of length 15 and position
// 12, it becomes [10,12) and a new piece [12,25) follows at index + 1.
std::size_t TStageStream::SplitAt(std::int64_t position) {
    if (position >= GetSize()) {
        return FPieces.size();
    }
    const std::size_t index = PieceAt(position);
    TPiece& piece = FPieces[index];
    if (piece.Start == position) {
        return index;
    }
    const std::int64_t head = position - piece.Start;
    TPiece tail;
    tail.Start = position;
    tail.Length = piece.Length - head;
    // An input tail moves its offset into the input; an owned tail takes the remaining bytes.
    if (piece.IsInput()) {
        tail.InputOffset = piece.InputOffset + head;
    } else {
        tail.Own.assign(piece.Own.begin() + head, piece.Own.end());
        piece.Own.resize(static_cast<std::size_t>(head));
    }
    piece.Length = head;
    FPieces.insert(FPieces.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(tail));
    return index + 1;
}

// The gap is held as owned zero bytes so it reads like any other data and can be overwritten.
void TStageStream::AppendZeros(std::int64_t count) {
    TPiece zeros;
    zeros.Start = GetSize();
    zeros.Length = count;
    zeros.Own.resize(static_cast<std::size_t>(count));
    FPieces.push_back(std::move(zeros));
}

// A piece starting past the end first gets the gap filled with zeros, so contiguity holds.
void TStageStream::Place(TPiece piece) {
    const std::int64_t size = GetSize();
    if (piece.Start > size) {
        AppendZeros(piece.Start - size);
    }
    if (piece.Start == GetSize() && !FPieces.empty()) {
        // Appending, the common case: runs that continue the last piece join it.
        TPiece& last = FPieces.back();
        if (!last.IsInput() && !piece.IsInput()) {
            last.Own.insert(last.Own.end(), piece.Own.begin(), piece.Own.end());
            last.Length += piece.Length;
            return;
        }
        // Adjacent input ranges merge: a last piece covering input bytes 0 to 100 followed by a
        // copy of 100 to 150 becomes one piece of length 150.
        if (last.IsInput() && piece.IsInput() &&
            last.InputOffset + last.Length == piece.InputOffset) {
            last.Length += piece.Length;
            return;
        }
    }
    // Split at both ends, then erase the pieces fully covered. A piece reaching past the end gets
    // size() from the second split, so everything from its start onward is replaced.
    const std::size_t first = SplitAt(piece.Start);
    const std::size_t last = SplitAt(piece.End());
    const auto at = FPieces.erase(FPieces.begin() + static_cast<std::ptrdiff_t>(first),
                                  FPieces.begin() + static_cast<std::ptrdiff_t>(last));
    FPieces.insert(at, std::move(piece));
}

// Stops at the end of the stream and returns fewer bytes than asked.
std::size_t TStageStream::Read(void* buffer, std::size_t count) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count && FPosition < GetSize()) {
        const TPiece& piece = FPieces[PieceAt(FPosition)];
        const std::int64_t offset = FPosition - piece.Start;
        const auto n = static_cast<std::size_t>(
            std::min<std::int64_t>(piece.Length - offset, static_cast<std::int64_t>(count - done)));
        if (piece.IsInput()) {
            FInput.SetPosition(piece.InputOffset + offset);
            FInput.ReadBuffer(bytes + done, n);
        } else {
            std::memcpy(bytes + done, piece.Own.data() + offset, n);
        }
        FPosition += static_cast<std::int64_t>(n);
        done += n;
    }
    return done;
}

std::size_t TStageStream::Write(const void* buffer, std::size_t count) {
    if (count == 0) {
        return 0;
    }
    // Refuses writes whose end would overflow int64.
    if (count > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() - FPosition)) {
        throw EWriteError();
    }
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    TPiece piece;
    piece.Start = FPosition;
    piece.Length = static_cast<std::int64_t>(count);
    piece.Own.assign(bytes, bytes + count);
    Place(std::move(piece));
    FPosition += static_cast<std::int64_t>(count);
    return count;
}

// The position may go beyond the end; a later Write then pads the gap with zeros through Place.
std::int64_t TStageStream::Seek(std::int64_t offset, TSeekOrigin origin) {
    FPosition = SeekTarget(offset, origin, FPosition, [this] { return GetSize(); });
    return FPosition;
}

// Growing appends zeros; shrinking splits at newSize and drops every piece after it. The position
// is clamped to the new size.
void TStageStream::SetSize(std::int64_t newSize) {
    if (newSize < 0) {
        throw EStreamError(Consts::SSeekBeforeStart);
    }
    const std::int64_t size = GetSize();
    if (newSize > size) {
        AppendZeros(newSize - size);
    } else {
        const std::size_t kept = SplitAt(newSize);
        FPieces.erase(FPieces.begin() + static_cast<std::ptrdiff_t>(kept), FPieces.end());
    }
    FPosition = std::min(FPosition, newSize);
}

// Only copies from this stream's own input become input pieces without reading bytes; other
// sources and negative counts go to the base. A count of 0 here means the whole input from its
// start.
std::int64_t TStageStream::CopyFrom(TStream& source, std::int64_t count) {
    if (&source != &FInput || count < 0) {
        return TStream::CopyFrom(source, count);
    }
    if (count == 0) {
        FInput.SetPosition(0);
        count = FInput.GetSize();
        if (count == 0) {
            return 0;
        }
    }
    const std::int64_t from = FInput.GetPosition();
    // Refuses more than the input has left, or a range whose end would overflow.
    if (count > FInput.BytesLeft() ||
        count > std::numeric_limits<std::int64_t>::max() - FPosition) {
        throw EReadError();
    }
    TPiece piece;
    piece.Start = FPosition;
    piece.Length = count;
    piece.InputOffset = from;
    Place(std::move(piece));
    // The input is left just after the copied range, as if it had been read.
    FInput.SetPosition(from + count);
    FPosition += count;
    return count;
}

// Copies count bytes from the position. Input pieces are passed to destination.CopyFrom with
// FInput and a count of at least one, so a destination that stages over the same input records
// them as input pieces.
void TStageStream::CopyTo(TStream& destination, std::int64_t count) {
    if (count > GetSize() - FPosition) {
        throw EReadError();
    }
    for (std::int64_t left = count; left > 0;) {
        const TPiece& piece = FPieces[PieceAt(FPosition)];
        const std::int64_t offset = FPosition - piece.Start;
        const std::int64_t n = std::min(piece.Length - offset, left);
        if (piece.IsInput()) {
            FInput.SetPosition(piece.InputOffset + offset);
            destination.CopyFrom(FInput, n);
        } else {
            destination.WriteBuffer(piece.Own.data() + offset, static_cast<std::size_t>(n));
        }
        FPosition += n;
        left -= n;
    }
}

} // namespace Pictavo::Core
