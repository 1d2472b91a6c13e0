// The readers of a difficulty table's files, which come from anyone's web
// server: the header and the data (JSON), the page's bmstable meta and the
// resolution of the references between them. Nothing may crash; a fault is
// a TableError whose message holds no control character; a digest read is
// one or empty; a reference without a scheme, taken against an address,
// stays an address (a table never leads to a local file).
//
// Input: byte 0 chooses the reader (modulo 4: header, data, page, reference);
// the rest is the file, or for a reference the base and the reference
// separated by the first NUL byte.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "tables/bmstable_meta.h"
#include "tables/table_address.h"
#include "tables/table_error.h"
#include "tables/table_json.h"

namespace {

using korvel::fuzz::Check;
using korvel::fuzz::Shown;

bool HasControl(std::string_view text) {
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

// Whether `reference` begins with a scheme, as RFC 3986 reads one.
bool BeginsWithScheme(std::string_view reference) {
    const auto alpha = [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); };
    if (reference.empty() || !alpha(reference[0])) {
        return false;
    }
    for (std::size_t i = 1; i < reference.size(); ++i) {
        const char ch = reference[i];
        if (ch == ':') {
            return true;
        }
        if (!alpha(ch) && !(ch >= '0' && ch <= '9') && ch != '+' && ch != '-' && ch != '.') {
            return false;
        }
    }
    return false;
}

template <typename Read>
void ReadJson(std::string_view bytes, Read read) {
    try {
        read();
    } catch (const korvel::TableError& error) {
        Check(!HasControl(error.what()), "a table's fault reaches the terminal unescaped",
              {Shown{"message", error.what()}, Shown{"file", bytes}});
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const korvel::TableFileName name{"https://example.org/\x1b[2J", "data\x07.json"};
    switch (data[0] % 4) {
        case 0:
            ReadJson(bytes, [&] { korvel::ParseTableHeader(bytes, name); });
            break;
        case 1:
            ReadJson(bytes, [&] {
                for (const korvel::TableEntry& entry : korvel::ParseTableData(bytes, name)) {
                    const std::string md5 = entry.md5.str();
                    const std::string sha256 = entry.sha256.str();
                    Check((md5.empty() || md5.size() == 32) &&
                              (sha256.empty() || sha256.size() == 64),
                          "a digest of the wrong length",
                          {Shown{"md5", md5}, Shown{"sha256", sha256}});
                }
            });
            break;
        case 2:
            korvel::BmstableMetaContent(bytes);
            break;
        default: {
            const std::size_t nul = bytes.find('\0');
            const std::string base(bytes.substr(0, nul));
            const std::string reference(nul == std::string_view::npos ? std::string_view()
                                                                      : bytes.substr(nul + 1));
            const std::string resolved = korvel::ResolveTableReference(base, reference);
            if (korvel::IsWebAddress(base) && !BeginsWithScheme(reference)) {
                Check(korvel::IsWebAddress(resolved), "a reference of an address leaves the web",
                      {Shown{"base", base}, Shown{"reference", reference},
                       Shown{"resolved", resolved}});
            }
        }
    }
    return 0;
}
