/*
 * Holds IPTC data as a fixed array of sections, one per record ID from 1. A block given to
 * SetDataToLazyLoad is parsed only when sections are first needed, and SaveToStream copies it
 * unchanged if that never happens. Whether text is UTF-8 comes from the envelope's coded character
 * set on load and is written back to it on save.
 */
#include "kestrix/iptc/IPTCData.h"

#include "IPTCResources.h"
#include "kestrix/iim/IIMDatasets.h"
#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/Text.h"
#include "kestrix/tiff/TiffTagIDs.h"

#include <utility>

namespace Kestrix::Exif {

TIPTCSection& TIPTCData::TEnumerator::operator*() const {
    return FSource->GetSection(static_cast<TIPTCSectionID>(FCurrentID));
}

// Section ID `id` lives at index id - 1.
TIPTCData::TIPTCData() : FTiffRewriteCallback(std::make_unique<TIPTCTiffRewriteCallback>(*this)) {
    for (TIPTCSectionID id = 1; id <= FSections.size(); ++id) {
        FSections[id - 1] = std::make_unique<TIPTCSection>(this, id);
    }
}

TIPTCData::~TIPTCData() = default;

void TIPTCData::Clear() {
    FLoadErrors = {};
    FDataToLazyLoad.reset();
    for (const auto& section : FSections) {
        section->Clear();
    }
}

// A pending block counts as not empty without being parsed.
bool TIPTCData::Empty() const {
    if (FDataToLazyLoad) {
        return false;
    }
    return std::all_of(FSections.begin(), FSections.end(),
                       [](const auto& section) { return section->Count() == 0; });
}

// A pending block counts as unmodified.
bool TIPTCData::GetModified() const {
    if (FDataToLazyLoad) {
        return false;
    }
    return std::any_of(FSections.begin(), FSections.end(),
                       [](const auto& section) { return section->GetModified(); });
}

void TIPTCData::SetModified(bool value) {
    CompleteDeferredLoad();
    for (const auto& section : FSections) {
        section->SetModified(value);
    }
}

// Setting the same block again does nothing; any other value clears every section first.
void TIPTCData::SetDataToLazyLoad(std::shared_ptr<IMetadataBlock> value) {
    if (value == FDataToLazyLoad) {
        return;
    }
    Clear();
    FDataToLazyLoad = std::move(value);
}

// The local keeps the block alive during the load, and rewinding to 0 makes parsing start at the
// block's first byte whatever position earlier reads left.
void TIPTCData::CompleteDeferredLoad() const {
    if (!FDataToLazyLoad) {
        return;
    }
    // Taken first so that the load below does not come back here.
    const std::shared_ptr<IMetadataBlock> block = std::move(FDataToLazyLoad);
    FDataToLazyLoad.reset();
    TStream& data = block->GetData();
    data.SetPosition(0);
    Self().LoadFromStream(data);
}

bool TIPTCData::GetUTF8Encoded() {
    CompleteDeferredLoad();
    return FUTF8Encoded;
}

// Texts are read while the flag still holds its old value, then written raw: unchanged for UTF-8,
// through UTF8ToAnsi otherwise. Numeric tags keep their bytes.
void TIPTCData::SetUTF8Encoded(bool value) {
    CompleteDeferredLoad();
    if (value == FUTF8Encoded) {
        return;
    }
    std::vector<std::pair<TIPTCTag*, std::string>> texts;
    for (const auto& section : FSections) {
        for (TIPTCTag& tag : *section) {
            if (!tag.IsNumeric()) {
                texts.emplace_back(&tag, tag.ReadString());
            }
        }
    }
    FUTF8Encoded = value;
    // Encoded here rather than by WriteString, which could ask to switch back.
    for (const auto& [tag, text] : texts) {
        tag->WriteRawString(value ? text : UTF8ToAnsi(text));
    }
}

bool TIPTCData::SwitchToUTF8() {
    SetUTF8Encoded(true);
    return true;
}

// The range check comes first, so a bad ID throws without starting a deferred load.
TIPTCSection& TIPTCData::GetSection(TIPTCSectionID id) const {
    if (id < 1 || id > FSections.size()) {
        throw ERangeError();
    }
    CompleteDeferredLoad();
    return *FSections[id - 1];
}

TIPTCData::TEnumerator TIPTCData::begin() const {
    CompleteDeferredLoad();
    return TEnumerator(this, IPTCEnvelopeRecord);
}

// The flag starts from FAlwaysAssumeUTF8Encoding; a UTF-8 marker in the envelope sets it. A
// section is flagged sorted only when its IDs never decrease: 5, 25, 25, 80 is sorted, 25, 5 is
// not.
void TIPTCData::LoadFromStream(TStream& stream) {
    Clear();
    FUTF8Encoded = FAlwaysAssumeUTF8Encoding;
    AddFromStream(stream);
    for (const auto& section : FSections) {
        section->SetModified(false);
        bool sorted = true;
        for (int i = 1; i < section->Count() && sorted; ++i) {
            sorted = section->GetTag(i - 1).GetID() <= section->GetTag(i).GetID();
        }
        section->SetDefinitelySorted(sorted);
    }
}

// Reads until no further header fits. When reading a dataset's data throws, its appended tag is
// deleted and the error passed on; earlier datasets stay.
void TIPTCData::AddFromStream(TStream& stream) {
    CompleteDeferredLoad();
    TIPTCTagInfo info;
    while (TryReadIIMDatasetHeader(stream, info)) {
        TIPTCSection& section = *FSections[info.SectionID - 1];
        TIPTCTag& tag = section.Append(info.TagID);
        try {
            tag.UpdateData(info.DataSize, stream);
        } catch (...) {
            tag.Delete();
            throw;
        }
        if (info.SectionID == IPTCEnvelopeRecord && info.TagID == IPTCTags::CodedCharacterSet &&
            tag.ReadUTF8String() == IPTCUTF8Marker) {
            FUTF8Encoded = true;
        }
    }
}

namespace {

bool IsUTF8Marker(const TIPTCTag* tag) {
    return tag != nullptr && tag->ReadUTF8String() == IPTCUTF8Marker;
}

} // namespace

// Without a pending block, the coded character set is set to the UTF-8 marker when the flag is on,
// or deleted only when it holds that marker and the flag is off; other values stay. Sections are
// written in ID order.
void TIPTCData::SaveToStream(TStream& stream) {
    if (FDataToLazyLoad) {
        TStream& data = FDataToLazyLoad->GetData();
        data.SetPosition(0);
        stream.CopyFrom(data, data.GetSize());
        return;
    }
    TIPTCSection& envelope = *FSections[IPTCEnvelopeRecord - 1];
    if (FUTF8Encoded) {
        const auto* marker = reinterpret_cast<const std::uint8_t*>(IPTCUTF8Marker.data());
        envelope.AddOrUpdate(IPTCTags::CodedCharacterSet, {marker, IPTCUTF8Marker.size()});
    } else if (TIPTCTag* first = envelope.Find(IPTCTags::CodedCharacterSet); IsUTF8Marker(first)) {
        first->Delete();
    }
    for (const auto& section : FSections) {
        WriteIIMDatasets(stream, *section);
    }
}

void TIPTCData::SortTags() {
    CompleteDeferredLoad();
    for (const auto& section : FSections) {
        section->Sort();
    }
}

// Assigning to itself does nothing and null clears. A pending source shares its block, so neither
// side parses it here.
void TIPTCData::Assign(const TIPTCData* source) {
    if (source == this) {
        return;
    }
    if (source == nullptr) {
        Clear();
        return;
    }
    if (source->FDataToLazyLoad) {
        SetDataToLazyLoad(source->FDataToLazyLoad);
        return;
    }
    FDataToLazyLoad.reset();
    // The bytes are copied as they are, so they keep meaning what they meant
    // only under the source's encoding.
    FUTF8Encoded = source->FUTF8Encoded;
    // Tags are appended in the source's order with their raw bytes.
    for (TIPTCSectionID id = 1; id <= FSections.size(); ++id) {
        TIPTCSection& dest = *FSections[id - 1];
        dest.Clear();
        for (const TIPTCTag& tag : *source->FSections[id - 1]) {
            dest.Add(tag.GetID()).UpdateData(tag.GetBytes());
        }
    }
}

} // namespace Kestrix::Exif
