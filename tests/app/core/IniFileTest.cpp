// The settings file's text: values keep their form, text a line cannot hold
// survives quoted, and lines the program does not own are written back.
#include "pictavo/core/IniFile.h"

#include "CoreTestSupport.h"

namespace Pictavo::Core::Testing {
namespace {

TEST(IniFileTest, ReadsSectionsAndKeysIgnoringCaseAndBlanks) {
    // The text opens with a UTF-8 byte-order mark and mixes CRLF and LF line ends; a key that
    // comes before any section must not be found under an empty section name.
    const TIniFile ini = TIniFile::Parse("\xEF\xBB\xBF"
                                         "top=before any section\r\n"
                                         "[frmPictavo]\r\n"
                                         "  NormPos = 10,20,30,40  \r\n"
                                         "; Path=C:\\comment\r\n"
                                         "Path=C:\\Photos\\2024\n"
                                         "Empty=\n"
                                         "Twice=first\n"
                                         "twice=second\n"
                                         "Quoted=\"C:\\Photos\"\n"
                                         "[ Other ]\n"
                                         "NormPos=1,2,3,4");
    struct TCase {
        const char* Section;
        const char* Key;
        std::optional<std::string> Value;
    };
    // Section and key names match in any case, and blanks around names and values are dropped. A
    // line starting with ';' is a comment and does not set Path. Of two keys that differ only in
    // case, the first wins.
    const TCase cases[] = {
        {"FRMPICTAVO", "normpos", "10,20,30,40"},
        // Unquoted values are taken as they stand, backslashes included.
        {"frmPictavo", "Path", "C:\\Photos\\2024"},
        {"frmPictavo", "Empty", ""},
        {"frmPictavo", "Twice", "first"},
        // An unknown escape keeps its backslash.
        {"frmPictavo", "Quoted", "C:\\Photos"},
        {"Other", "NormPos", "1,2,3,4"},
        {"frmPictavo", "Missing", std::nullopt},
        {"Missing", "NormPos", std::nullopt},
        // Keys before the first section belong to no section.
        {"", "top", std::nullopt},
    };
    for (const TCase& test : cases) {
        EXPECT_EQ(ini.Read(test.Section, test.Key), test.Value) << test.Section << "/" << test.Key;
    }
}

TEST(IniFileTest, EveryValueReadsBackAsItWasWritten) {
    // Values a plain line could not hold unchanged: blanks at either end, quotes, line breaks,
    // control bytes, a backslash before n, and non-ASCII text.
    const std::string values[] = {
        "",
        "-1,-1,-1,-1",
        "/home/jo/Photos/a=b;c#d[e].jpg",
        "C:\\Photos\\new",
        " leading and trailing blanks ",
        "\"quoted\"",
        "\"",
        "line\nbreaks\r\nand\ttabs\x01\x7F",
        "back\\slash \\n not an escape",
        "Zürich ©",
    };
    TIniFile ini;
    for (std::size_t i = 0; i < std::size(values); ++i) {
        ini.Write("Section", "Key" + std::to_string(i), values[i]);
    }
    // Parsing the written text must give each value back under the lower-case names.
    const TIniFile again = TIniFile::Parse(ini.Text());
    for (std::size_t i = 0; i < std::size(values); ++i) {
        EXPECT_EQ(again.Read("section", "key" + std::to_string(i)), values[i]) << i;
    }
    // Each value is one line of the text.
    EXPECT_EQ(std::ranges::count(ini.Text(), '\n'), static_cast<long>(std::size(values)) + 1);
}

TEST(IniFileTest, WritingChangesOnlyItsOwnLine) {
    TIniFile ini = TIniFile::Parse("; kept\n"
                                   "[frmPictavo]\n"
                                   "ShowCmd=1\n"
                                   "Mine=x\n"
                                   "\n"
                                   "[Other]\n"
                                   "A=1\n");
    // An existing key's line is rewritten in place with the key spelled as written. A new key in
    // an existing section goes after that section's last entry and before the blank line. A new
    // section is added at the end, after a blank line.
    ini.Write("FRMPICTAVO", "showcmd", "3");
    ini.Write("frmPictavo", "Flags", "0");
    ini.Write("New", "Key", "v");
    EXPECT_EQ(ini.Text(), "; kept\n"
                          "[frmPictavo]\n"
                          "showcmd=3\n"
                          "Mine=x\n"
                          "Flags=0\n"
                          "\n"
                          "[Other]\n"
                          "A=1\n"
                          "\n"
                          "[New]\n"
                          "Key=v\n");
    // Names holding '=', ']' or a line break cannot be written as a single line and are refused.
    EXPECT_THROW(ini.Write("frmPictavo", "A=B", "v"), std::invalid_argument);
    EXPECT_THROW(ini.Write("a]b", "Key", "v"), std::invalid_argument);
    EXPECT_THROW(ini.Write("frmPictavo", "line\nbreak", "v"), std::invalid_argument);
}

TEST(IniFileTest, BooleansInTheirWrittenForms) {
    // Matching ignores case, and only these word forms count, so "1" and an empty text give no
    // value.
    const std::pair<const char*, std::optional<bool>> cases[] = {
        {"TRUE", true}, {"yes", true}, {"Y", true},         {"False", false},
        {"NO", false},  {"n", false},  {"1", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(ParseIniBool(text), value) << text;
    }
}

} // namespace
} // namespace Pictavo::Core::Testing
