// Sections: loading, the sorted tag list, lookup, removal, change reporting
// and the ITiffDirectory view.
#include "kestrix/exif/ExifSection.h"

#include "kestrix/exif/ExifErrors.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "kestrix/platform/Exceptions.h"
#include "kestrix/tiff/TiffErrors.h"
#include "kestrix/tiff/TiffParser.h"
#include "kestrix/tiff/TiffTagIDs.h"

#include <algorithm>
#include <array>

namespace Kestrix::Exif {

bool IsMetadataTagOfTiffFile(TTiffTagID id, TTiffDataType dataType) {
    static constexpr std::array<TTiffTagID, 20> anyType = {
        TagIDs::ttImageDescription,
        TagIDs::ttMake,
        TagIDs::ttModel,
        TagIDs::ttOrientation,
        TagIDs::ttXResolution,
        TagIDs::ttYResolution,
        TagIDs::ttResolutionUnit,
        TagIDs::ttSoftware,
        TagIDs::ttDateTime,
        TagIDs::ttArtist,
        TagIDs::ttWhitePoint,
        TagIDs::ttPrimaryChromaticities,
        TagIDs::ttYCbCrCoefficients,
        TagIDs::ttYCbCrPositioning,
        TagIDs::ttReferenceBlackWhite,
        TagIDs::ttCopyright,
        TagIDs::ttIPTC,
        TagIDs::ttExifOffset,
        TagIDs::ttGPSOffset,
        TagIDs::ttPrintIM,
    };
    // The 20 IDs above are checked by a linear scan, whatever their data type.
    if (std::find(anyType.begin(), anyType.end(), id) != anyType.end()) {
        return true;
    }
    // Both ends of the Windows string ID range are inclusive. These IDs, rating and padding count
    // as metadata only when stored as BYTE data. Any other type, or any ID outside every list,
    // makes the tag a structural one, which Load then drops.
    const bool byteOnly = id == TagIDs::ttRating || id == TagIDs::ttPadding ||
                          (id >= TagIDs::ttWindowsTitle && id <= TagIDs::ttWindowsSubject);
    return byteOnly && dataType == TTiffDataType::tdByte;
}

namespace {

// Adapts the section's own tag enumerator to ITiffDirectoryEnumerator. It keeps its own copy of
// the enumerator, so moving this view does not move any other enumerator over the same section.
class TSectionEnumeratorView final : public ITiffDirectoryEnumerator {
public:
    explicit TSectionEnumeratorView(TExifSection::TEnumerator enumerator)
        : FEnumerator(enumerator) {}
    // Each call wraps the tag at the current position through BorrowedView; the tag itself remains
    // in the section's list.
    std::shared_ptr<ITiffTag> Current() override {
        return BorrowedView<ITiffTag>(&FEnumerator.Current());
    }
    bool MoveNext() override { return FEnumerator.MoveNext(); }

private:
    TExifSection::TEnumerator FEnumerator;
};

} // namespace

// Worked case: tags [A, B, C], current B at index 1. If B is deleted, the list becomes [A, C] and
// slot 1 holds C, not B, so the index stays at 1 and C becomes current. Advancing anyway would
// skip C. While FCurrent is still null, the first call takes the tag at the starting index.
bool TExifSection::TEnumerator::MoveNext() {
    // Advance only past a current tag that is still in place: when it was
    // deleted, the next tag has moved into its slot.
    if (FCurrent != nullptr && FIndex < FTags->size() && (*FTags)[FIndex].get() == FCurrent) {
        ++FIndex;
    }
    // Past the end the call returns false and leaves FCurrent on the last tag it reported.
    if (FIndex < FTags->size()) {
        FCurrent = (*FTags)[FIndex].get();
        return true;
    }
    return false;
}

// Sections built this way are not extendable, so Add and any growth past a tag's loaded size are
// refused.
TExifSection::TExifSection(TExifSectionOwner* owner, TExifSectionKindEx kind)
    : TExifSection(owner, kind, false) {}

TExifSection::TExifSection(TExifSectionOwner* owner, TExifSectionKindEx kind, bool extendable)
    : FKind(kind), FOwner(owner), FExtendable(extendable) {}

TExifSection::~TExifSection() = default;

// Clear must run first: it resets FLoadErrors and deletes the old tags, and its deletions report
// changes. The directory's errors are therefore copied only after Clear, and FModified is reset at
// the very end.
void TExifSection::Load(const IFoundTiffDirectory& directory, bool fromTiffFile) {
    Clear();
    FLoadErrors = directory.GetLoadErrors();
    const TTiffTagInfoDynArray entries = directory.GetTagInfo();
    // Taken from the first entry in directory order, before the sort below; 0 when the directory
    // has no entries.
    FFirstTagHeaderOffset = entries.empty() ? 0 : entries.front().HeaderOffset;
    const std::shared_ptr<ITiffParser> parser = directory.GetParser();
    // Entries may share their data; what the tags may hold together is capped
    // by the bytes the structure's stream holds from its base on, so a small
    // file cannot inflate into a large load. A maker note is read with a base
    // before its own first byte: only its own bytes count then.
    std::int64_t dataBudget = std::max<std::int64_t>(
        0, parser->GetStream().GetSize() - std::max<std::int64_t>(0, parser->GetBasePosition()));
    // Only the general section of a TIFF file is filtered, because its directory also carries
    // image structure tags. Every other section, and every section of a non-TIFF source, keeps all
    // its entries.
    const bool filter = fromTiffFile && FKind == TExifSectionKind::esGeneral;
    for (const TTiffTagInfo& entry : entries) {
        if (filter && !IsMetadataTagOfTiffFile(entry.ID, entry.DataType)) {
            continue;
        }
        // Data of 4 bytes or less lives in the entry itself, so only larger data draws on the
        // budget. Example: with a budget of 800 bytes and two entries of 500 and 400 bytes, the
        // first leaves 300. The second then exceeds it, becomes malformed and records
        // leBadTagHeader.
        bool wellFormed = entry.IsWellFormed();
        if (wellFormed && entry.DataSize() > 4) {
            if (entry.DataSize() > dataBudget) {
                wellFormed = false;
                FLoadErrors.Include(TMetadataLoadError::leBadTagHeader);
            } else {
                dataBudget -= entry.DataSize();
            }
        }
        // A malformed entry still yields a tag, keeping its ID and original data offset, but with
        // UNDEFINED type and zero elements. It therefore has no data to read.
        std::unique_ptr<TExifTag> tag(
            new TExifTag(this, entry.ID, wellFormed ? entry.DataType : TTiffDataType::tdUndefined,
                         wellFormed ? entry.ElementCount : 0));
        tag->FOriginalDataOffset = entry.DataOffset;
        tag->FWellFormed = wellFormed;
        if (tag->GetDataSize() > 0) {
            parser->LoadTagData(entry, tag->FData.GetMutableBytes());
        }
        FTagList.push_back(std::move(tag));
    }
    // A stable sort keeps duplicate IDs in file order. Find and Remove reach the first of them.
    std::stable_sort(FTagList.begin(), FTagList.end(),
                     [](const auto& a, const auto& b) { return a->FID < b->FID; });
    FModified = false;
}

// Tags are deleted one at a time from the back through DeleteTag, so each deletion goes through
// the same change reporting and maker-note reset as a single delete.
void TExifSection::Clear() {
    FLoadErrors = {};
    FFirstTagHeaderOffset = 0;
    InUpdateBracket([this] {
        while (!FTagList.empty()) {
            DeleteTag(*FTagList.back());
        }
    });
}

// The scan relies on the list being sorted by ID and stops at the first tag whose ID is not
// smaller. Example: with IDs [0x010F, 0x0110, 0x0132], looking up 0x0111 stops at 0x0132 and
// returns nullptr. With duplicates, the first one is returned.
TExifTag* TExifSection::Find(TTiffTagID id) const {
    for (const auto& tag : FTagList) {
        if (tag->FID >= id) {
            return tag->FID == id ? tag.get() : nullptr;
        }
    }
    return nullptr;
}

bool TExifSection::Find(TTiffTagID id, TExifTag*& tag) const {
    tag = Find(id);
    return tag != nullptr;
}

// Only the first tag with a duplicated ID is removed.
bool TExifSection::Remove(TTiffTagID id) {
    TExifTag* const tag = Find(id);
    if (tag == nullptr) {
        return false;
    }
    DeleteTag(*tag);
    return true;
}

void TExifSection::Remove(std::span<const TTiffTagID> ids) {
    InUpdateBracket([&] {
        // Walking backwards means erasing slot i cannot shift slots still to be visited. Every tag
        // with a listed ID goes, duplicates included.
        for (std::size_t i = FTagList.size(); i-- > 0;) {
            if (std::find(ids.begin(), ids.end(), FTagList[i]->FID) != ids.end()) {
                DeleteTag(*FTagList[i]);
            }
        }
    });
}

// Removes just the first tag that IsPadding accepts, even if there are several.
bool TExifSection::RemovePaddingTag() {
    for (const auto& tag : FTagList) {
        if (tag->IsPadding()) {
            DeleteTag(*tag);
            return true;
        }
    }
    return false;
}

TExifTag& TExifSection::GetTag(std::int32_t index) const {
    if (index < 0 || index >= GetCount()) {
        throw EListError(index);
    }
    return *FTagList[static_cast<std::size_t>(index)];
}

// User-defined sections mark themselves modified but do not report the change to the owner.
void TExifSection::Changed() {
    FModified = true;
    if (FOwner != nullptr && FKind != TExifSectionKindEx::esUserDefined) {
        FOwner->Changed(this);
    }
}

// Returns FTagList.size() when the tag is not in this section; callers test for that value.
std::size_t TExifSection::IndexOf(const TExifTag& tag) const {
    const auto found = std::find_if(FTagList.begin(), FTagList.end(),
                                    [&](const auto& item) { return item.get() == &tag; });
    return static_cast<std::size_t>(found - FTagList.begin());
}

void TExifSection::DeleteTag(const TExifTag& tag) {
    const std::size_t index = IndexOf(tag);
    if (index == FTagList.size()) {
        return;
    }
    // Read before the erase, because erasing destroys the tag and leaves `tag` dangling.
    const bool makerNote = FKind == TExifSectionKind::esDetails && tag.FID == TagIDs::ttMakerNote;
    FTagList.erase(FTagList.begin() + static_cast<std::ptrdiff_t>(index));
    Changed();
    if (makerNote && FOwner != nullptr) {
        FOwner->ResetMakerNoteType();
    }
}

// The position lies after any tags with an equal ID, so a newcomer follows existing duplicates.
// Example: for IDs [1, 3, 3, 5] and id 3 the result is 3.
std::size_t TExifSection::SortedInsertPosition(TTiffTagID id) const {
    const auto at = std::find_if(FTagList.begin(), FTagList.end(),
                                 [id](const auto& tag) { return tag->FID > id; });
    return static_cast<std::size_t>(at - FTagList.begin());
}

// SetID calls this after FID already holds the new ID. The tag is taken out of the list and
// reinserted at its sorted place, which keeps Find's early stop valid. The tag must belong to this
// section.
void TExifSection::TagIDChanged(const TExifTag& tag) {
    const std::size_t index = IndexOf(tag);
    std::unique_ptr<TExifTag> moved = std::move(FTagList[index]);
    FTagList.erase(FTagList.begin() + static_cast<std::ptrdiff_t>(index));
    const std::size_t position = SortedInsertPosition(moved->FID);
    FTagList.insert(FTagList.begin() + static_cast<std::ptrdiff_t>(position), std::move(moved));
}

// Add is refused for non-extendable sections and for IDs already present. The returned reference
// stays valid until the tag is deleted.
TExifTag& TExifSection::Add(TTiffTagID id, TTiffDataType dataType, std::int32_t elementCount) {
    if (!FExtendable) {
        throw EIllegalEditOfExifData();
    }
    if (Find(id) != nullptr) {
        throw ETagAlreadyExists(id);
    }
    std::unique_ptr<TExifTag> tag(new TExifTag(this, id, dataType, elementCount));
    // The reference is taken before ownership moves into the list.
    TExifTag& added = *tag;
    FTagList.insert(FTagList.begin() + static_cast<std::ptrdiff_t>(SortedInsertPosition(id)),
                    std::move(tag));
    Changed();
    return added;
}

// An existing tag is retyped, resized and overwritten. A missing one is created by Add, which
// throws for non-extendable sections, and then receives the data.
TExifTag& TExifSection::AddOrUpdate(TTiffTagID id, TTiffDataType dataType,
                                    std::int32_t elementCount, const void* data) {
    TExifTag* tag = Find(id);
    if (tag == nullptr) {
        tag = &Add(id, dataType, elementCount);
    }
    tag->UpdateData(dataType, elementCount, data);
    return *tag;
}

TExifSection* TExifSection::DetailsSection() const {
    return FOwner == nullptr ? nullptr : &FOwner->GetSection(TExifSectionKind::esDetails);
}

std::unique_ptr<ITiffDirectoryEnumerator> TExifSection::GetEnumerator() {
    return std::make_unique<TSectionEnumeratorView>(GetTagEnumerator());
}

// The details, interop and GPS sections report the ID of the tag that points to them. The general
// section reports 0 and the thumbnail section 1; every other kind reports -1.
std::int32_t TExifSection::GetIndex() const {
    switch (FKind) {
    case TExifSectionKindEx::esGeneral:
        return 0;
    case TExifSectionKindEx::esDetails:
        return TagIDs::ttExifOffset;
    case TExifSectionKindEx::esInterop:
        return TagIDs::ttInteropOffset;
    case TExifSectionKindEx::esGPS:
        return TagIDs::ttGPSOffset;
    case TExifSectionKindEx::esThumbnail:
        return 1;
    default:
        return -1;
    }
}

// Details and GPS hang off the general section, and interop and the maker note off details. Any
// other kind, or a section without an owner, has no parent.
std::shared_ptr<ITiffDirectory> TExifSection::GetParent() const {
    if (FOwner == nullptr) {
        return nullptr;
    }
    switch (FKind) {
    case TExifSectionKindEx::esDetails:
    case TExifSectionKindEx::esGPS:
        return BorrowedView<ITiffDirectory>(&FOwner->GetSection(TExifSectionKind::esGeneral));
    case TExifSectionKindEx::esInterop:
    case TExifSectionKindEx::esMakerNote:
        return BorrowedView<ITiffDirectory>(&FOwner->GetSection(TExifSectionKind::esDetails));
    default:
        return nullptr;
    }
}

std::shared_ptr<ITiffTag> TExifSection::FindTag(TTiffTagID id) {
    TExifTag* const tag = Find(id);
    return tag == nullptr ? nullptr : BorrowedView<ITiffTag>(tag);
}

// The element count range is inclusive at both ends.
bool TExifSection::TagExists(TTiffTagID id, TTiffDataTypes validDataTypes,
                             std::int32_t minElementCount, std::int32_t maxElementCount) {
    const TExifTag* const tag = Find(id);
    return tag != nullptr && validDataTypes.Contains(tag->FDataType) &&
           tag->FElementCount >= minElementCount && tag->FElementCount <= maxElementCount;
}

} // namespace Kestrix::Exif
