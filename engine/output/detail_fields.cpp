/*
 * Gives a chart's details to two outputs: as fields of a JSON object and as CSV cells. Fields
 * builds one ordered object that both use, so its order of keys is the order of the output.
 * AppendDetailCells flattens it, and its cells must line up with DetailColumns, where the BPM
 * takes four columns in place of one field. A row without details gives the same keys, set to
 * null.
 */
#include "output/detail_fields.h"

#include <cmath>
#include <optional>
#include <utility>

#include "output/row_cells.h"
#include "output/row_texts.h"

namespace korvel {

namespace {

using Json = nlohmann::ordered_json;

std::optional<std::string> DifficultyName(std::optional<int> difficulty) {
    static constexpr const char* kNames[] = {"BEGINNER", "NORMAL", "HYPER", "ANOTHER", "INSANE"};
    // Difficulties count from 1: 1 is BEGINNER at index 0 and 5 is INSANE at index 4. Anything
    // else has no name and ends up null, and the test also keeps the index inside the array.
    if (!difficulty || *difficulty < 1 || *difficulty > 5) {
        return std::nullopt;
    }
    return std::string(kNames[*difficulty - 1]);
}

// Seconds to the millisecond: a length summed over many measures carries
// the rounding of each, which nobody reads.
double Milliseconds(double seconds) {
    // 123.45678 seconds become 123456.78, are rounded to 123457 and give 123.457.
    return std::round(seconds * 1000) / 1000;
}

// Each field's value, in order; a value the chart lacks is null. Nested
// objects (the BPM) stand as one field.
Json Fields(const ChartRow& row) {
    Json fields = Json::object();
    // The header's encoding is needed to turn the chart's bytes into UTF-8. An empty text counts
    // as a value the chart lacks.
    const auto text = [&row](const Text& value) -> Json {
        if (value.empty()) {
            return nullptr;
        }
        return ChartTextUtf8(row.header.encoding, value);
    };
    const auto optional = [](const auto& value) -> Json {
        return value ? Json(*value) : Json(nullptr);
    };
    // The same names in the same order as they are set further down. A field added there has to be
    // added here and in DetailColumns too, or rows without details would come out with fewer
    // cells.
    static const char* const kNames[] = {
        "keys",     "notes",      "long_notes", "bpm",     "length",    "random",
        "subtitle", "difficulty", "total",      "rank",    "defexrank", "lntype",
        "lnobj",    "stagefile",  "banner",     "backbmp", "preview",   "missing_files"};
    if (!row.details) {
        for (const char* name : kNames) {
            fields[name] = nullptr;
        }
        return fields;
    }
    const ChartDetails details = row.details.Get();
    fields["keys"] = details.keys ? Json(KeyModeName(*details.keys)) : Json(nullptr);
    fields["notes"] = details.notes;
    fields["long_notes"] = details.long_notes;
    Json bpm = Json::object();
    bpm["start"] = details.bpm.start;
    bpm["min"] = details.bpm.min;
    bpm["max"] = details.bpm.max;
    bpm["main"] = details.bpm.main;
    fields["bpm"] = std::move(bpm);
    fields["length"] = Milliseconds(details.length);
    fields["random"] = details.random;
    fields["subtitle"] = text(details.subtitle);
    fields["difficulty"] = optional(DifficultyName(details.difficulty));
    fields["total"] = optional(details.total);
    fields["rank"] = optional(details.rank);
    fields["defexrank"] = optional(details.defexrank);
    fields["lntype"] = optional(details.lntype);
    fields["lnobj"] = text(details.lnobj);
    fields["stagefile"] = text(details.stagefile);
    fields["banner"] = text(details.banner);
    fields["backbmp"] = text(details.backbmp);
    fields["preview"] = text(details.preview);
    // With details at hand this is a list even when nothing is missing; null is kept for a row
    // whose details are not known.
    Json missing = Json::array();
    for (const Text& name : details.missing_files) {
        missing.push_back(ChartTextUtf8(row.header.encoding, name));
    }
    fields["missing_files"] = std::move(missing);
    return fields;
}

// A CSV cell of JSON value `value`: a string as it is, a number as JSON
// writes it (the shortest form that reads back the same), null empty.
std::string Cell(const Json& value) {
    if (value.is_null()) {
        return std::string();
    }
    // dump would put a string in JSON quotes and escape it, and CsvCell would then quote it again.
    if (value.is_string()) {
        return value.get<std::string>();
    }
    return value.dump();
}

}  // namespace

const std::vector<std::string>& DetailColumns() {
    // Built on the first call and kept, so the reference stays good for the rest of the run.
    static const std::vector<std::string> columns = {
        "keys",   "notes",  "long_notes", "bpm_start",  "bpm_min", "bpm_max", "bpm_main",
        "length", "random", "subtitle",   "difficulty", "total",   "rank",    "defexrank",
        "lntype", "lnobj",  "stagefile",  "banner",     "backbmp", "preview", "missing_files"};
    return columns;
}

void AppendDetailCells(const ChartRow& row, std::vector<std::string>& cells) {
    const Json fields = Fields(row);
    for (const auto& [name, value] : fields.items()) {
        if (name == "bpm") {
            // A row without details has null for the BPM as a whole and still needs four empty
            // cells here. The parts are read by name from a constant object, which must hold them,
            // so these names are to match those set in Fields.
            for (const char* part : {"start", "min", "max", "main"}) {
                cells.push_back(value.is_null() ? std::string() : Cell(value[part]));
            }
        } else if (name == "missing_files") {
            std::string joined;
            // The names share one cell, as in "a.wav|b.wav". Iterating over null yields nothing,
            // so unknown files and no missing files both give an empty cell in the CSV.
            for (const Json& file : value) {
                joined += joined.empty() ? "" : "|";
                joined += file.get<std::string>();
            }
            cells.push_back(std::move(joined));
        } else {
            cells.push_back(Cell(value));
        }
    }
}

// Adds the fields behind those `object` already has, in the order of Fields. A field of the same
// name would be overwritten in its place.
void AddDetailFields(const ChartRow& row, Json& object) {
    Json fields = Fields(row);
    for (auto& [name, value] : fields.items()) {
        object[name] = std::move(value);
    }
}

}  // namespace korvel
