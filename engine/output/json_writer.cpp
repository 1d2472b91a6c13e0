/*
 * Builds a JSON document from chart rows by writing the outer object by hand and dumping each
 * chart as a JSON value of its own, shifted right to its place. Names and header values arrive
 * already converted to UTF-8 by the row_texts functions. The sink gets the head together with the
 * first chart, then one piece for each further chart, then the closing lines.
 */
#include "output/json_writer.h"

#include <nlohmann/json.hpp>

#include <string_view>
#include <utility>

#include "korvel_version.h"
#include "output/detail_fields.h"
#include "output/row_texts.h"

namespace korvel {

namespace {

// Objects keep their fields in the order they were set.
using Json = nlohmann::ordered_json;

// The hand-written spaces in AppendIndented and WriteJson assume this width, so all of them must
// change together.
constexpr int kIndent = 2;

Json OrNull(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json ChartObject(const ChartRow& row, const ListLayout& layout) {
    // Indexed by header field number: order and length must follow ChartHeader's fields.
    static constexpr const char* kFields[] = {"genre", "title", "level", "artist"};
    Json chart = Json::object();
    NativeName path = NativeNameOf(row.entry.native);
    chart["juke"] = layout.subfolders ? Json(nullptr) : Json(JukeOf(row.entry).utf8);
    // Takes only the readable name; `path.bytes` is still needed at the end.
    chart["path"] = std::move(path.utf8);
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
    if (layout.hashes) {
        // A row whose digests were not read keeps both fields, as null.
        chart["md5"] = row.hashes ? Json(row.hashes->md5.str()) : Json(nullptr);
        chart["sha256"] = row.hashes ? Json(row.hashes->sha256.str()) : Json(nullptr);
    }
    if (layout.details) {
        AddDetailFields(row, chart);
    }
    if (!path.Exact()) {
        chart["path_bytes"] = std::move(path.bytes);
    }
    return chart;
}

// `object`, dumped on its own, as it stands two levels down in the document:
// four more spaces before each line. Strings hold no line feed (dump escapes
// it), so every one is a line end.
void AppendIndented(std::string& out, const std::string& object) {
    // A chart's field, two spaces deep in its own dump, ends up six deep.
    constexpr std::string_view kDepth = "    ";
    out.append(kDepth);
    for (const char c : object) {
        out += c;
        if (c == '\n') {
            out.append(kDepth);
        }
    }
}

}  // namespace

std::string GeneratorName() {
    return std::string("KORVEL ") + std::string(kVersion);
}

void WriteJson(const std::vector<ChartRow>& rows, const ListLayout& layout, ByteSink& out) {
    const NativeName folder = FolderOf(layout);
    std::string piece = "{\n  \"generator\": " + Json(GeneratorName()).dump() +
                        ",\n  \"folder\": " + Json(folder.utf8).dump() + ",\n  \"layout\": " +
                        Json(layout.subfolders ? "subfolders" : "juke").dump() +
                        ",\n  \"charts\": [";
    // The comma goes before each later chart, so none trails the last one.
    const char* separator = "\n";
    for (const ChartRow& row : rows) {
        piece += separator;
        separator = ",\n";
        AppendIndented(piece, ChartObject(row, layout).dump(kIndent));
        out.Put(piece);
        piece.clear();
    }
    // Without rows the array closes at once, as "[]".
    if (!rows.empty()) {
        piece += "\n  ";
    }
    piece += "]";
    if (!folder.Exact()) {
        piece += ",\n  \"folder_bytes\": " + Json(folder.bytes).dump();
    }
    piece += "\n}\n";
    out.Put(piece);
}

std::string WriteJson(const std::vector<ChartRow>& rows, const ListLayout& layout) {
    StringSink json;
    WriteJson(rows, layout, json);
    // A member of a local is not moved implicitly; without the move the whole text would be
    // copied.
    return std::move(json.text);
}

}  // namespace korvel
