// A row's details as the list window's cells show them: the short forms a
// person reads at a glance, where the outputs for other programs
// (detail_fields.h) write every value in full. All UTF-8.
#pragma once

#include <string>
#include <vector>

#include "charts/chart_details.h"
#include "charts/chart_header.h"
#include "text/sjis_text.h"

namespace korvel {

// "5K", "7K", "9K", "10K", "14K": the names the outputs and the window share.
const char* KeyModeName(KeyMode keys);

// `value` with at most two decimals and none that are zero: "150", "155.5".
std::string NumberText(double value);

// A length in minutes and seconds, "m:ss", the seconds rounded down as a
// player's timer counts them: 123.9 is "2:03", an hour and more "61:05".
std::string LengthText(double seconds);

// The BPM: "150" where it never changes, else its range, "75-300.5".
std::string BpmText(const ChartBpm& bpm);

// The files a chart read in `encoding` lacks: empty where none, else their
// count and their names as the chart gives them, "2: a.wav | b.ogg". The count
// comes first, so the cells sort by it.
std::string MissingFilesText(ChartHeader::Encoding encoding, const std::vector<Text>& files);

}  // namespace korvel
