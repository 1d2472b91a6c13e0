#include "search_run.h"

#include "cp932_codec.h"

namespace korvel {

Text RunSearch(CChartFinder& finder, const Text& folder, bool subfolders) {
    finder.Reset();
    finder.Scan(folder,
                subfolders ? CChartFinder::kAllSubfolders : CChartFinder::kJukeSearchFolder);
    finder.GatherTopDirectory();
    return SearchStatusText(finder.GetCount());
}

Text SearchStatusText(std::int32_t count) {
    static const Text label = cp932::FromUtf8Literal("検索ファイル　：　");
    return label + FormatInt(count);
}

}  // namespace korvel
