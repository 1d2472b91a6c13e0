/*
 * Picks the writer for a format, and saves its output by running it into a staged file.
 */
#include "output/against_output.h"

#include "fs/staged_file.h"
#include "output/against_csv.h"
#include "output/against_html.h"
#include "output/against_json.h"
#include "output/staged_file_sink.h"

namespace korvel {

void WriteAgainst(const AgainstReport& report, ListFormat format, ByteSink& out) {
    switch (format) {
        case ListFormat::kCsv:
            WriteAgainstCsv(report, out);
            return;
        case ListFormat::kJson:
            WriteAgainstJson(report, out);
            return;
        // Both leave the switch and get the page, so kTable still gives output.
        case ListFormat::kPage:
        case ListFormat::kTable:
            break;
    }
    WriteAgainstHtml(report, out);
}

void SaveAgainst(const AgainstReport& report, ListFormat format, const fs::NativeString& target) {
    fs::StagedFile file(target);
    StagedFileSink sink(file);
    WriteAgainst(report, format, sink);
    // Must come last: if a writer throws, this is skipped and the target is not replaced by half
    // an output.
    file.Commit();
}

}  // namespace korvel
