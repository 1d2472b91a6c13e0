/*
 * Writes a comparison as one JSON document, built by hand around small values that nlohmann-json
 * dumps, so that the whole document is never held as one value. WriteAgainstJson writes the outer
 * braces, commas and indents, while TableHead, EntryObject and CoursesArray supply the inner
 * parts. Dump shifts each part to its depth. The hand-written indents and the depths passed to
 * Dump must therefore change together.
 */
#include "output/against_json.h"

#include <nlohmann/json.hpp>

#include <string_view>
#include <utility>

#include "output/json_writer.h"
#include "output/row_texts.h"

namespace korvel {

namespace {

// Objects keep their fields in the order they were set.
using Json = nlohmann::ordered_json;

constexpr int kIndent = 2;

// `value` dumped as the document's dump would show it `depth` levels down:
// the lines after its first indented by that many steps. Texts that are no
// UTF-8 are mended, never a reason to fail the save.
std::string Dump(const Json& value, int depth) {
    const std::string dumped = value.dump(kIndent, ' ', false, Json::error_handler_t::replace);
    const std::string indent(static_cast<std::size_t>(depth * kIndent), ' ');
    std::string out;
    out.reserve(dumped.size());
    // A line break here comes from the layout, since dump writes one inside a string as an escape,
    // so the indent never gets into a text. At depth 4 it is 8 spaces: an entry's fields, 2 in by
    // themselves, land at 10 and its closing brace at 8.
    for (const char c : dumped) {
        out += c;
        if (c == '\n') {
            out += indent;
        }
    }
    return out;
}

template <typename Digest>
Json DigestOrNull(const Digest& digest) {
    // An absent digest is null rather than an empty string, so a script cannot take it for a
    // value.
    return digest.empty() ? Json(nullptr) : Json(digest.str());
}

Json EntryObject(const AgainstReport& report, const TableEntry& entry,
                 const std::vector<std::uint32_t>& charts) {
    Json object = Json::object();
    object["level"] = entry.level;
    object["title"] = entry.title;
    object["artist"] = entry.artist;
    object["md5"] = DigestOrNull(entry.md5);
    object["sha256"] = DigestOrNull(entry.sha256);
    object["url"] = entry.url;
    object["url_diff"] = entry.url_diff;
    object["owned"] = !charts.empty();
    // Made as an array from the start, so a missing entry has an empty list and not null.
    Json paths = Json::array();
    for (const std::uint32_t chart : charts) {
        paths.push_back(ChartPathUtf8(report, chart));
    }
    object["paths"] = std::move(paths);
    return object;
}

Json CoursesArray(const std::vector<CourseComparison>& courses) {
    Json array = Json::array();
    for (const CourseComparison& course : courses) {
        Json object = Json::object();
        object["name"] = course.name;
        object["owned"] = course.owned;
        object["total"] = course.total;
        object["missing"] = course.missing;
        array.push_back(std::move(object));
    }
    return array;
}

// The fields of a table before its entries, each on a line of its own.
std::string TableHead(const DifficultyTable& table, const TableComparison& comparison) {
    Json head = Json::object();
    head["name"] = table.name;
    head["symbol"] = table.symbol;
    head["source"] = table.source;
    // Both branches are spelled as Json because the two sides of the choice need one type.
    head["fetched"] = table.fetched ? Json(*table.fetched) : Json(nullptr);
    head["level_order"] = table.level_order;
    head["owned"] = comparison.owned;
    head["total"] = table.entries.size();
    std::string text;
    // The text starts with a line break and ends without a comma: the caller has just written the
    // brace and adds the comma before the entries.
    const char* separator = "\n";
    for (const auto& field : head.items()) {
        text += separator;
        separator = ",\n";
        // Six spaces are three steps of 2, the depth 3 given to Dump, so that a list such as the
        // level order closes in line with its field's name.
        text += "      " + Json(field.key()).dump() + ": " + Dump(field.value(), 3);
    }
    return text;
}

}  // namespace

void WriteAgainstJson(const AgainstReport& report, ByteSink& out) {
    std::string piece = "{\n  \"generator\": " + Json(GeneratorName()).dump() +
                        ",\n  \"folder\": " + Dump(Json(FolderUtf8(report)), 1) +
                        ",\n  \"tables\": [";
    const char* table_separator = "\n";
    for (std::size_t t = 0; t < report.tables.size(); ++t) {
        const DifficultyTable& table = report.tables[t];
        const TableComparison& comparison = report.comparisons[t];
        piece += table_separator;
        table_separator = ",\n";
        piece += "    {" + TableHead(table, comparison) + ",\n      \"entries\": [";
        const char* separator = "\n";
        for (std::size_t i = 0; i < table.entries.size(); ++i) {
            piece += separator;
            separator = ",\n";
            piece +=
                "        " + Dump(EntryObject(report, table.entries[i], comparison.charts[i]), 4);
            // What has gathered goes out with each entry. The first one takes the table's head
            // along, and a table's courses wait in `piece` for the next table's first entry or for
            // the end.
            out.Put(piece);
            piece.clear();
        }
        // An empty list closes on the same line, as dump writes it; otherwise the bracket gets a
        // line of its own.
        piece += table.entries.empty() ? "]" : "\n      ]";
        piece += ",\n      \"courses\": " + Dump(CoursesArray(comparison.courses), 3) + "\n    }";
    }
    piece += report.tables.empty() ? "]\n}\n" : "\n  ]\n}\n";
    out.Put(piece);
}

std::string WriteAgainstJson(const AgainstReport& report) {
    StringSink json;
    WriteAgainstJson(report, json);
    return std::move(json.text);
}

}  // namespace korvel
