// Registering the desktop program as the opener of image types: the desktop
// entry (checked by desktop-file-validate), mimeapps.list kept whole and read
// back by xdg-mime, giving types back, refusals, and the Windows registry
// layout.
#include "CoreTestSupport.h"
#include "pictavo/core/DesktopFiles.h"
#include "pictavo/core/FreedesktopRegistration.h"
#include "pictavo/core/ImageTypes.h"
#include "pictavo/core/WindowsRegistration.h"
#include "support/Interop.h"

#include <gtest/gtest.h>

namespace Pictavo::Core::Testing {
namespace {

using InteropSupport::Quoted;
using InteropSupport::RunAndCapture;
using Strings = std::vector<std::string>;

// Reads the whole file as text, with its bytes unchanged.
std::string FileText(const fs::path& path) {
    const Bytes bytes = ReadFileBytes(path);
    return {bytes.begin(), bytes.end()};
}

// Creates the parent folders first, so files can be seeded at any depth.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    WriteFileBytes(path, Bytes(text.begin(), text.end()));
}

// A user's desktop folders in a scratch folder, and the program in it.
class RegistrationTest : public CoreTest {
protected:
    // The data home, the config home and the program's path, all inside the scratch folder.
    TFreedesktopSite Site() const {
        return {(FFolder / "data").string(), (FFolder / "config").string(),
                (FFolder / "bin/pictavo").string()};
    }
    // One registration run, taking the extensions to register and the extensions to give back.
    void Apply(const Strings& registered, const Strings& removed = {}) const {
        TFreedesktopRegistration(Site()).Apply({registered, removed});
    }
    // The default application xdg-mime finds in these folders alone.
    std::string QueryDefault(const std::string& mimeType) const {
        // The system data and config folders point at an empty folder, and the desktop variables
        // are unset, so only the scratch folders decide the answer, whatever desktop the tests run
        // under.
        const fs::path noSystemData = FFolder / "system";
        fs::create_directories(noSystemData);
        return RunAndCapture(
            "env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION"
            " -u GNOME_DESKTOP_SESSION_ID XDG_DATA_HOME=" +
                Quoted(Site().DataHome) + " XDG_CONFIG_HOME=" + Quoted(Site().ConfigHome) +
                " XDG_DATA_DIRS=" + Quoted(noSystemData) +
                " XDG_CONFIG_DIRS=" + Quoted(noSystemData) + " xdg-mime query default " + mimeType,
            InteropSupport::StdErr::Discard);
    }
    // True when the shell finds the tool on its path.
    static bool HasTool(const char* tool) {
        return InteropSupport::RunTool(std::string("command -v ") + tool);
    }
};

TEST(ImageTypes, ExtensionsAsUsersTypeThem) {
    // Extensions match with or without the dot and in any case; .jpg and .jpeg name one type.
    const std::vector<std::pair<std::string, std::string>> found{
        {".jpg", "image/jpeg"}, {"JPG", "image/jpeg"},   {".Jpeg", "image/jpeg"},
        {"tif", "image/tiff"},  {".TIFF", "image/tiff"}, {"psd", "image/vnd.adobe.photoshop"}};
    for (const auto& [typed, mimeType] : found) {
        EXPECT_EQ(FindImageType(typed).MimeType, mimeType) << typed;
    }
    // An empty text, extra dots, a trailing blank, an unknown type and a MIME type itself are all
    // refused.
    for (const std::string typed : {"", ".", ".png", "jpg ", ".jpg.", "..jpg", "image/jpeg"}) {
        EXPECT_THROW(FindImageType(typed), EUnknownImageType) << '"' << typed << '"';
    }
    try {
        FindImageType(".png");
        FAIL();
    } catch (const EUnknownImageType& error) {
        EXPECT_EQ(error.GetMessage(),
                  "\".png\" is not an image type Pictavo reads: .jpg, .jpeg, .tif, .tiff or .psd");
    }
}

TEST_F(RegistrationTest, TheEntryNamesTheProgramAndTheTypesAndIsValid) {
    // .jpg and .jpeg map to one MIME type, which the entry lists once.
    Apply({".jpg", ".jpeg", ".psd"});
    const std::string expected =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Pictavo\n"
        "GenericName=Metadata Stamper\n"
        "Comment=Stamp chosen EXIF, IPTC and XMP values into photos "
        "without touching the images\n"
        "Exec=" +
        Site().ExecutablePath +
        " %F\n"
        "Icon=pictavo\n"
        "Terminal=false\n"
        "Categories=Graphics;Photography;\n"
        "Keywords=EXIF;IPTC;XMP;metadata;stamp;caption;keywords;copyright;\n"
        "MimeType=image/jpeg;image/vnd.adobe.photoshop;\n";
    // The entry's Exec ends in %F, so the desktop passes the chosen files as arguments.
    EXPECT_EQ(FileText(Site().DesktopEntryPath()), expected);
    // The icon written is the program's embedded PNG, byte for byte.
    EXPECT_EQ(ReadFileBytes(Site().IconPath()),
              Bytes(ProgramIconPng().begin(), ProgramIconPng().end()));
    // The content checks above run even where the validator is missing; only the validation itself
    // is skipped.
    if (!HasTool("desktop-file-validate")) {
        GTEST_SKIP() << "desktop-file-validate is not installed";
    }
    // It reports errors, warnings and hints alike: the entry has none.
    EXPECT_EQ(RunAndCapture("desktop-file-validate " + Quoted(Site().DesktopEntryPath()),
                            InteropSupport::StdErr::Merge),
              "");
}

TEST(DesktopEntry, ExecNamesAnyAbsolutePathAsOneArgument) {
    // The key-file string escapes each backslash once more.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/usr/bin/pictavo", "Exec=/usr/bin/pictavo %F"},
        {"/opt/My Tools/pictavo", "Exec=\"/opt/My Tools/pictavo\" %F"},
        {"/opt/100%/pictavo", "Exec=/opt/100%%/pictavo %F"},
        {"/opt/a$b\"c`d/pictavo", "Exec=\"/opt/a\\\\$b\\\\\"c\\\\`d/pictavo\" %F"},
        {"/opt/back\\slash/pictavo", "Exec=\"/opt/back\\\\\\\\slash/pictavo\" %F"},
        {"/opt/Zürich/pictavo", "Exec=/opt/Zürich/pictavo %F"},
    };
    // A path holding a space or $, " or ` is quoted, and inside the quotes those three and the
    // backslash each take a backslash; % is doubled whether the path is quoted or not; non-ASCII
    // text needs no quoting. So /opt/a$b"c`d gives \$ inside the quotes, which the key-file
    // escaping turns into \\$.
    for (const auto& [path, exec] : cases) {
        const std::string entry = RenderDesktopEntry(path, {"image/jpeg"});
        EXPECT_NE(entry.find("\n" + exec + "\n"), std::string::npos) << path << '\n' << entry;
    }
    // Empty, relative and line-breaking paths are refused with the library's exception.
    for (const std::string path : {"", "pictavo", "bin/pictavo", "/opt/new\nline/pictavo"}) {
        EXPECT_THROW(RenderDesktopEntry(path, {"image/jpeg"}), Kestrix::Exif::Exception) << path;
    }
}

TEST(MimeAppsList, DefaultsAreEditedAndEveryOtherLineKept) {
    struct TCase {
        const char* Name;
        std::string Before;
        Strings Registered;
        Strings Removed;
        std::string After;
    };
    // A file with other groups, a comment, blank lines, a jpeg default spaced around '=' and a
    // removed association, all of which must survive.
    const std::string others = "# kept as it is\n"
                               "[Added Associations]\n"
                               "image/jpeg=gimp.desktop;\n"
                               "\n"
                               "[Default Applications]\n"
                               "text/plain=gedit.desktop\n"
                               "image/jpeg = eog.desktop;gimp.desktop;\n"
                               "\n"
                               "[Removed Associations]\n"
                               "image/tiff=pictavo.desktop;\n";
    // Pictavo goes first in a type's list and drops any earlier copy of itself. A new type goes
    // after the group's last line, before its blank line. Giving a type back drops pictavo and
    // removes a line left empty. A missing group is added at the end after a blank line, and a
    // last line without a line end gets one. Only edited lines are rewritten, so the spaces around
    // '=' vanish from that line alone.
    const std::vector<TCase> cases{
        {"no file",
         "",
         {"image/jpeg"},
         {},
         "[Default Applications]\nimage/jpeg=pictavo.desktop;\n"},
        {"first in an existing list, a new type after the group's last line",
         others,
         {"image/jpeg", "image/tiff"},
         {},
         "# kept as it is\n[Added Associations]\nimage/jpeg=gimp.desktop;\n\n"
         "[Default Applications]\ntext/plain=gedit.desktop\n"
         "image/jpeg=pictavo.desktop;eog.desktop;gimp.desktop;\nimage/tiff=pictavo.desktop;\n\n"
         "[Removed Associations]\nimage/tiff=pictavo.desktop;\n"},
        {"given back, the old default is the default again",
         "[Default Applications]\nimage/jpeg=pictavo.desktop;eog.desktop;\n"
         "image/tiff=pictavo.desktop;\nimage/png=pictavo.desktop;\n",
         {},
         {"image/jpeg", "image/tiff"},
         "[Default Applications]\nimage/jpeg=eog.desktop;\nimage/png=pictavo.desktop;\n"},
        {"registered twice, named once",
         "[Default Applications]\nimage/jpeg=eog.desktop;pictavo.desktop;\n",
         {"image/jpeg"},
         {},
         "[Default Applications]\nimage/jpeg=pictavo.desktop;eog.desktop;\n"},
        {"a group added after other groups, a last line without its line end",
         "[Added Associations]\nimage/png=eog.desktop;",
         {"image/tiff"},
         {},
         "[Added Associations]\nimage/png=eog.desktop;\n\n[Default Applications]\n"
         "image/tiff=pictavo.desktop;\n"},
        {"nothing to give back", others, {}, {"image/jpeg"}, others},
    };
    for (const TCase& c : cases) {
        // With nothing to change, the text comes back byte-identical, spaced line included.
        EXPECT_EQ(EditDefaultApplications(c.Before, "pictavo.desktop", c.Registered, c.Removed),
                  c.After)
            << c.Name;
    }
}

TEST_F(RegistrationTest, XdgMimeFindsTheProgramUntilEachTypeIsGivenBack) {
    if (!HasTool("xdg-mime")) {
        GTEST_SKIP() << "xdg-mime is not installed";
    }
    const fs::path mimeApps = Site().MimeAppsPath();
    // viewer.desktop is the default for jpeg and png before registration, and it must be the
    // default again once every type is given back.
    const std::string before = "[Added Associations]\nimage/png=viewer.desktop;\n\n"
                               "[Default Applications]\nimage/png=viewer.desktop;\n"
                               "image/jpeg=viewer.desktop;\n";
    WriteText(mimeApps, before);
    WriteText(fs::path(Site().DataHome) / "applications/viewer.desktop",
              "[Desktop Entry]\nType=Application\nName=Viewer\nExec=viewer %F\n"
              "MimeType=image/png;image/jpeg;\n");
    ASSERT_EQ(QueryDefault("image/jpeg"), "viewer.desktop\n");

    // Extensions in lower and upper case without dots; tif names image/tiff.
    Apply({"jpg", "TIF"});
    EXPECT_EQ(QueryDefault("image/jpeg"), "pictavo.desktop\n");
    EXPECT_EQ(QueryDefault("image/tiff"), "pictavo.desktop\n");
    EXPECT_EQ(QueryDefault("image/png"), "viewer.desktop\n");

    // The same type as .jpg; giving types back leaves the program the entry names.
    TFreedesktopSite elsewhere = Site();
    elsewhere.ExecutablePath = "/elsewhere/pictavo";
    // Giving back .jpeg from a site with another executable path removes image/jpeg but leaves the
    // entry's Exec pointing at the first path.
    TFreedesktopRegistration(elsewhere).Apply({{}, {".jpeg"}});
    EXPECT_NE(FileText(Site().DesktopEntryPath()).find("\nExec=" + Site().ExecutablePath + " %F\n"),
              std::string::npos);
    EXPECT_EQ(QueryDefault("image/jpeg"), "viewer.desktop\n");
    EXPECT_EQ(QueryDefault("image/tiff"), "pictavo.desktop\n");
    EXPECT_EQ(ReadEntryMimeTypes(FileText(Site().DesktopEntryPath())), Strings{"image/tiff"});

    // Once the last type is given back, mimeapps.list is byte for byte as before, and the entry
    // and icon are deleted.
    Apply({}, {".tiff"});
    EXPECT_EQ(QueryDefault("image/tiff"), "");
    EXPECT_EQ(FileText(mimeApps), before);
    EXPECT_FALSE(fs::exists(Site().DesktopEntryPath()));
    EXPECT_FALSE(fs::exists(Site().IconPath()));
}

TEST_F(RegistrationTest, ATypeBothRegisteredAndGivenBackStaysAndAnIconNotOursStays) {
    Apply({".tif"});
    // .jpg and .jpeg are one type that appears in both lists and stays registered, while .tif is
    // given back and its line removed.
    Apply({".jpg"}, {".jpeg", ".tif"});
    EXPECT_EQ(ReadEntryMimeTypes(FileText(Site().DesktopEntryPath())), Strings{"image/jpeg"});
    EXPECT_EQ(FileText(Site().MimeAppsPath()),
              "[Default Applications]\nimage/jpeg=pictavo.desktop;\n");

    // The icon file now holds bytes other than the program's icon, so giving back the last type
    // must leave it.
    WriteText(Site().IconPath(), "the user's own icon");
    Apply({}, {".jpg"});
    EXPECT_FALSE(fs::exists(Site().DesktopEntryPath()));
    EXPECT_EQ(FileText(Site().IconPath()), "the user's own icon");
    // The emptied group keeps its header.
    EXPECT_EQ(FileText(Site().MimeAppsPath()), "[Default Applications]\n");
}

TEST_F(RegistrationTest, AnExtensionOfNoImageTypeIsRefusedBeforeAnythingIsWritten) {
    // The unknown extension may sit in either list; every extension is checked first, so neither
    // scratch folder is created.
    for (const auto& [registered, removed] :
         std::vector<std::pair<Strings, Strings>>{{{".jpg", ".png"}, {}}, {{".jpg"}, {"gif"}}}) {
        EXPECT_THROW(Apply(registered, removed), EUnknownImageType);
        EXPECT_FALSE(fs::exists(FFolder / "data"));
        EXPECT_FALSE(fs::exists(FFolder / "config"));
    }
}

TEST_F(RegistrationTest, AFailureIsRaisedAndLeavesTheListAsItWas) {
    // A folder where mimeapps.list's folder should be: nothing can be written there.
    WriteText(FFolder / "config", "not a folder");
    // The write fails with the library's exception, and the blocking file keeps its text.
    EXPECT_THROW(Apply({".jpg"}), Kestrix::Exif::Exception);
    EXPECT_EQ(FileText(FFolder / "config"), "not a folder");
}

TEST(WindowsRegistry, TheKeysAndValuesOfARegistration) {
    const std::string exe = "C:\\Program Files\\Pictavo\\pictavo.exe";
    // Extensions become lower case with a leading dot, and the repeated .jpg appears once. Each
    // maps to the program identifier, whose keys hold the description, the icon as the executable
    // with index 0, the Open verb, and the command with the executable and %1 each quoted.
    const std::vector<TRegistryValue> expected{
        {".jpg", "Pictavo"},
        {".tiff", "Pictavo"},
        {"Pictavo", "Write EXIF Info"},
        {"Pictavo\\DefaultIcon", "C:\\Program Files\\Pictavo\\pictavo.exe,0"},
        {"Pictavo\\Shell\\Open", "&Open"},
        {"Pictavo\\Shell\\Open\\Command", "\"C:\\Program Files\\Pictavo\\pictavo.exe\" \"%1\""},
    };
    EXPECT_EQ(WindowsRegistryLayout(exe, Strings{"JPG", ".tiff", ".jpg"}), expected);
    // With no extension only the program identifier's keys.
    EXPECT_EQ(WindowsRegistryLayout(exe, Strings{}),
              std::vector<TRegistryValue>(expected.begin() + 2, expected.end()));
    // Removals get the same lower-case, dotted form.
    EXPECT_EQ(WindowsRegistryRemovals(Strings{"psd", ".JPEG"}), (Strings{".psd", ".jpeg"}));
    // One unknown extension refuses the whole layout.
    EXPECT_THROW(WindowsRegistryLayout(exe, Strings{".jpg", ".bmp"}), EUnknownImageType);
}

} // namespace
} // namespace Pictavo::Core::Testing
