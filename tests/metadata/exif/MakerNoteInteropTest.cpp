// Maker notes against exiftool: every layout built byte by byte, and the maker
// notes of real camera files, read as exiftool decodes the same bytes — the
// layout, the byte order and every entry of the directory.
#include "ExiftoolListing.h"
#include "MakerNoteSamples.h"
#include "kestrix/platform/Text.h"
#include "support/Interop.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;
using namespace Kestrix::Exif::Testing::MakerNoteSamples;
using namespace InteropSupport;
namespace fs = std::filesystem;

namespace {

struct TEntryView {
    std::uint16_t ID = 0;
    int Type = 0;
    std::uint32_t Count = 0;
    Bytes Data; // as the file stores it
    // False for an entry whose data lies outside the maker note: we keep it
    // as an empty tag, exiftool reads on past the maker note's end.
    bool Readable = true;

    friend bool operator<(const TEntryView& a, const TEntryView& b) {
        return std::tie(a.ID, a.Data) < std::tie(b.ID, b.Data);
    }
};

// Our tags with their data turned back into the maker note's byte order.
std::vector<TEntryView> OurEntries(TCustomExifData& data) {
    std::vector<TEntryView> entries;
    const TEndianness order = data.GetMakerNote().GetEndianness();
    const bool swap =
        (order == TEndianness::BigEndian) != (std::endian::native == std::endian::big);
    for (const TExifTag& tag : data.GetSection(TExifSectionKind::esMakerNote)) {
        TEntryView view{tag.GetID(), static_cast<int>(tag.GetDataType()),
                        static_cast<std::uint32_t>(tag.GetElementCount()),
                        Bytes(tag.GetBytes().begin(), tag.GetBytes().end()), tag.GetWellFormed()};
        const auto unit = static_cast<std::size_t>(TiffByteOrderUnit(tag.GetDataType()));
        if (swap && unit > 1) {
            for (std::size_t at = 0; at + unit <= view.Data.size(); at += unit) {
                std::reverse(view.Data.begin() + static_cast<std::ptrdiff_t>(at),
                             view.Data.begin() + static_cast<std::ptrdiff_t>(at + unit));
            }
        }
        entries.push_back(std::move(view));
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::vector<TEntryView> ToolEntries(const TToolMakerNote& tool) {
    std::vector<TEntryView> entries;
    for (const auto& entry : tool.Entries) {
        entries.push_back({entry.ID, ToolFormatCode(entry.Format), entry.Count, entry.Shown});
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Same entries: IDs, types, counts, and the bytes exiftool shows (all of them,
// or the first ones of a long value).
void ExpectSameEntries(TCustomExifData& data, const TToolMakerNote& tool) {
    const std::vector<TEntryView> ours = OurEntries(data);
    const std::vector<TEntryView> theirs = ToolEntries(tool);
    const auto ids = [](const std::vector<TEntryView>& entries) {
        std::string text;
        for (const auto& entry : entries) {
            text += Format("%04X/%d/%u ", entry.ID, entry.Type, entry.Count);
        }
        return text;
    };
    ASSERT_EQ(ours.size(), theirs.size()) << "ours:   " << ids(ours) << "\ntheirs: " << ids(theirs);
    for (std::size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(Format("tag 0x%04X", theirs[i].ID));
        EXPECT_EQ(ours[i].ID, theirs[i].ID);
        if (!ours[i].Readable) {
            continue;
        }
        EXPECT_EQ(ours[i].Type, theirs[i].Type);
        EXPECT_EQ(ours[i].Count, theirs[i].Count);
        const std::size_t shown = std::min(theirs[i].Data.size(), ours[i].Data.size());
        EXPECT_EQ(Bytes(ours[i].Data.begin(), ours[i].Data.begin() + shown), theirs[i].Data);
    }
}

TToolMakerNote ToolMakerNote(const fs::path& file) {
    return ParseToolMakerNote(RunAndCapture("exiftool -v3 " + Quoted(file), StdErr::Discard));
}

// The names exiftool gives the layouts we know.
const std::map<std::string, std::set<std::string>> ToolNames = {
    {"TCanonMakerNote", {"MakerNoteCanon"}},
    {"TCasioMakerNote", {"MakerNoteCasio"}},
    {"TCasio2MakerNote", {"MakerNoteCasio2"}},
    {"TKonicaMinoltaMakerNote", {"MakerNoteMinolta"}},
    {"TNikonType1MakerNote", {"MakerNoteNikon2"}},
    {"TNikonType2MakerNote", {"MakerNoteNikon3"}},
    {"TNikonType3MakerNote", {"MakerNoteNikon"}},
    {"TPanasonicMakerNote", {"MakerNotePanasonic"}},
    {"TPentaxMakerNote", {"MakerNotePentax"}},
    {"TSonyMakerNote", {"MakerNoteSony"}},
    {"TFujifilmMakerNote", {"MakerNoteFujiFilm"}},
    {"TOlympusMakerNote", {"MakerNoteOlympus", "MakerNoteOlympus2", "MakerNoteOlympus3"}},
    {"TSanyoMakerNote", {"MakerNoteSanyo"}},
};

} // namespace

TEST(MakerNoteInterop, EveryLayoutReadsAsExiftoolDecodesIt) {
    if (!ToolInstalled("exiftool")) {
        GTEST_SKIP() << "needs exiftool";
    }
    const fs::path folder = ScratchFolder("makernote-interop");
    for (const TLayoutCase& c : LayoutCases) {
        for (const TEndianness exifOrder : {LE, BE}) {
            SCOPED_TRACE(std::string(c.Name) + (exifOrder == LE ? " in II" : " in MM"));
            TMakerNoteShape shape = c.Shape;
            if (!c.ExpectedEndianness) {
                shape.Endianness = exifOrder;
            }
            const fs::path file =
                folder / (std::string(c.Name) + (exifOrder == LE ? "-ii" : "-mm") + ".jpg");
            const Bytes jpeg = JPEGWithExif(
                BlockWith(exifOrder, c.Make, c.Model, MakerNoteEntry(shape, SampleEntries())));
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(jpeg.data()),
                       static_cast<std::streamsize>(jpeg.size()));
            TExifData data;
            ASSERT_TRUE(data.LoadFromGraphic(file.string()));
            const TToolMakerNote tool = ToolMakerNote(file);
            EXPECT_EQ(tool.Name, c.ExiftoolName);
            ASSERT_TRUE(tool.HasDirectory);
            EXPECT_EQ(NameOf(data.GetMakerNote().GetClass()), c.ExpectedClass);
            ExpectSameEntries(data, tool);
        }
    }
}

// Real cameras: where exiftool reads a directory, we read the same entries,
// and a known layout is the one exiftool names; where exiftool finds none
// (binary or text maker notes), we read no tags either.
TEST(MakerNoteInterop, CorpusMakerNotesReadAsExiftoolDecodesThem) {
    const std::vector<TCorpusFile> files = CorpusImageFiles();
    if (files.empty() || !ToolInstalled("exiftool")) {
        GTEST_SKIP() << "needs the corpus and exiftool";
    }
    int compared = 0;
    for (const TCorpusFile& corpusFile : files) {
        SCOPED_TRACE(corpusFile.Name);
        const fs::path& file = corpusFile.Path;
        TExifData data;
        try {
            data.LoadFromGraphic(file.string());
        } catch (const Exception& error) {
            continue; // damaged on purpose; the EXIF tests cover what fails
        }
        if (!data.HasMakerNote()) {
            continue;
        }
        // A maker note that an editor moved without saying so: exiftool
        // guesses the shift, we read the offsets as stored (and keep the
        // entries they make unreadable as empty tags).
        const std::string warnings =
            RunAndCapture("exiftool -a -warning " + Quoted(file), StdErr::Discard);
        if (warnings.find("Adjusted MakerNotes base") != std::string::npos) {
            continue;
        }
        const TToolMakerNote tool = ToolMakerNote(file);
        const std::string ours = NameOf(data.GetMakerNote().GetClass());
        if (const auto known = ToolNames.find(ours); known != ToolNames.end()) {
            EXPECT_TRUE(known->second.contains(tool.Name)) << ours << " vs " << tool.Name;
        }
        if (!tool.HasDirectory) {
            EXPECT_EQ(data.GetSection(TExifSectionKind::esMakerNote).GetCount(), 0)
                << ours << " vs " << tool.Name;
            continue;
        }
        ++compared;
        ExpectSameEntries(data, tool);
    }
    EXPECT_GT(compared, 20);
}
