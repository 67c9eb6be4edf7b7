/*
 * Parses the pictavo-cli command line and sends it to one of six commands: get, set, dump, stamp,
 * defaults and register. RunPictavoCli handles top-level help and version, then finds the command
 * in the static table. RunCommand parses the remaining arguments against that command's accepted
 * flags and valued options into TCommandArgs, then either prints the command's help or runs it.
 * Each command maps the parsed arguments onto its own options struct and calls the matching Run
 * function. EUsageError becomes ExitUsage with a hint to the command's help. Any other
 * std::exception becomes ExitFailure, prefixed with TCommandContext::FileName when a command
 * recorded one.
 */
#include "Commands.h"
#include "DumpJson.h"
#include "FieldNameLookup.h"
#include "FileArguments.h"
#include "PictavoCli.h"
#include "kestrix/platform/Environment.h"
#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/FileSystem.h"
#include "kestrix/platform/Text.h"

#include <algorithm>
#include <functional>
#include <new>
#include <optional>
#include <ostream>
#include <sstream>
#include <string_view>
#include <utility>

#ifndef PICTAVO_VERSION
// When the build supplies no version, `--version` prints "unknown".
#define PICTAVO_VERSION "unknown"
#endif

namespace Pictavo::Cli {

namespace {

constexpr std::string_view MainHelp =
    R"(Usage: pictavo-cli COMMAND ARGUMENTS...

Reads and writes the metadata of JPEG, TIFF and Photoshop (PSD) files.

Commands:
  get [--json] FILE... [NAME...]
                              print fields of each FILE (all without NAMEs)
  set FILE... NAME=VALUE...   change fields of each FILE and save it
  dump [--json] FILE...       list the structure of FILE, its IPTC and XMP
  stamp FILE...               stamp the checked defaults of the field table
                              into every FILE
  defaults show|set|check|uncheck ...
                              show and edit the field table's defaults
  register [--remove] EXTENSION...
                              make the desktop program open these image
                              types from the file manager, or give them back

Options:
  -h, --help    show this help, or a command's help after the command
  --version     show the version

Field names are an EXIF property (CameraMake, Copyright, Author, Keywords, ...),
"IPTC" + a text property (IPTCCity, IPTCHeadline, ...) or "SDA" + a list
property (SDAKeywords, SDABylines, ...); 'pictavo-cli get --help' lists them
all.

Exit status: 0 on success, 1 when the operation fails (the reason is on
standard error), 2 when the command line is wrong.
)";

// The text ends with the "Fields" heading; WriteGetHelp appends one line per field after it.
constexpr std::string_view GetHelp =
    R"(Usage: pictavo-cli get [--json] [-r] FILE... [NAME...]

Prints each named field of FILE as NAME=VALUE, one line each; without NAMEs,
every field that holds a value. A list field prints one NAME=ELEMENT line per
element, none when it is empty; a text field that is not set prints NAME=
with nothing after it. An EXIF field with a fixed set of values (Orientation,
GPSSpeedRef, ...) prints the value's name (toTopLeft, srKnots, ...), as set
expects it.

FILEs and NAMEs may be mixed: the first argument is a FILE, and after it an
argument that names no field is a FILE. A folder stands for its JPEG, TIFF
and Photoshop files (told by their content). With several files each one's
lines follow a line "======== FILE"; a file that fails is reported on
standard error, the others are still read, and the exit status is 1.

Names are matched without regard to case, may carry an "IPTC:" or "EXIF:"
group, and exiftool's tag names of the same fields are taken too (City,
Keywords, Caption-Abstract, By-line, ...). An unknown name is a usage error
(exit status 2) that names the closest known ones.

Options:
  --json        print one JSON object instead: text fields as strings, list
                fields as arrays (exact also for values with line breaks);
                with several files, one array of objects, each with the key
                "file" first
  -r, --recursive
                take the files of the folders' sub-folders too
  -h, --help    show this help
  --            end of options (for a FILE that begins with '-')

Fields (kind, format, the most bytes the IPTC standard allows):
)";

constexpr std::string_view SetHelp =
    R"(Usage: pictavo-cli set [OPTIONS] FILE... NAME=VALUE...

Loads each FILE, sets the fields and saves it with the image data untouched.
An argument holding '=' is an assignment, any other a FILE (a folder stands
for its JPEG, TIFF and Photoshop files).

  IPTCCity=Paris              sets a text field
  IPTCCity=                   removes a text field
  Copyright='(C) Jane Doe'    sets an EXIF field (ASCII text in ASCII tags;
                              Author, Comments, Keywords, Subject and Title
                              take any text)
  Orientation=toRightTop      a value of a fixed set, by its name
  SDAKeywords=a SDAKeywords=b the values of a list field, in order, become
                              its new list
  SDAKeywords=                clears a list field
  SDAKeywords+=a              adds an item to a list (unless it is there)
  SDAKeywords-=a              removes an item from a list (a text field
                              with that value is removed)
  IPTCCaptionOrAbstract<=FILE the value is the content of FILE

Names are matched as 'pictavo-cli get' matches them. Every name is checked
before any file is read and every value set before a file is written: when
the command fails, the file is left as it was. A file whose fields already
hold the values is not written at all (its modification time stays). A value
longer than the IPTC standard allows for its dataset is stored whole, with a
warning. Each file gets a line saying which fields changed, or "unchanged".

Options:
  -P, --keep-time   keep the files' modification times
  --clear-iptc      remove the IPTC block first (alone, or before the
                    assignments)
  -q, --quiet       print no line per file
  -r, --recursive   take the files of the folders' sub-folders too
  -h, --help        show this help
  --                end of options (for a FILE that begins with '-')
)";

// The dump command's help writer prints DumpJsonHelp right after this text, which is what "keys
// below" refers to.
constexpr std::string_view DumpHelp =
    R"(Usage: pictavo-cli dump [--json] [-r] FILE...

Lists the structure of FILE: the JPEG segments (offset, marker, data bytes
and what they carry), the PSD image resources (ID, name, data bytes), the
TIFF directories (index or pointer tag, offset, load errors, and each tag's
ID, type, count and a short value, also for the Exif block of a JPEG or PSD),
the camera maker note (the layout taken for it, its byte order, where its
offsets count from, and its entries), the IPTC datasets (record:dataset,
length, value) and the XMP packet (each schema's URI, then its properties with
kind and value, nested ones indented).

Several FILEs, or a folder (its JPEG, TIFF and Photoshop files, told by
their content), give one listing after another, each after a line
"======== FILE"; with --json one JSON array of the documents, each with the
key "file" first. A file that fails is reported on standard error, the others
are still listed, and the exit status is 1.

Options:
  --json        print the listing as one JSON document (keys below)
  -r, --recursive
                take the files of the folders' sub-folders too
  -h, --help    show this help
  --            end of options (for a FILE that begins with '-')
)";

constexpr std::string_view StampHelp =
    R"(Usage: pictavo-cli stamp [OPTIONS] FILE...

Stamps every FILE with the field table's checked defaults: loads the file,
copies each checked default into its field and saves the file with the image
data untouched, as the desktop program does. Only fields whose value changes
are written; a file that already holds every checked default is left as it
is. Each file is replaced in one step, so a failure leaves it as it was.

Options:
  --table FILE  the field table (default: Pictavo.dat beside the program
                when a writable one is there, else in $XDG_CONFIG_HOME/Pictavo/,
                ~/.config/Pictavo/ by default); it is never written
  -j N          stamp N files at the same time (default: one per core)
  --dry-run     print each field that would change, old and new value, and
                write nothing
  --json        print one JSON object per file: path, status (stamped,
                unchanged, would-stamp or failed), changes and error
  --keep-going  go on after a file fails (without it the first failure stops
                the batch)
  -h, --help    show this help
  --            end of options (for a FILE that begins with '-')

Each failure is printed as 'pictavo-cli: FILE: message'. Exit status: 0 when
every file was stamped, 1 when any failed or no checked field has a default,
2 when the command line is wrong. 'pictavo-cli defaults' edits the table.
)";

constexpr std::string_view DefaultsHelp =
    R"(Usage: pictavo-cli defaults [--table FILE] show [--json]
       pictavo-cli defaults [--table FILE] set NAME=VALUE...
       pictavo-cli defaults [--table FILE] check NAME...
       pictavo-cli defaults [--table FILE] uncheck NAME...

Shows and edits the field table that 'pictavo-cli stamp' and the desktop
program use.

  show            every field with its mark (x checked, - not) and default
  set NAME=VALUE  stores the default and checks the field; a list field
                  takes several NAME=VALUE in order, a lone NAME= clears it
  check NAME      the field's default takes part in stamping
  uncheck NAME    it does not

Options:
  --table FILE  the field table (default: as for stamp); made when missing
  --json        show prints one JSON object
  -h, --help    show this help
)";

constexpr std::string_view RegisterHelp =
    R"(Usage: pictavo-cli register [--program FILE] EXTENSION...
       pictavo-cli register --remove EXTENSION...

Makes the desktop program 'pictavo' the application that opens files of
these types for you, as its "Register Ap" dialog does. Opening such a file
from the file manager then STAMPS it with the field table's checked defaults.

EXTENSION is one of .jpg, .jpeg, .tif, .tiff and .psd (the dot may be left
out; case does not matter); any other is refused and nothing is written.
Types are registered by MIME type: .jpg and .jpeg are both image/jpeg, .tif
and .tiff both image/tiff.

What is written, for you only and without root:
  $XDG_DATA_HOME/applications/pictavo.desktop   (~/.local/share by default)
      naming the program by its absolute path and the registered types
  $XDG_DATA_HOME/icons/hicolor/128x128/apps/pictavo.png
  $XDG_CONFIG_HOME/mimeapps.list                (~/.config by default)
      pictavo.desktop first for each type under [Default Applications];
      every other line is kept

Options:
  --remove        give the types back: pictavo.desktop leaves their lists
                  (the application that opened them before does again) and
                  the entry and icon go with the last type; nothing else is
                  touched
  --program FILE  the desktop program to name (default: pictavo beside
                  pictavo-cli)
  -h, --help      show this help
)";

// What a command accepts besides -h/--help: options that stand alone and
// options that take a value ("--table FILE", "--table=FILE", "-j4").
struct TAcceptedOptions {
    // Matched exactly against a whole argument; combined short flags such as "-Pq" are reported as
    // unknown options.
    std::vector<std::string_view> Flags;
    // Every valued option takes its value from the next argument. A long one also accepts
    // "--name=value", and any other is recognised by its first two characters with the value glued
    // on, as in "-j4".
    std::vector<std::string_view> Valued;
};

struct TCommandArgs {
    // Set by -h or --help anywhere before "--". Parsing still runs to the end, so "--help --bogus"
    // is a usage error rather than help.
    bool Help = false;
    std::vector<std::string> Flags;
    // Kept in command-line order, repeats included.
    std::vector<std::pair<std::string, std::string>> Values;
    std::vector<std::string> Positional;

    bool Has(std::string_view flag) const { return std::ranges::find(Flags, flag) != Flags.end(); }
    // Returns the first value given for the option: "--table a --table b" yields "a".
    std::optional<std::string> Value(std::string_view option) const {
        for (const auto& [name, value] : Values) {
            if (name == option) {
                return value;
            }
        }
        return std::nullopt;
    }
};

bool Contains(const std::vector<std::string_view>& names, std::string_view name) {
    return std::ranges::find(names, name) != names.end();
}

// Options may stand anywhere before "--"; a lone "-" is a file name.
TCommandArgs ParseCommandArgs(std::span<const std::string> args, const TAcceptedOptions& accepted) {
    TCommandArgs result;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Everything after "--", any argument shorter than two characters (so "-" and the empty
        // string), and anything not starting with '-' is positional.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            result.Positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            result.Help = true;
        } else if (Contains(accepted.Flags, arg)) {
            result.Flags.push_back(arg);
        } else if (Contains(accepted.Valued, arg)) {
            // A valued option as the very last argument has nothing to take.
            if (i + 1 == args.size()) {
                throw EUsageError("option '" + arg + "' needs a value");
            }
            // The next argument is taken whatever it looks like: "--table --json" sets the table
            // to "--json".
            result.Values.emplace_back(arg, args[++i]);
        } else if (const auto equals = arg.find('=');
                   arg.starts_with("--") && equals != std::string::npos &&
                   Contains(accepted.Valued, std::string_view(arg).substr(0, equals))) {
            // Only long options use the '=' form; the name before '=' must be a valued option, and
            // "--table=" gives an empty value.
            result.Values.emplace_back(arg.substr(0, equals), arg.substr(equals + 1));
        } else if (!arg.starts_with("--") && Contains(accepted.Valued, arg.substr(0, 2))) {
            // For a short option, the first two characters name it and the rest is its value:
            // "-j4" gives ("-j", "4"), while a bare "-j" was already matched above.
            result.Values.emplace_back(arg.substr(0, 2), arg.substr(2));
        } else {
            throw EUsageError("unknown option '" + arg + "'");
        }
    }
    return result;
}

struct TCommandContext {
    std::ostream& Out;
    std::ostream& Err;
    // Passed through to stamp, which shows progress only on a terminal.
    bool ErrIsTerminal = false;
    // The file the command works on, for the error message.
    std::string FileName;
};

struct TCommand {
    std::string_view Name;
    // Runs the command and returns its exit status.
    std::function<int(const TCommandArgs&, TCommandContext&)> Run;
    std::function<void(std::ostream& out)> WriteHelp;
    // The options this command accepts besides -h/--help; ParseCommandArgs rejects every other
    // dashed argument.
    TAcceptedOptions Options;
};

// Writes the get help, then one line per field with its name padded to column 30 and its
// description. "IPTCCity" (8 characters) gets 22 spaces; a name of 30 or more characters gets
// exactly one.
void WriteGetHelp(std::ostream& out) {
    out << GetHelp;
    for (const std::string& name : ValueFieldNames()) {
        out << "  " << name << std::string(name.size() < 30 ? 30 - name.size() : 1, ' ')
            << DescribeField(name) << '\n';
    }
}

bool Recursive(const TCommandArgs& args) {
    return args.Has("-r") || args.Has("--recursive");
}

// After the first FILE, an argument that names a field is a NAME; one that
// names none is a FILE when it exists or looks like a path, else a NAME (whose
// error then suggests the names near it).
bool IsFieldNameArgument(const std::string& arg) {
    // LookUpFieldName throws EUsageError for a name it does not know.
    try {
        LookUpFieldName(arg);
        return true;
    } catch (const EUsageError&) {
        // An unknown name counts as a NAME only when no such file or folder exists and it holds no
        // '.' or '/'. "photo.jpg" is a FILE, while "Citty" stays a NAME and later fails with
        // suggestions.
        return !Kestrix::Exif::FileExists(arg) && !Kestrix::Exif::IsFolder(arg) &&
               arg.find_first_of("./") == std::string::npos;
    }
}

int Get(const TCommandArgs& args, TCommandContext& context) {
    if (args.Positional.empty()) {
        throw EUsageError("get: missing FILE");
    }
    TGetOptions options;
    // The first positional argument is always a FILE, even when it spells a field name.
    options.Files.push_back(args.Positional.front());
    for (auto arg = args.Positional.begin() + 1; arg != args.Positional.end(); ++arg) {
        (IsFieldNameArgument(*arg) ? options.FieldNames : options.Files).push_back(*arg);
    }
    options.Json = args.Has("--json");
    options.Recursive = Recursive(args);
    // Several files report their own failures; one names itself here.
    if (options.Files.size() == 1) {
        context.FileName = options.Files.front();
    }
    // An empty FieldNames list is passed on as is, which the help describes as printing every
    // field that holds a value.
    return RunGet(options, context.Out, context.Err);
}

// Every argument holding '=' is an assignment, including "+=", "-=" and "<=" forms and any file
// name that contains '='. Each is parsed here, before RunSet opens any file.
int Set(const TCommandArgs& args, TCommandContext& context) {
    TSetOptions options;
    for (const std::string& arg : args.Positional) {
        if (arg.find('=') == std::string::npos) {
            options.Files.push_back(arg);
        } else {
            options.Assignments.push_back(ParseAssignment(arg));
        }
    }
    options.KeepTime = args.Has("-P") || args.Has("--keep-time");
    options.ClearIPTC = args.Has("--clear-iptc");
    options.Quiet = args.Has("-q") || args.Has("--quiet");
    options.Recursive = Recursive(args);
    // Both checks run after the split, so a missing FILE is reported first.
    if (options.Files.empty()) {
        throw EUsageError("set: missing FILE");
    }
    // --clear-iptc alone is a complete command.
    if (options.Assignments.empty() && !options.ClearIPTC) {
        throw EUsageError("set: missing NAME=VALUE");
    }
    // With one file, a failure message is prefixed with that file's name.
    if (options.Files.size() == 1) {
        context.FileName = options.Files.front();
    }
    return RunSet(options, context.Out, context.Err);
}

// One FILE keeps the listing of old; several files and folders give one
// listing after another, or one JSON array of documents with "file" keys.
int Dump(const TCommandArgs& args, TCommandContext& context) {
    if (args.Positional.empty()) {
        throw EUsageError("dump: missing FILE");
    }
    const bool json = args.Has("--json");
    // A single non-folder takes the direct path: there is no separator line and no array, and its
    // exception reaches RunCommand, which names the file.
    if (args.Positional.size() == 1 && !Kestrix::Exif::IsFolder(args.Positional.front())) {
        context.FileName = args.Positional.front();
        if (json) {
            RunDumpJson(context.FileName, context.Out);
        } else {
            RunDump(context.FileName, context.Out);
        }
        return ExitSuccess;
    }
    // Folders are expanded into their image files here, including sub-folders with -r.
    const std::vector<std::string> files = ExpandFileArguments(args.Positional, Recursive(args));
    // The first listing writes "[\n" to open the JSON array; every later one is preceded by ",\n".
    const char* separator = "[\n";
    // ForEachFile's returned status becomes the command's exit status.
    const int status = ForEachFile(files, context.Err, [&](const std::string& file) {
        // Each listing is built in a buffer and written to Out only after that file's dump
        // returns, so a file that throws partway leaves no partial listing.
        std::ostringstream listing;
        if (json) {
            RunDumpJson(file, listing, true);
            context.Out << separator << listing.str();
            separator = ",\n";
        } else {
            RunDump(file, listing);
            context.Out << "======== " << file << '\n' << listing.str();
        }
    });
    // When no file was listed the separator is still "[\n", so the output is "[]"; otherwise only
    // the closing bracket is added.
    if (json) {
        // Nothing listed still makes an (empty) array.
        context.Out << (std::string_view(separator) == "[\n" ? "[" : "") << "]\n";
    }
    return status;
}

// The most files one stamp runs at the same time.
constexpr std::int32_t MaxJobs = 256;

// Accepts whole counts from 1 to MaxJobs: "4" gives 4, while "0", "257" and "abc" are usage
// errors.
unsigned ParseJobs(const std::string& text) {
    const auto jobs = Kestrix::Exif::TryStrToInt(text);
    if (!jobs || *jobs < 1 || *jobs > MaxJobs) {
        throw EUsageError("stamp: -j takes a number of files from 1 to " + std::to_string(MaxJobs) +
                          ", got '" + text + "'");
    }
    return static_cast<unsigned>(*jobs);
}

// Files and folders are passed on unexpanded; RunStamp receives the positional arguments exactly
// as given.
int Stamp(const TCommandArgs& args, TCommandContext& context) {
    if (args.Positional.empty()) {
        throw EUsageError("stamp: missing FILE");
    }
    TStampOptions options;
    // Left empty when --table is absent, so RunStamp keeps its own default table location.
    options.TablePath = args.Value("--table");
    // Jobs keeps its default unless -j was given.
    if (const auto jobs = args.Value("-j")) {
        options.Jobs = ParseJobs(*jobs);
    }
    options.DryRun = args.Has("--dry-run");
    options.Json = args.Has("--json");
    options.KeepGoing = args.Has("--keep-going");
    options.ShowProgress = context.ErrIsTerminal;
    options.Files = args.Positional;
    return RunStamp(options, context.Out, context.Err);
}

// The first positional argument is the action and the rest are its arguments; only the --json
// pairing is checked here.
int Defaults(const TCommandArgs& args, TCommandContext& context) {
    if (args.Positional.empty()) {
        throw EUsageError("defaults: missing show, set, check or uncheck");
    }
    TDefaultsOptions options;
    options.TablePath = args.Value("--table");
    options.Action = args.Positional.front();
    options.Arguments.assign(args.Positional.begin() + 1, args.Positional.end());
    options.Json = args.Has("--json");
    if (options.Json && options.Action != "show") {
        throw EUsageError("defaults: --json goes with show");
    }
    RunDefaults(options, context.Out, context.Err);
    // RunDefaults signals failure only by throwing, so reaching this line means success.
    return ExitSuccess;
}

int Register(const TCommandArgs& args, TCommandContext&) {
    if (args.Positional.empty()) {
        throw EUsageError("register: missing EXTENSION");
    }
    const TRegisterOptions options{args.Positional, args.Has("--remove"), args.Value("--program")};
    // A removal names no program, so --program with --remove is refused before anything is
    // written.
    if (options.Remove && options.ProgramPath) {
        throw EUsageError("register: --program goes without --remove");
    }
    RunRegister(options);
    return ExitSuccess;
}

// Built once on first use. The order here is the order CommandNames returns, and so the order of
// command sections on the manual page.
const std::vector<TCommand>& Commands() {
    static const std::vector<TCommand> commands{
        {"get", Get, WriteGetHelp, {{"--json", "-r", "--recursive"}, {}}},
        {"set",
         Set,
         [](std::ostream& out) { out << SetHelp; },
         {{"-P", "--keep-time", "--clear-iptc", "-q", "--quiet", "-r", "--recursive"}, {}}},
        {"dump",
         Dump,
         [](std::ostream& out) { out << DumpHelp << DumpJsonHelp; },
         {{"--json", "-r", "--recursive"}, {}}},
        {"stamp",
         Stamp,
         [](std::ostream& out) { out << StampHelp; },
         {{"--dry-run", "--json", "--keep-going"}, {"--table", "-j"}}},
        {"defaults",
         Defaults,
         [](std::ostream& out) { out << DefaultsHelp; },
         {{"--json"}, {"--table"}}},
        {"register",
         Register,
         [](std::ostream& out) { out << RegisterHelp; },
         {{"--remove"}, {"--program"}}},
    };
    return commands;
}

// Exact, case-sensitive match on the command name; nullptr when none matches.
const TCommand* FindCommand(std::string_view name) {
    for (const TCommand& command : Commands()) {
        if (command.Name == name) {
            return &command;
        }
    }
    return nullptr;
}

// Prints, for example, "pictavo-cli: set: missing FILE" and then "Try 'pictavo-cli set --help'
// ..."; with no command the hint is "Try 'pictavo-cli --help'".
int ReportUsageError(std::ostream& err, const std::string& message, std::string_view command) {
    err << ProgramName << ": " << message << '\n'
        << "Try '" << ProgramName << (command.empty() ? "" : " ") << command
        << " --help' for more information.\n";
    return ExitUsage;
}

// The file prefix is left out when no command recorded a file name.
int ReportFailure(std::ostream& err, const std::string& fileName, const std::string& message) {
    err << ProgramName << ": ";
    if (!fileName.empty()) {
        err << fileName << ": ";
    }
    err << message << '\n';
    return ExitFailure;
}

int RunCommand(const TCommand& command, std::span<const std::string> args, std::ostream& out,
               std::ostream& err, bool errIsTerminal) {
    // FileName starts empty, and only a command that works on one file fills it in.
    TCommandContext context{out, err, errIsTerminal, {}};
    try {
        // Option errors throw EUsageError inside the try, so they get the same hint to the
        // command's help as the commands' own usage errors.
        const TCommandArgs parsed = ParseCommandArgs(args, command.Options);
        if (parsed.Help) {
            // Help is printed only after every argument parsed, and the command itself is not run.
            command.WriteHelp(out);
            return ExitSuccess;
        }
        return command.Run(parsed, context);
    } catch (const EUsageError& error) {
        return ReportUsageError(err, error.what(), command.Name);
    } catch (const std::exception& error) {
        // The library's own messages (Kestrix::Exif::Exception) and the
        // standard library's alike.
        // Without a file named on the line, an open failure keeps its path.
        const bool namesFile = !context.FileName.empty() ||
                               dynamic_cast<const Kestrix::Exif::EFOpenError*>(&error) == nullptr;
        // Without a file name, an EFOpenError reports its own text. Any other exception, or any
        // failure with a file name, goes through FileFailureMessage, prefixed with the file only
        // when one was recorded.
        return ReportFailure(err, context.FileName,
                             namesFile ? FileFailureMessage(error) : error.what());
    }
}

} // namespace

int RunPictavoCli(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                  bool errIsTerminal) {
    if (args.empty()) {
        return ReportUsageError(err, "missing command", {});
    }
    const std::string& first = args.front();
    // "help" counts only as the first word; "pictavo-cli set help" treats "help" as a file.
    if (first == "-h" || first == "--help" || first == "help") {
        out << MainHelp;
        return ExitSuccess;
    }
    if (first == "--version") {
        out << ProgramName << ' ' << PICTAVO_VERSION << '\n';
        return ExitSuccess;
    }
    const TCommand* command = FindCommand(first);
    // An unrecognised first word, including any option other than help and version, is an unknown
    // command with the general help hint.
    if (command == nullptr) {
        return ReportUsageError(err, "unknown command '" + first + "'", {});
    }
    // The command name is dropped, so the command parses only its own arguments.
    return RunCommand(*command, args.subspan(1), out, err, errIsTerminal);
}

// Copies the table's names in table order.
std::vector<std::string> CommandNames() {
    std::vector<std::string> names;
    for (const TCommand& command : Commands()) {
        names.emplace_back(command.Name);
    }
    return names;
}

} // namespace Pictavo::Cli
