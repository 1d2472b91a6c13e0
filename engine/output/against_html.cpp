/*
 * Turns a comparison into one HTML page and hands it to a ByteSink in pieces. WriteAgainstHtml
 * sends the head with its list of tables, then for each table its top and one grid per level, and
 * last the closing tags. Tables and their comparisons are read by one shared index, entries and
 * their matching charts by another. The anchors are made in two places, in the head's list and in
 * the loop over the tables, and have to agree. The style's hash in the policy covers the very
 * bytes the head writes.
 */
#include "output/against_html.h"

#include <cstdint>
#include <string_view>
#include <utility>

#include "charts/chart_digest.h"
#include "output/json_writer.h"
#include "output/row_texts.h"

namespace korvel {

namespace {

// Missing rows are marked red, owned ones green. The entries' tables are
// grids whose rows are no boxes of their own, so that `order` can move the
// cells of a missing row before the others while the missing-first anchor is
// the page's target.
constexpr std::string_view kStyle =
    "body{font-family:sans-serif;margin:1em 2em;color:#222;background:#fff}"
    "h2{margin-top:2em;border-bottom:2px solid #888}"
    "h3{margin:1.2em 0 .3em}"
    ".summary{font-size:1.1em}"
    ".order a{margin-right:1em}"
    "table.courses{border-collapse:collapse;margin:.5em 0}"
    "table.courses td,table.courses th{padding:2px 8px;border-bottom:1px solid #ddd;"
    "text-align:left;vertical-align:top}"
    "table.entries{display:grid;grid-template-columns:auto minmax(8em,2fr) minmax(6em,1fr) "
    "minmax(8em,2fr) auto;margin:0 0 1em}"
    "table.entries thead,table.entries tbody,table.entries tr{display:contents}"
    "table.entries th,table.entries td{padding:2px 8px;border-bottom:1px solid #ddd;"
    "text-align:left;overflow-wrap:anywhere}"
    "table.entries th{order:-2;background:#eee}"
    ".missing-first:target tr.missing>td{order:-1}"
    "tr.owned>td:first-child{color:#070}"
    "tr.missing>td:first-child{color:#b00;font-weight:bold}"
    "code{font-size:.9em}";

// Base64 of `bytes`: how a Content-Security-Policy names a hash.
std::string Base64(const std::string& bytes) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Three bytes make 24 bits, read as four digits of 6 bits, so the text's length is a multiple
    // of 4. One byte alone, 0x4D, becomes the group 0x4D0000, whose digits are 19 and 16: "TQ" and
    // two "=".
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // The step through unsigned char matters where char is signed: a byte from 0x80 up would
        // widen to a negative number, and its leading ones would overwrite the bits of the bytes
        // before it in the group.
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]))
                              << 16;
        if (left > 1) {
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        }
        if (left > 2) {
            group |= static_cast<unsigned char>(bytes[i + 2]);
        }
        text += kDigits[(group >> 18) & 63];
        text += kDigits[(group >> 12) & 63];
        // A group short of bytes is filled with zero bits, and "=" marks the digits that no input
        // byte reaches: one for two bytes left, two for one.
        text += left > 1 ? kDigits[(group >> 6) & 63] : '=';
        text += left > 2 ? kDigits[group & 63] : '=';
    }
    return text;
}

// The bytes of lower-case hex `hex`.
std::string HexBytes(const std::string& hex) {
    std::string bytes;
    // Two digits make one byte, "ff" the byte 255. A last digit without a partner is left out, and
    // std::stoi throws on a pair that does not start as a number.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// The policy: nothing from anywhere, but the one style above.
std::string SecurityPolicy() {
    // The browser hashes the content of the style element byte for byte, so this must be the same
    // text Head appends. Even a line break put around it there would change the hash, and the
    // browser would drop the style. The digest gives hex, while the policy wants Base64 of the raw
    // hash, hence the way back through HexBytes.
    ChartDigest digest;
    digest.Add(kStyle.data(), kStyle.size());
    return "default-src 'none'; style-src 'sha256-" +
           Base64(HexBytes(digest.Finish().sha256.str())) +
           "'; base-uri 'none'; form-action 'none'";
}

// A download link of `url` named `label`, or the address as text where it is
// none of the web's.
std::string Link(const std::string& url, std::string_view label) {
    // An empty address gives an empty text, which EntryRow relies on to know whether there is a
    // second link to set apart.
    if (url.empty()) {
        return {};
    }
    if (!IsWebAddress(url)) {
        return "<span class=\"address\">" + EscapeHtml(url) + "</span>";
    }
    // The address is escaped for the quoted attribute, but `label` goes in as it is: it has to be
    // fixed text of the page, like the two words EntryRow passes.
    return "<a href=\"" + EscapeHtml(url) + "\" rel=\"noreferrer noopener\">" + std::string(label) +
           "</a>";
}

// Everything up to the first section. The folder is escaped once and used twice, in the title and
// in the heading. The policy comes before the style element, since a policy in a meta element does
// not cover what stands ahead of it.
std::string Head(const AgainstReport& report) {
    const std::string folder = EscapeHtml(FolderUtf8(report));
    std::string head =
        "<!DOCTYPE html>\n"
        "<html lang=\"ja\">\n"
        "<head>\n"
        "<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
        SecurityPolicy() +
        "\">\n"
        "<meta name=\"referrer\" content=\"no-referrer\">\n"
        "<meta name=\"generator\" content=\"" +
        EscapeHtml(GeneratorName()) +
        "\">\n"
        "<title>" +
        folder +
        " - KORVEL</title>\n"
        "<style>";
    // Nothing may be put between the opening tag, the style and the closing tag, as the hash in
    // the policy is of the style alone.
    head.append(kStyle);
    head +=
        "</style>\n"
        "</head>\n"
        "<body>\n"
        "<h1>" +
        folder + "</h1>\n<ul class=\"tables\">\n";
    // Anchors count from 1: the table at index 0 is linked as "#table1". WriteAgainstHtml builds
    // the section's id by the same rule, and a change to one needs the other.
    for (std::size_t t = 0; t < report.tables.size(); ++t) {
        const DifficultyTable& table = report.tables[t];
        head += "<li><a href=\"#table" + std::to_string(t + 1) + "\">" + EscapeHtml(table.name) +
                "</a>: " + CountText(report.comparisons[t].owned) + " / " +
                CountText(table.entries.size()) + "</li>\n";
    }
    head += "</ul>\n";
    return head;
}

// Opens a section and, at its end, a div; WriteAgainstHtml closes both after the table's last
// level. `id` goes in unescaped and names two anchors, so it must be plain and different for each
// table.
std::string TableTop(const DifficultyTable& table, const TableComparison& comparison,
                     const std::string& id) {
    std::string top = "<section id=\"" + id + "\">\n<h2>" + EscapeHtml(table.symbol) + " " +
                      EscapeHtml(table.name) + "</h2>\n<p class=\"summary\">" +
                      CountText(comparison.owned) + " of " + CountText(table.entries.size()) +
                      " charts owned";
    // Entries with no hash are part of the total before them, so this count explains why the owned
    // number may never reach it.
    if (comparison.no_hash != 0) {
        top += " (" + CountText(comparison.no_hash) + " with no hash: never owned)";
    }
    top += "</p>\n<p class=\"source\">" + EscapeHtml(table.source);
    if (table.fetched) {
        top += " (fetched " + EscapeHtml(*table.fetched) + ")";
    }
    top += "</p>\n";
    if (!comparison.courses.empty()) {
        top +=
            "<table class=\"courses\">\n<tr><th>Course</th><th>Owned</th><th>Missing</th></tr>\n";
        for (const CourseComparison& course : comparison.courses) {
            top += "<tr><td>" + EscapeHtml(course.name) + "</td><td>" + CountText(course.owned) +
                   " of " + CountText(course.total) + "</td><td>";
            for (const std::string& missing : course.missing) {
                top += "<code>" + EscapeHtml(missing) + "</code><br>";
            }
            top += "</td></tr>\n";
        }
        top += "</table>\n";
    }
    // With the id "table1" the second link leads to "table1-missing", the div around the levels.
    // As the target it brings the style's order into force: column heads at -2, missing cells at
    // -1, the rest at the default 0. The first link targets the section instead, so the div is no
    // longer the target and the table's order returns.
    top += "<p class=\"order\">Order: <a href=\"#" + id + "\">as the table</a><a href=\"#" + id +
           "-missing\">missing first</a></p>\n<div class=\"missing-first\" id=\"" + id +
           "-missing\">\n";
    return top;
}

// `charts` holds indexes into the report's rows, the copies found of this entry; none means
// missing. The row's class is what the style goes by for colour and order, so its two names must
// match those in kStyle.
std::string EntryRow(const AgainstReport& report, const TableEntry& entry,
                     const std::vector<std::uint32_t>& charts) {
    std::string row = charts.empty() ? "<tr class=\"missing\"><td>missing</td>"
                                     : "<tr class=\"owned\"><td>owned</td>";
    row += "<td>" + EscapeHtml(entry.title) + "</td><td>" + EscapeHtml(entry.artist) + "</td><td>";
    // Empty before the first path and a line break from then on, so that a break stands between
    // paths and not after the last.
    const char* separator = "";
    for (const std::uint32_t chart : charts) {
        row += separator;
        separator = "<br>";
        row += EscapeHtml(ChartPathUtf8(report, chart));
    }
    // Tells an entry that could not be looked up from one that was not found, whose cell stays
    // empty.
    if (charts.empty() && entry.HasNoHash()) {
        row += "(no hash)";
    }
    row += "</td><td>" + Link(entry.url, "download");
    const std::string diff = Link(entry.url_diff, "diff");
    // The space is for two links side by side; with one address, or none, the cell gets no stray
    // blank.
    if (!diff.empty() && !entry.url.empty()) {
        row += ' ';
    }
    row += diff;
    row += "</td></tr>\n";
    return row;
}

}  // namespace

// One pass over the input, so the ampersands it writes are not escaped again. Escaping a text
// twice would show the references themselves to the reader. The five characters are ASCII and no
// byte of a longer UTF-8 character equals one of them, so going byte by byte leaves such
// characters whole.
std::string EscapeHtml(std::string_view text) {
    std::string escaped;
    // The least the result can need, as no character gets shorter; references may still make it
    // grow.
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// Relies on `report.comparisons` being at least as long as `report.tables`, and on each
// comparison's `charts` having a place for every entry.
void WriteAgainstHtml(const AgainstReport& report, ByteSink& out) {
    out.Put(Head(report));
    for (std::size_t t = 0; t < report.tables.size(); ++t) {
        const DifficultyTable& table = report.tables[t];
        const TableComparison& comparison = report.comparisons[t];
        const std::string id = "table" + std::to_string(t + 1);
        out.Put(TableTop(table, comparison, id));
        for (const LevelEntries& level : EntriesByLevel(table)) {
            std::string piece = "<h3>" + EscapeHtml(table.symbol + level.level) +
                                "</h3>\n<table class=\"entries\"><thead><tr><th></th><th>Title</th>"
                                "<th>Artist</th><th>Where</th><th>Download</th></tr></thead>"
                                "<tbody>\n";
            // `i` is the entry's place in the whole table, not within the level, which is why it
            // also finds the entry's charts.
            for (const std::size_t i : level.entries) {
                piece += EntryRow(report, table.entries[i], comparison.charts[i]);
                // A level may hold thousands of entries, so its rows are handed over whenever 64
                // KiB or more have gathered. What is left goes out with the end of the table.
                if (piece.size() >= std::size_t{64} * 1024) {
                    out.Put(piece);
                    piece.clear();
                }
            }
            piece += "</tbody></table>\n";
            out.Put(piece);
        }
        // Closes what TableTop opened; for a table without entries they stand empty.
        out.Put("</div>\n</section>\n");
    }
    out.Put("</body>\n</html>\n");
}

std::string WriteAgainstHtml(const AgainstReport& report) {
    StringSink html;
    WriteAgainstHtml(report, html);
    // The text is a member of a local, which a plain return would copy; the move hands it over.
    return std::move(html.text);
}

}  // namespace korvel
