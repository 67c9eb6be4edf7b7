// A streaming JSON writer: objects and arrays opened and closed in order,
// written as they come, indented two spaces a level. Arrays of scalars may be
// kept on one line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace Pictavo::Cli {

class TJsonWriter {
public:
    explicit TJsonWriter(std::ostream& out) : FOut(out) {}
    TJsonWriter(const TJsonWriter&) = delete;
    TJsonWriter& operator=(const TJsonWriter&) = delete;

    TJsonWriter& BeginObject();
    TJsonWriter& EndObject();
    // An inline array puts its elements on one line (meant for numbers).
    TJsonWriter& BeginArray(bool inlineElements = false);
    TJsonWriter& EndArray();
    // The name of the next member of the open object.
    TJsonWriter& Key(std::string_view name);

    TJsonWriter& String(std::string_view utf8); // invalid UTF-8 becomes U+FFFD
    TJsonWriter& Number(std::int64_t value);
    TJsonWriter& Number(std::uint64_t value);
    TJsonWriter& Number(int value) { return Number(static_cast<std::int64_t>(value)); }
    TJsonWriter& Number(unsigned value) { return Number(static_cast<std::uint64_t>(value)); }
    // Shortest text that reads back as the same double; NaN and infinities,
    // which JSON cannot express, are written as null.
    TJsonWriter& Number(double value);
    TJsonWriter& Bool(bool value);
    TJsonWriter& Null();

    // Key and value in one call.
    template <typename T> TJsonWriter& Member(std::string_view name, const T& value) {
        Key(name);
        return Value(value);
    }

    // Ends the document with a line break; every container must be closed.
    void Finish();

    // The number of open containers, and closing them down to such a number:
    // a listing cut short by an error still ends as well-formed JSON (a key
    // left without its value gets null).
    std::size_t GetDepth() const { return FLevels.size(); }
    void CloseTo(std::size_t depth);

private:
    struct TLevel {
        bool IsObject;
        bool Inline;
        int Count = 0;
    };

    TJsonWriter& Value(std::string_view value) { return String(value); }
    TJsonWriter& Value(const std::string& value) { return String(value); }
    TJsonWriter& Value(const char* value) { return String(value); }
    TJsonWriter& Value(bool value) { return Bool(value); }
    template <typename T> TJsonWriter& Value(const T& value) { return Number(value); }

    // The separator and line break before a value (or a key).
    void BeforeValue();
    void NewLine(std::size_t depth);

    std::ostream& FOut;
    std::vector<TLevel> FLevels;
    bool FAfterKey = false;
};

} // namespace Pictavo::Cli
