/*
 * Registers the program as a handler for image file types in the user's desktop. It writes a
 * desktop entry listing the MIME types and an icon under the XDG data folder, and edits the
 * [Default Applications] group of mimeapps.list under the XDG config folder. The entry's MimeType
 * line records which types the program holds, so Apply merges newly registered types into it and
 * drops the ones given back. Apply writes the entry before the defaults that name it, and deletes
 * the entry and its icon only after mimeapps.list has been edited.
 */
#include "pictavo/core/FreedesktopRegistration.h"

#include "kestrix/platform/Environment.h"
#include "kestrix/platform/FileSystem.h"
#include "kestrix/platform/Text.h"
#include "pictavo/core/DesktopFiles.h"
#include "pictavo/core/ImageTypes.h"
#include "pictavo/core/Messages.h"
#include "pictavo/core/UserFile.h"

#include <algorithm>
#include <optional>

namespace Pictavo::Core {

using namespace Kestrix::Exif;

namespace {

constexpr std::string_view DefaultApplicationsGroup = "[Default Applications]";
constexpr std::string_view ExecKey = "Exec=";
constexpr std::string_view MimeTypeKey = "MimeType=";

std::string JoinPath(const std::string& folder, std::string_view name) {
    return folder.ends_with('/') ? folder + std::string(name) : folder + "/" + std::string(name);
}

std::string_view Trim(std::string_view text) {
    // Carriage returns are trimmed too, so lines from a file with CRLF endings still match.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        lines.push_back(text.substr(0, end));
        // A final newline adds no empty line, so "a\n\nb\n" gives "a", "", "b".
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

// "a;b;" -> {a, b}; empty items are dropped.
std::vector<std::string> SplitList(std::string_view value) {
    std::vector<std::string> items;
    while (!value.empty()) {
        const auto end = value.find(';');
        const std::string_view item = Trim(value.substr(0, end));
        if (!item.empty()) {
            items.emplace_back(item);
        }
        value = end == std::string_view::npos ? std::string_view() : value.substr(end + 1);
    }
    return items;
}

std::string JoinList(const std::vector<std::string>& items) {
    std::string value;
    for (const std::string& item : items) {
        // Each item is followed by ';', so {a, b} gives "a;b;".
        value += item + ";";
    }
    return value;
}

bool Contains(const std::vector<std::string>& items, std::string_view item) {
    return std::ranges::find(items, item) != items.end();
}

// A folder from an XDG variable, which counts only when it is an absolute
// path; else the default below $HOME.
std::string UserFolder(const char* variable, std::string_view belowHome) {
    const std::optional<std::string> value = GetEnvironmentVariable(variable);
    // A relative value is ignored, as if the variable were unset.
    if (value && value->starts_with('/')) {
        return *value;
    }
    const std::optional<std::string> home = GetEnvironmentVariable("HOME");
    if (!home || home->empty()) {
        throw Exception(Messages::SNoUserFolders);
    }
    // With HOME "/h" and ".config" this gives "/h/.config".
    return JoinPath(*home, belowHome);
}

// The program's path as one argument of the Exec key: quoted when it holds a
// character the key reserves, '%' doubled, then escaped as a key-file string.
std::string ExecArgument(const std::string& path) {
    constexpr std::string_view Reserved = " \t\n\"'\\><~|&;$*?#()`";
    if (path.empty() || !path.starts_with('/') ||
        std::ranges::any_of(path, [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
        throw Exception(Format(Messages::SPathNotInEntry, path));
    }
    // Every character escaped below is in Reserved, so backslash escapes only ever occur inside
    // quotes. For example, /opt/a b is written as "/opt/a b" in quotes, while /a%b stays unquoted
    // as /a%%b.
    const bool quoted = path.find_first_of(Reserved) != std::string::npos;
    std::string argument = quoted ? "\"" : "";
    for (const char c : path) {
        if (c == '%') {
            argument += "%%";
        } else if (c == '\\') {
            argument += "\\\\\\\\"; // escaped inside the quotes, then in the key file
        } else if (c == '"' || c == '`' || c == '$') {
            argument += "\\\\"; // the quote's backslash, escaped in the key file
            argument += c;
        } else {
            argument += c;
        }
    }
    return quoted ? argument + "\"" : argument;
}

std::string ReadTextFile(const std::string& path) {
    const std::vector<std::uint8_t> bytes = ReadUserFile(path);
    return {bytes.begin(), bytes.end()};
}

void WriteTextFile(const std::string& path, const std::string& text) {
    ReplaceUserFile(path,
                    std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void RemoveFile(const std::string& path) {
    // A file that is already gone is not an error.
    if (FileExists(path) && !DeleteFile(path)) {
        throw Exception(Format(Messages::SCannotDeleteFile, path));
    }
}

std::vector<std::string> MimeTypesOf(std::span<const std::string> extensions) {
    // Extensions that share a MIME type give it only once, in first-seen order.
    std::vector<std::string> types;
    for (const TImageType* type : FindImageTypes(extensions)) {
        if (!Contains(types, type->MimeType)) {
            types.emplace_back(type->MimeType);
        }
    }
    return types;
}

} // namespace

std::string TFreedesktopSite::DesktopEntryPath() const {
    return JoinPath(JoinPath(DataHome, "applications"), DesktopEntryName);
}

std::string TFreedesktopSite::IconPath() const {
    return JoinPath(DataHome, "icons/hicolor/128x128/apps/pictavo.png");
}

std::string TFreedesktopSite::MimeAppsPath() const {
    return JoinPath(ConfigHome, "mimeapps.list");
}

TFreedesktopSite CurrentFreedesktopSite(const std::string& programPath) {
    return {UserFolder("XDG_DATA_HOME", ".local/share"), UserFolder("XDG_CONFIG_HOME", ".config"),
            programPath};
}

std::string RenderDesktopEntry(const std::string& executablePath,
                               const std::vector<std::string>& mimeTypes) {
    std::string entry;
    for (const std::string_view line : SplitLines(DesktopEntryTemplate())) {
        if (line.starts_with(ExecKey)) {
            // The template's Exec line is replaced by this program's path followed by %F, the
            // field code for a list of files.
            entry += std::string(ExecKey) + ExecArgument(executablePath) + " %F\n";
        } else {
            entry += std::string(line) + "\n";
        }
    }
    // The template's own MimeType lines are swapped for the given types.
    return WithMimeTypes(entry, mimeTypes);
}

std::string WithMimeTypes(std::string_view entryText, const std::vector<std::string>& mimeTypes) {
    std::string entry;
    for (const std::string_view line : SplitLines(entryText)) {
        // Every MimeType line is dropped and at most one is appended, so an empty list leaves
        // none.
        if (!line.starts_with(MimeTypeKey)) {
            entry += std::string(line) + "\n";
        }
    }
    if (!mimeTypes.empty()) {
        entry += std::string(MimeTypeKey) + JoinList(mimeTypes) + "\n";
    }
    return entry;
}

std::vector<std::string> ReadEntryMimeTypes(std::string_view entryText) {
    for (const std::string_view line : SplitLines(entryText)) {
        if (line.starts_with(MimeTypeKey)) {
            // Only the first MimeType line is read.
            return SplitList(line.substr(MimeTypeKey.size()));
        }
    }
    return {};
}

// Rewrites mimeapps.list text so that the entry is the first default for each registered type and
// is no default for each removed one, leaving other lines as written. Touched keys are edited in
// every [Default Applications] group, but the entry is put first only on the first line found for
// a key; later lines for that key just lose the entry. Registered types with no line are added
// after the last non-blank line of the first group, or in a new group at the end.
std::string EditDefaultApplications(std::string_view text, std::string_view entryName,
                                    const std::vector<std::string>& registered,
                                    const std::vector<std::string>& removed) {
    std::vector<std::string> lines;
    std::vector<std::string> placed;
    bool inDefaults = false;
    // Where new defaults go: after the last line that is not blank in the
    // first [Default Applications] group.
    std::optional<std::size_t> insertAt;
    bool inFirstDefaults = false;
    for (const std::string_view line : SplitLines(text)) {
        const std::string_view trimmed = Trim(line);
        if (trimmed.starts_with('[')) {
            inDefaults = trimmed == DefaultApplicationsGroup;
            // Only the first such group sets insertAt; once it is set, no later group counts as
            // first.
            inFirstDefaults = inDefaults && !insertAt;
            lines.emplace_back(line);
            if (inFirstDefaults) {
                insertAt = lines.size();
            }
            continue;
        }
        const auto equals = line.find('=');
        // A line without '=' has an empty key.
        const std::string key(Trim(line.substr(0, equals == std::string_view::npos ? 0 : equals)));
        const bool touched = Contains(registered, key) || Contains(removed, key);
        if (!inDefaults || equals == std::string_view::npos || trimmed.starts_with('#') ||
            !touched) {
            lines.emplace_back(line);
        } else {
            const std::vector<std::string> listed = SplitList(line.substr(equals + 1));
            std::vector<std::string> applications = listed;
            // Removes every copy of the entry, so it is never listed twice.
            std::erase(applications, entryName);
            if (Contains(registered, key) && !Contains(placed, key)) {
                applications.emplace(applications.begin(), entryName);
                placed.push_back(key);
            }
            // A list this does not change keeps its line as it was written.
            if (applications == listed) {
                lines.emplace_back(line);
            } else if (!applications.empty()) {
                // A list emptied by removing the entry loses its whole line.
                lines.push_back(key + "=" + JoinList(applications));
            }
        }
        if (inFirstDefaults && !trimmed.empty()) {
            insertAt = lines.size();
        }
    }
    std::vector<std::string> added;
    for (const std::string& type : registered) {
        if (!Contains(placed, type)) {
            added.push_back(type + "=" + std::string(entryName) + ";");
        }
    }
    if (!added.empty() && !insertAt) {
        // A blank line separates a new group from the text before it.
        if (!lines.empty() && !Trim(lines.back()).empty()) {
            lines.emplace_back();
        }
        lines.emplace_back(DefaultApplicationsGroup);
        insertAt = lines.size();
    }
    // With nothing added and no group found, the insert at the end adds nothing.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt.value_or(lines.size())),
                 added.begin(), added.end());
    std::string result;
    for (const std::string& line : lines) {
        result += line + "\n";
    }
    return result;
}

void TFreedesktopRegistration::Apply(const TRegistrationChange& change) {
    const std::vector<std::string> registered = MimeTypesOf(change.Register);
    std::vector<std::string> removed = MimeTypesOf(change.Remove);
    // A type that is both registered and given back stays registered.
    std::erase_if(removed, [&](const std::string& type) { return Contains(registered, type); });

    const std::string entryPath = FSite.DesktopEntryPath();
    const bool entryExists = FileExists(entryPath);
    // The entry records the types this program registered.
    const std::string entryText = entryExists ? ReadTextFile(entryPath) : std::string();
    // The kept types are those the entry recorded, plus the registered ones, minus the ones given
    // back.
    std::vector<std::string> kept = ReadEntryMimeTypes(entryText);
    for (const std::string& type : registered) {
        if (!Contains(kept, type)) {
            kept.push_back(type);
        }
    }
    std::erase_if(kept, [&](const std::string& type) { return Contains(removed, type); });

    // The entry and its icon first: a default must name an entry that exists.
    if (!kept.empty()) {
        // With nothing registered, kept can be non-empty only if the entry existed and recorded
        // types, so the rest of its text is kept.
        if (registered.empty()) {
            // Giving types back changes only the list of types.
            WriteTextFile(entryPath, WithMimeTypes(entryText, kept));
        } else {
            const std::string entry = RenderDesktopEntry(FSite.ExecutablePath, kept);
            // Each registration rewrites the icon and the whole entry from the template.
            ReplaceUserFile(FSite.IconPath(), ProgramIconPng());
            WriteTextFile(entryPath, entry);
        }
    }
    const std::string mimeAppsPath = FSite.MimeAppsPath();
    const std::string before =
        FileExists(mimeAppsPath) ? ReadTextFile(mimeAppsPath) : std::string();
    const std::string after =
        EditDefaultApplications(before, DesktopEntryName, registered, removed);
    // An unchanged mimeapps.list is not rewritten, so an absent file is not created by an empty
    // edit.
    if (after != before) {
        WriteTextFile(mimeAppsPath, after);
    }
    // The entry is deleted only once no types remain, and only after mimeapps.list has stopped
    // naming it for the removed types.
    if (kept.empty() && entryExists) {
        RemoveFile(entryPath);
        // Only the icon this program put there.
        const std::string iconPath = FSite.IconPath();
        if (FileExists(iconPath) && std::ranges::equal(ReadUserFile(iconPath), ProgramIconPng())) {
            RemoveFile(iconPath);
        }
    }
}

} // namespace Pictavo::Core
