/*
 * Gives names and chart texts as UTF-8 for the outputs. A native name that converts without loss
 * is returned alone; another is returned as a readable form plus its percent-encoded bytes, from
 * which the real name can be recovered. NameOfNative makes that choice, with one version for
 * Windows' UTF-16 and one for byte names, and the path, juke, folder and file name functions
 * differ only in the part they pass to it. The remaining functions convert header values, clear
 * marks and missing keys.
 */
#include "output/row_texts.h"

#include <cstdint>
#include <string_view>

#include "fs/file_system.h"
#include "text/cp932_codec.h"
#include "text/utf8_check.h"

#ifdef _WIN32
#include "text/utf16.h"
#endif

namespace korvel {

namespace {

using NativeView = std::basic_string_view<fs::NativeChar>;

// `bytes` percent-encoded as NativeName::bytes says.
std::string PercentEncoded(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // Unsigned first: a negative char would shift to a negative index into kHex.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
            c == '/') {
            encoded += c;
        } else {
            // "%" is itself encoded, as "%25", so a "%" in the result always starts an escape.
            // Byte 0x83 becomes "%83".
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0xF];
        }
    }
    return encoded;
}

#ifdef _WIN32

// UTF-16 `wide` in WTF-8; false in `exact` where it holds an unpaired
// surrogate (written as the three bytes it would take).
std::string Wtf8FromWide(std::wstring_view wide, bool& exact) {
    exact = true;
    std::string bytes;
    for (std::size_t at = 0; at < wide.size(); ++at) {
        auto unit = static_cast<char32_t>(static_cast<std::uint16_t>(wide[at]));
        // A high surrogate is joined only with a low one right after it. Otherwise it falls
        // through to the unpaired case, and the next unit is looked at on its own turn.
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < wide.size()) {
            const auto low = static_cast<char32_t>(static_cast<std::uint16_t>(wide[at + 1]));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // For example 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
                // step of `at` skips the low half.
                cp932::AppendUtf8(bytes, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++at;
                continue;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            exact = false;
            // The ordinary three-byte pattern: 0xD800 becomes ED A0 80. That is not valid UTF-8,
            // so these bytes leave NameOfNative only percent-encoded.
            bytes += static_cast<char>(0xE0 | (unit >> 12));
            bytes += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (unit & 0x3F));
            continue;
        }
        cp932::AppendUtf8(bytes, unit);
    }
    return bytes;
}

NativeName NameOfNative(NativeView native) {
    bool exact = true;
    std::string bytes = Wtf8FromWide(native, exact);
    if (exact) {
        return NativeName{std::move(bytes), std::string()};
    }
    // The readable form is converted anew from the wide name, because `bytes` holds a surrogate
    // that valid UTF-8 cannot.
    return NativeName{win32::Utf8FromWide(native), PercentEncoded(bytes)};
}

#else

bool IsUtf8(std::string_view bytes) {
    Utf8Check check;
    check.Feed(bytes.data(), bytes.size());
    return check.Valid();
}

NativeName NameOfNative(NativeView native) {
    if (IsUtf8(native)) {
        return NativeName{std::string(native), std::string()};
    }
    // Name by name, as the finder made the text of each.
    std::string readable;
    // Only the names that are not UTF-8 go through CP932; their valid neighbours are copied
    // untouched. Separators are put back as found, so a leading or trailing one survives as an
    // empty name beside it.
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = native.find(fs::kNativeSeparator, at);
        // For the last name `end` is npos, and substr cuts the too large count at the end of the
        // path.
        const std::string_view name = native.substr(at, end - at);
        if (IsUtf8(name)) {
            readable.append(name);
        } else {
            readable += cp932::ToUtf8ForDisplay(cp932::FromNativeName(name));
        }
        if (end == std::string_view::npos) {
            break;
        }
        readable += fs::kNativeSeparator;
        at = end + 1;
    }
    // The bytes are those of the whole path, valid names included, so they can be decoded without
    // the readable form.
    return NativeName{std::move(readable), PercentEncoded(native)};
}

#endif

// The last name of `native`, or all of it where that is nothing.
NativeView LastNativeName(NativeView native) {
    const std::size_t separator = native.rfind(fs::kNativeSeparator);
    // A path that ends in a separator is returned whole, not as an empty name.
    if (separator == NativeView::npos || separator + 1 == native.size()) {
        return native;
    }
    return native.substr(separator + 1);
}

}  // namespace

NativeName NativeNameOf(const fs::NativeString& native) {
    return NameOfNative(native);
}

NativeName JukeOf(const ChartEntry& entry) {
    // These two values are not looked up in the path; the text passes as it stands.
    if (entry.juke.empty() || entry.juke == kTopDirectory) {
        return NativeName{std::string(entry.juke), std::string()};
    }
    // A juke's chart lies in a song folder of the first-level folder.
    NativeView folder = entry.native;
    // Drops the file name, then the song folder: "/bms/jukeA/song/x.bms" becomes "/bms/jukeA",
    // whose last name is "jukeA". A path with too few separators falls back to the entry's text.
    for (int level = 0; level < 2; ++level) {
        const std::size_t separator = folder.rfind(fs::kNativeSeparator);
        if (separator == NativeView::npos) {
            return NativeName{NameUtf8(entry.juke), std::string()};
        }
        folder = folder.substr(0, separator);
    }
    return NameOfNative(LastNativeName(folder));
}

NativeName FolderOf(const ListLayout& layout) {
    if (layout.native_folder.empty()) {
        return NativeName{NameUtf8(layout.folder), std::string()};
    }
    // The full path of the folder, not just its last name as in JukeOf.
    return NameOfNative(layout.native_folder);
}

NativeName FileNameOf(const fs::NativeString& native) {
    return NameOfNative(LastNativeName(native));
}

std::string NameUtf8(TextView name) {
    return cp932::ToUtf8ForDisplay(name);
}

std::string FileNameUtf8(TextView path) {
    const Pos separator = FindLastChar(path, fs::kSeparator);
    // The same rule as LastNativeName, applied to a text path: with no separator, or nothing after
    // the last one, the whole path is the name.
    if (separator == kNotFound || static_cast<std::size_t>(separator) + 1 == path.size()) {
        return NameUtf8(path);
    }
    return NameUtf8(path.substr(static_cast<std::size_t>(separator) + 1));
}

std::optional<std::string> ValueUtf8(const ChartHeader& header, std::size_t field) {
    // A field the header lacks gives no value, which keeps it apart from a field found empty.
    if (!header.found[field]) {
        return std::nullopt;
    }
    const Text& value = header.values[field];
    if (header.encoding == ChartHeader::Encoding::kShiftJis) {
        return cp932::ToUtf8Literally(value);
    }
    // Held in UTF-8 already: a "&#N;" in it is what the chart says.
    if (cp932::FromUtf8(value)) {
        // The conversion above is only a test and its result is dropped. Characters CP932 lacks do
        // not fail it, since they become references, so the original text is returned with them
        // intact.
        return value;
    }
    return cp932::ToUtf8ForDisplay(ValueText(header, field));
}

std::string ChartTextUtf8(ChartHeader::Encoding encoding, TextView text) {
    if (encoding == ChartHeader::Encoding::kShiftJis) {
        return cp932::ToUtf8Literally(text);
    }
    return cp932::ToUtf8ForDisplay(text);
}

std::optional<std::string> ClearMarkUtf8(ClearMark mark) {
    switch (mark) {
        case ClearMark::kCleared:
            return std::string("○");
        case ClearMark::kNotCleared:
            return std::string("×");
        case ClearMark::kNone:
            break;
    }
    // No value, so that a chart not looked at is not mistaken for one not cleared.
    return std::nullopt;
}

std::string MissingKeysText(const ChartHeader& header) {
    std::string text;
    for (const TextView key : MissingKeys(header)) {
        // The space goes before each key but the first, giving "#GENRE #ARTIST"; a header that
        // lacks nothing gives an empty text.
        if (!text.empty()) {
            text += ' ';
        }
        text.append(key);
    }
    return text;
}

}  // namespace korvel
