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

struct TGetOptions {
    std::string FileName;
    std::vector<std::string> FieldNames;
    bool Json = false;
};

struct TAssignment {
    std::string FieldName;
    std::string Value;
};

struct TSetOptions {
    std::string FileName;
    std::vector<TAssignment> Assignments;
};

// Splits NAME=VALUE at the first '='; EUsageError without one, without a name,
// or when the value is not valid UTF-8.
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

void RunGet(const TGetOptions& options, std::ostream& out);
// Every name is checked and every value set before the file is saved, so a
// failure leaves the file as it was.
void RunSet(const TSetOptions& options);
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
void RunDumpJson(const std::string& fileName, std::ostream& out);

// The field names the get and set commands accept, text fields first.
std::vector<std::string> ListFieldNames();

} // namespace Pictavo::Cli
