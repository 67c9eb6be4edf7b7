// One metadata container of an image file as the field table sees it: loaded
// from the image, read and written by property name, and able to name the
// writer that puts its data back into the image. The image itself is
// rewritten by TImageMetadata, once for all its containers.
#pragma once

#include "kestrix/base/PublishedProperties.h"
#include "kestrix/base/RewriteInPlace.h"

#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Kestrix::Exif {
class TExifData;
class TIPTCData;
} // namespace Kestrix::Exif

namespace Pictavo::Core {

class TMetadataContainer {
public:
    virtual ~TMetadataContainer() = default;
    TMetadataContainer() = default;
    TMetadataContainer(const TMetadataContainer&) = delete;
    TMetadataContainer& operator=(const TMetadataContainer&) = delete;

    // Replaces the content with the data of the image at the stream's start;
    // false (and empty) when the container does not know the image's format.
    bool Load(Kestrix::Exif::TStream& image);

    const Kestrix::Exif::IPublishedObject& Properties() const { return GetProperties(); }
    void SetText(std::string_view property, const std::string& value);
    void SetStrings(std::string_view property, const std::vector<std::string>& value);
    // True once a property was set since the last load (and, where the
    // container can tell, changed).
    virtual bool Modified() const { return FModified; }

    // The writer for the image in `image` (at its start); empty for a format
    // the container cannot write.
    virtual Kestrix::Exif::TGraphicWriter SelectWriter(Kestrix::Exif::TStream& image) = 0;

protected:
    virtual bool LoadFromImage(Kestrix::Exif::TStream& image) = 0;
    virtual Kestrix::Exif::IPublishedObject& GetProperties() const = 0;
    // For changes made to the container's data directly.
    void MarkModified() { FModified = true; }
    // Runs before a value is stored, so the container can make room for it.
    virtual void PrepareFor(const std::vector<std::string>& values) { (void)values; }

private:
    bool FModified = false;
};

// The IPTC container. Text a legacy-encoded record cannot hold switches the
// container to UTF-8 (the old text is carried over unchanged) instead of
// being stored with its characters lost.
class TIPTCContainer final : public TMetadataContainer {
public:
    TIPTCContainer();
    ~TIPTCContainer() override;

    Kestrix::Exif::TIPTCData& Data() const { return *FData; }
    // Removes every dataset, so that a save leaves the image without IPTC;
    // a container that holds none stays unmodified.
    void Clear();
    Kestrix::Exif::TGraphicWriter SelectWriter(Kestrix::Exif::TStream& image) override;

protected:
    bool LoadFromImage(Kestrix::Exif::TStream& image) override;
    Kestrix::Exif::IPublishedObject& GetProperties() const override;
    void PrepareFor(const std::vector<std::string>& values) override;

private:
    std::unique_ptr<Kestrix::Exif::TIPTCData> FData;
};

// The EXIF container, with the XMP packet that its properties keep in step.
// An EXIF block that cannot be read leaves the container empty: its fields
// read as empty text, and writing one raises the load's error, so that the
// unreadable block is never replaced by a new one that lost its content.
class TExifContainer final : public TMetadataContainer {
public:
    TExifContainer();
    ~TExifContainer() override;

    Kestrix::Exif::TExifData& Data() const { return *FData; }
    // Only a change rewrites the EXIF block: setting what a field holds does not.
    bool Modified() const override;
    Kestrix::Exif::TGraphicWriter SelectWriter(Kestrix::Exif::TStream& image) override;

protected:
    bool LoadFromImage(Kestrix::Exif::TStream& image) override;
    Kestrix::Exif::IPublishedObject& GetProperties() const override;
    void PrepareFor(const std::vector<std::string>& values) override;

private:
    std::unique_ptr<Kestrix::Exif::TExifData> FData;
    std::exception_ptr FLoadError;
};

} // namespace Pictavo::Core
