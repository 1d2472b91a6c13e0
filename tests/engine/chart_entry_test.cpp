#include "chart_entry.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

TEST(SplitChartEntry, SplitsAtTheMarkerThatStartsAFullPath) {
    struct Case {
        const char* entry;
        const char* juke;
        const char* path;
    } const cases[] = {
        {"TOP DIRECTORYGET_JUKE/s/Song/a.bms", "TOP DIRECTORY", "/s/Song/a.bms"},
        {"JukeAGET_JUKE/s/JukeA/Song1/a.bms", "JukeA", "/s/JukeA/Song1/a.bms"},
        // A juke folder with the marker in its name.
        {"XGET_JUKEGET_JUKE/s/XGET_JUKE/S/a.bms", "XGET_JUKE", "/s/XGET_JUKE/S/a.bms"},
        {"GET_JUKEGET_JUKE/s/GET_JUKE/S/a.bms", "GET_JUKE", "/s/GET_JUKE/S/a.bms"},
        // All-subfolders layout: charts and folders named with the marker.
        {"/s/GET_JUKE.bms", "", "/s/GET_JUKE.bms"},
        {"/s/GET_JUKE/GET_JUKE/a.bms", "", "/s/GET_JUKE/GET_JUKE/a.bms"},
        {"/s/a.bms", "", "/s/a.bms"},
        // The juke of a Shift_JIS folder: "ソフト" has "\" as a second byte.
        {"\x83\x5C\x83\x74\x83\x67GET_JUKE/s/\x83\x5C\x83\x74\x83\x67/S/a.bms",  // ソフト
         "\x83\x5C\x83\x74\x83\x67", "/s/\x83\x5C\x83\x74\x83\x67/S/a.bms"},
        // A "G" that is the second byte of a two-byte character starts no marker.
        {"\x82GET_JUKE/a.bms", "", "\x82GET_JUKE/a.bms"},
        // No full path after the marker.
        {"JukeGET_JUKE", "", "JukeGET_JUKE"},
        {"JukeGET_JUKEs/a.bms", "", "JukeGET_JUKEs/a.bms"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const ChartEntryParts parts = SplitChartEntry(c.entry);
        EXPECT_EQ(parts.juke, c.juke) << c.entry;
        EXPECT_EQ(parts.path, c.path) << c.entry;
    }
}

}  // namespace
}  // namespace korvel
