// The line of a table's page that names its header:
// <meta name="bmstable" content="header.json">.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvel {

// The content of the first <meta> tag of `page` whose name is "bmstable"
// (any case), its character references decoded; attributes in any order,
// quoted either way or not at all, as a browser reads them. Tags inside
// comments do not count. Nothing when there is no such tag; an empty text
// when the tag has no content.
std::optional<std::string> BmstableMetaContent(std::string_view page);

// `text` with its HTML character references decoded: the named ones a table
// page uses (&amp; &lt; &gt; &quot; &apos; &nbsp;) and numeric ones, as UTF-8.
// Anything else is kept as it stands.
std::string DecodeCharacterReferences(std::string_view text);

}  // namespace korvel
