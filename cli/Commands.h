// The commands of pictavo-cli. Each raises on failure; RunPictavoCli turns the
// exception into the message and the exit status.
#pragma once

#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace Pictavo::Cli {

// A command line that cannot be carried out as written (exit status 2).
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// FILEs are files and folders; one FILE that is no folder keeps the output
// of a single file (no file names, no JSON array).
struct TGetOptions {
    std::vector<std::string> Files;
    // None: every field that holds a value.
    std::vector<std::string> FieldNames;
    bool Json = false;
    bool Recursive = false;
};

// NAME=VALUE, NAME+=VALUE (add a list item), NAME-=VALUE (remove it);
// NAME<=PATH reads the value from a file and assigns it.
enum class TAssignmentOperator { aoAssign, aoAdd, aoRemove };

struct TAssignment {
    std::string FieldName;
    std::string Value;
    TAssignmentOperator Operator = TAssignmentOperator::aoAssign;
};

struct TSetOptions {
    std::vector<std::string> Files;
    std::vector<TAssignment> Assignments;
    // The files' modification times are kept.
    bool KeepTime = false;
    // The IPTC block is removed before the assignments are made.
    bool ClearIPTC = false;
    // No line per file saying what changed.
    bool Quiet = false;
    bool Recursive = false;
};

// Splits NAME=VALUE at the first '=' (and its operator before it; NAME<=PATH
// reads PATH); EUsageError without one, without a name, for a PATH that
// cannot be read, or when the value is not valid UTF-8.
TAssignment ParseAssignment(const std::string& argument);

struct TStampOptions {
    // The field table; by default the user's "Pictavo.dat".
    std::optional<std::string> TablePath;
    // Files stamped at the same time; 0 for one per core.
    unsigned Jobs = 0;
    bool DryRun = false;
    bool Json = false;
    bool KeepGoing = false;
    // A progress line is kept on the error stream (a terminal).
    bool ShowProgress = false;
    std::vector<std::string> Files;
};

struct TDefaultsOptions {
    std::optional<std::string> TablePath;
    // show, set, check or uncheck.
    std::string Action;
    std::vector<std::string> Arguments;
    bool Json = false;
};

struct TRegisterOptions {
    std::vector<std::string> Extensions;
    bool Remove = false;
    // The desktop program to name; by default the one beside pictavo-cli.
    std::optional<std::string> ProgramPath;
};

// Several files: each failure is reported on `err` and the others are still
// read; returns the exit status. A single FILE raises instead.
int RunGet(const TGetOptions& options, std::ostream& out, std::ostream& err);
// Every name is checked before any file is read, and every value set before a
// file is saved, so a failure leaves the file as it was. A file whose fields
// already hold the values is not written at all. Values longer than the IPTC
// standard allows are stored whole, with a warning on `err`. Prints one line
// per file saying what changed, unless Quiet.
int RunSet(const TSetOptions& options, std::ostream& out, std::ostream& err);
void RunDump(const std::string& fileName, std::ostream& out);
// Reports each file's failure on `err` and returns the exit status. Never
// writes the table.
int RunStamp(const TStampOptions& options, std::ostream& out, std::ostream& err);
// Every argument is checked before the table is read or written.
void RunDefaults(const TDefaultsOptions& options, std::ostream& out, std::ostream& err);
// Registers the extensions' image types for this user, or gives them back.
// Every extension is checked before anything is written.
void RunRegister(const TRegisterOptions& options);
// The same listing as one JSON document (see DumpJsonHelp).
// With `withFileKey` the document's first key is "file", holding `fileName`.
void RunDumpJson(const std::string& fileName, std::ostream& out, bool withFileKey = false);

// The field names the get and set commands accept, text fields first.
std::vector<std::string> ListFieldNames();

} // namespace Pictavo::Cli
