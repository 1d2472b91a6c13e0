#include "charts/chart_body.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace korvel {

namespace {

constexpr int kMeasureCount = 1000;
// What a #RANDOM that picks no branch takes.
constexpr int kNoBranch = std::numeric_limits<int>::min();
// The channel of the one object that stands for the notes in Walk where they
// are not walked one by one: none of a chart's (those end at "ZZ").
constexpr std::uint32_t kLastNoteMark = 0x7FF;
constexpr double kDefaultBpm = 130;
// The longest key word looked at ("DIFFICULTY"): a longer one is none.
constexpr std::size_t kLongestWord = 10;

// The value of each byte as a base-36 digit, either case, or -1: looked up,
// since every pair of every note line goes through it.
struct DigitTable {
    std::array<signed char, 256> value{};
    DigitTable() {
        value.fill(-1);
        for (int c = 0; c < 10; ++c) {
            value[static_cast<std::size_t>('0') + static_cast<std::size_t>(c)] =
                static_cast<signed char>(c);
        }
        for (int c = 0; c < 26; ++c) {
            value[static_cast<std::size_t>('A') + static_cast<std::size_t>(c)] =
                static_cast<signed char>(c + 10);
            value[static_cast<std::size_t>('a') + static_cast<std::size_t>(c)] =
                static_cast<signed char>(c + 10);
        }
    }
};
const DigitTable kDigits;

int Digit36(char c) {
    return kDigits.value[static_cast<unsigned char>(c)];
}

// The id two base-36 digits spell, or -1.
int Id36(char high, char low) {
    const int h = Digit36(high);
    const int l = Digit36(low);
    return h < 0 || l < 0 ? -1 : h * 36 + l;
}

// `text` without the blanks that end it, byte by byte: for numbers and ids,
// which are ASCII or nothing.
TextView TrimBytesRight(TextView text) {
    while (!text.empty() && IsBlankByte(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// The finite number `text` wholly is (a "+" allowed before it), or NaN.
double ParseNumber(TextView text) {
    text = TrimBytesRight(text);
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
    }
    double value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return value;
}

// The int `text` wholly is, or false.
bool ParseWhole(TextView text, int& value) {
    text = TrimBytesRight(text);
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
    }
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// A positive number, or NaN.
double ParsePositive(TextView text) {
    const double value = ParseNumber(text);
    return value > 0 ? value : std::numeric_limits<double>::quiet_NaN();
}

bool Is(TextView word, TextView key) {
    return word == key;
}

// Where channel objects sort for the walk, among those at one place: BPM
// changes, then notes and sounds, then stops.
std::uint32_t Rank(std::uint16_t channel) {
    switch (channel) {
        case 3:
        case 8:
            return 0;
        case 9:
            return 2;
        default:
            return 1;
    }
}

double Finite(double value) {
    return std::isfinite(value) ? value : std::numeric_limits<double>::max();
}

}  // namespace

ChartBodyReader::ChartBodyReader()
    : m_measureLength(kMeasureCount, 1.0),
      m_wavs(kIdCount),
      m_bmps(kIdCount),
      m_wavUsed(kIdCount),
      m_bmpUsed(kIdCount) {
    Start();
}

void ChartBodyReader::Start() {
    m_objects.clear();
    m_notes.clear();
    m_noteLines.fill(0);
    m_noteOverlaps.fill(0);
    m_notesOverlap = false;
    m_noteLanes = 0;
    m_lastNote = -1;
    m_lastSound = -1;
    for (std::vector<Object>* objects : {&m_objects, &m_notes, &m_sorted}) {
        if (objects->capacity() > kObjectsKept) {
            std::vector<Object>().swap(*objects);
        }
    }
    if (m_segments.capacity() > kObjectsKept) {
        std::vector<std::pair<double, double>>().swap(m_segments);
    }
    std::fill(m_measureLength.begin(), m_measureLength.end(), 1.0);
    m_bpms.fill(0);
    m_stops.fill(0);
    for (const std::uint16_t id : m_wavDefined) {
        m_wavs[id].clear();
    }
    for (const std::uint16_t id : m_bmpDefined) {
        m_bmps[id].clear();
    }
    m_wavDefined.clear();
    m_bmpDefined.clear();
    std::fill(m_wavUsed.begin(), m_wavUsed.end(), 0);
    std::fill(m_bmpUsed.begin(), m_bmpUsed.end(), 0);
    for (Text& text : m_texts) {
        text.clear();
    }
    m_details = ChartDetails{};
    m_startBpm = kDefaultBpm;
    m_hasStartBpm = false;
    m_randoms.clear();
    m_ifs.clear();
    m_skippedIfs = 0;
    m_seq = 0;
}

void ChartBodyReader::Feed(TextView line) {
    if (line.size() < 2 || line[0] != '#') {
        return;
    }
    if (line[1] >= '0' && line[1] <= '9' && line.size() >= 7 && line[6] == ':') {
        if (!Skipping()) {
            FeedChannel(line);
        }
        return;
    }
    FeedCommand(line);
}

void ChartBodyReader::FeedChannel(TextView line) {
    int measure = 0;
    for (std::size_t i = 1; i <= 3; ++i) {
        if (line[i] < '0' || line[i] > '9') {
            return;
        }
        measure = measure * 10 + (line[i] - '0');
    }
    const int high = Digit36(line[4]);
    const int low = Digit36(line[5]);
    if (high < 0 || low < 0) {
        return;
    }
    const TextView data = TrimBytesRight(line.substr(7));
    if (high == 0 && low == 2) {
        const double length = ParsePositive(data);
        if (!std::isnan(length)) {
            m_measureLength[static_cast<std::size_t>(measure)] = length;
        }
        return;
    }
    // What the channel's objects are: kept for the walk, and/or files used.
    bool keep = false;
    std::vector<std::uint8_t>* used = nullptr;
    bool hex = false;
    if (high == 0) {
        switch (low) {
            case 1:
                keep = true;
                used = &m_wavUsed;
                break;
            case 3:
                keep = true;
                hex = true;
                break;
            case 8:
            case 9:
                keep = true;
                break;
            case 4:
            case 6:
            case 7:
            case 10:
                used = &m_bmpUsed;
                break;
            default:
                return;
        }
    } else if (high <= 6 && low >= 1 && low <= 9) {
        keep = high != 3 && high != 4;
        used = &m_wavUsed;
    } else {
        return;
    }
    const std::size_t count = data.size() / 2;
    for (std::size_t i = 0; i < count; ++i) {
        const int a = Digit36(data[2 * i]);
        const int b = Digit36(data[2 * i + 1]);
        if (a < 0 || b < 0 || (hex && (a > 15 || b > 15))) {
            return;  // no channel line: none of it counts
        }
    }
    const auto channel = static_cast<std::uint16_t>(high * 36 + low);
    const std::uint32_t rank = Rank(channel);
    // Notes and sounds are most of a chart: sounds need only the last place,
    // notes only their count, lanes and last place unless #LNOBJ makes Walk
    // see them one by one; where one measure's lane comes on several lines,
    // ReplacedNotes looks at those.
    const bool sound = high == 0 && low == 1;
    const bool note = high == 1 || high == 2;
    const unsigned lane_bit = note ? 1u << ((high - 1) * 9 + low - 1) : 0u;
    if (note) {
        std::uint32_t& lines = m_noteLines[static_cast<std::size_t>(measure)];
        if ((lines & lane_bit) != 0) {
            m_noteOverlaps[static_cast<std::size_t>(measure)] |= lane_bit;
            m_notesOverlap = true;
        }
        lines |= lane_bit;
    }
    // The objects go straight into room made for the whole line (as many
    // as the cap leaves), which is given back after; places only the kept
    // objects need, and a line's last one is its greatest.
    std::vector<Object>& into = note ? m_notes : m_objects;
    const bool stored = keep && !sound;
    std::size_t size = into.size();
    if (stored) {
        into.resize(size + std::min(count, kMostObjects - m_objects.size() - m_notes.size()));
    }
    const std::size_t room = into.size();
    const int base = hex ? 16 : 36;
    const auto parts = static_cast<double>(count);
    const std::uint32_t key = rank << 29 | std::uint32_t{channel} << 18;
    std::size_t last = count;  // the last object kept (or sounded), if any
    for (std::size_t i = 0; i < count; ++i) {
        const int value = Digit36(data[2 * i]) * base + Digit36(data[2 * i + 1]);
        if (value == 0) {
            continue;
        }
        if (used != nullptr) {
            (*used)[static_cast<std::size_t>(value)] = 1;
        }
        if (sound) {
            last = i;
        } else if (size < room) {
            into[size++] = Object{measure + static_cast<double>(i) / parts, key | m_seq++,
                                  static_cast<std::uint16_t>(value)};
            last = i;
        }
    }
    if (stored) {
        into.resize(size);
    }
    if (last == count) {
        return;
    }
    const double last_place = measure + static_cast<double>(last) / parts;
    if (sound) {
        m_lastSound = std::max(m_lastSound, last_place);
    } else if (note) {
        m_lastNote = std::max(m_lastNote, last_place);
        m_noteLanes |= lane_bit;
    }
}

void ChartBodyReader::FeedCommand(TextView line) {
    std::size_t end = 1;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') {
        ++end;
    }
    if (end - 1 > kLongestWord) {
        return;
    }
    char upper[kLongestWord];
    for (std::size_t i = 1; i < end; ++i) {
        const char c = line[i];
        upper[i - 1] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    const TextView word(upper, end - 1);
    TextView value = line.substr(end);
    while (!value.empty() && (value[0] == ' ' || value[0] == '\t')) {
        value.remove_prefix(1);
    }
    if (word.size() >= 2 && ((word[0] == 'I' && word[1] == 'F') || word[0] == 'E' ||
                             word == "RANDOM" || word == "SETRANDOM")) {
        FeedControl(word, value);
    }
    if (Skipping() || value.empty()) {
        return;
    }
    const auto id_at_end = [word] { return Id36(word[word.size() - 2], word[word.size() - 1]); };
    if (Is(word, "BPM")) {
        const double bpm = ParsePositive(value);
        if (!std::isnan(bpm)) {
            m_startBpm = bpm;
            m_hasStartBpm = true;
        }
    } else if ((word.size() == 5 && word.substr(0, 3) == "BPM") ||
               (word.size() == 7 && word.substr(0, 5) == "EXBPM")) {
        const int id = id_at_end();
        const double bpm = ParsePositive(value);
        if (id > 0 && !std::isnan(bpm)) {
            m_bpms[static_cast<std::size_t>(id)] = bpm;
        }
    } else if (word.size() == 6 && word.substr(0, 4) == "STOP") {
        const int id = id_at_end();
        const double stop = ParsePositive(value);
        if (id > 0 && !std::isnan(stop)) {
            m_stops[static_cast<std::size_t>(id)] = stop;
        }
    } else if (word.size() == 5 && (word.substr(0, 3) == "WAV" || word.substr(0, 3) == "BMP")) {
        const int id = id_at_end();
        if (id <= 0) {
            return;
        }
        const bool wav = word[0] == 'W';
        Text& name = (wav ? m_wavs : m_bmps)[static_cast<std::size_t>(id)];
        if (name.empty()) {
            (wav ? m_wavDefined : m_bmpDefined).push_back(static_cast<std::uint16_t>(id));
        }
        name.assign(value);
    } else if (Is(word, "SUBTITLE")) {
        m_texts[kSubtitle].assign(value);
    } else if (Is(word, "LNOBJ")) {
        m_texts[kLnobj].assign(value);
    } else if (Is(word, "STAGEFILE")) {
        m_texts[kStagefile].assign(value);
    } else if (Is(word, "BANNER")) {
        m_texts[kBanner].assign(value);
    } else if (Is(word, "BACKBMP")) {
        m_texts[kBackbmp].assign(value);
    } else if (Is(word, "PREVIEW")) {
        m_texts[kPreview].assign(value);
    } else if (Is(word, "TOTAL")) {
        const double total = ParseNumber(value);
        if (!std::isnan(total)) {
            m_details.total = total;
        }
    } else {
        int number = 0;
        if (!ParseWhole(value, number)) {
            return;
        }
        if (Is(word, "DIFFICULTY")) {
            if (number >= 1 && number <= 5) {
                m_details.difficulty = number;
            }
        } else if (Is(word, "RANK")) {
            m_details.rank = number;
        } else if (Is(word, "DEFEXRANK")) {
            m_details.defexrank = number;
        } else if (Is(word, "LNTYPE")) {
            m_details.lntype = number;
        }
    }
}

void ChartBodyReader::FeedControl(TextView word, TextView value) {
    int number = 0;
    const bool valid = ParseWhole(value, number);
    if (word == "RANDOM" || word == "SETRANDOM") {
        const bool random = word == "RANDOM";
        if (random) {
            m_details.random = true;
        }
        const int taken = !valid ? kNoBranch : random ? (number >= 1 ? 1 : kNoBranch) : number;
        if (m_randoms.size() == kDeepestRandom) {
            m_randoms.back() = taken;
        } else {
            m_randoms.push_back(taken);
        }
    } else if (word == "ENDRANDOM") {
        if (!m_randoms.empty()) {
            m_randoms.pop_back();
        }
    } else if (word == "IF") {
        if (m_skippedIfs > 0 || m_ifs.size() == kDeepestIf) {
            ++m_skippedIfs;
            return;
        }
        const bool outer = Skipping();
        const bool matched =
            valid && !m_randoms.empty() && m_randoms.back() == number && number != kNoBranch;
        m_ifs.push_back(IfFrame{outer, matched, outer || !matched});
    } else if (word == "ENDIF") {
        if (m_skippedIfs > 0) {
            --m_skippedIfs;
        } else if (!m_ifs.empty()) {
            m_ifs.pop_back();
        }
    } else if (m_skippedIfs == 0 && !m_ifs.empty()) {
        IfFrame& frame = m_ifs.back();
        if (word == "ELSEIF") {
            const bool matched = !frame.matched && valid && !m_randoms.empty() &&
                                 m_randoms.back() == number && number != kNoBranch;
            frame.skip = frame.outer_skip || !matched;
            frame.matched = frame.matched || matched;
        } else if (word == "ELSE") {
            frame.skip = frame.outer_skip || frame.matched;
            frame.matched = true;
        }
    }
}

std::size_t ChartBodyReader::ReplacedNotes() {
    if (!m_notesOverlap) {
        return 0;
    }
    // Only the notes of a measure's lane given on several lines can meet
    // another at their place: those alone go to their measures (counted, as
    // in Walk; m_notes is not needed after this) and are sorted there, by
    // place, then channel.
    std::array<std::uint32_t, kMeasureCount + 1> first{};
    std::size_t overlapping = 0;
    for (const Object& note : m_notes) {
        const auto measure = static_cast<std::size_t>(note.Measure());
        if (m_noteOverlaps[measure] == 0) {
            continue;
        }
        // Channels 1x (37-45) are lanes 0-8, 2x (73-81) lanes 9-17.
        const int channel = note.Channel();
        const unsigned lane_bit = 1u << (channel < 72 ? channel - 37 : channel - 64);
        if ((m_noteOverlaps[measure] & lane_bit) != 0) {
            m_notes[overlapping++] = note;
            ++first[measure + 1];
        }
    }
    for (std::size_t m = 1; m <= kMeasureCount; ++m) {
        first[m] += first[m - 1];
    }
    m_sorted.resize(overlapping);
    for (std::size_t i = 0; i < overlapping; ++i) {
        m_sorted[first[static_cast<std::size_t>(m_notes[i].Measure())]++] = m_notes[i];
    }
    std::size_t replaced = 0;
    std::size_t begin = 0;
    for (std::size_t m = 0; m < kMeasureCount; ++m) {
        const std::size_t end = first[m];
        std::sort(m_sorted.begin() + static_cast<std::ptrdiff_t>(begin),
                  m_sorted.begin() + static_cast<std::ptrdiff_t>(end),
                  [](const Object& a, const Object& b) {
                      return a.place != b.place ? a.place < b.place : a.order < b.order;
                  });
        for (std::size_t i = begin + 1; i < end; ++i) {
            if (m_sorted[i].place == m_sorted[i - 1].place &&
                m_sorted[i].Channel() == m_sorted[i - 1].Channel()) {
                ++replaced;
            }
        }
        begin = end;
    }
    return replaced;
}

void ChartBodyReader::Walk(std::uint16_t lnobj, ChartDetails& details) {
    // Where no #LNOBJ ends a note, the notes are counted as they came (less
    // those a later line replaced), and stand in the walk by their last
    // place: a replaced note leaves one at its place, so the last place,
    // and the lanes, are the same.
    unsigned lanes_used = 0;  // bit (side * 9 + lane - 1)
    const bool notes_walked = lnobj != 0;
    if (notes_walked) {
        m_objects.insert(m_objects.end(), m_notes.begin(), m_notes.end());
    } else {
        details.notes = static_cast<std::uint32_t>(m_notes.size() - ReplacedNotes());
        lanes_used = m_noteLanes;
        if (m_lastNote >= 0) {
            m_objects.emplace_back(m_lastNote, 1u << 29 | kLastNoteMark << 18, 0);
        }
    }
    if (m_lastSound >= 0) {
        m_objects.emplace_back(m_lastSound, 1u << 29 | 1u << 18, 0);
    }

    // In time order; at one place by rank, then channel, then line order, so
    // that one channel's objects at one place come together and the last
    // line's is kept (channel 01 keeps all).
    // Charts hold thousands of objects: they go to their measures first
    // (counted), and only each measure's few are sorted.
    std::array<std::uint32_t, kMeasureCount + 1> first{};
    for (const Object& object : m_objects) {
        ++first[static_cast<std::size_t>(object.Measure()) + 1];
    }
    for (std::size_t m = 1; m <= kMeasureCount; ++m) {
        first[m] += first[m - 1];
    }
    m_sorted.resize(m_objects.size());
    for (const Object& object : m_objects) {
        m_sorted[first[static_cast<std::size_t>(object.Measure())]++] = object;
    }
    m_objects.swap(m_sorted);
    std::size_t begin = 0;
    while (begin < m_objects.size()) {
        std::size_t end = begin + 1;
        while (end < m_objects.size() && m_objects[end].Measure() == m_objects[begin].Measure()) {
            ++end;
        }
        std::sort(m_objects.begin() + static_cast<std::ptrdiff_t>(begin),
                  m_objects.begin() + static_cast<std::ptrdiff_t>(end),
                  [](const Object& a, const Object& b) {
                      return a.place != b.place ? a.place < b.place : a.order < b.order;
                  });
        begin = end;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        const Object& object = m_objects[i];
        if (i + 1 < m_objects.size() && object.Channel() != 1) {
            const Object& next = m_objects[i + 1];
            if (next.place == object.place && next.Channel() == object.Channel()) {
                continue;  // replaced by a later line's
            }
        }
        m_objects[kept++] = object;
    }
    m_objects.resize(kept);

    const std::size_t last_measure =
        m_objects.empty() ? 0 : static_cast<std::size_t>(m_objects.back().Measure());
    m_measureStart.assign(last_measure + 1, 0.0);
    for (std::size_t m = 1; m <= last_measure; ++m) {
        m_measureStart[m] = m_measureStart[m - 1] + 4 * m_measureLength[m - 1];
    }

    struct Lane {
        bool has_note = false;  // a note #LNOBJ may end
        bool ln_open = false;   // a long note of channels 5x/6x begun
    };
    std::array<Lane, 18> lanes{};
    double bpm = m_startBpm;
    double seconds_per_beat = 60 / bpm;
    double beat = 0;
    double time = 0;
    double moving = 0;  // time without the stops, for the main BPM
    double last_note = -1;
    double last_note_moving = -1;
    double end_moving = 0;  // of the last note or sound
    double last_sound = -1;
    m_segments.clear();
    m_segments.emplace_back(bpm, 0.0);
    for (const Object& object : m_objects) {
        const auto measure = static_cast<std::size_t>(object.Measure());
        const double at =
            m_measureStart[measure] +
            4 * m_measureLength[measure] * (object.place - static_cast<double>(measure));
        const double passed = (at - beat) * seconds_per_beat;
        time += passed;
        moving += passed;
        beat = at;
        if (object.Channel() == kLastNoteMark) {
            last_note = time;
            last_note_moving = end_moving = moving;
            continue;
        }
        const int high = object.Channel() / 36;
        const int low = object.Channel() % 36;
        if (high == 0) {
            if (low == 1) {
                last_sound = time;
                end_moving = moving;
            } else if (low == 3 || low == 8) {
                const double next = low == 3 ? object.value : m_bpms[object.value];
                if (next > 0 && next != bpm) {
                    bpm = next;
                    seconds_per_beat = 60 / bpm;
                    m_segments.emplace_back(bpm, moving);
                }
            } else if (low == 9 && m_stops[object.value] > 0) {
                time += m_stops[object.value] / 48 * seconds_per_beat;
            }
            continue;
        }
        const int lane = (high - 1) % 4 * 9 + low - 1;  // 1x/5x side 0, 2x/6x side 1
        Lane& state = lanes[static_cast<std::size_t>(lane)];
        if (high <= 2) {
            if (lnobj != 0 && object.value == lnobj) {
                if (state.has_note) {
                    last_note = time;
                    last_note_moving = end_moving = moving;
                    state.has_note = false;
                    ++details.long_notes;
                }
                continue;
            }
            state.has_note = true;
        } else if (!state.ln_open) {
            state.ln_open = true;
            continue;
        } else {
            state.ln_open = false;
            ++details.long_notes;
        }
        ++details.notes;
        lanes_used |= 1u << lane;
        last_note = time;
        last_note_moving = end_moving = moving;
    }

    const double end = std::max({last_note, last_sound, 0.0});
    details.length = Finite(end);
    // The BPM changes are placed in time without the stops: a stop at a BPM
    // high enough to pass over its notes in no time is a pause, not what
    // the chart is played at.
    const double main_end = last_note >= 0 ? last_note_moving : end_moving;
    details.bpm.start = m_startBpm;
    details.bpm.min = details.bpm.max = m_startBpm;
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        auto& [segment_bpm, from] = m_segments[i];
        if (from <= end_moving) {
            details.bpm.min = std::min(details.bpm.min, segment_bpm);
            details.bpm.max = std::max(details.bpm.max, segment_bpm);
        }
        // From here on, the second of each pair is how long the BPM held.
        const double until = i + 1 < m_segments.size() ? m_segments[i + 1].second : main_end;
        from = std::max(0.0, std::min(until, main_end) - std::min(from, main_end));
    }
    std::sort(m_segments.begin(), m_segments.end());
    double best = 0;
    details.bpm.main = m_startBpm;
    for (std::size_t i = 0; i < m_segments.size();) {
        double held = 0;
        std::size_t j = i;
        for (; j < m_segments.size() && m_segments[j].first == m_segments[i].first; ++j) {
            held += m_segments[j].second;
        }
        if (held > best) {
            best = held;
            details.bpm.main = m_segments[i].first;
        }
        i = j;
    }

    constexpr unsigned kSecondSide = 0x1FFu << 9;
    constexpr unsigned kLanes8And9 = 3u << 7 | 3u << 16;
    if (lanes_used != 0) {
        const bool seven = (lanes_used & kLanes8And9) != 0;
        if ((lanes_used & kSecondSide) != 0) {
            details.keys = seven ? KeyMode::k14 : KeyMode::k10;
        } else {
            details.keys = seven ? KeyMode::k7 : KeyMode::k5;
        }
    }
}

void ChartBodyReader::Finish(ChartHeader::Encoding encoding, bool pms, ChartDetails& details,
                             std::vector<Text>& used_files) {
    details = m_details;
    const auto text = [encoding](TextView raw) { return ChartText(raw, encoding); };
    details.subtitle = text(m_texts[kSubtitle]);
    details.lnobj = text(m_texts[kLnobj]);
    details.stagefile = text(m_texts[kStagefile]);
    details.banner = text(m_texts[kBanner]);
    details.backbmp = text(m_texts[kBackbmp]);
    details.preview = text(m_texts[kPreview]);
    const TextView lnobj = TrimBytesRight(m_texts[kLnobj]);
    const int lnobj_id = lnobj.size() == 2 ? Id36(lnobj[0], lnobj[1]) : -1;
    Walk(static_cast<std::uint16_t>(std::max(lnobj_id, 0)), details);
    if (pms && details.keys) {
        details.keys = KeyMode::k9;
    }

    used_files.clear();
    for (std::size_t id = 1; id < kIdCount; ++id) {
        if (m_wavUsed[id] && !m_wavs[id].empty()) {
            used_files.push_back(text(m_wavs[id]));
        }
        if (m_bmpUsed[id] && !m_bmps[id].empty()) {
            used_files.push_back(text(m_bmps[id]));
        }
    }
    for (const Text* image : {&details.stagefile, &details.banner, &details.backbmp}) {
        used_files.push_back(*image);
    }
    std::sort(used_files.begin(), used_files.end());
    used_files.erase(std::unique(used_files.begin(), used_files.end()), used_files.end());
    if (!used_files.empty() && used_files.front().empty()) {
        used_files.erase(used_files.begin());
    }
}

bool ChartBodyReader::IsPmsName(TextView name) {
    if (name.size() < 4) {
        return false;
    }
    const TextView end = name.substr(name.size() - 4);
    return end[0] == '.' && (end[1] | 0x20) == 'p' && (end[2] | 0x20) == 'm' &&
           (end[3] | 0x20) == 's';
}

}  // namespace korvel
