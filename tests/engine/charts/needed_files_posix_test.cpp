// The files a chart needs, looked for in a real folder tree as the players
// look: letter case ignored, the extensions they fall back to, names
// compared as the CP932 texts the chart holds. Each folder is listed once
// (counted at the system calls), by however many threads; a folder that
// cannot be listed calls nothing missing.
#include "charts/needed_files.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "system_call_faults.h"
#include "temp_tree.h"

namespace korvel {
namespace {

using testing::SystemCallFaults;
using testing::TempTree;

std::atomic<int> g_listings{0};

DIR* CountedListing(int fd) {
    ++g_listings;
    return ::fdopendir(fd);
}

DIR* RefusedListing(int) {
    errno = EACCES;
    return nullptr;
}

class NeededFilesTest : public ::testing::Test {
protected:
    NeededFilesTest() {
        m_tree.File("Song/Kick.WAV");
        m_tree.File("Song/snare.ogg");
        m_tree.File("Song/ド.wav");  // a UTF-8 name: ド is 83 68 in the chart
        m_tree.File("Song/ソ.png");  // ソ is 83 5C: its second byte is "\"
        m_tree.File("Song/BGA.MP4");
        m_tree.File("Song/Sounds/Hat.flac");
        m_tree.File("Song/a.bms");
        m_tree.File("Song/b.bms");
        g_listings = 0;
        m_faults.calls().fdopendir = CountedListing;
    }

    TempTree m_tree;
    SystemCallFaults m_faults;
};

TEST_F(NeededFilesTest, FoundAsPlayersFindThemAndTheRestMissing) {
    NeededFiles needed;
    const std::vector<Text> used = {
        "kick.wav",               // another letter case
        "snare.wav",              // a sound under another sound's extension
        "\x83\x68.wav",           // a name the file system holds in UTF-8
        "\x83\x5C.bmp",           // an image as .png; its 5C is no separator
        "bga.mpg",                // a video under another video's extension
        "sounds\\HAT.wav",        // in a folder, either letter case, "\"
        "./Sounds/hat.ogg",       // "/" and "."
        "missing.wav",            // nowhere
        "snare.bmp",              // snare.ogg is a sound, no image
        "Kick",                   // no extension: only as named
        "gone\\kick.wav",         // in a folder that is not there
        "Song/../Song/kick.wav",  // not below the chart's folder: Song/Song
    };
    const std::vector<Text> expected = {"missing.wav", "snare.bmp", "Kick", "gone\\kick.wav",
                                        "Song/../Song/kick.wav"};
    EXPECT_EQ(needed.MissingOf(m_tree.Path("Song/a.bms"), used), expected);
    // A chart in a subfolder looks below its own folder.
    EXPECT_EQ(needed.MissingOf(m_tree.Path("Song/Sounds/x.bms"), {"hat.wav", "../kick.wav"}),
              std::vector<Text>());
}

TEST_F(NeededFilesTest, EachFolderIsListedOnceForEveryChartAndThread) {
    NeededFiles needed;
    const std::vector<Text> used = {"kick.wav", "sounds/hat.wav", "missing.wav"};
    std::vector<std::thread> threads;
    std::vector<std::vector<Text>> missing(8);
    for (std::size_t i = 0; i < missing.size(); ++i) {
        threads.emplace_back([&, i] {
            missing[i] =
                needed.MissingOf(m_tree.Path(i % 2 == 0 ? "Song/a.bms" : "Song/b.bms"), used);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::vector<Text>& each : missing) {
        EXPECT_EQ(each, std::vector<Text>{"missing.wav"});
    }
    EXPECT_EQ(g_listings.load(), 2);  // Song and Song/Sounds
    EXPECT_EQ(needed.Listings(), 2u);
}

// The names of only so many folders are kept: one needed again after many
// others is listed again, and its files are still found.
TEST_F(NeededFilesTest, ManyFoldersAreNotAllKept) {
    const std::size_t folders = NeededFiles::kFoldersKept + 2;
    for (std::size_t i = 0; i < folders; ++i) {
        m_tree.File("Many/" + std::to_string(i) + "/s.ogg");
    }
    NeededFiles needed;
    for (std::size_t i = 0; i < folders; ++i) {
        EXPECT_EQ(needed.MissingOf(m_tree.Path("Many/" + std::to_string(i) + "/a.bms"),
                                   {"s.wav", "t.wav"}),
                  std::vector<Text>{"t.wav"});
    }
    EXPECT_EQ(needed.MissingOf(m_tree.Path("Many/0/a.bms"), {"s.wav"}), std::vector<Text>());
    EXPECT_EQ(needed.Listings(), folders + 1);
}

TEST_F(NeededFilesTest, AFolderThatCannotBeListedCallsNothingMissing) {
    m_faults.calls().fdopendir = RefusedListing;
    NeededFiles needed;
    EXPECT_EQ(needed.MissingOf(m_tree.Path("Song/a.bms"), {"missing.wav", "gone/x.wav"}),
              std::vector<Text>());
}

TEST_F(NeededFilesTest, AChartWithoutFilesListsNothing) {
    NeededFiles needed;
    EXPECT_EQ(needed.MissingOf(m_tree.Path("Song/a.bms"), {}), std::vector<Text>());
    EXPECT_EQ(g_listings.load(), 0);
}

}  // namespace
}  // namespace korvel
