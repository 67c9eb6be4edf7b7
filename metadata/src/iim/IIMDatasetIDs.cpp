/*
 * Answers two questions about IPTC record and dataset numbers: which datasets hold binary numbers
 * rather than text, and the largest data size allowed for known datasets of the envelope and
 * application records. Also builds a tag-ID set from a list.
 */
#include "kestrix/iim/IIMDatasetIDs.h"

#include <algorithm>
#include <span>

namespace Kestrix::Exif {

// Only datasets 0, 20, 22, 120 and 122 of record 1 and dataset 0 of record 2 are numeric; no other
// record has any.
bool IsNumericIPTCTag(TIPTCSectionID sectionID, TIPTCTagID tagID) {
    switch (sectionID) {
    case 1:
        return tagID == 0 || tagID == 20 || tagID == 22 || tagID == 120 || tagID == 122;
    case 2:
        return tagID == 0;
    default:
        return false;
    }
}

namespace {

struct TIIMLimit {
    TIPTCTagID ID;
    std::uint16_t MaxSize;
};

// Record 1, the envelope.
constexpr TIIMLimit EnvelopeLimits[] = {
    {5, 1024}, {30, 10}, {40, 8}, {50, 32}, {60, 1}, {70, 8}, {80, 11}, {90, 32}, {100, 80},
};

// Record 2, the application record.
constexpr TIIMLimit ApplicationLimits[] = {
    {3, 67},    {4, 68},    {5, 64},     {7, 64},   {8, 2},    {10, 1},    {12, 236}, {15, 3},
    {20, 32},   {22, 32},   {25, 64},    {26, 3},   {27, 64},  {30, 8},    {35, 11},  {37, 8},
    {38, 11},   {40, 256},  {42, 2},     {45, 10},  {47, 8},   {50, 8},    {55, 8},   {60, 11},
    {62, 8},    {63, 11},   {65, 32},    {70, 10},  {75, 1},   {80, 32},   {85, 32},  {90, 32},
    {92, 32},   {95, 32},   {100, 3},    {101, 64}, {103, 32}, {105, 256}, {110, 32}, {115, 32},
    {116, 128}, {118, 128}, {120, 2000}, {122, 32}, {130, 2},  {131, 1},   {135, 3},  {150, 2},
    {151, 6},   {152, 2},   {153, 6},    {154, 64},
};

} // namespace

// Any other record gets an empty span, so every lookup there gives nullopt. Example: record 2,
// dataset 120 gives 2000; record 2, dataset 9 is not listed and gives nullopt.
std::optional<std::size_t> IIMMaxDataSize(TIPTCSectionID sectionID, TIPTCTagID tagID) {
    const std::span<const TIIMLimit> limits =
        sectionID == IPTCEnvelopeRecord      ? std::span<const TIIMLimit>(EnvelopeLimits)
        : sectionID == IPTCApplicationRecord ? std::span<const TIIMLimit>(ApplicationLimits)
                                             : std::span<const TIIMLimit>();
    const auto found =
        std::ranges::find_if(limits, [tagID](const TIIMLimit& limit) { return limit.ID == tagID; });
    return found == limits.end() ? std::nullopt : std::optional<std::size_t>(found->MaxSize);
}

// Each ID goes through Include, so duplicates are handled as Include handles them.
TIPTCTagIDs::TIPTCTagIDs(std::initializer_list<TIPTCTagID> ids) {
    for (const TIPTCTagID id : ids) {
        Include(id);
    }
}

} // namespace Kestrix::Exif
