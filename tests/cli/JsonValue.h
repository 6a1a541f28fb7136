#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A strict reader for the JSON the command-line tool prints, so that tests check the output
// by its structure and see every malformed byte (raw control characters, bad UTF-8, a missing
// comma) as a failure.
class JsonValue {
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };

    // Throws std::runtime_error naming the offset of the first fault.
    static JsonValue Parse(std::string_view text);

    // The member of an object by its key; throws when there is none.
    const JsonValue& operator[](std::string_view key) const;
    std::vector<std::string> Keys() const;

    // A string whose code points are all below U+0100, one byte per code point.
    std::string Latin1() const;

    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::u32string string;
    std::vector<JsonValue> array;
    std::vector<std::pair<std::string, JsonValue>> members; // in the order they stand
};
