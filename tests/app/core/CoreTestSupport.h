// Scratch copies of the bundled samples for the workflow tests, and small
// helpers to read and change their IPTC without the field table.
#pragma once

#include "pictavo/core/ImageMetadata.h"
#include "support/FileBytes.h"
#include "support/Interop.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace Pictavo::Core::Testing {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline const fs::path SamplesFolder = fs::path(PICTAVO_SAMPLES_DIR);

// The three bundled samples: 64 x 48 images made by ImageMagick whose EXIF and
// IPTC exiftool wrote (UTF-8 marker, ObjectName "Sample image", Keywords lake
// and mountains, By-line "Jane Doe", City "Zürich", CopyrightNotice
// "© 2026 Jane Doe").
inline const std::vector<std::string> SampleNames{"sample.jpg", "sample.tif", "sample.psd"};

using FileSupport::ReadFileBytes;
using FileSupport::WriteFileBytes;

// One IPTC field of a file, read through the containers.
inline std::string ReadField(const std::string& fileName, const std::string& fieldName) {
    TImageMetadata metadata;
    metadata.Load(fileName);
    return metadata.GetRowText(metadata.Resolve(fieldName));
}

// Changes one field of a file behind the table's back.
inline void WriteField(const std::string& fileName, const std::string& fieldName,
                       const std::string& text) {
    TImageMetadata metadata;
    metadata.Update(fileName, [&](TImageMetadata& loaded) {
        loaded.SetRowText(loaded.Resolve(fieldName), text);
    });
}

// A scratch folder per test; Copy puts a sample into it.
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("core-") + info->test_suite_name() + "-" + info->name();
        std::ranges::replace(name, '/', '_');
        FFolder = InteropSupport::ScratchFolder(name);
        fs::remove_all(FFolder);
        fs::create_directories(FFolder);
    }
    void TearDown() override { fs::remove_all(FFolder); }

    std::string Copy(const std::string& sample, const std::string& as) const {
        const fs::path target = FFolder / as;
        fs::copy_file(SamplesFolder / sample, target, fs::copy_options::overwrite_existing);
        return target.string();
    }
    std::string Copy(const std::string& sample) const { return Copy(sample, sample); }

    fs::path FFolder;
};

} // namespace Pictavo::Core::Testing
