/*
 * Loads an image's metadata into the field table and saves the user's edits back. PendingChanges
 * collects the rows whose value differs from their original. A save then resolves each row name to
 * a field and reloads the file. It refuses when an original no longer matches the file, or when a
 * new value does not read back after it is applied. PrepareSave and PrepareStamp build a prepared
 * replacement that Commit later writes and mirrors into the rows, while CheckSave runs the same
 * checks without writing.
 */
#include "pictavo/core/Workflow.h"

#include "kestrix/platform/FileSystem.h"
#include "kestrix/platform/Text.h"
#include "pictavo/core/FieldNames.h"
#include "pictavo/core/ImageMetadata.h"
#include "pictavo/core/ListText.h"
#include "pictavo/core/Messages.h"

#include <utility>

namespace Pictavo::Core {

using namespace Kestrix::Exif;

namespace {

constexpr char PathSeparator = '/';

// List-shaped fields whose texts split into the same items compare equal even when the texts
// themselves differ.
bool SameRowValue(TFieldShape shape, const std::string& a, const std::string& b) {
    return a == b || (shape == TFieldShape::shList && SplitListText(a) == SplitListText(b));
}

// True when the container now reads back the value the row asked for.
bool Holds(const TImageMetadata& metadata, const TFieldRef& field, const std::string& text) {
    if (field.Shape == TFieldShape::shList) {
        return metadata.GetStrings(field) == SplitListText(text);
    }
    return metadata.GetText(field) == text;
}

// Fields come out in change order: fields[i] belongs to changes[i], which both the check and the
// apply loops rely on.
std::vector<TFieldRef> ResolveChanges(const TImageMetadata& metadata,
                                      const std::vector<TFieldChange>& changes) {
    std::vector<TFieldRef> fields;
    fields.reserve(changes.size());
    for (const TFieldChange& change : changes) {
        fields.push_back(metadata.Resolve(change.FieldName));
    }
    return fields;
}

// The table may be stale: another program may have written the file since.
void CheckFileUnchanged(const TImageMetadata& metadata, const std::vector<TFieldRef>& fields,
                        const std::vector<TFieldChange>& changes) {
    for (std::size_t i = 0; i < changes.size(); ++i) {
        // Compares what the file holds now with the value the row showed when it was loaded.
        if (!SameRowValue(fields[i].Shape, metadata.GetRowText(fields[i]), changes[i].OldText)) {
            throw ESaveRefused(Format(Messages::SFileChangedSinceLoad, changes[i].FieldName));
        }
    }
}

// Sets every change and checks after each that all changes so far still read
// back: two names of one value that disagree would otherwise leave whichever
// came last.
void ApplyChanges(TImageMetadata& metadata, const std::vector<TFieldRef>& fields,
                  const std::vector<TFieldChange>& changes) {
    for (std::size_t i = 0; i < changes.size(); ++i) {
        metadata.SetRowText(fields[i], changes[i].NewText);
        // Example: if rows A and B name one value and ask for "1" and "2", setting B makes A read
        // "2", so A fails here with SFieldsDisagree.
        for (std::size_t j = 0; j < i; ++j) {
            if (!Holds(metadata, fields[j], changes[j].NewText)) {
                throw ESaveRefused(
                    Format(Messages::SFieldsDisagree, changes[j].FieldName, changes[i].FieldName));
            }
        }
        // A value the container cannot hold as given is refused rather than saved in another form.
        if (!Holds(metadata, fields[i], changes[i].NewText)) {
            throw ESaveRefused(Format(Messages::SFieldNotStored, changes[i].FieldName));
        }
    }
}

// The listed fields the property rows show, routed once (and checked once
// against the containers); read-only afterwards, so that files may be read on
// several threads.
const std::vector<std::pair<std::string_view, TFieldRoute>>& ShownListedFields() {
    // The local static is initialised once even when the first calls come from several threads;
    // hidden fields are left out.
    static const auto fields = [] {
        std::vector<std::pair<std::string_view, TFieldRoute>> shown;
        const TImageMetadata empty;
        for (const std::string_view name : ListedFieldNames()) {
            TFieldRoute route = RouteFieldName(name);
            if (route.Source != TFieldSource::fsHidden) {
                // The result is discarded; only the check against an empty container matters here.
                empty.Resolve(std::string(name));
                shown.emplace_back(name, std::move(route));
            }
        }
        return shown;
    }();
    return fields;
}

// What the property rows read from the containers.
std::vector<std::pair<std::string, std::string>> ReadListedFields(const TImageMetadata& metadata) {
    std::vector<std::pair<std::string, std::string>> values;
    values.reserve(ShownListedFields().size());
    for (const auto& [name, route] : ShownListedFields()) {
        values.emplace_back(name, metadata.GetRowText(route));
    }
    return values;
}

// After a save the property rows show what the file now holds, also rows that
// name a value another row changed.
void RefreshPropertyRows(TFieldTable& table, const TImageMetadata& metadata) {
    for (std::size_t i = 0; i < table.RowCount(); ++i) {
        TFieldRow& row = table.Row(i);
        // File rows and hidden fields are skipped; each other row is reread, so that Value equals
        // OrigValue and the row no longer counts as changed.
        if (IsFileRowName(row.Name) || !IsShownFieldName(row.Name)) {
            continue;
        }
        const std::string text = metadata.GetRowText(metadata.Resolve(row.Name));
        row.Value = text;
        row.OrigValue = text;
    }
}

} // namespace

std::string ExtractFilePath(const std::string& fileName) {
    const std::size_t separator = fileName.rfind(PathSeparator);
    // For example "a/b.jpg" gives "a/" with its separator, and "b.jpg" gives an empty string.
    return separator == std::string::npos ? std::string() : fileName.substr(0, separator + 1);
}

std::string ExtractFileName(const std::string& fileName) {
    const std::size_t separator = fileName.rfind(PathSeparator);
    return separator == std::string::npos ? fileName : fileName.substr(separator + 1);
}

namespace {

// The rows LoadFile fills from a loaded image.
void ShowLoadedFile(TFieldTable& table, const std::string& fileName,
                    const TImageMetadata& metadata) {
    const auto values = ReadListedFields(metadata);
    table.SetRow(FullFileNameRow, fileName);
    table.SetRow(FileNameRow, ExtractFileName(fileName));
    table.SetRow(FilePathRow, ExtractFilePath(fileName));
    for (const auto& [name, text] : values) {
        table.SetRow(name, text);
    }
    table.First();
}

} // namespace

void LoadFile(TFieldTable& table, const std::string& fileName) {
    TImageMetadata metadata;
    metadata.Load(fileName);
    ShowLoadedFile(table, fileName, metadata);
}

std::vector<TFieldChange> PendingChanges(const TFieldTable& table) {
    std::vector<TFieldChange> changes;
    for (const TFieldRow& row : table.Rows()) {
        if (IsFileRowName(row.Name)) {
            continue;
        }
        const std::string value = row.Text(TFieldColumn::fcValue);
        const std::string original = row.Text(TFieldColumn::fcOrigValue);
        // A row's shape comes from routing its name, so list rows compare by items.
        if (!SameRowValue(RouteFieldName(row.Name).Shape, value, original)) {
            // The change records the row's name, its original text and its new text.
            changes.push_back({row.Name, original, value});
        }
    }
    return changes;
}

std::vector<TFieldChange> CheckSave(const std::string& fileName,
                                    const std::vector<TFieldChange>& changes) {
    // With nothing to check, the file is not even opened.
    if (changes.empty()) {
        return changes;
    }
    TImageMetadata metadata;
    // Fields are resolved on the empty container before loading, as PrepareSave does.
    const std::vector<TFieldRef> fields = ResolveChanges(metadata, changes);
    metadata.Load(fileName);
    CheckFileUnchanged(metadata, fields, changes);
    // The changes are applied only to this local container, which is never saved, so the file
    // stays untouched.
    ApplyChanges(metadata, fields, changes);
    return changes;
}

TPreparedSave::TPreparedSave() = default;
TPreparedSave::~TPreparedSave() = default;
TPreparedSave::TPreparedSave(TPreparedSave&&) noexcept = default;
TPreparedSave& TPreparedSave::operator=(TPreparedSave&&) noexcept = default;

std::int64_t TPreparedSave::FileSize() const {
    // Zero when no changes were pending, since then no metadata was created.
    return FMetadata ? FMetadata->GetLoadedSize() : 0;
}

// The file is committed first; if that throws, the rows are not refreshed and keep showing the
// edits.
void TPreparedSave::Commit(TFieldTable& table, bool syncFolder) {
    CommitFile(syncFolder);
    CommitRows(table);
}

void TPreparedSave::CommitFile(bool syncFolder) {
    if (FReplacement) {
        FReplacement->Commit();
        if (syncFolder) {
            // When asked, the folder that holds the file is synced after the commit.
            SyncFolder(ExtractFileDir(FReplacement->GetFileName()));
        }
    }
}

void TPreparedSave::CommitRows(TFieldTable& table) const {
    if (FReplacement) {
        // Rows are refreshed only when a file was replaced; table.First runs either way.
        RefreshPropertyRows(table, *FMetadata);
    }
    table.First();
}

TPreparedSave PrepareSave(const TFieldTable& table, const std::string& fileName, bool flushData) {
    TPreparedSave save;
    save.FChanges = PendingChanges(table);
    if (save.FChanges.empty()) {
        return save;
    }
    save.FMetadata = std::make_unique<TImageMetadata>();
    const std::vector<TFieldRef> fields = ResolveChanges(*save.FMetadata, save.FChanges);
    // The stale check and the changes run inside the update on the freshly loaded container, so a
    // refusal they throw leaves PrepareSave.
    save.FReplacement = save.FMetadata->PrepareUpdate(
        fileName,
        [&](TImageMetadata& loaded) {
            CheckFileUnchanged(loaded, fields, save.FChanges);
            ApplyChanges(loaded, fields, save.FChanges);
        },
        flushData);
    return save;
}

// Stamping loads the file into the table, copies every DefaultValue into Value and applies the
// resulting differences, all within one update of the opened file.
TPreparedSave PrepareStamp(TFieldTable& table, const std::string& fileName, bool flushData) {
    TPreparedSave save;
    save.FMetadata = std::make_unique<TImageMetadata>();
    try {
        save.FReplacement = save.FMetadata->PrepareUpdate(
            fileName,
            [&](TImageMetadata& loaded) {
                ShowLoadedFile(table, fileName, loaded);
                // After the load, OrigValue holds what the file holds; with Value set to the
                // defaults, PendingChanges yields exactly the stamped differences.
                table.CopyColumn(TFieldColumn::fcDefaultValue, TFieldColumn::fcValue);
                save.FChanges = PendingChanges(table);
                ApplyChanges(loaded, ResolveChanges(loaded, save.FChanges), save.FChanges);
            },
            flushData);
    } catch (const EFOpenError&) {
        // Not writable: nothing is lost if nothing needs writing.
        LoadFile(table, fileName);
        table.CopyColumn(TFieldColumn::fcDefaultValue, TFieldColumn::fcValue);
        // PrepareSave opens the file for writing only when some default differs from the file;
        // otherwise it returns with no changes.
        return PrepareSave(table, fileName, flushData);
    }
    return save;
}

std::vector<TFieldChange> SaveFile(TFieldTable& table, const std::string& fileName) {
    TPreparedSave save = PrepareSave(table, fileName);
    // true: the folder is synced as well.
    save.Commit(table, true);
    return save.Changes();
}

std::vector<TFieldChange> SaveShownFile(TFieldTable& table) {
    const TFieldRow* row = table.FindRow(FullFileNameRow);
    // Without a full-file-name row there is no file to save, and no changes are reported.
    if (!row) {
        return {};
    }
    const std::string fileName = row->Text(TFieldColumn::fcValue);
    return SaveFile(table, fileName);
}

} // namespace Pictavo::Core
