// The process-wide list of maker-note types.
#include "kestrix/exif/MakerNote.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>

namespace Kestrix::Exif::MakerNoteRegistry {

namespace {

// Snapshot and Choose take the lock shared; Register and Unregister take it exclusively.
struct TRegistry {
    std::shared_mutex Lock;
    // First to last; searched from the last.
    std::vector<TExifMakerNoteClass> Classes;
};

TRegistry& Instance() {
    // Built once on first use; C++ makes that initialisation thread-safe.
    static TRegistry registry{
        {},
        {
            // Tested only when every type below has refused.
            MakerNoteClassOf<TSanyoMakerNote>(),
            MakerNoteClassOf<TOlympusMakerNote>(),
            MakerNoteClassOf<TFujifilmMakerNote>(),
            // From here on, tested last to first.
            MakerNoteClassOf<TCasioMakerNote>(),
            MakerNoteClassOf<TKonicaMinoltaMakerNote>(),
            MakerNoteClassOf<TNikonType2MakerNote>(),
            MakerNoteClassOf<TCanonMakerNote>(),
            MakerNoteClassOf<TPentaxMakerNote>(),
            MakerNoteClassOf<TSonyMakerNote>(),
            MakerNoteClassOf<TNikonType1MakerNote>(),
            MakerNoteClassOf<TNikonType3MakerNote>(),
            MakerNoteClassOf<TPanasonicMakerNote>(),
            MakerNoteClassOf<TCasio2MakerNote>(),
        },
    };
    return registry;
}

} // namespace

// A null class is ignored. A class already listed is moved, never duplicated. mtTestForLast puts
// it at the front, so Choose tries it after all others; any other priority puts it at the back,
// where Choose tries it first.
void Register(TExifMakerNoteClass makerNoteClass, TMakerNoteTypePriority priority) {
    if (makerNoteClass == nullptr) {
        return;
    }
    TRegistry& registry = Instance();
    const std::unique_lock lock(registry.Lock);
    auto& classes = registry.Classes;
    const auto found = std::find(classes.begin(), classes.end(), makerNoteClass);
    if (found != classes.end()) {
        classes.erase(found);
    }
    if (priority == TMakerNoteTypePriority::mtTestForLast) {
        classes.insert(classes.begin(), makerNoteClass);
    } else {
        classes.push_back(makerNoteClass);
    }
}

// A class that is not listed leaves the list unchanged.
void Unregister(TExifMakerNoteClass makerNoteClass) {
    TRegistry& registry = Instance();
    const std::unique_lock lock(registry.Lock);
    auto& classes = registry.Classes;
    const auto found = std::find(classes.begin(), classes.end(), makerNoteClass);
    if (found != classes.end()) {
        classes.erase(found);
    }
}

// Returns a copy taken under the shared lock, so callers can walk it while other threads register
// or unregister types.
std::vector<TExifMakerNoteClass> Snapshot() {
    TRegistry& registry = Instance();
    const std::shared_lock lock(registry.Lock);
    return registry.Classes;
}

// Walks from the back; the first class whose FormatIsOK and TryGetFormat both accept the tag wins,
// with `format` filled by that class.
TExifMakerNoteClass Choose(const TExifTag& makerNoteTag, TEndianness endianness,
                           TMakerNoteFormat& format) {
    TRegistry& registry = Instance();
    {
        const std::shared_lock lock(registry.Lock);
        for (auto it = registry.Classes.rbegin(); it != registry.Classes.rend(); ++it) {
            if ((*it)->FormatIsOK(makerNoteTag) &&
                (*it)->TryGetFormat(makerNoteTag, endianness, format)) {
                return *it;
            }
        }
    }
    // The lock is released by now. The headerless type's TestFormat accepts any tag with a header
    // size of 0.
    const TExifMakerNoteClass headerless = MakerNoteClassOf<THeaderlessMakerNote>();
    headerless->TryGetFormat(makerNoteTag, endianness, format);
    return headerless;
}

} // namespace Kestrix::Exif::MakerNoteRegistry
