// The answer --serve gives a request, whichever server carries it: the same
// statuses and headers on Linux and on Windows.
#include "serve_answer.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_tree.h"

namespace korvel::cli {
namespace {

using testing::TempTree;
using testing::ToNative;

// Returns the value of the first header whose name matches exactly, letter case included. An
// absent header gives "(none)", so a test can tell it from one present with an empty value.
std::string HeaderOf(const ServeAnswer& answer, const std::string& name) {
    for (const auto& [header, value] : answer.headers) {
        if (header == name) {
            return value;
        }
    }
    return "(none)";
}

TEST(ServeAnswerTest, OnlyThisComputersNamesPass) {
    const struct {
        const char* host;
        bool passes;
    } cases[] = {
        {"", true},
        {"127.0.0.1", true},
        {"127.0.0.1:8080", true},
        {"localhost", true},
        {"LocalHost:1", true},
        {"evil.example", false},
        {"evil.example:8080", false},
        {"127.0.0.1.evil.example", false},
        {"localhost.evil.example:80", false},
        {"127.0.0.2", false},
        {"[::1]:80", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(NamesThisComputer(c.host), c.passes);
    }
}

// The method is judged before the host: DELETE from evil.example gives 405, while GET from it
// gives 403. Methods are case-sensitive, so "get" is a 405 as well.
TEST(ServeAnswerTest, EachOutcomeHasItsStatusAndHeaders) {
    TempTree tree;
    tree.File("table/data.json", "[1]");
    tree.File("table/index.html", "<p>");
    const ServedFolder folder(ToNative(tree.Path("table")));
    const struct {
        const char* method;
        const char* target;
        const char* host;
        int status;
        const char* type;  // empty: no body
        const char* body;
    } cases[] = {
        {"GET", "/data.json", "127.0.0.1:5", 200, "application/json; charset=utf-8", "[1]"},
        {"HEAD", "/data.json", "localhost", 200, "application/json; charset=utf-8", "[1]"},
        {"GET", "/", "", 200, "text/html; charset=Shift_JIS", "<p>"},
        {"GET", "/missing.json", "127.0.0.1", 404, "", ""},
        {"GET", "/../data.json", "127.0.0.1", 403, "", ""},
        {"GET", "/data.json", "evil.example", 403, "", ""},
        {"POST", "/data.json", "127.0.0.1", 405, "", ""},
        {"DELETE", "/data.json", "evil.example", 405, "", ""},
        {"get", "/data.json", "127.0.0.1", 405, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target + " " + c.host);
        const ServeAnswer answer = AnswerRequest(folder, c.method, c.target, c.host);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.content_type, c.type);
        // A HEAD answer holds the same body as GET here; leaving it off the wire is up to the
        // server that sends the answer.
        EXPECT_EQ(answer.body, c.body);
        // Expected on refusals and errors too, while Allow may appear on a 405 alone.
        EXPECT_EQ(HeaderOf(answer, "X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(HeaderOf(answer, "Allow"), c.status == 405 ? "GET, HEAD" : "(none)");
    }
}

}  // namespace
}  // namespace korvel::cli
