// Helpers shared by the fuzz targets: a check that stops the run with the
// bytes involved, and plain reference forms of the Shift_JIS rules, written
// byte by byte without the engine's shortcuts so the two can be compared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel::fuzz {

// One named byte string for a failure report.
using Shown = std::pair<const char*, std::string_view>;

// Prints `what` and each of `shown` as escaped bytes, then aborts so that
// libFuzzer saves the input.
[[noreturn]] inline void Fail(const char* what, std::initializer_list<Shown> shown = {}) {
    std::fprintf(stderr, "\n*** fuzz check failed: %s\n", what);
    for (const Shown& item : shown) {
        std::fprintf(stderr, "    %s (%zu bytes): \"", item.first, item.second.size());
        for (const char c : item.second) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
                std::fputc(byte, stderr);
            } else {
                std::fprintf(stderr, "\\x%02X", byte);
            }
        }
        std::fprintf(stderr, "\"\n");
    }
    std::abort();
}

// Fails with `what` unless `condition` holds.
inline void Check(bool condition, const char* what, std::initializer_list<Shown> shown = {}) {
    if (!condition) {
        Fail(what, shown);
    }
}

// A copy of `bytes` in a heap block of exactly its size, so that AddressSanitizer
// reports a read one byte past the end (a std::string would have its
// terminating zero and spare capacity there).
class ExactBytes {
public:
    explicit ExactBytes(std::string_view bytes)
        : m_data(bytes.empty() ? nullptr : new char[bytes.size()]), m_size(bytes.size()) {
        if (m_size > 0) {
            bytes.copy(m_data, m_size);
        }
    }
    ~ExactBytes() { delete[] m_data; }
    ExactBytes(const ExactBytes&) = delete;
    ExactBytes& operator=(const ExactBytes&) = delete;

    std::string_view View() const { return std::string_view(m_data, m_size); }

private:
    char* m_data;
    std::size_t m_size;
};

inline unsigned char ByteAt(std::string_view text, std::size_t pos) {
    return static_cast<unsigned char>(text[pos]);
}

// A byte that starts a two-byte character: 0x81-0x9F, 0xE0-0xFC.
inline bool RefLead(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Whitespace: 0x09-0x0D and 0x20.
inline bool RefBlank(unsigned char byte) {
    return byte == 0x20 || (byte >= 0x09 && byte <= 0x0D);
}

// Length of the character at `pos`: 2 for a lead byte with a byte after it.
inline std::size_t RefCharLength(std::string_view text, std::size_t pos) {
    return RefLead(ByteAt(text, pos)) && pos + 1 < text.size() ? 2 : 1;
}

// The position of every character start of `text`, in order.
inline std::vector<std::size_t> CharStarts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t pos = 0; pos < text.size(); pos += RefCharLength(text, pos)) {
        starts.push_back(pos);
    }
    return starts;
}

// Character-aware case folding of ASCII and full-width Latin letters (Ａ-Ｚ are
// 82 60-82 79, ａ-ｚ are 82 81-82 9A).
inline std::string RefUpper(std::string_view text) {
    std::string out(text);
    for (std::size_t pos = 0; pos < text.size(); pos += RefCharLength(text, pos)) {
        const unsigned char byte = ByteAt(text, pos);
        if (RefCharLength(text, pos) == 1) {
            if (byte >= 'a' && byte <= 'z') {
                out[pos] = static_cast<char>(byte - 'a' + 'A');
            }
        } else if (byte == 0x82 && ByteAt(text, pos + 1) >= 0x81 && ByteAt(text, pos + 1) <= 0x9A) {
            out[pos + 1] = static_cast<char>(ByteAt(text, pos + 1) - 0x81 + 0x60);
        }
    }
    return out;
}

inline std::string RefLower(std::string_view text) {
    std::string out(text);
    for (std::size_t pos = 0; pos < text.size(); pos += RefCharLength(text, pos)) {
        const unsigned char byte = ByteAt(text, pos);
        if (RefCharLength(text, pos) == 1) {
            if (byte >= 'A' && byte <= 'Z') {
                out[pos] = static_cast<char>(byte - 'A' + 'a');
            }
        } else if (byte == 0x82 && ByteAt(text, pos + 1) >= 0x60 && ByteAt(text, pos + 1) <= 0x79) {
            out[pos + 1] = static_cast<char>(ByteAt(text, pos + 1) - 0x60 + 0x81);
        }
    }
    return out;
}

inline std::string_view RefTrimLeft(std::string_view text) {
    while (!text.empty() && RefBlank(ByteAt(text, 0))) {
        text.remove_prefix(1);
    }
    return text;
}

// Up to the end of the last character that is not one-byte whitespace.
inline std::string_view RefTrimRight(std::string_view text) {
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += RefCharLength(text, pos)) {
        if (RefCharLength(text, pos) == 2 || !RefBlank(ByteAt(text, pos))) {
            end = pos + RefCharLength(text, pos);
        }
    }
    return text.substr(0, end);
}

// The first character start holding the one-byte character `c`, or -1.
inline std::ptrdiff_t RefFindChar(std::string_view text, char c) {
    for (std::size_t pos = 0; pos < text.size(); pos += RefCharLength(text, pos)) {
        if (RefCharLength(text, pos) == 1 && text[pos] == c) {
            return static_cast<std::ptrdiff_t>(pos);
        }
    }
    return -1;
}

inline bool HasHighByte(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return true;
        }
    }
    return false;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF, no
// sequence cut off at the end.
inline bool IsValidUtf8(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const unsigned char lead = ByteAt(text, pos);
        std::size_t extra = 0;
        std::uint32_t ch = 0;
        if (lead < 0x80) {
            ++pos;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            ch = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            ch = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            ch = lead & 0x07u;
        } else {
            return false;
        }
        if (pos + extra >= text.size()) {  // cut off at the end
            return false;
        }
        for (std::size_t i = 1; i <= extra; ++i) {
            const unsigned char next = ByteAt(text, pos + i);
            if ((next & 0xC0u) != 0x80u) {
                return false;
            }
            ch = ch << 6 | (next & 0x3Fu);
        }
        const std::uint32_t minimum = extra == 1 ? 0x80u : extra == 2 ? 0x800u : 0x10000u;
        if (ch < minimum || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
            return false;
        }
        pos += extra + 1;
    }
    return true;
}

// `bytes` split at every `separator`; an empty input gives one empty piece.
inline std::vector<std::string_view> SplitAt(std::string_view bytes, char separator) {
    std::vector<std::string_view> pieces;
    for (;;) {
        const std::size_t end = bytes.find(separator);
        if (end == std::string_view::npos) {
            pieces.push_back(bytes);
            return pieces;
        }
        pieces.push_back(bytes.substr(0, end));
        bytes.remove_prefix(end + 1);
    }
}

}  // namespace korvel::fuzz
