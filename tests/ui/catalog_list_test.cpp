// CatalogList's cells against korvel-list's CSV of the same real charts: the
// window and the file a player saves must say the same of every chart, so
// both come from one engine. korvel-list runs in process, apart from the
// window's own run.
#include "catalog_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "fake_window_layer.h"
#include "list_command.h"
#include "lister_dlg.h"
#include "resource.h"
#include "shared_texts.h"
#include "temp_tree.h"

namespace korvel {
namespace {

using testing::FakeWindowLayer;
using testing::TempTree;
namespace res = korvel::res;

// The records of CSV `csv` (after its byte-order mark), each a map from the
// header's names to the cells; quoted cells unquoted.
std::vector<std::map<std::string, std::string>> ReadCsv(const std::string& csv) {
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    bool quoted = false;
    for (std::size_t at = csv.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0; at < csv.size(); ++at) {
        const char c = csv[at];
        std::string& cell = records.back().back();
        if (quoted) {
            if (c == '"' && at + 1 < csv.size() && csv[at + 1] == '"') {
                cell += '"';
                ++at;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            records.back().emplace_back();
        } else if (c == '\r' && at + 1 < csv.size() && csv[at + 1] == '\n') {
            ++at;
            records.emplace_back(1);
        } else {
            cell += c;
        }
    }
    records.pop_back();  // after the last line end
    std::vector<std::map<std::string, std::string>> rows;
    for (std::size_t r = 1; r < records.size(); ++r) {
        EXPECT_EQ(records[r].size(), records[0].size());
        std::map<std::string, std::string>& row = rows.emplace_back();
        for (std::size_t c = 0; c < records[0].size() && c < records[r].size(); ++c) {
            row[records[0][c]] = records[r][c];
        }
    }
    return rows;
}

std::string RunKorvelList(const std::vector<std::string>& args) {
    std::vector<fs::NativeString> native;
    native.reserve(args.size());
    for (const std::string& arg : args) {
        native.push_back(testing::ToNative(arg));
    }
    cli::Streams streams{std::tmpfile(), std::tmpfile()};
    EXPECT_EQ(cli::Main(native, streams), cli::kExitDone);
    std::string out;
    std::fflush(streams.out);
    std::rewind(streams.out);
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, streams.out)) > 0;) {
        out.append(buffer, got);
    }
    std::fclose(streams.out);
    std::fclose(streams.err);
    return out;
}

// A juke layout of real charts: Shift_JIS titles and a reference its
// author typed, a UTF-8 chart with Hangul, a juke whose name CP932 lacks a
// character of, notes on both sides, BPM changes and a sound not there.
void LayOutCharts(const TempTree& tree) {
    const std::string sjis_chart =
        "#PLAYER 1\r\n#GENRE J POP\r\n#TITLE " + testing::kSoftSjis +
        "\r\n#ARTIST Ann &#9829;\r\n#PLAYLEVEL 12\r\n#BPM 150\r\n#WAV01 kick.wav\r\n"
        "#WAV02 snare.wav\r\n#00111:01020102\r\n#00118:0100\r\n#00203:B4\r\n#00211:01\r\n";
    tree.File("\xE8\xAD\x9C\xE9\x9D\xA2/Song1/hyper.bms", sjis_chart);  // 譜面
    tree.File("\xE8\xAD\x9C\xE9\x9D\xA2/Song1/kick.wav", "RIFF");
    tree.File("\xE8\xAD\x9C\xE9\x9D\xA2/Song1/normal.bms",
              "#TITLE Normal\r\n#PLAYLEVEL 3\r\n#WAV01 kick.wav\r\n#00116:01\r\n#00111:0101\r\n"
              "#00121:01\r\n#01511:01\r\n");
    tree.File("Caf\xC3\xA9/Song2/another.bms",  // Café
              "#TITLE \xED\x95\x9C\xEA\xB5\xAD\r\n#ARTIST Kim\r\n#PLAYLEVEL \xE2\x98\x85\r\n");
    tree.File("Extra/loose.bms", "#TITLE Loose\r\n#PLAYLEVEL 7\r\n#00112:0101\r\n");
}

double Number(const std::string& text) {
    return text.empty() ? -1 : std::stod(text);
}

TEST(CatalogListTest, CellsAreWhatKorvelListWritesOfTheSameCharts) {
    TempTree tree;
    LayOutCharts(tree);
    FakeWindowLayer layer;
    ui::CListerDlg dlg(layer);
    dlg.OnInitDialog();
    layer.Type(res::IDC_FOLDER, tree.root());
    dlg.OnCommand(res::IDC_SEARCH);
    dlg.OnCommand(res::IDC_MAKELIST);
    std::vector<std::vector<std::string>> cells;
    layer.while_open[res::IDD_CATALOG] = [&layer, &cells](ui::DialogEvents&) {
        for (std::size_t row = 0; row < layer.RowCount(res::IDC_LIST); ++row) {
            std::vector<std::string>& line = cells.emplace_back();
            for (std::size_t column = 0; column < ui::kColumnCount; ++column) {
                line.push_back(layer.Cell(res::IDC_LIST, row, column));
            }
        }
    };
    dlg.OnCommand(res::IDC_SHOWLIST);
    ASSERT_TRUE(layer.stop_messages.empty());

    const auto csv =
        ReadCsv(RunKorvelList({"--details", "--format", "csv", "--no-cache", tree.root()}));
    ASSERT_EQ(cells.size(), 4u);
    ASSERT_EQ(csv.size(), cells.size());
    const std::pair<ui::CatalogColumn, const char*> same[] = {
        {ui::kColumnJuke, "juke"},   {ui::kColumnTitle, "title"}, {ui::kColumnArtist, "artist"},
        {ui::kColumnGenre, "genre"}, {ui::kColumnLevel, "level"}, {ui::kColumnClear, "clear"},
        {ui::kColumnKeys, "keys"},   {ui::kColumnNotes, "notes"},
    };
    for (std::size_t row = 0; row < cells.size(); ++row) {
        SCOPED_TRACE(csv[row].at("path"));
        const std::vector<std::string>& cell = cells[row];
        for (const auto& [column, name] : same) {
            EXPECT_EQ(cell[column], csv[row].at(name)) << name;
        }
        // The BPM as its range, the length in whole seconds, the missing
        // files counted: read back into what the CSV holds.
        const std::string& bpm = cell[ui::kColumnBpm];
        const std::size_t dash = bpm.find('-');
        EXPECT_NEAR(Number(bpm.substr(0, dash)), Number(csv[row].at("bpm_min")), 0.005);
        EXPECT_NEAR(Number(dash == std::string::npos ? bpm : bpm.substr(dash + 1)),
                    Number(csv[row].at("bpm_max")), 0.005);
        const std::string& length = cell[ui::kColumnLength];
        const std::size_t colon = length.find(':');
        ASSERT_NE(colon, std::string::npos) << length;
        EXPECT_EQ(std::stoi(length.substr(0, colon)) * 60 + std::stoi(length.substr(colon + 1)),
                  static_cast<int>(std::floor(Number(csv[row].at("length")))));
        std::string missing;
        const std::string& shown = cell[ui::kColumnMissing];
        if (!shown.empty()) {
            const std::size_t count_end = shown.find(": ");
            std::string names = shown.substr(count_end + 2);
            for (std::size_t at; (at = names.find(" | ")) != std::string::npos;) {
                names.replace(at, 3, "|");
            }
            missing = names;
            EXPECT_EQ(std::stoul(shown.substr(0, count_end)),
                      static_cast<std::size_t>(std::count(names.begin(), names.end(), '|')) + 1);
        }
        EXPECT_EQ(missing, csv[row].at("missing_files"));
    }
    // What the rows hold, so that the comparison above compares something:
    // the top directory first, then the jukes in name order.
    EXPECT_EQ(cells[0][ui::kColumnJuke], "TOP DIRECTORY");
    EXPECT_EQ(cells[1][ui::kColumnJuke], "Caf\xC3\xA9");
    EXPECT_EQ(cells[1][ui::kColumnTitle], "\xED\x95\x9C\xEA\xB5\xAD");  // 한국
    EXPECT_EQ(cells[2][ui::kColumnTitle], testing::kSoftUtf8);
    EXPECT_EQ(cells[2][ui::kColumnArtist], "Ann &#9829;");
    EXPECT_EQ(cells[2][ui::kColumnKeys], "7K");
    EXPECT_EQ(cells[2][ui::kColumnBpm], "150-180");
    EXPECT_EQ(cells[2][ui::kColumnMissing], "1: snare.wav");
    EXPECT_EQ(cells[3][ui::kColumnKeys], "10K");
    EXPECT_EQ(cells[3][ui::kColumnLength], "0:27");  // measure 15 at 130 BPM
}

}  // namespace
}  // namespace korvel
