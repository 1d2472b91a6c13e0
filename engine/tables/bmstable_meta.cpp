/*
 * Finds the bmstable line in a table's page without building a document tree. The search hops from
 * one "<" to the next, passes over comments, and has the attributes of each meta tag read by a
 * small scanner that reports name and value pairs to a callback. Values stay views into the page
 * until a tag matches; only then is the content decoded into a new string. Broken markup raises no
 * error: the scan runs on to the end of the page.
 */
#include "tables/bmstable_meta.h"

#include <cctype>
#include <cstdint>
#include <utility>

namespace korvel {

namespace {

char Lower(char ch) {
    // The cast is needed because tolower is undefined for negative values, which bytes of UTF-8
    // become where char is signed.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
}

bool IsSpace(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f';
}

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& ch : lowered) {
        ch = Lower(ch);
    }
    return lowered;
}

// `at` must not exceed the size of `text`, or the subtraction wraps around. `prefix` must be in
// lower case already, since only the text is lowered.
bool StartsWithIgnoringCase(std::string_view text, std::size_t at, std::string_view prefix) {
    if (text.size() - at < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(text[at + i]) != prefix[i]) {
            return false;
        }
    }
    return true;
}

void AppendUtf8(std::string& out, std::uint32_t code) {
    // Zero, surrogates and values past the last code point have no valid UTF-8 form here, so they
    // are swapped before the length is chosen.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        code = 0xFFFD;  // as a browser replaces them
    }
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: 0x2606 (☆) becomes E2 98 86.
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The attributes of a tag from `at` (just past its name) to its '>': each
// given to `attribute` as its lower-case name and its value. Returns where
// the tag ends.
template <typename Attribute>
std::size_t ReadAttributes(std::string_view page, std::size_t at, Attribute attribute) {
    while (at < page.size()) {
        // A slash counts as a blank between attributes, so the end of "<meta ... />" does not turn
        // into an attribute named "/".
        while (at < page.size() && (IsSpace(page[at]) || page[at] == '/')) {
            ++at;
        }
        if (at >= page.size() || page[at] == '>') {
            break;
        }
        const std::size_t name_begin = at;
        while (at < page.size() && !IsSpace(page[at]) && page[at] != '=' && page[at] != '>' &&
               page[at] != '/') {
            ++at;
        }
        const std::string name = Lowered(page.substr(name_begin, at - name_begin));
        while (at < page.size() && IsSpace(page[at])) {
            ++at;
        }
        // Stays empty for an attribute without "=", which is still reported.
        std::string_view value;
        if (at < page.size() && page[at] == '=') {
            ++at;
            while (at < page.size() && IsSpace(page[at])) {
                ++at;
            }
            if (at < page.size() && (page[at] == '"' || page[at] == '\'')) {
                const char quote = page[at++];
                std::size_t end = page.find(quote, at);
                if (end == std::string_view::npos) {
                    end = page.size();
                }
                value = page.substr(at, end - at);
                // After an unclosed quote this lies one past the end of the page. The loops test
                // `at` against the size first, and find accepts such a start and reports nothing.
                at = end + 1;
            } else {
                const std::size_t begin = at;
                // A slash does not end an unquoted value, so content=data/header.json is read
                // whole.
                while (at < page.size() && !IsSpace(page[at]) && page[at] != '>') {
                    ++at;
                }
                value = page.substr(begin, at - begin);
            }
        }
        attribute(name, value);
    }
    // This is the position of the ">" itself, or at least the page's size when the tag never
    // closes.
    return at;
}

}  // namespace

std::string DecodeCharacterReferences(std::string_view text) {
    // The first match wins, so the forms with a semicolon must stand before those without: were
    // "amp" tried first, "&amp;" would give "&;".
    static const std::pair<std::string_view, std::string_view> kNamed[] = {
        {"amp;", "&"},         {"lt;", "<"}, {"gt;", ">"}, {"quot;", "\""}, {"apos;", "'"},
        {"nbsp;", "\xC2\xA0"}, {"amp", "&"}, {"lt", "<"},  {"gt", ">"},     {"quot", "\""},
    };
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] != '&') {
            out += text[at++];
            continue;
        }
        const std::string_view rest = text.substr(at + 1);
        if (!rest.empty() && rest[0] == '#') {
            const bool hex = rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
            std::size_t digit = hex ? 2 : 1;
            std::uint32_t code = 0;
            const std::size_t first = digit;
            while (digit < rest.size() &&
                   (hex ? std::isxdigit(static_cast<unsigned char>(rest[digit])) != 0
                        : std::isdigit(static_cast<unsigned char>(rest[digit])) != 0)) {
                const char ch = Lower(rest[digit]);
                const std::uint32_t value = ch >= 'a' ? static_cast<std::uint32_t>(ch - 'a' + 10)
                                                      : static_cast<std::uint32_t>(ch - '0');
                // Growth stops once the code is past 0x110000. The largest value still multiplied
                // is 0x110000, which fits 32 bits even times 16, and AppendUtf8 turns the excess
                // into U+FFFD.
                code = code > 0x110000 ? code : code * (hex ? 16 : 10) + value;
                ++digit;
            }
            if (digit > first) {
                AppendUtf8(out, code);
                // Counts the "&", the "#" with its digits, and a semicolon if there is one. For
                // "&#9734;" `digit` ends at 5, so 1 + 5 + 1 passes all seven characters.
                at += 1 + digit + (digit < rest.size() && rest[digit] == ';' ? 1 : 0);
                continue;
            }
        } else {
            bool named = false;
            for (const auto& [name, replacement] : kNamed) {
                if (rest.substr(0, name.size()) == name) {
                    out += replacement;
                    at += 1 + name.size();
                    named = true;
                    break;
                }
            }
            if (named) {
                continue;
            }
        }
        // An "&" that starts no known reference is copied alone, and the text after it is read as
        // usual: "&#x;" comes out unchanged.
        out += text[at++];
    }
    return out;
}

std::optional<std::string> BmstableMetaContent(std::string_view page) {
    std::size_t at = 0;
    while ((at = page.find('<', at)) != std::string_view::npos) {
        if (page.substr(at, 4) == "<!--") {
            const std::size_t end = page.find("-->", at + 4);
            // A comment that never closes hides the rest of the page, so the search ends.
            if (end == std::string_view::npos) {
                return std::nullopt;
            }
            at = end + 3;
            continue;
        }
        // The character after "meta" must end the tag's name, which keeps "<metadata" out. A bare
        // "<meta>" is passed over too, having no attributes to offer.
        if (!StartsWithIgnoringCase(page, at + 1, "meta") || at + 5 >= page.size() ||
            !(IsSpace(page[at + 5]) || page[at + 5] == '/')) {
            ++at;
            continue;
        }
        bool is_bmstable = false;
        bool named = false;
        std::optional<std::string_view> content;
        at = ReadAttributes(page, at + 5, [&](const std::string& name, std::string_view value) {
            // A browser keeps the first of an attribute given twice.
            if (name == "name" && !named) {
                named = true;
                is_bmstable = Lowered(DecodeCharacterReferences(value)) == "bmstable";
            } else if (name == "content" && !content) {
                // Kept undecoded, because content may come before name and the tag may turn out to
                // be another one.
                content = value;
            }
        });
        if (is_bmstable) {
            return content ? DecodeCharacterReferences(*content) : std::string();
        }
    }
    return std::nullopt;
}

}  // namespace korvel
