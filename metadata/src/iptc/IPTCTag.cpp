/*
 * Holds one IPTC tag: its ID, its raw data bytes and a link to the owning TIPTCSection, which
 * supplies the tag's index, deletion, numeric typing and text encoding. The public setters end in
 * Changed, which marks the section modified and, for an ID change, clears its sorted flag. Text
 * goes through ReadString and WriteString, which pick UTF-8 or the legacy ANSI code page from the
 * section's owner. GetAsString and SetAsString treat numeric tags as big-endian integers.
 */
#include "kestrix/iptc/IPTCTag.h"

#include "kestrix/base/ByteText.h"
#include "kestrix/iptc/IPTCSection.h"
#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/Text.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Kestrix::Exif {

void TIPTCTag::Delete() {
    if (FSection) {
        FSection->Delete(GetIndex());
    }
}

void TIPTCTag::Assign(const TIPTCTag* source) {
    // A null source empties the data but keeps this tag's ID.
    if (!source) {
        SetDataSize(0);
        return;
    }
    // Assigning from itself does nothing and raises no Changed.
    if (source == this) {
        return;
    }
    // SetID notifies only when the ID differs; UpdateData always notifies.
    SetID(source->FID);
    UpdateData(source->GetBytes());
}

void TIPTCTag::Changed(TChangeType type) {
    if (!FSection) {
        return;
    }
    FSection->FModified = true;
    // Only an ID change can break the section's order; data changes leave the sorted flag alone.
    if (type == TChangeType::ctID) {
        FSection->FDefinitelySorted = false;
    }
}

void TIPTCTag::SetID(TIPTCTagID id) {
    if (id != FID) {
        FID = id;
        Changed(TChangeType::ctID);
    }
}

// Sends no Changed, so callers must notify. Growing appends zero bytes.
void TIPTCTag::Resize(std::int32_t newDataSize) {
    if (newDataSize < 0) {
        throw ERangeError();
    }
    FData.resize(static_cast<std::size_t>(newDataSize));
}

void TIPTCTag::SetDataSize(std::int32_t newDataSize) {
    // An unchanged size neither resizes nor notifies.
    if (newDataSize != GetDataSize()) {
        Resize(newDataSize);
        Changed(TChangeType::ctData);
    }
}

int TIPTCTag::GetIndex() const {
    // A tag with no section reports -1.
    return FSection ? FSection->IndexOf(*this) : -1;
}

void TIPTCTag::SetIndex(int newIndex) {
    if (FSection) {
        FSection->Move(GetIndex(), newIndex);
    }
}

bool TIPTCTag::IsNumeric() const {
    // Whether a tag is numeric depends on the section ID and the tag ID together, so a tag with no
    // section is never numeric.
    return FSection && IsNumericIPTCTag(FSection->GetID(), FID);
}

void TIPTCTag::UpdateDataInPlace(const void* buffer) {
    // The buffer must hold GetDataSize() bytes. With empty data nothing is copied, but Changed
    // still fires.
    if (!FData.empty()) {
        std::memcpy(FData.data(), buffer, FData.size());
    }
    Changed(TChangeType::ctData);
}

void TIPTCTag::UpdateData(std::int32_t newDataSize, const void* buffer) {
    Resize(newDataSize);
    UpdateDataInPlace(buffer);
}

void TIPTCTag::UpdateData(std::span<const std::uint8_t> bytes) {
    FData.assign(bytes.begin(), bytes.end());
    Changed(TChangeType::ctData);
}

void TIPTCTag::UpdateData(std::int32_t newDataSize, TStream& source) {
    // Checked before allocating, so a hostile length cannot inflate memory.
    if (newDataSize < 0 || newDataSize > source.BytesLeft()) {
        throw EReadError();
    }
    // Reads into a temporary so FData stays untouched if ReadBuffer throws.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(newDataSize));
    source.ReadBuffer(bytes.data(), bytes.size());
    FData = std::move(bytes);
    Changed(TChangeType::ctData);
}

namespace {

// UTF-8 applies only when the tag has a section, the section has an owner, and that owner reports
// UTF-8.
bool OwnerWantsUTF8(const TIPTCSection* section) {
    return section && section->GetOwner() && section->GetOwner()->GetUTF8Encoded();
}

} // namespace

std::string TIPTCTag::ReadString() const {
    if (OwnerWantsUTF8(FSection)) {
        return UTF8BytesToText(FData.data(), FData.size());
    }
    // Legacy bytes are converted from the ANSI code page, so callers always receive UTF-8.
    return AnsiToUTF8({reinterpret_cast<const char*>(FData.data()), FData.size()});
}

void TIPTCTag::WriteRawString(std::string_view bytes) {
    FData.assign(bytes.begin(), bytes.end());
    Changed(TChangeType::ctData);
}

// Without UTF-8, the text goes out as ANSI when that loses nothing. Otherwise the owner is asked
// to switch to UTF-8.
void TIPTCTag::WriteString(std::string_view text) {
    if (!OwnerWantsUTF8(FSection)) {
        const std::string legacy = UTF8ToAnsi(text);
        // Bytes that are no text at all are no reason to change the encoding.
        const bool fits = AnsiToUTF8(legacy) == text || !IsValidUTF8(text);
        // If there is no owner or the switch is refused, the lossy ANSI bytes are written anyway.
        // A successful switch falls through and stores the UTF-8 text.
        if (fits || !FSection || !FSection->GetOwner() || !FSection->GetOwner()->SwitchToUTF8()) {
            WriteRawString(legacy);
            return;
        }
    }
    WriteRawString(text);
}

std::string TIPTCTag::GetAsString() const {
    if (IsNumeric()) {
        // Numeric tags of any size other than 1, 2 or 4 bytes fall back to text.
        switch (FData.size()) {
        case 1:
            return std::to_string(FData[0]);
        case 2:
            // For example, bytes 01 2C give "300".
            return std::to_string((FData[0] << 8) | FData[1]);
        case 4: {
            const std::uint32_t value = (std::uint32_t{FData[0]} << 24) |
                                        (std::uint32_t{FData[1]} << 16) |
                                        (std::uint32_t{FData[2]} << 8) | FData[3];
            // Four bytes are read as signed, so FF FF FF FF gives "-1"; two bytes are unsigned.
            return std::to_string(static_cast<std::int32_t>(value));
        }
        default:
            break;
        }
    }
    return ReadString();
}

void TIPTCTag::SetAsString(const std::string& value) {
    if (!IsNumeric()) {
        WriteString(value);
        return;
    }
    // Always stores two bytes, whatever the old size, and the number wraps modulo 65536. For
    // example, "70000" becomes 4464 and is stored as bytes 11 70.
    const auto number = static_cast<std::uint16_t>(StrToInt(value));
    const std::array<std::uint8_t, 2> bytes = {static_cast<std::uint8_t>(number >> 8),
                                               static_cast<std::uint8_t>(number)};
    UpdateData(bytes);
}

} // namespace Kestrix::Exif
