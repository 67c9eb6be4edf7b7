// Rewriting TIFF bytes and reading the output back, for the rewriter's tests.
#pragma once

#include "kestrix/tiff/TiffParser.h"
#include "kestrix/tiff/TiffRewriter.h"
#include "support/Bytes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Kestrix::Exif::Testing {

// A run of distinct bytes, so a copy that lands wrong shows.
inline Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    }
    return bytes;
}

// A rewrite callback whose two hooks are set by the test.
class TLambdaCallback final : public ITiffRewriteCallback {
public:
    std::function<void(TTiffDirectoryRewriter&)> Add;
    std::function<void(const ITiffDirectory&, TTiffTagID, bool&, TTiffDataType)> Filter;

    void AddTagsToWrite(TTiffDirectoryRewriter& rewriter) override {
        if (Add) {
            Add(rewriter);
        }
    }
    void FilterOldTag(const ITiffDirectory& source, TTiffTagID tagID, bool& rewrite,
                      TTiffDataType dataType) override {
        if (Filter) {
            Filter(source, tagID, rewrite, dataType);
        }
    }
};

// The rewritten bytes of `input`.
inline Bytes Rewrite(const Bytes& input, ITiffRewriteCallback* callback = nullptr) {
    TMemoryStream in(input);
    TMemoryStream out;
    RewriteTiffStream(in, out, callback);
    EXPECT_EQ(out.GetPosition(), out.GetSize());
    return out.TakeBytes();
}

// Rewritten output read back with the parser; it keeps its own copy of the bytes.
class TParsedOutput {
public:
    explicit TParsedOutput(Bytes bytes)
        : FStream(std::make_unique<TMemoryStream>(std::move(bytes))),
          FParser(CreateTiffParser(*FStream)) {
        for (const auto& directory : *FParser) {
            FChain.push_back(directory);
        }
    }
    const std::vector<std::shared_ptr<IFoundTiffDirectory>>& Chain() const { return FChain; }
    std::span<const std::uint8_t> Raw() const { return FStream->GetBytes(); }
    ITiffParser& Parser() { return *FParser; }

    // The sub-directory that `parent`'s pointer tag `id` leads to.
    std::shared_ptr<IFoundTiffDirectory>
    SubDirectory(const std::shared_ptr<IFoundTiffDirectory>& parent, TTiffTagID id) {
        const auto tag = parent->FindTag(id);
        return tag ? FParser->ParseSubDirectory(*tag) : nullptr;
    }

private:
    std::unique_ptr<TMemoryStream> FStream;
    std::shared_ptr<ITiffParser> FParser;
    std::vector<std::shared_ptr<IFoundTiffDirectory>> FChain;
};

inline std::optional<TTiffTagInfo> EntryOf(const IFoundTiffDirectory& directory, TTiffTagID id) {
    for (const TTiffTagInfo& info : directory.GetTagInfo()) {
        if (info.ID == id) {
            return info;
        }
    }
    return std::nullopt;
}

inline std::vector<TTiffTagID> IDsOf(const IFoundTiffDirectory& directory) {
    std::vector<TTiffTagID> ids;
    for (const TTiffTagInfo& info : directory.GetTagInfo()) {
        ids.push_back(info.ID);
    }
    return ids;
}

// The elements of a SHORT, LONG or SLONG tag as unsigned numbers; a rational
// gives its numerator and denominator.
inline std::vector<std::uint32_t> NumbersOf(IFoundTiffDirectory& directory, TTiffTagID id) {
    std::vector<std::uint32_t> numbers;
    const auto tag = directory.FindTag(id);
    if (!tag) {
        return numbers;
    }
    const auto data = tag->GetData().GetBytes();
    const int size = std::min(TiffElementSize(tag->GetDataType()), 4);
    if (size == 0) {
        return numbers;
    }
    for (std::size_t at = 0; at + size <= data.size(); at += size) {
        if (size == 2) {
            std::uint16_t value = 0;
            std::memcpy(&value, data.data() + at, 2);
            numbers.push_back(value);
        } else {
            std::uint32_t value = 0;
            std::memcpy(&value, data.data() + at, 4);
            numbers.push_back(value);
        }
    }
    return numbers;
}

inline Bytes DataOf(IFoundTiffDirectory& directory, TTiffTagID id) {
    const auto tag = directory.FindTag(id);
    if (!tag) {
        return {};
    }
    const auto data = tag->GetData().GetBytes();
    return {data.begin(), data.end()};
}

inline Bytes Slice(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t size) {
    if (offset > bytes.size() || size > bytes.size() - offset) {
        return {};
    }
    return {bytes.begin() + static_cast<std::ptrdiff_t>(offset),
            bytes.begin() + static_cast<std::ptrdiff_t>(offset + size)};
}

} // namespace Kestrix::Exif::Testing
