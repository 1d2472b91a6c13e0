// A row's details (ChartRow::details) as the outputs for other programs
// write them: JSON fields (the list's and the difficulty table's data.json)
// and CSV cells, in one order:
//   keys         "5K", "7K", "9K", "10K", "14K"; null where the chart has no
//                note lane
//   notes, long_notes
//                every note (a long note counted once), the long notes alone
//   bpm          {"start", "min", "max", "main"}; CSV: bpm_start, bpm_min,
//                bpm_max, bpm_main
//   length       seconds to the last note or sound, to the millisecond
//   random       true where the chart has #RANDOM (counted for value 1)
//   subtitle     text
//   difficulty   "BEGINNER", "NORMAL", "HYPER", "ANOTHER", "INSANE"
//   total, rank, defexrank, lntype
//                numbers
//   lnobj, stagefile, banner, backbmp, preview
//                texts
//   missing_files
//                the files the chart uses that its folder lacks, as the
//                chart names them; CSV: separated by "|", which no Windows
//                file name holds
// A value the chart lacks is null (JSON) or an empty cell (CSV); a row
// without details (a chart passed over unread) has every field so. Texts are
// the chart's own, in UTF-8 as its header's values (row_texts.h).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "list/chart_row.h"

namespace korvel {

// The names of the CSV columns of the details, in order.
const std::vector<std::string>& DetailColumns();

// Appends the CSV cells of `row`'s details to `cells` (not yet quoted).
void AppendDetailCells(const ChartRow& row, std::vector<std::string>& cells);

// Adds the fields of `row`'s details to JSON object `object`.
void AddDetailFields(const ChartRow& row, nlohmann::ordered_json& object);

}  // namespace korvel
