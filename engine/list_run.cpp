#include "list_run.h"

#include "chart_record.h"
#include "cp932_codec.h"
#include "file_system.h"

namespace korvel {

namespace {

// Often enough for a responsive display, rarely enough to cost nothing.
constexpr std::int32_t kProgressStep = 256;

}  // namespace

void RunList(const ListOptions& options, const Text& folder, CChartFinder& finder, Text& page,
             Text& status, const ListProgress& progress) {
    CChartRecord record;
    page.clear();
    AppendLine(page, "<html><head><title>KORVEL</title></head>");
    AppendLine(page, "<body text=black bgcolor=mistyrose><center><h1>KORVEL</h1>");

    // A page that is not split has one table, opened before any chart.
    if (options.subfolders || !options.by_juke) {
        AppendLine(page, CChartRecord::MakeTableHead(true, kNoJuke, options.show_clear));
    }

    Text clear_folder;
    if (options.show_clear) {
        clear_folder = folder;
        Text clear_list = folder;
        clear_list += fs::kSeparator;
        clear_list += "clear.dat";
        record.LoadClearList(clear_list);
    }

    Text previous_juke;
    bool first = true;
    // The size is read at every step, as the finder is the one authority on
    // how many entries there are.
    for (std::int32_t i = 0; i < finder.GetSize(); ++i) {
        Text juke = record.ReadChart(finder.GetAt(i));
        if (options.by_juke && juke != previous_juke) {
            AppendLine(page, CChartRecord::MakeTableHead(first, juke, options.show_clear));
        }
        previous_juke = std::move(juke);
        record.MarkClear(clear_folder);
        AppendLine(page, record.MakeRow(options.show_clear));
        first = false;
        if (progress && (i + 1) % kProgressStep == 0) {
            progress(i + 1, finder.GetSize());
        }
    }
    AppendLine(page, "</center></table></body></html>");

    const std::int32_t total = finder.GetSize();
    // The entries are used up: a new list needs a new search.
    finder.Reset();
    status = ListStatusText(record.GetErrorCount());
    if (progress) {
        progress(total, total);
    }
}

Text ListStatusText(std::int32_t count) {
    static const Text label = cp932::FromUtf8Literal("解析エラー　　：　");
    return label + FormatInt(count);
}

}  // namespace korvel
