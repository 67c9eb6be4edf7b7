// One IIM record: an ordered list of datasets with typed access to them.
#pragma once

#include "kestrix/base/TagValues.h"
#include "kestrix/iptc/IPTCTag.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Kestrix::Exif {

// The stored byte of each priority is the ASCII digit noted beside it.
enum class TIPTCPriority : std::uint8_t {
    ipTagMissing,
    ipLowest,      // "8"
    ipVeryLow,     // "7"
    ipLow,         // "6"
    ipNormal,      // "5"
    ipNormalHigh,  // "4"
    ipHigh,        // "3"
    ipVeryHigh,    // "2"
    ipHighest,     // "1"
    ipUserDefined, // "9"
    ipReserved     // "0"
};

// One IIM record: an ordered list of datasets that it owns.
class TIPTCSection {
    using TTagList = std::vector<std::unique_ptr<TIPTCTag>>;

public:
    // Yields the datasets in list order as references.
    class TEnumerator {
    public:
        using value_type = TIPTCTag;
        using difference_type = std::ptrdiff_t;
        TEnumerator() = default;
        explicit TEnumerator(TTagList::const_iterator at) : FAt(at) {}
        TIPTCTag& operator*() const { return **FAt; }
        TIPTCTag* operator->() const { return FAt->get(); }
        TEnumerator& operator++() {
            ++FAt;
            return *this;
        }
        TEnumerator operator++(int) {
            TEnumerator before = *this;
            ++FAt;
            return before;
        }
        bool operator==(const TEnumerator&) const = default;

    private:
        TTagList::const_iterator FAt;
    };

    // `id` is 1..9 (ERangeError otherwise); the owner may be null.
    TIPTCSection(TIPTCSectionOwner* owner, TIPTCSectionID id);
    ~TIPTCSection();
    TIPTCSection(const TIPTCSection&) = delete;
    TIPTCSection& operator=(const TIPTCSection&) = delete;

    TIPTCSectionID GetID() const { return FID; }
    TIPTCSectionOwner* GetOwner() const { return FOwner; }
    int Count() const { return static_cast<int>(FTags.size()); }
    // EListError outside 0..Count-1.
    TIPTCTag& GetTag(int index) const;
    bool GetModified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }
    // True only while the datasets are known to be in ascending number order.
    bool GetDefinitelySorted() const { return FDefinitelySorted; }
    // For a loader that has checked the order itself.
    void SetDefinitelySorted(bool value) { FDefinitelySorted = value; }
    TEnumerator begin() const { return TEnumerator(FTags.begin()); }
    TEnumerator end() const { return TEnumerator(FTags.end()); }

    // EListError when `index` is outside 0..Count.
    TIPTCTag& Insert(int index, TIPTCTagID id);
    TIPTCTag& Append(TIPTCTagID id) { return Insert(Count(), id); }
    // Dataset 0 goes to the end; any other lands after the last lower-numbered
    // dataset, so before existing datasets of the same number.
    TIPTCTag& Add(TIPTCTagID id);
    bool Find(TIPTCTagID id, TIPTCTag*& tag) const;
    TIPTCTag* Find(TIPTCTagID id) const;
    bool TagExists(TIPTCTagID id, std::int32_t minSize = 1) const;
    TIPTCTag& AddOrUpdate(TIPTCTagID id, std::span<const std::uint8_t> bytes);
    // Delete every matching dataset; the result is the smallest position
    // deleted, or -1 when none matched.
    int Remove(TIPTCTagID id);
    int Remove(const TIPTCTagIDs& ids);
    void Delete(int index);
    void Clear();
    void Move(int curIndex, int newIndex);
    // Stable: datasets of one number keep their relative order.
    void Sort();

    // Typed views. The first dataset of a number is the one Find yields; getters
    // never raise and return empty or missing values for absent or malformed data.
    std::string GetStringValue(TIPTCTagID id) const;
    // Empty text removes every dataset of that number.
    void SetStringValue(TIPTCTagID id, const std::string& value);
    TWordTagValue GetWordValue(TIPTCTagID id) const;
    void SetWordValue(TIPTCTagID id, TWordTagValue value);
    TIPTCPriority GetPriorityValue(TIPTCTagID id) const;
    void SetPriorityValue(TIPTCTagID id, TIPTCPriority value);
    // CCYYMMDD.
    TDateTimeTagValue GetDateValue(TIPTCTagID id) const;
    void SetDateValue(TIPTCTagID id, TDateTimeTagValue value);
    // A date dataset (CCYYMMDD) and a time dataset (HHMMSS+HHMM or HHMMSS-HHMM).
    // With `asUtc` the offset is taken off, across midnight if need be; a time
    // without a date is a time of day on day zero.
    TDateTimeTagValue GetDateTimeValue(TIPTCTagID dateID, TIPTCTagID timeID,
                                       bool asUtc = false) const;
    void SetDateTimeValue(TIPTCTagID dateID, TIPTCTagID timeID, TDateTimeTagValue value,
                          bool aheadOfUtc, std::uint8_t utcOffsetHrs, std::uint8_t utcOffsetMins);
    // Uses the local time zone's offset from UTC in force now.
    void SetDateTimeValue(TIPTCTagID dateID, TIPTCTagID timeID, TDateTimeTagValue value);
    std::vector<std::string> GetRepeatableValue(TIPTCTagID id) const;
    void GetRepeatableValue(TIPTCTagID id, std::vector<std::string>& dest,
                            bool clearDestFirst) const;
    // Replaces every dataset of that number, in order, where the first old one
    // was (or at the sorted place); an empty string gives a zero-length dataset.
    void SetRepeatableValue(TIPTCTagID id, std::span<const std::string> values);
    // One "key<separator>value" line per pair, the shorter side padded with empty text.
    void GetRepeatablePairs(TIPTCTagID keyID, TIPTCTagID valueID, std::vector<std::string>& dest,
                            bool clearDestFirst, char separator = '=') const;
    // Keys and values interleave; empty parts (and lines without the separator) add nothing.
    void SetRepeatablePairs(TIPTCTagID keyID, TIPTCTagID valueID,
                            std::span<const std::string> pairs, char separator = '=');

private:
    friend class TIPTCTag;

    int IndexOf(const TIPTCTag& tag) const;
    // The position after the last dataset numbered below `id`, or 0.
    int SortedInsertPosition(TIPTCTagID id) const;
    void InsertStrings(int position, TIPTCTagID id, std::span<const std::string> values);

    bool FDefinitelySorted = false;
    TIPTCSectionID FID;
    bool FModified = false;
    TIPTCSectionOwner* FOwner;
    TTagList FTags;
};

// Every dataset of the record in list order.
void WriteIIMDatasets(TStream& stream, const TIPTCSection& section);

} // namespace Kestrix::Exif
