/*
 * Turns JSON text into a tree of JsonValue and lets a caller look things up in it. Parse runs a
 * Reader over the text: Document reads one value, and Value picks the reader that fits its first
 * character and calls itself for whatever is nested. They share one cursor, m_pos, which moves
 * over the bytes as they are consumed; input that does not fit ends the parse with an exception
 * naming that offset. The lookups at the end work on the finished tree.
 */
#include "JsonValue.h"

#include <cstdint>
#include <stdexcept>

namespace {

// Holds a view, not a copy, so the text must outlive the Reader; Parse builds and uses it within
// one expression. Each reading method starts at m_pos and leaves it just behind what it consumed.
class Reader {
public:
    explicit Reader(std::string_view text) : m_text(text) {}

    JsonValue Document() {
        JsonValue v = Value();
        SkipSpace();
        if (m_pos != m_text.size()) {
            Fail("text after the value");
        }
        return v;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(m_pos));
    }

    bool AtEnd() const { return m_pos >= m_text.size(); }
    // At the end this gives '\0', which is none of the characters the callers compare with, so
    // they need no end test of their own: for an empty text Value falls through to Number, which
    // fails for want of a digit.
    char Peek() const { return AtEnd() ? '\0' : m_text[m_pos]; }
    std::uint8_t Next() {
        if (AtEnd()) {
            Fail("unexpected end");
        }
        return static_cast<std::uint8_t>(m_text[m_pos++]);
    }
    void Expect(char c) {
        if (Next() != static_cast<std::uint8_t>(c)) {
            // Next has already stepped over the wrong byte; stepping back makes the message point
            // at it. At the end of the text Next fails first.
            --m_pos;
            Fail(std::string("expected '") + c + "'");
        }
    }
    void SkipSpace() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) {
            ++m_pos;
        }
    }
    void Literal(std::string_view word) {
        if (m_text.substr(m_pos, word.size()) != word) {
            Fail("unknown word");
        }
        m_pos += word.size();
    }

    JsonValue Value() {
        SkipSpace();
        JsonValue v;
        switch (Peek()) {
        case '{':
            v.kind = JsonValue::Kind::Object;
            ++m_pos;
            SkipSpace();
            if (Peek() == '}') {
                ++m_pos;
                return v;
            }
            for (;;) {
                SkipSpace();
                const JsonValue key = String();
                SkipSpace();
                Expect(':');
                // The key is complete before this line, so the order in which the two arguments
                // are evaluated does not matter. Latin1 makes a key with a code point above U+00FF
                // an error, and a repeated key is kept as a further member.
                v.members.emplace_back(key.Latin1(), Value());
                SkipSpace();
                if (Peek() == ',') {
                    ++m_pos;
                    // A comma commits to another member: after {"a":1,} the loop asks String for a
                    // quote and fails at the brace.
                    continue;
                }
                Expect('}');
                return v;
            }
        case '[':
            v.kind = JsonValue::Kind::Array;
            ++m_pos;
            SkipSpace();
            if (Peek() == ']') {
                ++m_pos;
                return v;
            }
            for (;;) {
                v.array.push_back(Value());
                SkipSpace();
                if (Peek() == ',') {
                    ++m_pos;
                    continue;
                }
                Expect(']');
                return v;
            }
        case '"':
            return String();
        case 't':
            Literal("true");
            v.kind = JsonValue::Kind::Bool;
            v.boolean = true;
            return v;
        case 'f':
            Literal("false");
            v.kind = JsonValue::Kind::Bool;
            return v;
        case 'n':
            Literal("null");
            return v;
        default:
            return Number();
        }
    }

    JsonValue Number() {
        const std::size_t start = m_pos;
        auto digits = [&] {
            const std::size_t from = m_pos;
            while (Peek() >= '0' && Peek() <= '9') {
                ++m_pos;
            }
            if (m_pos == from) {
                Fail("expected a digit");
            }
        };
        if (Peek() == '-') {
            ++m_pos;
        }
        // A leading zero stands alone: of 01 just the 0 is taken, and the 1 is left for the caller
        // to fail on.
        if (Peek() == '0') {
            ++m_pos;
        } else {
            digits();
        }
        if (Peek() == '.') {
            ++m_pos;
            digits();
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++m_pos;
            if (Peek() == '+' || Peek() == '-') {
                ++m_pos;
            }
            digits();
        }
        JsonValue v;
        v.kind = JsonValue::Kind::Number;
        // The text has passed the grammar above by now, which matters because stod alone would
        // also take hex digits, inf or leading spaces.
        v.number = std::stod(std::string(m_text.substr(start, m_pos - start)));
        return v;
    }

    unsigned Hex4() {
        unsigned u = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t c = Next();
            u <<= 4;
            if (c >= '0' && c <= '9') {
                u |= c - '0';
            } else if (c >= 'a' && c <= 'f') {
                u |= c - 'a' + 10u;
            } else if (c >= 'A' && c <= 'F') {
                u |= c - 'A' + 10u;
            } else {
                Fail("bad \\u escape");
            }
        }
        return u;
    }

    char32_t Utf8(std::uint8_t b0) {
        int more = 0;
        char32_t cp = 0;
        char32_t least = 0;
        if (b0 >= 0xC0 && b0 <= 0xDF) {
            more = 1;
            cp = b0 & 0x1Fu;
            least = 0x80;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            more = 2;
            cp = b0 & 0x0Fu;
            least = 0x800;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            more = 3;
            cp = b0 & 0x07u;
            least = 0x10000;
        } else {
            Fail("bad UTF-8 lead byte");
        }
        for (int i = 0; i < more; ++i) {
            const std::uint8_t b = Next();
            if ((b & 0xC0u) != 0x80u) {
                Fail("bad UTF-8 continuation byte");
            }
            cp = (cp << 6) | (b & 0x3Fu);
        }
        // least is the smallest code point that needs this many bytes. The bytes C3 A9 give (3 <<
        // 6) | 29 = E9 in hex and pass; C0 80 gives 0, below 80, and fails as an overlong form.
        // Surrogates have no encoding of their own in UTF-8.
        if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            Fail("bad UTF-8 sequence");
        }
        return cp;
    }

    JsonValue String() {
        Expect('"');
        JsonValue v;
        v.kind = JsonValue::Kind::String;
        for (;;) {
            const std::uint8_t c = Next();
            if (c == '"') {
                return v;
            }
            if (c < 0x20) {
                Fail("raw control character in a string");
            }
            if (c >= 0x80) {
                v.string.push_back(Utf8(c));
                continue;
            }
            if (c != '\\') {
                v.string.push_back(c);
                continue;
            }
            const std::uint8_t e = Next();
            switch (e) {
            case '"':
            case '\\':
            case '/':
                v.string.push_back(e);
                break;
            case 'b':
                v.string.push_back(U'\b');
                break;
            case 'f':
                v.string.push_back(U'\f');
                break;
            case 'n':
                v.string.push_back(U'\n');
                break;
            case 'r':
                v.string.push_back(U'\r');
                break;
            case 't':
                v.string.push_back(U'\t');
                break;
            case 'u': {
                unsigned u = Hex4();
                if (u >= 0xD800 && u <= 0xDBFF) {
                    Expect('\\');
                    Expect('u');
                    const unsigned low = Hex4();
                    if (low < 0xDC00 || low > 0xDFFF) {
                        Fail("lone surrogate");
                    }
                    // Each half carries ten bits. In hex, D83D and DE00 give 10000 + (3D << 10) +
                    // 200 = 1F600.
                    u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                } else if (u >= 0xDC00 && u <= 0xDFFF) {
                    Fail("lone surrogate");
                }
                v.string.push_back(static_cast<char32_t>(u));
                break;
            }
            default:
                Fail("bad escape");
            }
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

} // namespace

JsonValue JsonValue::Parse(std::string_view text) {
    return Reader(text).Document();
}

// A linear search, so of several members with the same key the first is found. A value that is no
// object has no members and throws too. The reference lives as long as this value.
const JsonValue& JsonValue::operator[](std::string_view key) const {
    for (const auto& [k, v] : members) {
        if (k == key) {
            return v;
        }
    }
    throw std::runtime_error("JSON: no member " + std::string(key));
}

std::vector<std::string> JsonValue::Keys() const {
    std::vector<std::string> keys;
    for (const auto& m : members) {
        keys.push_back(m.first);
    }
    return keys;
}

// A value that is no string holds no code points and gives an empty result. U+00E9 becomes the
// single byte E9, not its two UTF-8 bytes.
std::string JsonValue::Latin1() const {
    std::string s;
    for (const char32_t c : string) {
        if (c > 0xFF) {
            throw std::runtime_error("JSON: code point above U+00FF");
        }
        s.push_back(static_cast<char>(c));
    }
    return s;
}
