// The container: settings, update bracket and change notification, the maker
// note's interpreter, the thumbnail, clearing and emptiness.
#include "kestrix/exif/ExifData.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "kestrix/tiff/TiffTagIDs.h"

namespace Kestrix::Exif {

namespace {

// The kinds are numbered from 1, so subtracting 1 gives the slot in FSections.
constexpr std::size_t SectionIndex(TExifSectionKind kind) {
    return static_cast<std::size_t>(kind) - 1;
}

// The constructor fills one FSections slot for each kind listed here.
constexpr TExifSectionKind AllKinds[] = {
    TExifSectionKind::esGeneral, TExifSectionKind::esDetails,   TExifSectionKind::esInterop,
    TExifSectionKind::esGPS,     TExifSectionKind::esThumbnail, TExifSectionKind::esMakerNote,
};

} // namespace

// The first call succeeds without moving, so the starting section is visited too. Later calls step
// to the next kind number and stop after esMakerNote.
bool TCustomExifData::TEnumerator::MoveNext() {
    if (!FDoneFirst) {
        FDoneFirst = true;
        return true;
    }
    if (FSection == TExifSectionKind::esMakerNote) {
        return false;
    }
    FSection = static_cast<TExifSectionKind>(static_cast<int>(FSection) + 1);
    return true;
}

TCustomExifData::TCustomExifData() : TCustomExifData(false) {}

TCustomExifData::TCustomExifData(bool extendableSections)
    : FEmbeddedIPTC(std::make_unique<TIPTCData>()),
      FMakerNoteType(MakerNoteClassOf<TUnrecognizedMakerNote>()),
      FXMPPacket(std::make_unique<TContainedXMPPacket>()),
      FFlash(std::make_unique<TExifFlashInfo>(*this)),
      FExifVersion(std::make_unique<TExifVersion>(*this)),
      FFlashPixVersion(std::make_unique<TFlashPixVersion>(*this)),
      FGPSVersion(std::make_unique<TGPSVersion>(*this)),
      FInteropVersion(std::make_unique<TInteropVersion>(*this)),
      FResolution(std::make_unique<TImageResolution>(*this)),
      FThumbnailResolution(std::make_unique<TThumbnailResolution>(*this)),
      FFocalPlaneResolution(std::make_unique<TFocalPlaneResolution>(*this)),
      FISOSpeedRatings(std::make_unique<TISOSpeedRatings>(*this)),
      FGPSLatitude(std::make_unique<TGPSLatitude>(*this, TagIDs::ttGPSLatitude, "GPSLatitude")),
      FGPSLongitude(std::make_unique<TGPSLongitude>(*this, TagIDs::ttGPSLongitude, "GPSLongitude")),
      FGPSDestLatitude(
          std::make_unique<TGPSLatitude>(*this, TagIDs::ttGPSDestLatitude, "GPSDestLatitude")),
      FGPSDestLongitude(
          std::make_unique<TGPSLongitude>(*this, TagIDs::ttGPSDestLongitude, "GPSDestLongitude")) {
    // extendableSections picks the section class for every slot alike.
    for (const TExifSectionKind kind : AllKinds) {
        FSections[SectionIndex(kind)] = extendableSections
                                            ? std::make_unique<TExtendableExifSection>(this, kind)
                                            : std::make_unique<TExifSection>(this, kind);
    }
    SetXMPWritePolicy(TXMPWritePolicy::xwUpdateIfExists);
}

// A count this large sends every later Changed into its deferring branch, which only sets a flag.
TCustomExifData::~TCustomExifData() {
    // Nothing torn down from here on reports a change.
    FUpdateCount = 1000;
    FOnChange = nullptr;
    // The thumbnail's OnChange callback captures this, so it is removed before the members go.
    WatchThumbnail(false);
    FMakerNoteValue.reset();
}

TXMPWritePolicy TCustomExifData::GetXMPWritePolicy() const {
    return FXMPPacket->GetUpdatePolicy();
}

void TCustomExifData::SetXMPWritePolicy(TXMPWritePolicy value) {
    FXMPPacket->SetUpdatePolicy(value);
}

// Setting the same endianness again notifies nothing.
void TCustomExifData::SetEndianness(TEndianness value) {
    if (value != FEndianness) {
        FEndianness = value;
        Changed(nullptr);
    }
}

// Brackets nest. Only the call that brings the count from 1 to 0 delivers the deferred
// notification, once: two changes inside a bracket give one FOnChange call.
void TCustomExifData::EndUpdate() {
    const bool outermost = FUpdateCount == 1;
    --FUpdateCount;
    if (outermost && FChangedWhileUpdating) {
        FChangedWhileUpdating = false;
        Changed(nullptr);
    }
}

// Inside an update bracket the change is only recorded. Outside one, the container is marked
// modified and FOnChange runs.
void TCustomExifData::Changed(TExifSection*) {
    if (FUpdateCount > 0) {
        FChangedWhileUpdating = true;
        return;
    }
    FModified = true;
    if (FOnChange) {
        FOnChange(*this);
    }
}

// Setting true goes through Changed, so it is deferred inside a bracket. Setting false clears the
// flag without notifying.
void TCustomExifData::SetModified(bool value) {
    if (value) {
        Changed(nullptr);
    } else {
        FModified = false;
    }
}

// A recognized maker-note type is interpreted before the section is handed out, so the section
// then holds the tags read from it.
TExifSection& TCustomExifData::GetSection(TExifSectionKind kind) {
    if (kind == TExifSectionKind::esMakerNote &&
        FMakerNoteType != MakerNoteClassOf<TUnrecognizedMakerNote>()) {
        GetMakerNote();
    }
    return *FSections[SectionIndex(kind)];
}

// The interpreter is built on first use and kept until ResetMakerNoteType drops it.
TExifMakerNote& TCustomExifData::GetMakerNote() {
    if (!FMakerNoteValue) {
        InterpretMakerNote();
    }
    return *FMakerNoteValue;
}

void TCustomExifData::InterpretMakerNote() {
    TExifSection& section = *FSections[SectionIndex(TExifSectionKind::esMakerNote)];
    const TExifTag* const tag =
        FSections[SectionIndex(TExifSectionKind::esDetails)]->Find(TagIDs::ttMakerNote);
    // Reading the maker note changes what the section shows, not the data: the
    // container is not modified by it, and nothing is notified.
    const bool changedBefore = FChangedWhileUpdating;
    const bool modifiedBefore = FModified;
    // The guard runs even when an exception escapes. It restores the deferred flag before
    // EndUpdate, so changes made while interpreting never fire. It restores FModified after
    // EndUpdate, because a change deferred earlier may still be delivered there.
    BeginUpdate();
    struct TGuard {
        TCustomExifData& Self;
        bool ChangedBefore;
        bool ModifiedBefore;
        ~TGuard() {
            Self.FChangedWhileUpdating = ChangedBefore;
            Self.EndUpdate();
            Self.FModified = ModifiedBefore;
        }
    } guard{*this, changedBefore, modifiedBefore};
    std::unique_ptr<TExifMakerNote> value;
    try {
        // Without a MakerNote tag, value stays empty and the unrecognized interpreter is used
        // below.
        if (tag != nullptr) {
            value = FMakerNoteType->Create(section, *tag, FMakerNoteFormat);
        }
    } catch (const Exception&) {
        // Bytes no directory can be read from stay in the tag as they are.
        value.reset();
        // The section is emptied and marked leBadOffset, and the type falls back to unrecognized,
        // so GetSection does not try to interpret again.
        section.Clear();
        section.SetLoadErrors({TMetadataLoadError::leBadOffset});
        FMakerNoteType = MakerNoteClassOf<TUnrecognizedMakerNote>();
    }
    // A headerless maker note from which no tag could be read is treated as unrecognized.
    if (FMakerNoteType == MakerNoteClassOf<THeaderlessMakerNote>() && section.GetCount() == 0) {
        FMakerNoteType = MakerNoteClassOf<TUnrecognizedMakerNote>();
        value.reset();
    }
    if (!value) {
        // Some interpreter is always in place after this method.
        value = MakerNoteClassOf<TUnrecognizedMakerNote>()->Create(section);
    }
    // Filling the section while reading must not leave it marked as edited.
    section.SetModified(false);
    FMakerNoteValue = std::move(value);
}

// Without a MakerNote tag, the type chosen earlier stays as it is.
void TCustomExifData::ChooseMakerNoteType() {
    const TExifTag* const tag =
        FSections[SectionIndex(TExifSectionKind::esDetails)]->Find(TagIDs::ttMakerNote);
    if (tag == nullptr) {
        return;
    }
    FMakerNoteType = MakerNoteRegistry::Choose(*tag, FEndianness, FMakerNoteFormat);
}

// The next GetMakerNote interprets the maker note again, as unrecognized until a type is chosen.
void TCustomExifData::ResetMakerNoteType() {
    FMakerNoteType = MakerNoteClassOf<TUnrecognizedMakerNote>();
    FMakerNoteFormat = {};
    FMakerNoteValue.reset();
}

bool TCustomExifData::HasMakerNote() const {
    return FSections[SectionIndex(TExifSectionKind::esDetails)]->TagExists(
        TagIDs::ttMakerNote, {TTiffDataType::tdUndefined}, 5, INT32_MAX);
}

bool TCustomExifData::HasThumbnail() const {
    return FThumbnailOrNil && !FThumbnailOrNil->Empty();
}

// The container is empty only when no section holds a tag and there is no thumbnail, or only an
// empty one.
bool TCustomExifData::Empty() const {
    for (const auto& section : FSections) {
        if (section->GetCount() > 0) {
            return false;
        }
    }
    return !HasThumbnail();
}

// The bracket turns the many clears into at most one notification. The catch ends the bracket
// before rethrowing, so the update count stays balanced.
void TCustomExifData::Clear(bool xmpPacketToo) {
    BeginUpdate();
    try {
        FreeThumbnail();
        ResetMakerNoteType();
        FLoadedBlockSize = 0;
        FThumbnailStrips.clear();
        FMakerNoteBlocks.clear();
        FMakerNoteBlocksOffset = 0;
        for (const auto& section : FSections) {
            section->Clear();
        }
        // The XMP packet survives a clear unless xmpPacketToo is set.
        if (xmpPacketToo) {
            FXMPPacket->Clear();
            FXMPFromBlock.reset();
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// A new thumbnail is hooked up at once, so later edits to it mark the container modified.
TJPEGImage& TCustomExifData::EnsureThumbnail() {
    if (!FThumbnailOrNil) {
        FThumbnailOrNil = std::make_unique<TJPEGImage>();
        WatchThumbnail(true);
    }
    return *FThumbnailOrNil;
}

// The callback is detached before the image is destroyed, and its removal counts as a change.
void TCustomExifData::FreeThumbnail() {
    if (FThumbnailOrNil) {
        WatchThumbnail(false);
        FThumbnailOrNil.reset();
        Changed(nullptr);
    }
}

void TCustomExifData::WatchThumbnail(bool watch) {
    if (!FThumbnailOrNil) {
        return;
    }
    if (watch) {
        FThumbnailOrNil->SetOnChange([this](TJPEGImage& sender) { ThumbnailChanged(sender); });
    } else {
        FThumbnailOrNil->SetOnChange(nullptr);
    }
}

// Any thumbnail change marks the container modified, but only the current thumbnail updates the
// tags. When IFD1 already has a width or height tag, both are set from the image and truncated to
// 16 bits, so a width of 70000 is stored as 4464.
void TCustomExifData::ThumbnailChanged(TJPEGImage& sender) {
    SetModified(true);
    if (&sender != FThumbnailOrNil.get()) {
        return;
    }
    TExifSection& thumbnail = *FSections[SectionIndex(TExifSectionKind::esThumbnail)];
    if (thumbnail.Find(TagIDs::ttImageWidth) != nullptr ||
        thumbnail.Find(TagIDs::ttImageHeight) != nullptr) {
        // The bracket makes the two writes a single notification.
        BeginUpdate();
        try {
            thumbnail.SetWordValue(TagIDs::ttImageWidth, 0,
                                   static_cast<std::uint16_t>(sender.GetWidth()));
            thumbnail.SetWordValue(TagIDs::ttImageHeight, 0,
                                   static_cast<std::uint16_t>(sender.GetHeight()));
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
    }
}

// Registration goes to MakerNoteRegistry, not to this instance, so it affects type choice for
// every container.
void TCustomExifData::RegisterMakerNoteType(TExifMakerNoteClass makerNoteClass,
                                            TMakerNoteTypePriority priority) {
    MakerNoteRegistry::Register(makerNoteClass, priority);
}

void TCustomExifData::RegisterMakerNoteTypes(std::span<const TExifMakerNoteClass> classes,
                                             TMakerNoteTypePriority priority) {
    for (const TExifMakerNoteClass makerNoteClass : classes) {
        MakerNoteRegistry::Register(makerNoteClass, priority);
    }
}

void TCustomExifData::UnregisterMakerNoteType(TExifMakerNoteClass makerNoteClass) {
    MakerNoteRegistry::Unregister(makerNoteClass);
}

} // namespace Kestrix::Exif
