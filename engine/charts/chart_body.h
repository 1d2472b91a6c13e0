// The body reader: what a chart is (ChartDetails) and the files it uses,
// from the lines the header reader passes it in its one pass over the chart.
//
// Headers (a later line wins; the value follows the first blank, trimmed):
// #SUBTITLE #DIFFICULTY (1-5) #TOTAL #RANK #DEFEXRANK #LNTYPE #LNOBJ
// #STAGEFILE #BANNER #BACKBMP #PREVIEW, #BPM, #BPMxx and #EXBPMxx (one
// table), #STOPxx, #WAVxx, #BMPxx. Keys and ids ignore letter case; ids are
// two base-36 digits, "00" none. A number that is not wholly one (or a BPM,
// measure length or stop that is not above 0) is absent.
//
// Channel lines "#mmmcc:data", mmm the measure 000-999, the data two-digit
// ids at even fractions of the measure (a line holding anything but ids is
// passed over). A measure and channel may come on several lines, in any
// order: objects of one channel at one place replace the earlier ones,
// except on channel 01 (background sounds), whose lines all sound.
//  - 11-19 and 21-29 are notes; an object that is #LNOBJ's id ends the
//    lane's previous note as a long note (counted once, as a long note too).
//  - 51-59 and 61-69 are long notes: each two objects of a lane, in time
//    order, are one (#LNTYPE is not looked at); a last lone one is none.
//  - 31-49 (invisible) and D1-E9 (mines) are no notes; 01 are sounds.
//  - 02 is the measure's length (1 = 4 beats), 03 a BPM in hex, 08 a BPM
//    of #BPMxx, 09 a stop of #STOPxx 192ths of four beats at the BPM in
//    force. At one place, BPM changes come first, then notes, then stops.
//  - 04, 06, 07, 0A name images (#BMPxx): used files only.
// Files used: the #WAVxx of each id channels 01 and 11-69 name, the #BMPxx
// of each id 04, 06, 07 and 0A name, #STAGEFILE, #BANNER and #BACKBMP; each
// once, in byte order, none empty.
// Key mode: a .pms chart is 9K; else 5K, 7K where lane 8 or 9 holds a note,
// 10K or 14K the same where the second player's side holds one; none where
// no lane does. Length: the time of the last note (a long note's end) or
// background sound. BPM: min and max over #BPM and every change up to that
// time; main, the BPM in force longest up to the last note (or the length
// where there is none), in time without the stops (a stop at a BPM high
// enough to pass its notes in no time is a pause, not what the chart is
// played at).
//
// #RANDOM n, #SETRANDOM n, #IF n, #ELSEIF n, #ELSE, #ENDIF, #ENDRANDOM: every
// #RANDOM takes the value 1 (#SETRANDOM its own; one whose number is
// malformed or below 1, none that any #IF picks), and only the lines of the
// branches that value picks count; `random` says the chart has a #RANDOM.
//
// Bounds, so that no chart can take memory or time without end: at most
// kMostObjects objects of the channels above are kept per chart (the rest
// are passed over), #RANDOM nests at most kDeepestRandom deep (a deeper one
// replaces the innermost) and #IF kDeepestIf (a deeper one is skipped with
// all it holds). Texts are cut as the header's (kLongestValue).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "charts/chart_details.h"
#include "charts/chart_header.h"
#include "text/sjis_text.h"

namespace korvel {

inline constexpr std::size_t kMostObjects = std::size_t{1} << 18;  // Object::order
// A reader keeps room for this many objects from chart to chart; what one
// large chart took beyond it is given back at the next Start.
inline constexpr std::size_t kObjectsKept = std::size_t{1} << 15;
inline constexpr std::size_t kDeepestRandom = 64;
inline constexpr std::size_t kDeepestIf = 256;

// One reader serves many charts in turn, keeping its buffers: Start, Feed
// each line, Finish. Not to be shared between threads.
class ChartBodyReader {
public:
    ChartBodyReader();

    // Forgets the chart read before.
    void Start();

    // One line of the chart, its leading whitespace dropped.
    void Feed(TextView line);

    // What the chart fed since Start is. `encoding` is the chart's (its texts
    // become CP932 text as the header's values); `pms` where the chart is a
    // .pms one. `used_files` is cleared, then gets each file used once.
    void Finish(ChartHeader::Encoding encoding, bool pms, ChartDetails& details,
                std::vector<Text>& used_files);

    // Whether `name` (a path or file name) names a .pms chart.
    static bool IsPmsName(TextView name);

    static constexpr int kIdCount = 36 * 36;

private:
    // 16 bytes: charts hold thousands, sorted and walked.
    struct Object {
        // Left unset where a line's room is made, which its objects fill.
        Object() {}  // NOLINT(modernize-use-equals-default): = default would zero it
        Object(double at, std::uint32_t key, std::uint16_t id) : place(at), order(key), value(id) {}

        // The measure and the place in it, measure + i / n for the i-th of
        // n objects of a line: equal places written with other n give the
        // same double, and unequal ones (n below 2^15) stay far apart.
        double place;
        // The rank of the channel at one place (BPM changes, then notes and
        // sounds, then stops), the channel (11 bits) and the line order (18
        // bits, as kMostObjects), in one key.
        std::uint32_t order;
        std::uint16_t value;  // id, or the BPM of channel 03

        int Measure() const { return static_cast<int>(place); }
        int Channel() const { return static_cast<int>(order >> 18 & 0x7FF); }
    };
    struct IfFrame {
        bool outer_skip;
        bool matched;
        bool skip;
    };
    enum TextHeader { kSubtitle, kLnobj, kStagefile, kBanner, kBackbmp, kPreview, kTextCount };

    bool Skipping() const { return m_skippedIfs > 0 || (!m_ifs.empty() && m_ifs.back().skip); }
    void FeedChannel(TextView line);
    void FeedCommand(TextView line);
    void FeedControl(TextView word, TextView value);
    void Walk(std::uint16_t lnobj, ChartDetails& details);
    std::size_t ReplacedNotes();

    std::vector<Object> m_objects;
    std::vector<Object> m_sorted;  // Walk's room for m_objects by measure
    // Notes (channels 1x and 2x) apart, with what Walk needs of them unless
    // it walks them: their lanes, their last place, and which measures'
    // lanes came on more than one line (only those can hold a replaced note).
    std::vector<Object> m_notes;
    std::array<std::uint32_t, 1000> m_noteLines{};     // lanes per measure
    std::array<std::uint32_t, 1000> m_noteOverlaps{};  // of those, on 2+ lines
    bool m_notesOverlap = false;                       // any m_noteOverlaps
    unsigned m_noteLanes = 0;
    double m_lastNote = -1;
    double m_lastSound = -1;  // the last place of channel 01
    std::vector<double> m_measureLength;
    std::array<double, kIdCount> m_bpms{};
    std::array<double, kIdCount> m_stops{};
    std::vector<Text> m_wavs;  // raw names by id
    std::vector<Text> m_bmps;
    std::vector<std::uint16_t> m_wavDefined;  // ids whose name to clear
    std::vector<std::uint16_t> m_bmpDefined;
    std::vector<std::uint8_t> m_wavUsed;  // bytes: set for every object
    std::vector<std::uint8_t> m_bmpUsed;
    std::array<Text, kTextCount> m_texts;
    ChartDetails m_details;  // the headers read so far
    double m_startBpm = 0;
    bool m_hasStartBpm = false;
    std::vector<int> m_randoms;
    std::vector<IfFrame> m_ifs;
    std::size_t m_skippedIfs = 0;  // #IF past kDeepestIf not yet ended
    std::uint32_t m_seq = 0;
    // Walk's working space.
    std::vector<double> m_measureStart;                 // in beats
    std::vector<std::pair<double, double>> m_segments;  // (BPM, from when in seconds)
};

}  // namespace korvel
