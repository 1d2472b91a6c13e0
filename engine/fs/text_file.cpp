#include "fs/text_file.h"

#include "text/line_reader.h"

namespace korvel::fs {

std::vector<Text> ReadTextLines(const NativeString& path, const Text& shown) {
    InputFile file(path, shown);
    TextLineReader reader(file);
    std::vector<Text> lines;
    TextView line;
    while (reader.Next(line)) {
        lines.emplace_back(line);
    }
    return lines;
}

}  // namespace korvel::fs
