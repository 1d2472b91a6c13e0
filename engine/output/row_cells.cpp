#include "output/row_cells.h"

#include <cmath>
#include <cstdio>

#include "output/row_texts.h"

namespace korvel {

const char* KeyModeName(KeyMode keys) {
    switch (keys) {
        case KeyMode::k5:
            return "5K";
        case KeyMode::k7:
            return "7K";
        case KeyMode::k9:
            return "9K";
        case KeyMode::k10:
            return "10K";
        case KeyMode::k14:
            break;
    }
    return "14K";
}

std::string NumberText(double value) {
    if (!std::isfinite(value)) {
        return std::string();
    }
    // Room for the largest double's 309 digits: a value cut short would lose
    // its point, and the zeros trimmed below would be whole digits.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    std::string text(buffer);
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    return text == "-0" ? std::string("0") : text;
}

std::string LengthText(double seconds) {
    // A length summed over many measures ends a hair below the whole second
    // the chart was written to: the same millisecond rounding as the outputs
    // first.
    const double rounded = std::round(seconds * 1000) / 1000;
    const long long whole =
        std::isfinite(rounded) && rounded > 0 ? static_cast<long long>(std::floor(rounded)) : 0;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld", whole / 60, whole % 60);
    return buffer;
}

std::string BpmText(const ChartBpm& bpm) {
    const std::string min = NumberText(bpm.min);
    const std::string max = NumberText(bpm.max);
    return min == max ? min : min + "-" + max;
}

std::string MissingFilesText(ChartHeader::Encoding encoding, const std::vector<Text>& files) {
    if (files.empty()) {
        return std::string();
    }
    std::string text = std::to_string(files.size()) + ":";
    const char* separator = " ";
    for (const Text& file : files) {
        text += separator;
        text += ChartTextUtf8(encoding, file);
        separator = " | ";
    }
    return text;
}

}  // namespace korvel
