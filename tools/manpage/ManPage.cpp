#include "ManPage.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string_view>

namespace Pictavo::ManPage {

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool IsIndented(std::string_view line) {
    return !line.empty() && (line.front() == ' ' || line.front() == '\t');
}

bool IsBlank(std::string_view line) {
    return std::ranges::all_of(line, [](unsigned char c) { return std::isspace(c) != 0; });
}

// A heading stands alone at the start of a paragraph: "Options:".
bool IsHeading(std::string_view line) {
    return !IsIndented(line) && line.size() > 1 && line.back() == ':' &&
           line.find(' ') == std::string_view::npos;
}

// Text for roff: a backslash is printed with \e, a hyphen-minus with \- (so
// options copied from the page keep their ASCII hyphens), and a line that
// would start with a control character gets a zero-width \& before it.
std::string Escaped(std::string_view text) {
    std::string result;
    if (!text.empty() && (text.front() == '.' || text.front() == '\'')) {
        result += "\\&";
    }
    for (const char c : text) {
        if (c == '\\') {
            result += "\\e";
        } else if (c == '-') {
            result += "\\-";
        } else {
            result += c;
        }
    }
    return result;
}

struct THelpParts {
    // The usage lines without "Usage:" and without their indentation.
    std::vector<std::string> Usage;
    std::vector<std::string> Body;
};

THelpParts SplitHelp(const std::string& help) {
    THelpParts parts;
    const std::vector<std::string> lines = SplitLines(help);
    constexpr std::string_view usagePrefix = "Usage:";
    std::size_t i = 0;
    if (!lines.empty() && lines.front().starts_with(usagePrefix)) {
        for (; i < lines.size() && !IsBlank(lines[i]); ++i) {
            std::string_view line = lines[i];
            if (line.starts_with(usagePrefix)) {
                line.remove_prefix(usagePrefix.size());
            }
            line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
            parts.Usage.emplace_back(line);
        }
    }
    for (; i < lines.size() && IsBlank(lines[i]); ++i) {
    }
    parts.Body.assign(lines.begin() + static_cast<std::ptrdiff_t>(i), lines.end());
    return parts;
}

// The first paragraph of the body as one line, in lower case where it starts
// a sentence ("Reads and writes ..." -> "reads and writes ..."), without the
// full stop: the NAME line of the page.
std::string Summary(const std::vector<std::string>& body) {
    std::string summary;
    for (const std::string& line : body) {
        if (IsBlank(line) || IsIndented(line) || IsHeading(line)) {
            break;
        }
        summary += (summary.empty() ? "" : " ") + line;
    }
    if (summary.size() > 1 && std::isupper(static_cast<unsigned char>(summary[0])) != 0 &&
        std::islower(static_cast<unsigned char>(summary[1])) != 0) {
        summary[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(summary[0])));
    }
    if (summary.ends_with('.')) {
        summary.pop_back();
    }
    return summary;
}

// "pictavo-cli get [--json] FILE" with the program and the command in bold.
void WriteUsageLine(std::ostream& out, const std::string& usage, const std::string& program,
                    const std::string& command) {
    std::string bold = program;
    if (!command.empty() && usage.starts_with(program + " " + command)) {
        bold += " " + command;
    }
    if (!usage.starts_with(bold)) {
        out << Escaped(usage) << '\n';
        return;
    }
    out << "\\fB" << Escaped(bold) << "\\fR" << Escaped(std::string_view(usage).substr(bold.size()))
        << '\n';
}

enum class THeadingStyle {
    Subsection, // .SS, for the parts of the page's DESCRIPTION
    Bold,       // a bold line, inside a command's .SS
};

// Plain lines become filled paragraphs; indented lines keep their layout.
void WriteBody(std::ostream& out, const std::vector<std::string>& body, THeadingStyle headings) {
    bool inParagraph = false;
    bool inTable = false;
    const auto endTable = [&] {
        if (inTable) {
            out << ".fi\n";
            inTable = false;
        }
    };
    for (const std::string& line : body) {
        if (IsBlank(line)) {
            endTable();
            inParagraph = false;
        } else if (!inParagraph && IsHeading(line)) {
            endTable();
            const std::string title = Escaped(std::string_view(line).substr(0, line.size() - 1));
            if (headings == THeadingStyle::Subsection) {
                out << ".SS " << title << '\n';
            } else {
                // The lines under the heading follow it without a gap.
                out << ".PP\n\\fB" << title << "\\fR\n.br\n";
            }
            inParagraph = true;
        } else if (IsIndented(line)) {
            if (!inParagraph) {
                out << ".PP\n";
                inParagraph = true;
            }
            if (!inTable) {
                out << ".nf\n";
                inTable = true;
            }
            out << Escaped(line) << '\n';
        } else {
            endTable();
            if (!inParagraph) {
                out << ".PP\n";
                inParagraph = true;
            }
            out << Escaped(line) << '\n';
        }
    }
    endTable();
}

std::string Upper(std::string text) {
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

} // namespace

void WriteManPage(const TManPage& page, std::ostream& out) {
    const THelpParts main = SplitHelp(page.Help);
    std::vector<THelpParts> commands;
    for (const TCommandHelp& command : page.Commands) {
        commands.push_back(SplitHelp(command.Help));
    }

    out << ".\\\" Made from the texts of " << page.Program
        << " --help; edit those, not this page.\n"
        << ".TH \"" << Escaped(Upper(page.Program)) << "\" \"1\" \"\" \"" << Escaped(page.Version)
        << "\" \"User Commands\"\n"
        << ".SH NAME\n"
        << Escaped(page.Program) << " \\- " << Escaped(Summary(main.Body)) << '\n';

    out << ".SH SYNOPSIS\n.nf\n";
    for (const std::string& usage : main.Usage) {
        WriteUsageLine(out, usage, page.Program, {});
    }
    for (std::size_t i = 0; i < commands.size(); ++i) {
        for (const std::string& usage : commands[i].Usage) {
            WriteUsageLine(out, usage, page.Program, page.Commands[i].Name);
        }
    }
    out << ".fi\n";

    out << ".SH DESCRIPTION\n";
    WriteBody(out, main.Body, THeadingStyle::Subsection);

    if (!commands.empty()) {
        out << ".SH COMMANDS\n";
    }
    for (std::size_t i = 0; i < commands.size(); ++i) {
        out << ".SS " << Escaped(page.Commands[i].Name) << '\n';
        if (!commands[i].Usage.empty()) {
            out << ".nf\n";
            for (const std::string& usage : commands[i].Usage) {
                WriteUsageLine(out, usage, page.Program, page.Commands[i].Name);
            }
            out << ".fi\n";
        }
        WriteBody(out, commands[i].Body, THeadingStyle::Bold);
    }
}

} // namespace Pictavo::ManPage
