/*
 * Builds the list as one JSON tree in memory, then dumps it as text: WriteJson sets the run-wide
 * fields and has ChartObject make an object of each row. What a row lacks becomes null rather than
 * a dropped key, so the charts of one run share the same keys.
 */
#include "list/json_writer.h"

#include <nlohmann/json.hpp>

#include "korvel_version.h"
#include "list/row_texts.h"

namespace korvel {

namespace {

// Objects keep their fields in the order they were set.
using Json = nlohmann::ordered_json;

// An empty text stays ""; only an absent one becomes null.
Json OrNull(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json ChartObject(const ChartRow& row, const JsonOptions& options) {
    // Indexed by header field, so the names must stand in the order of ChartHeader's values.
    static constexpr const char* kFields[] = {"genre", "title", "level", "artist"};
    Json chart = Json::object();
    chart["juke"] = options.subfolders ? Json(nullptr) : Json(NameUtf8(row.entry.juke));
    chart["path"] = NameUtf8(row.entry.path);
    for (std::size_t field = 0; field < ChartHeader::kFieldCount; ++field) {
        chart[kFields[field]] = OrNull(ValueUtf8(row.header, field));
    }
    switch (row.clear) {
        case ClearMark::kCleared:
            chart["clear"] = true;
            break;
        case ClearMark::kNotCleared:
            chart["clear"] = false;
            break;
        case ClearMark::kNone:
            chart["clear"] = nullptr;
            break;
    }
    Json missing = Json::array();
    for (const TextView key : MissingKeys(row.header)) {
        missing.push_back(std::string(key));
    }
    chart["missing"] = std::move(missing);
    chart["encoding"] = std::string(EncodingName(row.header.encoding));
    // The option decides on the keys, not the row: one without digests gets both as null.
    if (options.hashes) {
        chart["md5"] = row.hashes ? Json(row.hashes->md5) : Json(nullptr);
        chart["sha256"] = row.hashes ? Json(row.hashes->sha256) : Json(nullptr);
    }
    return chart;
}

}  // namespace

std::string GeneratorName() {
    return std::string("KORVEL ") + std::string(kVersion);
}

std::string WriteJson(const std::vector<ChartRow>& rows, const JsonOptions& options) {
    Json list = Json::object();
    list["generator"] = GeneratorName();
    list["folder"] = NameUtf8(options.folder);
    list["layout"] = options.subfolders ? "subfolders" : "juke";
    Json charts = Json::array();
    for (const ChartRow& row : rows) {
        charts.push_back(ChartObject(row, options));
    }
    list["charts"] = std::move(charts);
    // dump throws on a string that is not UTF-8, so texts must be converted before they are set.
    return list.dump(2) + "\n";
}

}  // namespace korvel
