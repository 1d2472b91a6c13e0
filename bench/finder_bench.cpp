// The chart finder beside baselines on the same data, at two sizes, so that
// both the ratio and the growth with the collection can be read.
//
// Scan: FindCharts on a generated juke-layout tree (made once in a temporary
// folder, removed at exit; it takes each chart's identity as it lists its
// folder) against two plain walks of the same tree, one with
// std::filesystem::recursive_directory_iterator and one with openat/readdir
// and no paths at all (the floor). Gather: copying the entries and gathering
// the "TOP DIRECTORY" entries against copying the entries alone.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "charts/chart_finder.h"

namespace {

using korvel::FindCharts;
using korvel::FindOptions;
using korvel::ScanMode;

// The juke layout from the search folder.
const FindOptions kJukeLayout{ScanMode::kJukeSearchFolder};

constexpr int kFirstLevelFolders = 20;
constexpr int kTopChartsPerFolder = 5;
constexpr int kChartsPerSong = 4;
constexpr int kOtherFilesPerSong = 10;  // sounds and images beside the charts

void Touch(const std::string& path) {
    std::ofstream file(path);
    if (!file) {
        throw std::runtime_error("cannot create " + path);
    }
}

// A juke-layout collection of exactly `charts` charts: first-level folders
// (some with Japanese names) holding a few charts of their own and song
// folders of charts and other files.
class Collection {
public:
    explicit Collection(int charts) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "korvel-finder-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_root = pattern;
        const int song_charts = charts - kFirstLevelFolders * kTopChartsPerFolder;
        const int songs = song_charts / kChartsPerSong;
        int made = 0;
        for (int f = 0; f < kFirstLevelFolders; ++f) {
            const std::string first = m_root + "/" +
                                      (f % 3 == 0 ? "\xE6\x9B\xB2\xE9\x9B\x86" : "Juke") +
                                      std::to_string(f);  // 曲集
            std::filesystem::create_directory(first);
            for (int t = 0; t < kTopChartsPerFolder; ++t) {
                Touch(first + "/top" + std::to_string(t) + ".bms");
                ++made;
            }
            for (int s = f; s < songs; s += kFirstLevelFolders) {
                const std::string song = first + "/" +
                                         (s % 4 == 0 ? "\xE6\xA5\xBD\xE6\x9B\xB2" : "song") +
                                         std::to_string(s);  // 楽曲
                std::filesystem::create_directory(song);
                const int in_song = kChartsPerSong + (s == 0 ? song_charts % kChartsPerSong : 0);
                for (int c = 0; c < in_song; ++c) {
                    Touch(song + "/_" + std::to_string(c) + (c % 2 == 0 ? ".bms" : ".BMS"));
                    ++made;
                }
                for (int o = 0; o < kOtherFilesPerSong; ++o) {
                    Touch(song + "/sound" + std::to_string(o) + (o % 3 == 0 ? ".bmp" : ".wav"));
                }
            }
        }
        if (made != charts) {
            throw std::runtime_error("generated a wrong number of charts");
        }
        m_entries = FindCharts(korvel::fs::ResolveFolder(m_root, m_root), kJukeLayout).entries;
        if (static_cast<int>(m_entries.size()) != charts) {
            throw std::runtime_error("the finder missed charts");
        }
    }
    ~Collection() {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    Collection(const Collection&) = delete;
    Collection& operator=(const Collection&) = delete;

    const std::string& root() const { return m_root; }
    // The entries of one scan, before gathering.
    const std::vector<korvel::ChartEntry>& entries() const { return m_entries; }

private:
    std::string m_root;
    std::vector<korvel::ChartEntry> m_entries;
};

const Collection& CollectionOf(int charts) {
    static std::map<int, std::unique_ptr<Collection>> made;
    auto& collection = made[charts];
    if (!collection) {
        collection = std::make_unique<Collection>(charts);
    }
    return *collection;
}

bool IsBmsName(const std::string& name) {
    return name.size() >= 4 && name[name.size() - 4] == '.' &&
           (name[name.size() - 3] | 0x20) == 'b' && (name[name.size() - 2] | 0x20) == 'm' &&
           (name[name.size() - 1] | 0x20) == 's';
}

void BM_FinderScan(benchmark::State& state) {
    const Collection& collection = CollectionOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const korvel::FoundCharts found = FindCharts(
            korvel::fs::ResolveFolder(collection.root(), collection.root()), kJukeLayout);
        benchmark::DoNotOptimize(found.entries.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BaselineWalkStdFilesystem(benchmark::State& state) {
    const Collection& collection = CollectionOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::int64_t charts = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(collection.root())) {
            if (entry.is_regular_file() && IsBmsName(entry.path().filename().native())) {
                ++charts;
            }
        }
        if (charts != state.range(0)) {
            state.SkipWithError("the walk missed charts");
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

std::int64_t CountByReaddir(int folder_fd) {
    DIR* dir = fdopendir(folder_fd);
    if (dir == nullptr) {
        close(folder_fd);
        return 0;
    }
    std::int64_t charts = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (entry->d_type == DT_DIR) {
            if (name != "." && name != "..") {
                charts += CountByReaddir(
                    openat(dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            }
        } else if (IsBmsName(name)) {
            ++charts;
        }
    }
    closedir(dir);
    return charts;
}

void BM_BaselineWalkReaddir(benchmark::State& state) {
    const Collection& collection = CollectionOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const std::int64_t charts =
            CountByReaddir(open(collection.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (charts != state.range(0)) {
            state.SkipWithError("the walk missed charts");
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_FinderGather(benchmark::State& state) {
    const Collection& collection = CollectionOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<korvel::ChartEntry> entries = collection.entries();
        korvel::GatherTopDirectory(entries);
        benchmark::DoNotOptimize(entries[0].path.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BaselineCopyEntries(benchmark::State& state) {
    const Collection& collection = CollectionOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<korvel::ChartEntry> copy = collection.entries();
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Each pair stands together, the finder first, so the ratio reads off
// neighbouring lines.
BENCHMARK(BM_FinderScan)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineWalkStdFilesystem)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineWalkReaddir)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinderGather)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineCopyEntries)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
