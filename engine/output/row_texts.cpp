#include "output/row_texts.h"

#include "fs/file_system.h"
#include "text/cp932_codec.h"

namespace korvel {

std::string NameUtf8(TextView name) {
    return cp932::ToUtf8ForDisplay(name);
}

std::string FileNameUtf8(TextView path) {
    const Pos separator = FindLastChar(path, fs::kSeparator);
    if (separator == kNotFound || static_cast<std::size_t>(separator) + 1 == path.size()) {
        return NameUtf8(path);
    }
    return NameUtf8(path.substr(static_cast<std::size_t>(separator) + 1));
}

std::optional<std::string> ValueUtf8(const ChartHeader& header, std::size_t field) {
    if (!header.found[field]) {
        return std::nullopt;
    }
    return ChartTextUtf8(header.encoding, header.values[field]);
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
    return std::nullopt;
}

std::string MissingKeysText(const ChartHeader& header) {
    std::string text;
    for (const TextView key : MissingKeys(header)) {
        if (!text.empty()) {
            text += ' ';
        }
        text.append(key);
    }
    return text;
}

}  // namespace korvel
