// Which addresses may go to the browser.
#include "web_address.h"

#include <gtest/gtest.h>

namespace korvel {
namespace {

// Puts a list of addresses through WebAddress, which returns an optional, and checks whether each
// gets a value. The samples that pass have http or https in either case and two slashes; other
// schemes, relative forms, an empty text, a blank and a line end give none.
TEST(WebAddressTest, OnlyWholeHttpAndHttpsAddressesPass) {
    const struct {
        const char* address;
        bool passes;
    } cases[] = {
        {"https://stellabms.xyz/sl/table.html", true},
        {"http://www.ribbit.xyz/bms/tables/insane.html", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"https://example.com:8080/a?b=c#d", true},
        {"https://example.com/%E8%AD%9C", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,x", false},
        {"mailto:a@example.com", false},
        {"ftp://example.com/", false},
        {"http:/example.com", false},
        {"http:example.com", false},
        {"//example.com/table.html", false},
        {"example.com", false},
        {"", false},
        {"https://exa mple.com/", false},
        {"https://example.com/\n", false},
    };
    for (const auto& c : cases) {
        // The address is printed on failure because all cases share this one line.
        EXPECT_EQ(ui::WebAddress(c.address).has_value(), c.passes) << c.address;
    }
}

}  // namespace
}  // namespace korvel
