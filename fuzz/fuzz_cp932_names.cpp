// Name conversion between UTF-8 and CP932 texts: valid UTF-8 converts to a text
// and back to itself, invalid UTF-8 converts to nothing, a native name always
// becomes a valid Shift_JIS text (its own bytes where they are valid Shift_JIS),
// and the display form is always valid UTF-8.
//
// Input: the bytes of one name, converted both as UTF-8 and as a text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "text/cp932_codec.h"

namespace {

using korvel::Text;
using korvel::fuzz::Check;
using korvel::fuzz::Shown;

// `text` taken as CP932: where it converts back exactly, converting that
// UTF-8 again gives `text`, and the display form is the same UTF-8.
void CheckText(std::string_view text) {
    const std::string display = korvel::cp932::ToUtf8ForDisplay(text);
    Check(korvel::fuzz::IsValidUtf8(display), "the display form is not valid UTF-8",
          {Shown{"text", text}, Shown{"display form", display}});
    const std::optional<std::string> exact = korvel::cp932::ToUtf8Exact(text);
    if (!exact) {
        return;
    }
    Check(korvel::fuzz::IsValidUtf8(*exact), "the exact UTF-8 form is not valid UTF-8",
          {Shown{"text", text}, Shown{"exact form", *exact}});
    Check(*exact == display, "the display form of a text with an exact form differs from it",
          {Shown{"text", text}, Shown{"exact form", *exact}, Shown{"display form", display}});
    const std::optional<Text> again = korvel::cp932::FromUtf8(*exact);
    Check(again && *again == text, "the exact UTF-8 form does not convert back to the text",
          {Shown{"text", text}, Shown{"exact form", *exact},
           Shown{"converted back", again ? std::string_view(*again) : "(nothing)"}});
}

// Whether `name` holds text that reads as a reference "&#N;" to a character
// without a CP932 form. FromUtf8 leaves such text as it is, and it is also
// what that character itself becomes: the name and the one with the
// character in its place share one text, and only one of them can come back.
bool HoldsReferenceText(std::string_view name) {
    for (std::size_t at = name.find("&#"); at != std::string_view::npos;
         at = name.find("&#", at + 1)) {
        const std::size_t end = name.find(';', at);
        if (end == std::string_view::npos) {
            return false;
        }
        const std::string_view reference = name.substr(at, end + 1 - at);
        const std::optional<std::string> expanded = korvel::cp932::ToUtf8Exact(reference);
        if (expanded && *expanded != reference) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const korvel::fuzz::ExactBytes bytes(
        std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string_view name = bytes.View();
    const bool valid = korvel::fuzz::IsValidUtf8(name);

    const std::optional<Text> text = korvel::cp932::FromUtf8(name);
    Check(text.has_value() == valid,
          valid ? "valid UTF-8 does not convert" : "invalid UTF-8 converts", {Shown{"name", name}});
    const Text native = korvel::cp932::FromNativeName(name);
    Check(native == (text ? *text : korvel::cp932::FromLegacyBytes(name)),
          "a native name is neither its UTF-8 conversion nor its legacy reading",
          {Shown{"name", name}, Shown{"text", native}});
    Check(korvel::cp932::IsShiftJis(native), "a native name's text is not valid Shift_JIS",
          {Shown{"name", name}, Shown{"text", native}});
    if (!text && korvel::cp932::IsShiftJis(name)) {
        Check(native == name, "a valid Shift_JIS name is not kept as it is",
              {Shown{"name", name}, Shown{"text", native}});
    }
    if (text) {
        const std::optional<std::string> back = korvel::cp932::ToUtf8Exact(*text);
        Check(back && (*back == name || HoldsReferenceText(name)),
              "a valid UTF-8 name does not come back from its text",
              {Shown{"name", name}, Shown{"text", *text},
               Shown{"back", back ? std::string_view(*back) : "(nothing)"}});
        CheckText(*text);
    }
    CheckText(name);
    return 0;
}
