/*
 * Collects the lines before converting any of them, because the encoding is judged for the file as
 * a whole: IsUtf8 is asked once the reader has run out, and its one answer then governs how each
 * stored line is converted.
 */
#include "fs/text_file.h"

#include <optional>
#include <utility>

#include "text/cp932_codec.h"
#include "text/line_reader.h"

namespace korvel::fs {

std::vector<Text> ReadTextLines(const NativeString& path, const Text& shown) {
    InputFile file(path, shown);
    TextLineReader::Options options;
    options.detect_utf8 = true;
    TextLineReader reader(file, options);
    std::vector<Text> lines;
    TextView line;
    while (reader.Next(line)) {
        lines.emplace_back(line);
    }
    const bool utf8 = reader.IsUtf8();
    for (Text& text : lines) {
        // A marked file may still hold a line that is no UTF-8.
        std::optional<Text> converted = utf8 ? cp932::FromUtf8(text) : std::nullopt;
        text = converted ? std::move(*converted) : cp932::FromLegacyBytes(text);
    }
    return lines;
}

}  // namespace korvel::fs
