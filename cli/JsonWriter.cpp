/*
 * Writes JSON straight to a stream as the caller's calls arrive. It keeps a stack of open
 * containers and a flag for a key still waiting for its value. Every key and value goes through
 * BeforeValue, which writes the comma and indentation from the top level's count and inline mode.
 * The End calls check the stack and put closing brackets on their own lines, and CloseTo unwinds
 * the stack after an error.
 */
#include "JsonWriter.h"

#include "Json.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace Pictavo::Cli {

void TJsonWriter::NewLine(std::size_t depth) {
    FOut << '\n';
    for (std::size_t i = 0; i < depth; ++i) {
        FOut << "  ";
    }
}

void TJsonWriter::BeforeValue() {
    // A value right after its key stays on the key's line, because the key already wrote the comma
    // and the line break.
    if (FAfterKey) {
        FAfterKey = false;
        return;
    }
    if (FLevels.empty()) {
        return;
    }
    TLevel& level = FLevels.back();
    // Keys and values both raise Count, and every item after the first is preceded by a comma. A
    // line break follows at the new depth, so the second member of a top-level object is preceded
    // by a comma, a newline and two spaces.
    if (level.Count++ > 0) {
        FOut << (level.Inline ? ", " : ",");
    }
    if (!level.Inline) {
        NewLine(FLevels.size());
    }
}

TJsonWriter& TJsonWriter::BeginObject() {
    BeforeValue();
    FOut << '{';
    FLevels.push_back({true, false});
    return *this;
}

TJsonWriter& TJsonWriter::EndObject() {
    if (FLevels.empty() || !FLevels.back().IsObject || FAfterKey) {
        throw std::logic_error("JSON object closed out of order");
    }
    // An empty object closes as {} on one line; otherwise the brace goes on its own line at the
    // parent's depth.
    const bool empty = FLevels.back().Count == 0;
    FLevels.pop_back();
    if (!empty) {
        NewLine(FLevels.size());
    }
    FOut << '}';
    return *this;
}

TJsonWriter& TJsonWriter::BeginArray(bool inlineElements) {
    BeforeValue();
    FOut << '[';
    // Inside an inline array everything stays on the line.
    const bool inLine = inlineElements || (!FLevels.empty() && FLevels.back().Inline);
    FLevels.push_back({false, inLine});
    return *this;
}

TJsonWriter& TJsonWriter::EndArray() {
    if (FLevels.empty() || FLevels.back().IsObject) {
        throw std::logic_error("JSON array closed out of order");
    }
    const TLevel level = FLevels.back();
    FLevels.pop_back();
    if (level.Count > 0 && !level.Inline) {
        NewLine(FLevels.size());
    }
    FOut << ']';
    return *this;
}

TJsonWriter& TJsonWriter::Key(std::string_view name) {
    if (FLevels.empty() || !FLevels.back().IsObject || FAfterKey) {
        throw std::logic_error("JSON key outside an object");
    }
    BeforeValue();
    FOut << JsonQuote(name) << ": ";
    FAfterKey = true;
    return *this;
}

TJsonWriter& TJsonWriter::String(std::string_view utf8) {
    BeforeValue();
    FOut << JsonQuote(utf8);
    return *this;
}

TJsonWriter& TJsonWriter::Number(std::int64_t value) {
    BeforeValue();
    FOut << value;
    return *this;
}

TJsonWriter& TJsonWriter::Number(std::uint64_t value) {
    BeforeValue();
    FOut << value;
    return *this;
}

TJsonWriter& TJsonWriter::Number(double value) {
    if (!std::isfinite(value)) {
        return Null();
    }
    BeforeValue();
    char buffer[32];
    // 32 bytes hold the shortest round-trip text of any finite double, so the conversion has room;
    // only the written characters are copied.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    FOut.write(buffer, result.ptr - buffer);
    return *this;
}

TJsonWriter& TJsonWriter::Bool(bool value) {
    BeforeValue();
    FOut << (value ? "true" : "false");
    return *this;
}

TJsonWriter& TJsonWriter::Null() {
    BeforeValue();
    FOut << "null";
    return *this;
}

void TJsonWriter::CloseTo(std::size_t depth) {
    // A key left without its value first gets null, so a listing cut short still parses.
    if (FAfterKey) {
        Null();
    }
    while (FLevels.size() > depth) {
        if (FLevels.back().IsObject) {
            EndObject();
        } else {
            EndArray();
        }
    }
}

void TJsonWriter::Finish() {
    if (!FLevels.empty() || FAfterKey) {
        throw std::logic_error("JSON document left open");
    }
    FOut << '\n';
}

} // namespace Pictavo::Cli
