/*
 * Tests the stream classes: a memory stream with its own growing buffer, a read-only stream over
 * borrowed memory, and a file stream that reads ahead through a buffer. The larger file tests
 * apply each operation to the file stream and to a memory stream used as a model, then assert
 * equal results, positions and sizes after every step, so the memory stream's behaviour defines
 * what the file stream must do. Failure cases check both the exception type and its message text.
 */
#include "kestrix/platform/Streams.h"

#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/Messages.h"
#include "support/Interop.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <span>

using namespace Kestrix::Exif;

namespace {

std::filesystem::path ScratchFolder() {
    // All tests in this file write under one scratch folder named streams.
    return InteropSupport::ScratchFolder("streams");
}

} // namespace

// Seeking past the end leaves the size unchanged until a write; writing at 5 fills bytes 2 to 4
// with zeros, giving size 6.
TEST(MemoryStream, WritesGrowAndSeekingPastTheEndLeavesAZeroGap) {
    TMemoryStream stream;
    stream.WriteBuffer("ab", 2);
    stream.SetPosition(5);
    EXPECT_EQ(stream.GetSize(), 2);
    EXPECT_EQ(stream.BytesLeft(), 0);
    stream.WriteBuffer("c", 1);
    ASSERT_EQ(stream.GetSize(), 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.GetMemory()), 6),
              std::string("ab\0\0\0c", 6));
    stream.SetPosition(1);
    EXPECT_EQ(stream.BytesLeft(), 5);
    stream.SetSize(3);
    EXPECT_EQ(stream.GetPosition(), 1);
    // From position 1, stepping back 2 would reach -1, which throws; from the end of a 3-byte
    // stream, -1 gives 2.
    EXPECT_THROW(stream.Seek(-2, TSeekOrigin::soCurrent), EStreamError);
    EXPECT_EQ(stream.Seek(-1, TSeekOrigin::soEnd), 2);
}

TEST(MemoryStream, ReadBufferRaisesOnAShortRead) {
    TMemoryStream stream(std::vector<std::uint8_t>{1, 2, 3});
    std::uint8_t buffer[4] = {};
    // The stream holds 3 bytes and 4 are asked for, so ReadBuffer throws, while Read below returns
    // the count it got, 0 at the end.
    try {
        stream.ReadBuffer(buffer, 4);
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_EQ(e.GetMessage(), "Stream read error");
    }
    stream.SetPosition(0);
    stream.ReadBuffer(buffer, 3);
    EXPECT_EQ(buffer[2], 3);
    EXPECT_EQ(stream.Read(buffer, 1), 0u);
}

// A count of 3 from position 1 copies bytes 2, 3 and 4 and leaves the source at 4; a count of 0
// rewinds the source and copies all 5, so the target grows to 3 + 5 = 8 and byte 3 is the source's
// first byte.
TEST(MemoryStream, CopyFromCopiesARangeOrTheWholeSource) {
    TMemoryStream source(std::vector<std::uint8_t>{1, 2, 3, 4, 5});
    TMemoryStream target;
    source.SetPosition(1);
    EXPECT_EQ(target.CopyFrom(source, 3), 3);
    EXPECT_EQ(source.GetPosition(), 4);
    EXPECT_EQ(target.CopyFrom(source, 0), 5); // 0 copies everything from the start
    EXPECT_EQ(target.GetSize(), 8);
    EXPECT_EQ(target.GetMemory()[3], 1);
    source.SetPosition(4);
    // Only one byte remains after position 4, so asking for 2 raises EReadError.
    EXPECT_THROW(target.CopyFrom(source, 2), EReadError);
}

TEST(UserMemoryStream, ReadsBorrowedMemoryAndRefusesWrites) {
    const std::uint8_t first[] = {10, 20, 30};
    const std::uint8_t second[] = {40};
    TUserMemoryStream stream(first, sizeof first);
    EXPECT_EQ(stream.GetSize(), 3);
    stream.SetPosition(2);
    // Switching memory resets the position to 0 and the size to the new block's length.
    stream.ChangeMemory(second, sizeof second);
    EXPECT_EQ(stream.GetPosition(), 0);
    EXPECT_EQ(stream.GetSize(), 1);
    for (const auto& attempt :
         {+[](TStream& s) { s.WriteBuffer("x", 1); }, +[](TStream& s) { s.SetSize(0); }}) {
        try {
            attempt(stream);
            FAIL() << "a read-only stream accepted a change";
        } catch (const EStreamError& e) {
            EXPECT_EQ(e.GetMessage(), "Stream is read-only");
        }
    }
    // The refused changes leave both the size and the borrowed bytes untouched.
    EXPECT_EQ(stream.GetSize(), 1);
    EXPECT_EQ(second[0], 40);
}

TEST(FileStream, CreatesReadsWritesAndNamesFailures) {
    const auto path = (ScratchFolder() / "filestream.bin").string();
    {
        // The scope closes each file before the next opens it.
        TFileStream file(path, TFileMode::fmCreate);
        file.WriteBuffer("hello", 5);
        file.Flush();
    }
    {
        TFileStream file(path, TFileMode::fmOpenReadWrite);
        EXPECT_EQ(file.GetSize(), 5);
        // Writing two bytes over the last one extends the file to "hellO!", and SetSize(4) then
        // cuts it to "hell".
        file.Seek(-1, TSeekOrigin::soEnd);
        file.WriteBuffer("O!", 2);
        file.SetSize(4);
    }
    TMemoryStream copy;
    copy.LoadFromFile(path);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(copy.GetMemory()), 4), "hell");
    copy.SaveToFile(path + ".copy");
    EXPECT_EQ(std::filesystem::file_size(path + ".copy"), 4u);

    const std::string missing = (ScratchFolder() / "no-such-file.jpg").string();
    try {
        TFileStream file(missing, TFileMode::fmOpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        // The message names the path and appends the system's error text.
        EXPECT_EQ(e.GetMessage(),
                  "Cannot open file \"" + missing + "\". No such file or directory");
    }
    // A missing directory fails at creation with EFCreateError, while opening a directory itself
    // as a file fails with EFOpenError.
    EXPECT_THROW(TFileStream((ScratchFolder() / "no-dir" / "x").string(), TFileMode::fmCreate),
                 EFCreateError);
    EXPECT_THROW(TFileStream(ScratchFolder().string(), TFileMode::fmOpenRead), EFOpenError);
}

// Reads are served from a buffer filled ahead: whatever mix of small and
// large reads, writes, seeks and truncations, the file stream must answer as
// a memory stream given the same operations does.
TEST(FileStream, BehavesAsAMemoryStreamUnderAnyMixOfOperations) {
    const auto path = (ScratchFolder() / "filestream-mix.bin").string();
    TFileStream file(path, TFileMode::fmCreate);
    TMemoryStream model;
    std::vector<std::uint8_t> data(200000);
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The pattern varies with position, so a read from a wrong offset returns different bytes.
        data[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    file.WriteBuffer(data);
    model.WriteBuffer(data);
    // A fixed seed makes every run take the same steps, so a failing step number can be
    // reproduced; the shift drops the generator's low bits, which repeat with short periods.
    std::uint32_t state = 2026;
    const auto next = [&](std::uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        // Six outcomes: two are small reads, then one large read, one write, one seek and a rare
        // truncation.
        switch (next(6)) {
        case 0:
        case 1: { // small reads, as a scanner makes
            std::uint8_t a[8] = {};
            std::uint8_t b[8] = {};
            const std::size_t n = next(8) + 1;
            ASSERT_EQ(file.Read(a, n), model.Read(b, n));
            ASSERT_EQ(std::memcmp(a, b, n), 0);
            break;
        }
        case 2: { // a read larger than the buffer
            // Up to 149999 bytes are read, beyond what the read-ahead buffer holds.
            std::vector<std::uint8_t> a(next(150000));
            std::vector<std::uint8_t> b(a.size());
            ASSERT_EQ(file.Read(a.data(), a.size()), model.Read(b.data(), b.size()));
            ASSERT_EQ(a, b);
            break;
        }
        case 3: {
            // Writes land at the current position, which a seek may have put past the end, so they
            // also test the zero gap.
            const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(step), 0xFF, 0};
            file.WriteBuffer(bytes, 3);
            model.WriteBuffer(bytes, 3);
            break;
        }
        case 4: {
            // Targets up to 210000 reach past the 200000-byte data, and the relative step back
            // follows at once.
            const auto to = static_cast<std::int64_t>(next(210000));
            ASSERT_EQ(file.Seek(to, TSeekOrigin::soBeginning),
                      model.Seek(to, TSeekOrigin::soBeginning));
            ASSERT_EQ(file.Seek(-3, TSeekOrigin::soCurrent),
                      model.Seek(-3, TSeekOrigin::soCurrent));
            break;
        }
        case 5:
            if (next(20) == 0) {
                const auto size = static_cast<std::int64_t>(next(200000));
                file.SetSize(size);
                model.SetSize(size);
                // The model's position is capped at the new size, matching the position the file
                // stream must report after truncation for the assertions below.
                model.SetPosition(std::min(model.GetPosition(), size));
            }
            break;
        }
        ASSERT_EQ(file.GetPosition(), model.GetPosition());
        ASSERT_EQ(file.GetSize(), model.GetSize());
    }
    // A negative absolute position is refused with EStreamError.
    EXPECT_THROW(file.Seek(-1, TSeekOrigin::soBeginning), EStreamError);
}

// From file to file the system copies the bytes; the files must then read as
// memory streams given the same copies do, the rest of a copy the system
// refuses (a file into itself) goes through a buffer, and a source that ends
// early raises EReadError.
TEST(FileStream, CopiesToAnotherFileAsMemoryStreamsDo) {
    std::vector<std::uint8_t> data(150000);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i * 13 + i / 241);
    }
    const auto sourcePath = (ScratchFolder() / "copy-source.bin").string();
    const auto targetPath = (ScratchFolder() / "copy-target.bin").string();
    TFileStream source(sourcePath, TFileMode::fmCreate);
    TFileStream target(targetPath, TFileMode::fmCreate);
    TMemoryStream sourceModel(data);
    TMemoryStream targetModel;
    source.WriteBuffer(data);
    target.WriteBuffer("head", 4);
    targetModel.WriteBuffer("head", 4);
    struct TCopy {
        std::int64_t From, To, Count;
    };
    // The first copy extends the target, the second writes past the target's end and leaves a gap,
    // and the third copies the source's last 10 bytes.
    for (const TCopy copy : {TCopy{10, 4, 70000}, TCopy{0, 100000, 5}, TCopy{149990, 2, 10}}) {
        std::uint8_t scanned[4];
        source.SetPosition(copy.From);
        // Reading first leaves buffered bytes ahead in the source, so the copy must start at the
        // position set next and not at the buffer's end.
        source.ReadBuffer(scanned, sizeof scanned); // fills the read-ahead buffer
        source.SetPosition(copy.From);
        sourceModel.SetPosition(copy.From);
        target.SetPosition(copy.To);
        targetModel.SetPosition(copy.To);
        EXPECT_EQ(target.CopyFrom(source, copy.Count),
                  targetModel.CopyFrom(sourceModel, copy.Count));
        ASSERT_EQ(source.GetPosition(), sourceModel.GetPosition());
        ASSERT_EQ(target.GetPosition(), targetModel.GetPosition());
        ASSERT_EQ(target.GetSize(), targetModel.GetSize());
    }
    std::vector<std::uint8_t> written(static_cast<std::size_t>(target.GetSize()));
    target.SetPosition(0);
    target.ReadBuffer(written.data(), written.size());
    // The whole target, gaps included, must equal the model's bytes.
    EXPECT_TRUE(std::ranges::equal(written, targetModel.GetBytes()));

    // Into itself, overlapping: the system refuses, the buffer copies.
    TFileStream same(sourcePath, TFileMode::fmOpenReadWrite);
    // source and same are two handles on one file, so copying bytes 0 to 999 to 100 to 1099
    // overlaps.
    source.SetPosition(0);
    same.SetPosition(100);
    same.CopyFrom(source, 1000);
    std::vector<std::uint8_t> moved(1000);
    same.SetPosition(100);
    same.ReadBuffer(moved.data(), moved.size());
    // The moved range must equal the original first 1000 bytes, so no copied byte may come from a
    // part already overwritten.
    EXPECT_TRUE(std::ranges::equal(moved, std::span(data).first(1000)));

    // Only 1000 bytes remain after position 149000, so asking for 2000 raises EReadError.
    source.SetPosition(149000);
    EXPECT_THROW(target.CopyFrom(source, 2000), EReadError);
}
