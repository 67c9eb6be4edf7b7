#pragma once

// Scratch folders for tests that write files, and the shell helpers of the interop tests, which
// check our files against independent tools (exiftool, exiv2, ImageMagick, libtiff tools). Kept in
// one place so every test finds tools, quotes paths and places scratch files the same way.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace InteropSupport {

inline bool ToolInstalled(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// PICTAVO_TMP (set by ctest to a folder under the build tree) or the system temp folder, plus the
// test's own subfolder so tests running in parallel never share files.
inline std::filesystem::path ScratchFolder(const std::string& subfolder) {
    const char* configured = std::getenv("PICTAVO_TMP");
    const std::filesystem::path root = configured != nullptr && *configured != '\0'
                                           ? std::filesystem::path(configured)
                                           : std::filesystem::temp_directory_path();
    const std::filesystem::path folder = root / subfolder;
    std::filesystem::create_directories(folder);
    return folder;
}

// ScratchFolder emptied first: a folder of the test's own that holds nothing yet.
inline std::filesystem::path FreshScratchFolder(const std::string& subfolder) {
    const std::filesystem::path folder = ScratchFolder(subfolder);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// The camera files of the shared corpus, ../shared/corpus beside the project
// (read-only: copy a file before writing to it); empty when it is absent, as in a
// fresh clone.
inline std::filesystem::path CorpusFolder() {
#ifdef PICTAVO_TEST_DATA_DIR
    const std::filesystem::path folder =
        (std::filesystem::path(PICTAVO_TEST_DATA_DIR) / "../../../shared/corpus")
            .lexically_normal();
    return std::filesystem::is_directory(folder) ? folder : std::filesystem::path();
#else
    return {};
#endif
}

// A file of the camera corpus: where it is, and its path within the corpus,
// which names it in a test's trace.
struct TCorpusFile {
    std::filesystem::path Path;
    std::string Name;
};

// Every regular file of the corpus but its README and its list (.md, .tsv), in
// path order; empty when the corpus is absent.
inline std::vector<TCorpusFile> CorpusImageFiles() {
    std::vector<TCorpusFile> files;
    const std::filesystem::path corpus = CorpusFolder();
    if (corpus.empty()) {
        return files;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && extension != ".md" && extension != ".tsv") {
            files.push_back({entry.path(), entry.path().lexically_relative(corpus).string()});
        }
    }
    std::ranges::sort(files, {}, &TCorpusFile::Path);
    return files;
}

// Single quotes for the shell; scratch paths never contain a quote themselves.
inline std::string Quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

// Runs a command silently; true when it exits with status 0.
inline bool RunTool(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// What happens to a captured command's standard error.
enum class StdErr {
    Keep,    // left on the test's own stderr: notes there are not part of the answer
    Merge,   // captured along with standard output
    Discard, // thrown away
};

// Runs a shell command and returns its standard output (exit status ignored); fails the test when
// the command cannot be started at all.
inline std::string RunAndCapture(const std::string& command,
                                 const StdErr stderrMode = StdErr::Keep) {
    const std::string redirect = stderrMode == StdErr::Merge     ? " 2>&1"
                                 : stderrMode == StdErr::Discard ? " 2>/dev/null"
                                                                 : "";
    std::string output;
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((command + redirect).c_str(), "r"),
                                                     ::pclose);
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return output;
    }
    std::array<char, 4096> chunk{};
    while (const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), pipe.get())) {
        output.append(chunk.data(), n);
    }
    return output;
}

// Every warning of `exiftool -validate` about the file (its JSON output holds the first only):
// compare the sets before and after a write to find what the write added.
inline std::set<std::string> ExiftoolWarnings(const std::filesystem::path& file) {
    std::set<std::string> warnings;
    std::istringstream lines(
        RunAndCapture("exiftool -a -s3 -validate -warning " + Quoted(file), StdErr::Discard));
    for (std::string line; std::getline(lines, line);) {
        // The first line counts them ("3 Warnings (all minor)") or says "OK".
        if (!line.empty() && line != "OK" && !std::isdigit(static_cast<unsigned char>(line[0]))) {
            warnings.insert(line);
        }
    }
    return warnings;
}

} // namespace InteropSupport
