/*
 * Loads the files of a table one after another and joins them into a DifficultyTable. The source
 * is either the header itself or a page whose tag names the header; the header in turn names the
 * data. TableLoader gets the bytes of each, from disk, from the network or from a kept copy, and
 * returns them with the base against which the next reference is resolved. One loader serves the
 * whole table, so the files share its fetcher, its kept copies and its last warning.
 */
#include "tables/table_reading.h"

#include <chrono>
#include <limits>
#include <memory>
#include <utility>

#include "fs/cache_files.h"
#include "fs/file_error.h"
#include "fs/file_system.h"
#include "tables/bmstable_meta.h"
#include "tables/kept_tables.h"
#include "tables/table_address.h"
#include "tables/table_error.h"
#include "tables/table_json.h"
#include "tables/table_read_settings.h"
#ifdef _WIN32
#include "text/utf16.h"
#endif

namespace korvel {

namespace {

// A file of the table, read or fetched.
struct LoadedFile {
    std::string bytes;
    // What its references are taken against: its path, or its address
    // after redirects.
    std::string base;
    std::optional<std::int64_t> fetched;  // for a file fetched (or kept from a fetch)
};

std::int64_t SystemNow() {
    // Whole seconds, the unit in which the times of fetches are kept and compared.
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string Trimmed(const std::string& text) {
    const char* const kSpace = " \t\r\n\f";
    const std::size_t begin = text.find_first_not_of(kSpace);
    if (begin == std::string::npos) {
        return {};
    }
    // A character that is not white space is known to exist here, so the search from the end finds
    // one. For "  a.json\n" the positions 2 and 7 give a length of 6.
    return text.substr(begin, text.find_last_not_of(kSpace) - begin + 1);
}

// True when the path or address `where`, its query and fragment aside,
// names a .json file.
bool NamesJson(const std::string& where) {
    const std::string path = where.substr(0, where.find_first_of("?#"));
    // Shorter names cannot hold the extension, and the subtraction below would wrap around for
    // them.
    if (path.size() < 5) {
        return false;
    }
    std::string extension = path.substr(path.size() - 5);
    for (char& ch : extension) {
        // Only A to Z are lowered, by hand, so the result does not depend on the locale:
        // "header.JSON?v=2" counts as a .json file.
        ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    }
    return extension == ".json";
}

// Gets one file at a time for ReadDifficultyTable. The options and settings are held by reference
// and must outlive the loader; the table's name is its own copy, used in messages.
class TableLoader {
public:
    TableLoader(std::string table, const TableReadOptions& options,
                const TableReadSettings& settings)
        : m_table(std::move(table)), m_options(options), m_settings(settings) {}

    [[noreturn]] void Fail(const std::string& file, const std::string& problem) const {
        throw TableError(m_table, file, "", problem);
    }

    LoadedFile Load(const std::string& where) {
        if (IsWebAddress(where)) {
            return Fetch(where);
        }
        // Asked after the web addresses, so what is left with a scheme is one that cannot be read.
        // Without this check it would be tried as a local path.
        if (HasScheme(where)) {
            Fail(where, "not an http or https address, nor a local file");
        }
        return ReadLocal(where);
    }

    const std::string& table() const { return m_table; }

private:
    static fs::NativeString FolderName() {
#ifdef _WIN32
        return L"tables";
#else
        return "tables";
#endif
    }

    // Made at the first address, so that reading local files makes no
    // cache folder.
    const KeptTables& Kept() {
        if (!m_kept) {
            // A folder given in the settings goes first, and the system's cache folder is looked
            // up only without one.
            m_kept.emplace(m_settings.kept_folder ? m_settings.kept_folder
                                                  : fs::CacheFolder(FolderName()));
        }
        return *m_kept;
    }

    std::int64_t Now() const {
        return m_settings.now ? m_settings.now() : SystemNow();
    }

    std::string TooLarge() const {
        return "larger than the limit of " + LimitText(m_settings.limits.most_bytes);
    }

    LoadedFile ReadLocal(const std::string& path) const {
#ifdef _WIN32
        // Paths are UTF-8 throughout this code and are converted to wide text only for opening the
        // file.
        const fs::NativeString native = win32::WideFromUtf8(path);
#else
        const fs::NativeString& native = path;
#endif
        LoadedFile file;
        file.base = path;
        try {
            fs::InputFile input(native, Text(path));
            const std::uint64_t most = m_settings.limits.most_bytes;
            char buffer[64 * 1024];
            std::size_t got = 0;
            while ((got = input.Read(buffer, sizeof buffer)) > 0) {
                // Checked before the piece is added, so the bytes held never exceed the limit. A
                // file of exactly the limit passes: with 100000 allowed, pieces of 65536 and 34464
                // fit, and one byte more fails.
                if (file.bytes.size() + got > most) {
                    Fail(path, TooLarge());
                }
                file.bytes.append(buffer, got);
            }
        } catch (const FileError& error) {
            if (error.cause() == FileError::Cause::kFileNotFound) {
                Fail(path, "no such file");
            }
            Fail(path, "cannot be read (" +
                           (error.os_error() != 0 ? fs::OsErrorText(error.os_error())
                                                  : std::string("not a regular file")) +
                           ")");
        }
        return file;
    }

    // Fresh fetches and kept copies both pass through here, so both get the copy's address as base
    // and its time as the time fetched.
    LoadedFile FromKept(KeptCopy copy) const {
        LoadedFile file;
        file.bytes = std::move(copy.bytes);
        file.base = std::move(copy.address);
        file.fetched = copy.fetched;
        return file;
    }

    LoadedFile Fetch(const std::string& address) {
        const std::uint64_t most = m_settings.limits.most_bytes;
        // Offline is settled before a fetcher is chosen, so none is made or called. A missing copy
        // ends the reading.
        if (m_options.offline) {
            if (std::optional<KeptCopy> copy = Kept().Find(address, most)) {
                return FromKept(std::move(*copy));
            }
            Fail(address, "no copy kept from an earlier fetch, and nothing is fetched offline");
        }
        try {
            TableFetcher* fetcher = m_settings.fetcher;
            if (fetcher == nullptr) {
                // Made at the first fetch that needs it and reused for the table's other files. A
                // fetcher from the settings is only borrowed.
                if (!m_systemFetcher) {
                    m_systemFetcher = SystemTableFetcher();
                }
                fetcher = m_systemFetcher.get();
            }
            FetchedFile fetched = fetcher->Fetch(address, m_settings.limits);
            KeptCopy copy;
            copy.bytes = std::move(fetched.bytes);
            copy.address = std::move(fetched.address);
            copy.fetched = Now();
            // Stored under the address that was asked for, not the one reached after redirects,
            // because Find is asked with the former. It must come before the copy is moved away in
            // the next line.
            Kept().Keep(address, copy);
            return FromKept(std::move(copy));
        } catch (const FetchError& error) {
            std::optional<KeptCopy> copy = Kept().Find(address, most);
            if (!copy) {
                // With no copy to use, the cause of the failed fetch becomes the table's error.
                Fail(address, error.what());
            }
            // A site that is down fails every file of the table alike: one
            // warning tells it.
            if (m_options.warn && m_warned != error.what()) {
                m_warned = error.what();
                m_options.warn(TableMessage(m_table, address, "",
                                            std::string(error.what()) + "; using the copy kept " +
                                                AgeText(copy->fetched, Now()) + " ago (" +
                                                IsoTime(copy->fetched) + ")"));
            }
            return FromKept(std::move(*copy));
        }
    }

    std::string m_table;
    const TableReadOptions& m_options;
    const TableReadSettings& m_settings;
    std::optional<KeptTables> m_kept;
    std::string m_warned;  // the cause of the last warning
    std::unique_ptr<TableFetcher> m_systemFetcher;
};

void NoteFetched(std::optional<std::string>& fetched, std::optional<std::int64_t>& oldest,
                 const LoadedFile& file) {
    // Keeps the oldest time of the table's files, since the table is only as recent as its oldest
    // part. With a header kept from 1000 and data fetched at 5000, 1000 stays. Local files have no
    // time and change nothing.
    if (file.fetched && (!oldest || *file.fetched < *oldest)) {
        oldest = file.fetched;
        fetched = IsoTime(*file.fetched);
    }
}

}  // namespace

DifficultyTable ReadDifficultyTable(const std::string& source, const TableReadOptions& options,
                                    const TableReadSettings& settings) {
    TableLoader loader(source, options, settings);
    DifficultyTable table;
    table.source = source;
    std::optional<std::int64_t> oldest;

    LoadedFile header = loader.Load(source);
    NoteFetched(table.fetched, oldest, header);
    std::string header_name = source;
    // A source named .json is taken as a header without a look at its bytes, so that a broken one
    // is told as a JSON fault and not as a page without a tag.
    if (!NamesJson(source) && !LooksLikeJsonObject(header.bytes)) {
        const std::optional<std::string> meta = BmstableMetaContent(header.bytes);
        if (!meta) {
            loader.Fail(source,
                        "neither a table header (JSON) nor a page with a "
                        "<meta name=\"bmstable\"> tag");
        }
        // The tag's content may have white space around it, which must not become part of the
        // reference.
        const std::string reference = Trimmed(*meta);
        if (reference.empty()) {
            loader.Fail(source, "its <meta name=\"bmstable\"> tag names no header");
        }
        // Resolved against the page's base, which after redirects can differ from the source. This
        // has to happen before `header` is overwritten by the next load.
        header_name = ResolveTableReference(header.base, reference);
        // What the tag names is parsed as a header directly; a second page is not followed.
        header = loader.Load(header_name);
        NoteFetched(table.fetched, oldest, header);
    }
    TableHeader read = ParseTableHeader(header.bytes, {source, header_name});
    // The text is done with once parsed and is dropped before the data is loaded. `header.base` is
    // still needed below.
    header.bytes = std::string();

    const std::string data_reference = Trimmed(read.data_url);
    // The parser makes sure that the member is there and a text; one that is empty or all white
    // space is caught here.
    if (data_reference.empty()) {
        throw TableError(source, header_name, "\"data_url\"", "empty");
    }
    // The data's reference is taken against the header's base, not the page's, as the two may lie
    // in different places.
    const std::string data_name = ResolveTableReference(header.base, data_reference);
    const LoadedFile data = loader.Load(data_name);
    NoteFetched(table.fetched, oldest, data);
    table.entries = ParseTableData(data.bytes, {source, data_name});

    table.name = std::move(read.name);
    table.symbol = std::move(read.symbol);
    table.level_order = std::move(read.level_order);
    table.courses = std::move(read.courses);
    return table;
}

DifficultyTable ReadDifficultyTable(const std::string& source, const TableReadOptions& options) {
    // The temporary settings live until the call returns, which covers the loader's reference to
    // them.
    return ReadDifficultyTable(source, options, TableReadSettings{});
}

}  // namespace korvel
