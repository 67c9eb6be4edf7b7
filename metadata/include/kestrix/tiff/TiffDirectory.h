// The read view of a TIFF directory and its tags, shared by parsed
// structures and by the editable EXIF sections and tags.
#pragma once

#include "kestrix/base/Enumerator.h"
#include "kestrix/base/MetadataBlock.h"
#include "kestrix/tiff/TiffTypes.h"

#include <cstdint>
#include <iterator>
#include <memory>

namespace Kestrix::Exif {

class ITiffTag;
class ITiffDirectory;

// A tag of a directory, its data in host byte order (the block's GetData()).
class ITiffTag : public virtual IMetadataBlock {
public:
    virtual TTiffDataType GetDataType() const = 0;
    // May be empty.
    virtual std::shared_ptr<ITiffDirectory> GetParent() const = 0;
    virtual std::int32_t GetElementCount() const = 0;
    virtual TTiffTagID GetID() const = 0;
    // The data's offset from the base position in the structure it was read from.
    virtual std::uint32_t GetOriginalDataOffset() const = 0;
};

class ITiffDirectoryEnumerator {
public:
    virtual ~ITiffDirectoryEnumerator() = default;
    virtual std::shared_ptr<ITiffTag> Current() = 0;
    virtual bool MoveNext() = 0;
};

// Lets a polymorphic enumerator drive a range-for.
struct TTiffDirectoryEnumeration {
    std::unique_ptr<ITiffDirectoryEnumerator> Enumerator;
    bool MoveNext() { return Enumerator->MoveNext(); }
    std::shared_ptr<ITiffTag> Current() { return Enumerator->Current(); }
};

class ITiffDirectory {
public:
    virtual ~ITiffDirectory() = default;

    virtual std::unique_ptr<ITiffDirectoryEnumerator> GetEnumerator() = 0;
    // The position in the main chain (0, 1, ...), the ID of the pointer tag of
    // a sub-directory, or -1 for a directory outside both.
    virtual std::int32_t GetIndex() const = 0;
    // May be empty.
    virtual std::shared_ptr<ITiffDirectory> GetParent() const = 0;
    virtual std::int32_t GetCount() const = 0;
    // Empty when not found. The scan relies on ascending IDs: it stops at the
    // first ID equal to or above the one wanted.
    virtual std::shared_ptr<ITiffTag> FindTag(TTiffTagID id) = 0;
    // Found, of a type in validDataTypes, and minElementCount <= count <= maxElementCount.
    virtual bool TagExists(TTiffTagID id, TTiffDataTypes validDataTypes,
                           std::int32_t minElementCount = 1,
                           std::int32_t maxElementCount = INT32_MAX) = 0;

    // for (const std::shared_ptr<ITiffTag>& tag : directory)
    TEnumeratorIterator<TTiffDirectoryEnumeration> begin() {
        return TEnumeratorIterator<TTiffDirectoryEnumeration>({GetEnumerator()});
    }
    std::default_sentinel_t end() { return {}; }
};

} // namespace Kestrix::Exif
