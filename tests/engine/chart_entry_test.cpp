#include "chart_entry.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

// A full path's start and separator on this system.
#ifdef _WIN32
#define ROOT "C:\\"
#define SEP "\\"
#else
#define ROOT "/"
#define SEP "/"
#endif

TEST(SplitChartEntry, SplitsAtTheMarkerThatStartsAFullPath) {
    struct Case {
        const char* entry;
        const char* juke;
        const char* path;
    } const cases[] = {
        {"TOP DIRECTORYGET_JUKE" ROOT "s" SEP "Song" SEP "a.bms", "TOP DIRECTORY",
         ROOT "s" SEP "Song" SEP "a.bms"},
        {"JukeAGET_JUKE" ROOT "s" SEP "JukeA" SEP "Song1" SEP "a.bms", "JukeA",
         ROOT "s" SEP "JukeA" SEP "Song1" SEP "a.bms"},
        // A juke folder with the marker in its name.
        {"XGET_JUKEGET_JUKE" ROOT "s" SEP "XGET_JUKE" SEP "S" SEP "a.bms", "XGET_JUKE",
         ROOT "s" SEP "XGET_JUKE" SEP "S" SEP "a.bms"},
        {"GET_JUKEGET_JUKE" ROOT "s" SEP "GET_JUKE" SEP "S" SEP "a.bms", "GET_JUKE",
         ROOT "s" SEP "GET_JUKE" SEP "S" SEP "a.bms"},
        // All-subfolders layout: charts and folders named with the marker.
        {ROOT "s" SEP "GET_JUKE.bms", "", ROOT "s" SEP "GET_JUKE.bms"},
        {ROOT "s" SEP "GET_JUKE" SEP "GET_JUKE" SEP "a.bms", "",
         ROOT "s" SEP "GET_JUKE" SEP "GET_JUKE" SEP "a.bms"},
        {ROOT "s" SEP "a.bms", "", ROOT "s" SEP "a.bms"},
        // The juke of a Shift_JIS folder: "ソフト" has "\" as a second byte.
        {"\x83\x5C\x83\x74\x83\x67GET_JUKE" ROOT "s" SEP "\x83\x5C\x83\x74\x83\x67" SEP "S" SEP
         "a.bms",  // ソフト
         "\x83\x5C\x83\x74\x83\x67", ROOT "s" SEP "\x83\x5C\x83\x74\x83\x67" SEP "S" SEP "a.bms"},
        // A "G" that is the second byte of a two-byte character starts no marker.
        {"\x82GET_JUKE" SEP "a.bms", "", "\x82GET_JUKE" SEP "a.bms"},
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
