// Where a table's files are: an http(s) address or a local path, and a
// reference in one file (the page's bmstable meta, the header's data_url)
// taken against the address or path of that file.
#pragma once

#include <string>

namespace korvel {

// True when `source` is an http: or https: address (the scheme in any case).
bool IsWebAddress(const std::string& source);

// True when `source` begins with a URI scheme ("name:"), a drive letter
// ("C:") aside.
bool HasScheme(const std::string& source);

// Reference `reference` resolved against absolute URI `base` as RFC 3986
// section 5.2 does (strict: a reference with a scheme is taken whole, dot
// segments removed).
std::string ResolveUriReference(const std::string& base, const std::string& reference);

// Reference `reference` of the file at `base`: against an address as
// ResolveUriReference does; against a local path, a reference with a scheme
// is taken whole, an absolute path stands as it is, and a relative one is
// taken in the folder of `base` (its query and fragment dropped).
std::string ResolveTableReference(const std::string& base, const std::string& reference);

}  // namespace korvel
