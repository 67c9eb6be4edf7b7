// EXIF sections: tag directories that own their tags in ascending ID order.
#pragma once

#include "kestrix/base/LoadErrors.h"
#include "kestrix/base/TagValues.h"
#include "kestrix/exif/ExifSectionKind.h"
#include "kestrix/exif/ExifTag.h"

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Kestrix::Exif {

class IFoundTiffDirectory;

class TExifSection;
class TExtendableExifSection;

// IFD0 of a TIFF image file also describes the image; only the tags for which
// this is true belong to the EXIF model (and so to the main image section).
bool IsMetadataTagOfTiffFile(TTiffTagID id, TTiffDataType dataType);

// A shared pointer that lends `object` out without owning it: the views of
// sections and tags, which must not outlive them.
template <typename TInterface, typename T> std::shared_ptr<TInterface> BorrowedView(T* object) {
    return std::shared_ptr<TInterface>(std::shared_ptr<TInterface>(), object);
}

// What a section needs of the container that owns it.
class TExifSectionOwner {
public:
    // Refuse characters above 127 in ASCII tags.
    virtual bool GetEnforceASCII() const = 0;
    // Create the sub-second tag when a date-time is written and it is missing.
    virtual bool GetAlwaysWritePreciseTimes() const = 0;
    virtual TEndianness GetEndianness() const = 0;
    virtual TExifSection& GetSection(TExifSectionKind kind) = 0;
    // Changes between BeginUpdate and the matching EndUpdate are reported once.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void Changed(TExifSection* section) = 0;
    // The maker note tag was deleted or changed: forget its interpreter.
    virtual void ResetMakerNoteType() = 0;

protected:
    ~TExifSectionOwner() = default;
};

// One EXIF directory: its tags in ascending ID order.
class TExifSection : public ITiffDirectory {
    using TTagList = std::vector<std::unique_ptr<TExifTag>>;

public:
    // Walks the tags; the current tag may be deleted without the next one
    // being skipped.
    class TEnumerator {
    public:
        explicit TEnumerator(const TTagList& tags) : FTags(&tags) {}
        bool MoveNext();
        TExifTag& Current() const { return *FCurrent; }

    private:
        TExifTag* FCurrent = nullptr;
        std::size_t FIndex = 0;
        const TTagList* FTags;
    };

    // `owner` may be null: the section then skips everything that needs one.
    TExifSection(TExifSectionOwner* owner, TExifSectionKindEx kind);
    TExifSection(TExifSectionOwner* owner, TExifSectionKind kind)
        : TExifSection(owner, ToKindEx(kind)) {}
    // Frees the tags without reporting changes.
    ~TExifSection() override;
    TExifSection(const TExifSection&) = delete;
    TExifSection& operator=(const TExifSection&) = delete;

    // Replaces the content by the directory's entries, sorted by ID. From a TIFF
    // file's own IFD0 only the tags of the EXIF model are taken.
    void Load(const IFoundTiffDirectory& directory, bool fromTiffFile);
    void Clear();
    // The first tag with that ID, or null.
    TExifTag* Find(TTiffTagID id) const;
    bool Find(TTiffTagID id, TExifTag*& tag) const;
    bool Remove(TTiffTagID id);
    void Remove(std::span<const TTiffTagID> ids);
    void Remove(std::initializer_list<TTiffTagID> ids) {
        Remove(std::span(ids.begin(), ids.size()));
    }
    bool RemovePaddingTag();
    bool IsExtendable() const { return FExtendable; }

    // Typed getters; all fail (or give the default or missing value) for a
    // missing tag, another type, or an index outside the elements.
    bool TryGetByteValue(TTiffTagID id, std::int32_t index, std::uint8_t& value) const;
    bool TryGetWordValue(TTiffTagID id, std::int32_t index, std::uint16_t& value) const;
    bool TryGetLongWordValue(TTiffTagID id, std::int32_t index, std::uint32_t& value) const;
    std::uint8_t GetByteValue(TTiffTagID id, std::int32_t index, std::uint8_t defaultValue,
                              std::uint8_t minValue, std::uint8_t maxValue) const;
    std::uint16_t GetWordValue(TTiffTagID id, std::int32_t index, std::uint16_t defaultValue,
                               std::uint16_t minValue, std::uint16_t maxValue) const;
    std::int16_t GetSmallIntValue(TTiffTagID id, std::int32_t index, std::int16_t defaultValue,
                                  std::int16_t minValue, std::int16_t maxValue) const;
    TWordTagValue GetWordValue(TTiffTagID id, std::int32_t index) const;
    TLongWordTagValue GetLongWordValue(TTiffTagID id, std::int32_t index) const;
    std::uint32_t GetLongWordValue(TTiffTagID id, std::int32_t index,
                                   std::uint32_t defaultValue) const;
    TLongIntTagValue GetLongIntValue(TTiffTagID id, std::int32_t index) const;
    std::int32_t GetLongIntValue(TTiffTagID id, std::int32_t index,
                                 std::int32_t defaultValue) const;
    TTiffLongWordFraction GetFractionValue(TTiffTagID id, std::int32_t index) const;
    TTiffLongWordFraction GetFractionValue(TTiffTagID id, std::int32_t index,
                                           TTiffLongWordFraction defaultValue) const;

    // ASCII tags: the text without one final NUL, blank or control byte.
    bool TryGetStringValue(TTiffTagID id, std::string& value) const;
    std::string GetStringValue(TTiffTagID id, const std::string& defaultValue = {}) const;
    bool TryGetWindowsStringValue(TTiffTagID id, std::string& value) const;
    std::string GetWindowsStringValue(TTiffTagID id, const std::string& defaultValue = {}) const;

    // "yyyy:mm:dd hh:nn:ss" in `mainID`, milliseconds from the sub-second tag
    // `subSecsID` (0 for none) of the owner's details section.
    TDateTimeTagValue GetDateTimeValue(TTiffTagID mainID, TTiffTagID subSecsID) const;
    // A missing value removes both tags.
    void SetDateTimeValue(TTiffTagID mainID, TTiffTagID subSecsID, TDateTimeTagValue value);

    // Typed setters: the tag takes the setter's type and grows to hold `index`.
    TExifTag& SetByteValue(TTiffTagID id, std::int32_t index, std::uint8_t value);
    TExifTag& SetWordValue(TTiffTagID id, std::int32_t index, std::uint16_t value);
    TExifTag& SetLongWordValue(TTiffTagID id, std::int32_t index, std::uint32_t value);
    // A missing value (0/0) removes the element when it is the last one, the
    // tag when it is the only one, else is stored.
    void SetFractionValue(TTiffTagID id, std::int32_t index, TTiffLongWordFraction value);
    void SetSignedFractionValue(TTiffTagID id, std::int32_t index, TTiffLongIntFraction value);
    // Empty text removes the tag.
    void SetStringValue(TTiffTagID id, const std::string& value);
    void SetWindowsStringValue(TTiffTagID id, const std::string& value);

    TExifSectionKindEx GetKind() const { return FKind; }
    TMetadataLoadErrors GetLoadErrors() const { return FLoadErrors; }
    void SetLoadErrors(TMetadataLoadErrors value) { FLoadErrors = value; }
    bool GetModified() const { return FModified; }
    void SetModified(bool value) { FModified = value; }
    TExifSectionOwner* GetOwner() const { return FOwner; }
    // HeaderOffset of the first entry of the directory last loaded; 0 when none.
    std::int64_t GetFirstTagHeaderOffset() const { return FFirstTagHeaderOffset; }
    TExifTag& GetTag(std::int32_t index) const; // EListError outside 0..Count-1

    TEnumerator GetTagEnumerator() const { return TEnumerator(FTagList); }
    // for (TExifTag& tag : section)
    TEnumeratorIterator<TEnumerator> begin() const {
        return TEnumeratorIterator<TEnumerator>(GetTagEnumerator());
    }
    std::default_sentinel_t end() const { return {}; }

    // ITiffDirectory
    std::unique_ptr<ITiffDirectoryEnumerator> GetEnumerator() override;
    std::int32_t GetIndex() const override;
    std::shared_ptr<ITiffDirectory> GetParent() const override;
    std::int32_t GetCount() const override { return static_cast<std::int32_t>(FTagList.size()); }
    std::shared_ptr<ITiffTag> FindTag(TTiffTagID id) override;
    bool TagExists(TTiffTagID id, TTiffDataTypes validDataTypes, std::int32_t minElementCount = 1,
                   std::int32_t maxElementCount = INT32_MAX) override;

protected:
    TExifSection(TExifSectionOwner* owner, TExifSectionKindEx kind, bool extendable);

    // A new zero-filled tag at its sorted place. ETagAlreadyExists when the ID
    // is present, EIllegalEditOfExifData in a section that is not extendable.
    TExifTag& Add(TTiffTagID id, TTiffDataType dataType, std::int32_t elementCount);
    TExifTag& AddOrUpdate(TTiffTagID id, TTiffDataType dataType, std::int32_t elementCount,
                          const void* data = nullptr);
    // Runs `edit` inside the owner's update bracket (just runs it without owner).
    template <typename TEdit> void InUpdateBracket(TEdit&& edit);

private:
    friend class TExifTag;

    // Reports a change: Modified, and the owner's Changed for a container's section.
    void Changed();
    void DeleteTag(const TExifTag& tag);
    std::size_t IndexOf(const TExifTag& tag) const;
    // The place of the first tag with a larger ID (the end when none).
    std::size_t SortedInsertPosition(TTiffTagID id) const;
    void TagIDChanged(const TExifTag& tag);
    // The owner's details section, or null without owner.
    TExifSection* DetailsSection() const;
    template <typename T>
    TExifTag& SetElement(TTiffTagID id, std::int32_t index, TTiffDataType type, T value);
    template <typename TFraction>
    void SetFractionElement(TTiffTagID id, std::int32_t index, TTiffDataType type, TFraction value);

    std::int64_t FFirstTagHeaderOffset = 0;
    TExifSectionKindEx FKind;
    TMetadataLoadErrors FLoadErrors;
    bool FModified = false;
    TExifSectionOwner* FOwner;
    TTagList FTagList;
    bool FExtendable;
};

// A section that may gain tags, change tag IDs and grow tag data.
class TExtendableExifSection : public TExifSection {
public:
    TExtendableExifSection(TExifSectionOwner* owner, TExifSectionKindEx kind)
        : TExifSection(owner, kind, true) {}
    TExtendableExifSection(TExifSectionOwner* owner, TExifSectionKind kind)
        : TExtendableExifSection(owner, ToKindEx(kind)) {}

    using TExifSection::Add;
    // Finds or adds the tag, then gives it the type, count and (when given) data.
    using TExifSection::AddOrUpdate;
    // The data is what `source` saves, its last element padded with zero bytes.
    TExifTag& AddOrUpdate(TTiffTagID id, TTiffDataType dataType, IStreamPersist& source);
    // Replaces the tags by copies of the source's (none: just clears).
    void Assign(const TExifSection* source);
    void CopyTags(const TExifSection& section);
};

template <typename TEdit> void TExifSection::InUpdateBracket(TEdit&& edit) {
    if (FOwner == nullptr) {
        edit();
        return;
    }
    FOwner->BeginUpdate();
    try {
        edit();
    } catch (...) {
        FOwner->EndUpdate();
        throw;
    }
    FOwner->EndUpdate();
}

} // namespace Kestrix::Exif
