/*
 * Hands a run's rows to the writer of the chosen format, with the options that writer takes.
 */
#include "list/list_output.h"

#include "list/csv_writer.h"
#include "list/json_writer.h"
#include "list/page_writer.h"

namespace korvel {

std::string WriteList(const ListResult& list, ListFormat format, bool hashes) {
    switch (format) {
        case ListFormat::kCsv:
            return WriteCsv(list.rows, CsvOptions{hashes});
        case ListFormat::kJson:
            return WriteJson(list.rows,
                             JsonOptions{list.folder.text, list.page.subfolders, hashes});
        // Leaves the switch for the page below, where `hashes` has no effect.
        case ListFormat::kPage:
            break;
    }
    return WritePage(list.rows, list.page);
}

}  // namespace korvel
