// What a chart is, beyond its four header values: its key mode, notes, BPM,
// length, a few more headers, and the files it needs that are not there.
// Read from the same pass as the header and the digests (chart_reading.h).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "text/sjis_text.h"

namespace korvel {

// The key modes as players name them.
enum class KeyMode { k5, k7, k9, k10, k14 };

struct ChartBpm {
    double start = 130;  // #BPM, or 130 where the chart has none
    double min = 130;
    double max = 130;
    double main = 130;  // the BPM in force longest up to the last note
};

struct ChartDetails {
    std::optional<KeyMode> keys;  // none where the chart has no note lane
    std::uint32_t notes = 0;      // every note, each long note counted once
    std::uint32_t long_notes = 0;
    ChartBpm bpm;
    double length = 0;    // seconds from the start to the last note or sound
    bool random = false;  // the chart has #RANDOM; counted for value 1

    // Headers, as written (the chart's own text, like the header's values);
    // empty or none where absent or malformed. A later definition wins.
    Text subtitle;
    std::optional<int> difficulty;  // #DIFFICULTY 1-5
    std::optional<double> total;
    std::optional<int> rank;
    std::optional<int> defexrank;
    std::optional<int> lntype;
    Text lnobj;
    Text stagefile;
    Text banner;
    Text backbmp;
    Text preview;

    // The files the chart uses that are found neither as named nor with an
    // extension players fall back to, relative to the chart's folder, as the
    // chart names them (in its own text, as `subtitle`).
    std::vector<Text> missing_files;
};

}  // namespace korvel
