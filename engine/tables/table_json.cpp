/*
 * Turns the bytes of a table's header and data files into TableHeader and TableEntry values. The
 * header is parsed into a whole document, from which Reader takes members by name. The data
 * instead goes through DataReader, which the parser calls value by value and which fills the
 * entries on the way. Both paths first drop a byte-order mark, so positions are counted in the
 * bytes after it. A syntax error is told by line and column, a value of the wrong kind by its
 * place in the structure, and both end as a TableError carrying the names from TableFileName.
 */
#include "tables/table_json.h"

#include <cctype>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <utility>

#include "tables/table_error.h"

namespace korvel {

namespace {

using Json = nlohmann::json;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view WithoutByteOrderMark(std::string_view bytes) {
    // substr clamps its length, so input shorter than the mark, or empty, compares unequal and is
    // returned as it is.
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    return bytes;
}

// "line L, column C" of byte `position` (counted from 1, as the parser
// counts it) of `bytes`.
std::string LineAndColumn(std::string_view bytes, std::size_t position) {
    std::size_t line = 1;
    std::size_t column = 1;
    const std::size_t end = std::min(position > 0 ? position - 1 : 0, bytes.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (bytes[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) {
            // Bytes of the form 10xxxxxx continue a UTF-8 character and do not move the column, so
            // a two-byte letter counts as one column.
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The parser's own words for a fault, without its prefix, its place (told
// apart) or the bytes it read last (which may be anything).
std::string ParseProblem(const nlohmann::json::exception& error) {
    std::string what = error.what();
    if (const std::size_t kind = what.find("] "); kind != std::string::npos) {
        what.erase(0, kind + 2);
    }
    // Only messages that begin this way carry a place before their first colon. Others, such as a
    // number overflow, keep their whole text.
    if (what.rfind("parse error", 0) == 0) {
        if (const std::size_t colon = what.find(": "); colon != std::string::npos) {
            what.erase(0, colon + 2);
        }
    }
    // Cut from here to the end, so whatever the parser adds after the bytes it read goes too.
    if (const std::size_t last_read = what.find("; last read"); last_read != std::string::npos) {
        what.erase(last_read);
    }
    return "not JSON (" + what + ")";
}

Json Parse(std::string_view bytes, const TableFileName& name) {
    const std::string_view text = WithoutByteOrderMark(bytes);
    try {
        // The whole text must be one JSON value: anything but white space after it is a parse
        // error as well.
        return Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& error) {
        // parse_error derives from the exception caught below, so it has to be caught first or its
        // byte position would be lost.
        throw TableError(name.table, name.file, LineAndColumn(text, error.byte),
                         ParseProblem(error));
    } catch (const nlohmann::json::exception& error) {
        // A number too large for a double (1e999), told without its place.
        throw TableError(name.table, name.file, "", ParseProblem(error));
    }
}

// The words open a problem text such as "an array, not a text", so each carries its own article
// where it needs one.
const char* KindOf(const Json& value) {
    switch (value.type()) {
        case Json::value_t::object:
            return "an object";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::boolean:
            return "true or false";
        case Json::value_t::null:
            return "null";
        case Json::value_t::string:
            return "a text";
        // Integers, unsigned integers and floats are separate types in the library and share these
        // words.
        default:
            return "a number";
    }
}

std::string Quoted(const std::string& key) {
    return "\"" + key + "\"";
}

// A text that a table may give as a number (a level: 46 -> "46").
bool TextOrNumber(const Json& value, std::string& text) {
    // `text` is written only when the result is true; a caller that gets false still has what it
    // passed in.
    if (value.is_string()) {
        text = value.get_ref<const std::string&>();
        return true;
    }
    if (value.is_number()) {
        text = value.dump();
        return true;
    }
    return false;
}

// Checks and takes members out of a parsed header. Fail throws and does not return, so the code
// after a failed check can rely on the kind that was checked.
class Reader {
public:
    explicit Reader(const TableFileName& name) : m_name(name) {}

    [[noreturn]] void Fail(const std::string& place, const std::string& problem) const {
        throw TableError(m_name.table, m_name.file, place, problem);
    }

    // Member `key` of `object` as a text: `number_or_null` takes a number
    // as its text and null as an empty text.
    std::string Text(const Json& object, const char* key, const std::string& place,
                     bool number_or_null, bool required = false) const {
        const auto found = object.find(key);
        if (found == object.end()) {
            // `required` asks for the key to be present, not for a value in it: with
            // `number_or_null` set, a null still passes and gives an empty text.
            if (required) {
                Fail(place, "no " + Quoted(key));
            }
            return {};
        }
        std::string text;
        // For a string the right side is not evaluated and the local `text` stays empty, which is
        // why the return below picks between the two.
        if (found->is_string() || (number_or_null && TextOrNumber(*found, text))) {
            return found->is_string() ? found->get<std::string>() : text;
        }
        if (number_or_null && found->is_null()) {
            return {};
        }
        // The header's own members have an empty place and are named by key alone. A course's
        // member reads like "course" item 2, "md5".
        const std::string at = place.empty() ? Quoted(key) : place + ", " + Quoted(key);
        Fail(at, std::string(KindOf(*found)) +
                     (number_or_null ? ", not a text or a number" : ", not a text"));
    }

    template <typename Digest>
    std::vector<Digest> Digests(const Json& course, const char* key,
                                const std::string& place) const {
        std::vector<Digest> digests;
        const auto found = course.find(key);
        // A key that is absent or null gives an empty list, not a fault.
        if (found == course.end() || found->is_null()) {
            return digests;
        }
        const std::string at = place + ", " + Quoted(key);
        if (!found->is_array()) {
            Fail(at, std::string(KindOf(*found)) + ", not a list");
        }
        for (std::size_t i = 0; i < found->size(); ++i) {
            const Json& item = (*found)[i];
            if (!item.is_string()) {
                // Items are counted from 1 in messages, while `i` counts from 0.
                Fail(at + " item " + std::to_string(i + 1),
                     std::string(KindOf(item)) + ", not a text");
            }
            Digest digest(item.get_ref<const std::string&>());
            // A text that makes an empty digest is skipped without a message, so the result can be
            // shorter than the list. An item that is no text at all fails the header.
            if (!digest.empty()) {
                digests.push_back(digest);
            }
        }
        return digests;
    }

    TableCourse Course(const Json& course, const std::string& place) const {
        // This check comes before the members are looked up, so that a course of the wrong kind is
        // told as such and not as an empty course.
        if (!course.is_object()) {
            Fail(place, std::string(KindOf(course)) + ", not a course");
        }
        TableCourse read;
        read.name = Text(course, "name", place, true);
        read.md5 = Digests<HexDigest<16>>(course, "md5", place);
        read.sha256 = Digests<HexDigest<32>>(course, "sha256", place);
        return read;
    }

private:
    // A reference, not a copy: the TableFileName must outlive the reader.
    const TableFileName& m_name;
};

// The data read as it is parsed, without a document of it: a table's
// entries carry many keys this program never reads, and a table of thousands
// of charts is read for every comparison.
class DataReader : public nlohmann::json_sax<Json> {
public:
    struct Fault {
        std::size_t position = 0;  // of a syntax error, counted from 1; 0 for a shape
        std::string place;
        std::string problem;
    };

    // Moves the entries out, so it is for one call, after a parse that succeeded.
    std::vector<TableEntry> Take() { return std::move(m_entries); }
    const Fault& fault() const { return m_fault; }

    // Null counts as fitting and leaves an empty text in the field.
    bool null() override { return Scalar("null", std::string(), true); }
    // True and false are refused for a field that is read, but pass unnoticed under other keys.
    bool boolean(bool) override { return Scalar("true or false", std::string(), false); }
    bool number_integer(number_integer_t value) override {
        return Scalar("a number", std::to_string(value), true);
    }
    bool number_unsigned(number_unsigned_t value) override {
        return Scalar("a number", std::to_string(value), true);
    }
    bool number_float(number_float_t, const string_t& text) override {
        // The number's text from the file is kept instead of the parsed value, so 12.50 stays
        // "12.50".
        return Scalar("a number", text, true);
    }
    bool string(string_t& value) override { return Scalar("a text", value, true); }
    bool binary(binary_t&) override { return Scalar("a number", std::string(), false); }

    bool start_object(std::size_t) override { return Open("an object", false); }
    bool start_array(std::size_t) override { return Open("an array", true); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }

    bool key(string_t& key) override {
        // Keys of objects nested inside a chart arrive at depth 3 or more and are ignored, so a
        // "title" in there cannot overwrite the chart's own.
        if (m_depth == 2) {
            m_field = FieldOf(key);
            m_key = key;
        }
        return true;
    }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) override {
        // Raised to at least 1, because 0 marks a shape fault and ParseTableData chooses by it how
        // the place is told.
        m_fault.position = position > 0 ? position : 1;
        m_fault.problem = ParseProblem(error);
        return false;
    }

private:
    std::string* FieldOf(const std::string& key) {
        // A key at depth 2 belongs to the entry that Open added last, so there is one to take. The
        // pointer returned stays good until the next entry is added, since growing the vector may
        // move the entries.
        TableEntry& entry = m_entries.back();
        if (key == "level") {
            return &entry.level;
        }
        if (key == "title") {
            return &entry.title;
        }
        if (key == "artist") {
            return &entry.artist;
        }
        if (key == "md5") {
            return &m_md5;
        }
        if (key == "sha256") {
            return &m_sha256;
        }
        if (key == "url") {
            return &entry.url;
        }
        if (key == "url_diff") {
            return &entry.url_diff;
        }
        if (key == "comment") {
            return &entry.comment;
        }
        // A null pointer means that the value of this key is skipped, whatever its kind.
        return nullptr;
    }

    // The entry being read is already in the list, so the size is its number counted from 1.
    std::string Place() const { return "entry " + std::to_string(m_entries.size()); }

    bool Fail(std::string place, std::string problem) {
        // `position` stays 0 here, and the false returned makes the parser stop at once.
        m_fault.place = std::move(place);
        m_fault.problem = std::move(problem);
        return false;
    }

    // A value that is no object or array: `text` kept where it belongs to a
    // field and `fits` one.
    bool Scalar(const char* kind, const std::string& text, bool fits) {
        if (m_depth == 0) {
            return Fail("", std::string(kind) + ", not a list of charts (an array)");
        }
        if (m_depth == 1) {
            // A value that is no chart adds no entry, so its number is one more than the size: a 7
            // after two charts is "entry 3".
            return Fail("entry " + std::to_string(m_entries.size() + 1),
                        std::string(kind) + ", not a chart (an object)");
        }
        // Values deeper than a chart's own members, and those of keys that are not read, fall
        // through and are dropped. A key given twice keeps its last value.
        if (m_depth == 2 && m_field != nullptr) {
            if (!fits) {
                return Fail(Place() + ", " + Quoted(m_key),
                            std::string(kind) + ", not a text or a number");
            }
            *m_field = text;
        }
        return true;
    }

    bool Open(const char* kind, bool array) {
        if (m_depth == 0 && !array) {
            return Fail("", std::string(kind) + ", not a list of charts (an array)");
        }
        // An object directly in the list starts a chart. The field and the digest texts are reset
        // here, so nothing of the chart before carries over and no pointer into the moved entries
        // remains.
        if (m_depth == 1) {
            if (array) {
                return Fail("entry " + std::to_string(m_entries.size() + 1),
                            std::string(kind) + ", not a chart (an object)");
            }
            m_entries.emplace_back();
            m_field = nullptr;
            m_md5.clear();
            m_sha256.clear();
        }
        // A field that is read takes no object or array. One under an ignored key is entered, and
        // m_field stays null until the depth is back at 2.
        if (m_depth == 2 && m_field != nullptr) {
            return Fail(Place() + ", " + Quoted(m_key),
                        std::string(kind) + ", not a text or a number");
        }
        ++m_depth;
        return true;
    }

    bool Close() {
        --m_depth;
        // Depth 1 after the step down means that a chart has just ended. Ends of nested values
        // leave 2 or more, and the end of the list leaves 0.
        if (m_depth == 1) {
            TableEntry& entry = m_entries.back();
            entry.md5 = m_md5;
            entry.sha256 = m_sha256;
        }
        return true;
    }

    std::vector<TableEntry> m_entries;
    // 0 outside the list, 1 in the list, 2 in a chart, 3 or more inside the value of an ignored
    // key. For [{"x":[5]}] it runs 1, 2, 3, 2, 1, 0.
    std::size_t m_depth = 0;
    std::string* m_field = nullptr;  // the field the value of the last key goes to
    // Kept for naming the place of a fault.
    std::string m_key;
    std::string m_md5;  // digests as texts until their entry ends
    std::string m_sha256;
    Fault m_fault;
};

}  // namespace

bool LooksLikeJsonObject(std::string_view bytes) {
    for (const char ch : WithoutByteOrderMark(bytes)) {
        if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') {
            // The first byte that is not white space decides, and the rest is not checked. Empty
            // or blank input is false.
            return ch == '{';
        }
    }
    return false;
}

TableHeader ParseTableHeader(std::string_view bytes, const TableFileName& name) {
    const Reader reader(name);
    const Json header = Parse(bytes, name);
    if (!header.is_object()) {
        reader.Fail("", std::string(KindOf(header)) + ", not a table header (an object)");
    }
    TableHeader read;
    read.name = reader.Text(header, "name", "", true, true);
    read.symbol = reader.Text(header, "symbol", "", true);
    // Unlike the name, the address must be a text: a number or null is a fault.
    read.data_url = reader.Text(header, "data_url", "", false, true);
    // A null order counts as none, and the same goes for the courses below.
    if (const auto order = header.find("level_order"); order != header.end() && !order->is_null()) {
        if (!order->is_array()) {
            reader.Fail("\"level_order\"", std::string(KindOf(*order)) + ", not a list");
        }
        for (std::size_t i = 0; i < order->size(); ++i) {
            std::string level;
            if (!TextOrNumber((*order)[i], level)) {
                reader.Fail("\"level_order\" item " + std::to_string(i + 1),
                            std::string(KindOf((*order)[i])) + ", not a text or a number");
            }
            read.level_order.push_back(std::move(level));
        }
    }
    if (const auto courses = header.find("course");
        courses != header.end() && !courses->is_null()) {
        if (!courses->is_array()) {
            reader.Fail("\"course\"", std::string(KindOf(*courses)) + ", not a list");
        }
        for (std::size_t i = 0; i < courses->size(); ++i) {
            const Json& item = (*courses)[i];
            const std::string place = "\"course\" item " + std::to_string(i + 1);
            // Groups are flattened into one list in file order: [[A, B], C] gives A, B, C. Only
            // one level is opened, so a list inside a group fails as "not a course".
            if (!item.is_array()) {
                read.courses.push_back(reader.Course(item, place));
                continue;
            }
            for (std::size_t j = 0; j < item.size(); ++j) {
                // The group's number and the course's number in it are joined by a dot: B in [[A,
                // B], C] is item 1.2.
                read.courses.push_back(reader.Course(item[j], place + "." + std::to_string(j + 1)));
            }
        }
    }
    return read;
}

std::vector<TableEntry> ParseTableData(std::string_view bytes, const TableFileName& name) {
    const std::string_view text = WithoutByteOrderMark(bytes);
    DataReader reader;
    // False means that a callback refused a value or the syntax was wrong; the reader's fault then
    // holds which.
    if (!Json::sax_parse(text.begin(), text.end(), &reader)) {
        const DataReader::Fault& fault = reader.fault();
        throw TableError(name.table, name.file,
                         fault.position > 0 ? LineAndColumn(text, fault.position) : fault.place,
                         fault.problem);
    }
    return reader.Take();
}

}  // namespace korvel
