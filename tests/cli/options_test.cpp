// The command line of korvel-list, in process: what each argument list asks
// for, and what help, version and usage errors print.
#include "options.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "list_command.h"

namespace korvel::cli {
namespace {

using Args = std::vector<std::string>;
using Kind = ParsedCommandLine::Kind;

// ASCII `arg` as the system passes arguments (UTF-16 on Windows).
fs::NativeString Native(const std::string& arg) {
    // The range constructor widens each char to one native unit, which is right for ASCII only. A
    // multi-byte UTF-8 letter would become several wrong UTF-16 units on Windows, so such
    // arguments go through NativeFromUtf8 instead.
    return fs::NativeString(arg.begin(), arg.end());
}

std::vector<fs::NativeString> Native(const Args& args) {
    std::vector<fs::NativeString> native;
    native.reserve(args.size());
    for (const std::string& arg : args) {
        native.push_back(Native(arg));
    }
    return native;
}

// A CommandLine written with ASCII paths.
struct ExpectedLine {
    // The tables below fill this struct by position, so swapping two of the five bools would still
    // compile and quietly change what the rows expect.
    bool subfolders;
    bool show_clear;
    bool by_juke;
    bool all_formats;
    bool verbose;
    // Empty both when no -o is given and when its value is "-", since standard output is not a
    // path. The row with "./-" does expect a path.
    std::optional<std::string> page;
    std::string folder;
};

TEST(CommandLineTest, ReadsOptionsAndTheFolder) {
    // The rows also fix the two meanings of a dash: "-" alone is an ordinary folder name, while
    // after "--" even "--help" is a folder and no longer asks for help.
    const struct {
        Args args;
        ExpectedLine expected;
    } cases[] = {
        {{"f"}, {false, false, false, false, false, std::nullopt, "f"}},
        {{"--subfolders", "--all-formats", "f"},
         {true, false, false, true, false, std::nullopt, "f"}},
        {{"f", "--show-clear", "--by-juke", "-v"},
         {false, true, true, false, true, std::nullopt, "f"}},
        {{"--verbose", "-o", "p.html", "f"}, {false, false, false, false, true, "p.html", "f"}},
        {{"-op.html", "f"}, {false, false, false, false, false, "p.html", "f"}},
        {{"-o", "-", "f"}, {false, false, false, false, false, std::nullopt, "f"}},
        {{"-o", "./-", "f"}, {false, false, false, false, false, "./-", "f"}},
        {{"-"}, {false, false, false, false, false, std::nullopt, "-"}},
        {{"--", "--help"}, {false, false, false, false, false, std::nullopt, "--help"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ParsedCommandLine parsed = ParseCommandLine(Native(c.args));
        // ASSERT leaves the whole test at the first row that does not parse, because the fields of
        // the line mean nothing then. The parser's own error text is printed with the failure.
        ASSERT_EQ(parsed.kind, Kind::kRun) << parsed.error;
        EXPECT_EQ(parsed.line.subfolders, c.expected.subfolders);
        EXPECT_EQ(parsed.line.show_clear, c.expected.show_clear);
        EXPECT_EQ(parsed.line.by_juke, c.expected.by_juke);
        EXPECT_EQ(parsed.line.all_formats, c.expected.all_formats);
        EXPECT_EQ(parsed.line.verbose, c.expected.verbose);
        // Presence is compared apart from the value: value_or on the next line turns a missing
        // page into an empty string, so that check alone could not tell a missing page from an
        // empty one.
        EXPECT_EQ(parsed.line.page.has_value(), c.expected.page.has_value());
        EXPECT_EQ(parsed.line.page.value_or(fs::NativeString()),
                  Native(c.expected.page.value_or("")));
        EXPECT_EQ(parsed.line.folder, Native(c.expected.folder));
    }
}

// The outputs: a format, the digests, or a difficulty table with its name
// and symbol; a long option's value as the next argument or after "=".
TEST(CommandLineTest, ReadsTheOutputOptions) {
    // The flags affect each other in these rows: --details expects hashes to be true although
    // --hash is not given, as in "--table t --details f". With --table the format stays kPage, the
    // same as with no output option at all.
    const struct {
        Args args;
        ListFormat format;
        bool hashes;
        std::optional<std::string> table;
        std::optional<std::string> name;
        std::optional<std::string> symbol;
        // Last and with a default, so that rows without --details can leave it out.
        bool details = false;
    } cases[] = {
        // The details come with the digests.
        {{"--details", "--format=csv", "f"},
         ListFormat::kCsv,
         true,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         true},
        {{"--table", "t", "--details", "f"},
         ListFormat::kPage,
         true,
         "t",
         std::nullopt,
         std::nullopt,
         true},
        {{"f"}, ListFormat::kPage, false, std::nullopt, std::nullopt, std::nullopt},
        {{"--format", "csv", "f"},
         ListFormat::kCsv,
         false,
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {{"--format=json", "--hash", "f"},
         ListFormat::kJson,
         true,
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {{"f", "--format=html"},
         ListFormat::kPage,
         false,
         std::nullopt,
         std::nullopt,
         std::nullopt},
        {{"--table", "out", "f"}, ListFormat::kPage, false, "out", std::nullopt, std::nullopt},
        {{"--table=-t", "--table-name", "My = table", "--table-symbol=sl", "--hash", "f"},
         ListFormat::kPage,
         true,
         "-t",
         "My = table",
         "sl"},
        // An option's value is never read as an option.
        {{"--table", "--hash", "f"},
         ListFormat::kPage,
         false,
         "--hash",
         std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ParsedCommandLine parsed = ParseCommandLine(Native(c.args));
        ASSERT_EQ(parsed.kind, Kind::kRun) << parsed.error;
        EXPECT_EQ(parsed.line.format, c.format);
        EXPECT_EQ(parsed.line.hashes, c.hashes);
        EXPECT_EQ(parsed.line.details, c.details);
        EXPECT_EQ(parsed.line.table.has_value(), c.table.has_value());
        EXPECT_EQ(parsed.line.table.value_or(fs::NativeString()), Native(c.table.value_or("")));
        // Name and symbol are compared with plain std::string, not native strings, because the
        // parsed line holds them as text, unlike the table and folder paths.
        EXPECT_EQ(parsed.line.table_name, c.name);
        EXPECT_EQ(parsed.line.table_symbol, c.symbol);
        // The folder is not a column of the table, so each row's arguments must name "f".
        EXPECT_EQ(parsed.line.folder, Native("f"));
    }
}

// UTF-8 `arg` as the system passes arguments: bytes on Linux, UTF-16 on
// Windows (where U+1F600 is a surrogate pair).
fs::NativeString NativeFromUtf8(const std::string& arg) {
    // u8path converts UTF-8 to the platform's own path encoding. native() refers into a temporary
    // path, and returning by value copies the string before that path is destroyed.
    return std::filesystem::u8path(arg).native();
}

// The table's name and symbol are texts for the players, in UTF-8 whatever
// the system gave: on Linux a name that is not UTF-8 is read as Shift_JIS.
TEST(CommandLineTest, ServeTakesAFolderAndAPort) {
    // The rows cover the default port, both ends of the range (0 and 65535), the two options in
    // either order, and leading zeros: "00080" is decimal 80, not octal.
    const struct {
        Args args;
        std::uint16_t port;
    } cases[] = {
        {{"--serve", "t"}, kDefaultServePort},
        {{"--port=0", "--serve=t"}, 0},
        {{"--serve", "t", "--port", "65535"}, 65535},
        {{"--serve", "t", "--port", "00080"}, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ParsedCommandLine parsed = ParseCommandLine(Native(c.args));
        ASSERT_EQ(parsed.kind, Kind::kRun) << parsed.error;
        // The folder to serve is expected in its own field, and "t" is fixed here, so a new row
        // has to serve "t" too.
        EXPECT_EQ(parsed.line.serve, std::optional<fs::NativeString>(Native("t")));
        EXPECT_EQ(parsed.line.port, c.port);
    }
}

TEST(CommandLineTest, TableNameAndSymbolInUtf8) {
    // The name holds both a real heart and the characters "&#9829;". The reference must come out
    // as typed, not turned into a second heart.
    const ParsedCommandLine parsed = ParseCommandLine(
        {Native("--table"), Native("t"), Native("--table-name"), NativeFromUtf8("夜桜 ♥ &#9829;"),
         Native("--table-symbol"), NativeFromUtf8("★"), Native("f")});
    ASSERT_EQ(parsed.kind, Kind::kRun) << parsed.error;
    EXPECT_EQ(parsed.line.table_name, "夜桜 ♥ &#9829;");
    EXPECT_EQ(parsed.line.table_symbol, "★");
#ifndef _WIN32
    // Raw bytes can be passed only where native strings are made of char, hence the guard around
    // this part.
    const ParsedCommandLine raw = ParseCommandLine(
        {"--table", "t", "--table-name", "\x96\xE9\x8D\xF7\x81", "f"});  // 夜桜, a lone lead byte
    // The first four bytes are two Shift_JIS characters of two bytes each. The fifth begins a
    // character that never ends and becomes U+FFFD, which is EF BF BD in UTF-8.
    EXPECT_EQ(raw.line.table_name, "夜桜\xEF\xBF\xBD");
    // Valid UTF-8 is UTF-8 even where its bytes are Shift_JIS too (ﾃ and a
    // kanji), and a reference in it is what was typed.
    const ParsedCommandLine accented =
        ParseCommandLine({"--table", "t", "--table-name", "\xC3\x89v &#1114111;", "f"});  // Év
    EXPECT_EQ(accented.line.table_name, "\xC3\x89v &#1114111;");
#endif
}

// Short options one letter after another, as GNU tools read them.
TEST(CommandLineTest, ShortOptionsCombine) {
    // Separates the two outcomes that leave the page path empty: no -o at all, and -o with "-". In
    // the table a row's page is either one of these or a path.
    enum class To { kNothing, kStandardOutput };
    const struct {
        Args args;
        bool verbose;
        std::variant<To, std::string> page;
    } runs[] = {
        {{"-vo", "p.html", "f"}, true, "p.html"},
        {{"-vop.html", "f"}, true, "p.html"},
        {{"f", "-vvop.html"}, true, "p.html"},
        // Whatever follows "o" is its value, letters of options included.
        {{"-ov", "f"}, false, "v"},
        {{"-vo-", "f"}, true, To::kStandardOutput},
        {{"-vo", "-", "f"}, true, To::kStandardOutput},
        {{"-o", "-v", "f"}, false, "-v"},
        {{"-vv", "f"}, true, To::kNothing},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(::testing::PrintToString(run.args));
        const ParsedCommandLine parsed = ParseCommandLine(Native(run.args));
        ASSERT_EQ(parsed.kind, Kind::kRun) << parsed.error;
        EXPECT_EQ(parsed.line.verbose, run.verbose);
        EXPECT_EQ(parsed.line.folder, Native("f"));
        if (const auto* page = std::get_if<std::string>(&run.page)) {
            // Comparing an optional with a plain value is false when the optional is empty, so
            // this also checks that a page was given.
            EXPECT_EQ(parsed.line.page, Native(*page));
            EXPECT_FALSE(parsed.line.page_to_standard_output);
        } else {
            EXPECT_EQ(parsed.line.page, std::nullopt);
            // The variant has only two alternatives, so once get_if has found no string,
            // std::get<To> cannot throw. For "-vv" the right side is false, for "-vo-" it is true.
            EXPECT_EQ(parsed.line.page_to_standard_output,
                      std::get<To>(run.page) == To::kStandardOutput);
        }
    }

    // Each argument is followed by the folder "f". "-vox" therefore runs, with "x" as the value of
    // -o, while "-vx" stops at the unknown letter x.
    const struct {
        std::string utf8_arg;
        Kind kind;
        std::string error;
    } others[] = {
        {"-vh", Kind::kHelp, ""},
        {"-vx", Kind::kUsageError, "unknown option '-x'"},
        {"-vox", Kind::kRun, ""},
        // The letter that is no option is named whole, whatever its length.
        {"-v\u00e9", Kind::kUsageError, "unknown option '-\u00e9'"},
        {"-v\U0001F600", Kind::kUsageError, "unknown option '-\U0001F600'"},
        {"-v\u8b5c", Kind::kUsageError, "unknown option '-\u8b5c'"},
    };
    for (const auto& c : others) {
        SCOPED_TRACE(c.utf8_arg);
        const ParsedCommandLine parsed =
            ParseCommandLine({NativeFromUtf8(c.utf8_arg), NativeFromUtf8("f")});
        EXPECT_EQ(parsed.kind, c.kind);
        EXPECT_EQ(parsed.error, c.error);
    }
}

TEST(CommandLineTest, HelpVersionAndUsageErrors) {
    // Some rows settle which rule wins. "-h --bogus" is still help. "-o - -o-" counts as a repeat
    // although neither sets a page path, so a repeat cannot be detected from the path alone.
    // "--serve t -v" is reported under the long name --verbose. The port of twenty nines is too
    // large even for 64 bits and must give the same range error as 65536.
    const struct {
        Args args;
        Kind kind;
        std::string error;
    } cases[] = {
        {{"--help"}, Kind::kHelp, ""},
        {{"-h", "--bogus"}, Kind::kHelp, ""},
        {{"f", "--version"}, Kind::kVersion, ""},
        {{"--bogus", "f"}, Kind::kUsageError, "unknown option '--bogus'"},
        {{"-x", "f"}, Kind::kUsageError, "unknown option '-x'"},
        {{"--by-juke"}, Kind::kUsageError, "FOLDER is missing"},
        {{}, Kind::kUsageError, "FOLDER is missing"},
        {{"f", "extra"}, Kind::kUsageError, "more than one FOLDER: 'extra'"},
        {{"f", "-o"}, Kind::kUsageError, "-o needs a value"},
        {{"f", "-vo"}, Kind::kUsageError, "-o needs a value"},
        {{"-o", "", "f"}, Kind::kUsageError, "-o needs a value"},
        {{"-o", "p", "-o", "p", "f"}, Kind::kUsageError, "-o given more than once"},
        {{"-o", "-", "-o-", "f"}, Kind::kUsageError, "-o given more than once"},
        {{"--subfolders", "--show-clear", "f"},
         Kind::kUsageError,
         "--show-clear and --by-juke cannot be used with --subfolders"},
        {{"--by-juke", "--subfolders", "f"},
         Kind::kUsageError,
         "--show-clear and --by-juke cannot be used with --subfolders"},
        {{""}, Kind::kUsageError, "FOLDER is empty"},
        {{"--format", "xml", "f"}, Kind::kUsageError, "unknown format 'xml': html, csv or json"},
        {{"--format=CSV", "f"}, Kind::kUsageError, "unknown format 'CSV': html, csv or json"},
        {{"f", "--format"}, Kind::kUsageError, "--format needs a value"},
        {{"--format=", "f"}, Kind::kUsageError, "--format needs a value"},
        {{"--format=csv", "--format=csv", "f"}, Kind::kUsageError, "--format given more than once"},
        {{"--formats=csv", "f"}, Kind::kUsageError, "unknown option '--formats=csv'"},
        {{"--hash", "f"}, Kind::kUsageError, "--hash needs --format csv or json"},
        {{"--details", "--format", "html", "f"},
         Kind::kUsageError,
         "--details needs --format csv or json, or --table"},
        {{"--hash", "--format", "html", "f"},
         Kind::kUsageError,
         "--hash needs --format csv or json"},
        {{"--table", "t", "-o", "p", "f"},
         Kind::kUsageError,
         "--table cannot be used with -o or --format"},
        {{"--table", "t", "-o-", "f"},
         Kind::kUsageError,
         "--table cannot be used with -o or --format"},
        {{"--format=html", "--table", "t", "f"},
         Kind::kUsageError,
         "--table cannot be used with -o or --format"},
        {{"--table-name", "n", "f"},
         Kind::kUsageError,
         "--table-name and --table-symbol need --table"},
        {{"--table-symbol=s", "f"},
         Kind::kUsageError,
         "--table-name and --table-symbol need --table"},
        {{"--table=", "f"}, Kind::kUsageError, "--table needs a value"},
        {{"--table", "t", "--table-name", "", "f"},
         Kind::kUsageError,
         "--table-name needs a value"},
        {{"--table", "t", "--table", "u", "f"}, Kind::kUsageError, "--table given more than once"},
        {{"--serve", "t", "f"}, Kind::kUsageError, "--serve takes no FOLDER: 'f'"},
        {{"--serve", "t", "-v"}, Kind::kUsageError, "--serve cannot be used with --verbose"},
        {{"--table", "u", "--serve=t"}, Kind::kUsageError, "--serve cannot be used with --table"},
        {{"--port", "80", "f"}, Kind::kUsageError, "--port needs --serve"},
        {{"--serve", "t", "--port", "65536"}, Kind::kUsageError, "bad port '65536': 0 to 65535"},
        {{"--serve", "t", "--port=-1"}, Kind::kUsageError, "bad port '-1': 0 to 65535"},
        {{"--serve", "t", "--port=99999999999999999999"},
         Kind::kUsageError,
         "bad port '99999999999999999999': 0 to 65535"},
        {{"--serve", ""}, Kind::kUsageError, "--serve needs a value"},
        // An argument is shown, but cannot drive the terminal.
        {{"--\x1B]0;owned\x07", "f"}, Kind::kUsageError, "unknown option '--\\x1B]0;owned\\x07'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ParsedCommandLine parsed = ParseCommandLine(Native(c.args));
        EXPECT_EQ(parsed.kind, c.kind);
        // The text is compared whole, so rewording a message in the parser means changing its row
        // here. Help and version rows expect an empty error.
        EXPECT_EQ(parsed.error, c.error);
    }
}

// Everything written to `stream` since it was made.
std::string Contents(std::FILE* stream) {
    // On a stream open for both, writing may not be followed directly by reading. Flushing and
    // then rewinding meets that rule and puts the read position at the first byte.
    std::fflush(stream);
    std::rewind(stream);
    std::string contents;
    char buffer[4096];
    // With an item size of 1, fread returns a number of bytes. A short last block is still
    // appended, and the loop ends at the first read that returns nothing. Appending by count keeps
    // zero bytes as well.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) {
        contents.append(buffer, got);
    }
    return contents;
}

struct Output {
    int exit_status;
    std::string out;
    std::string err;
};

// Runs the program's Main in process and captures what it prints. Each call has its own pair of
// temporary files, so no output carries over from one run to the next.
Output RunMain(const Args& args) {
    Streams streams{std::tmpfile(), std::tmpfile()};
    // Braced initializers are evaluated from left to right, so Main has finished before either
    // stream is read. With the order of the members changed, or as function arguments, the streams
    // could be read while still empty.
    Output output{Main(Native(args), streams), Contents(streams.out), Contents(streams.err)};
    std::fclose(streams.out);
    std::fclose(streams.err);
    return output;
}

TEST(CommandLineTest, WhatHelpVersionAndUsageErrorsPrint) {
    const Output help = RunMain({"-h"});
    EXPECT_EQ(help.exit_status, kExitDone);
    // rfind with position 0 can match only at the very start, so this asks whether the help begins
    // with the usage text and a blank line, without searching the rest.
    EXPECT_EQ(help.out.rfind(std::string(UsageText()) + "\n\n", 0), 0u);
    EXPECT_NE(help.out.find("--all-formats"), std::string::npos);
    EXPECT_EQ(help.err, "");

    const Output version = RunMain({"--version"});
    EXPECT_EQ(version.exit_status, kExitDone);
    // The macro must expand to a string literal, as it is joined to its neighbours at compile
    // time.
    EXPECT_EQ(version.out, "korvel-list " KORVEL_PROJECT_VERSION "\n");
    EXPECT_EQ(version.err, "");

    const Output usage = RunMain({"--bogus"});
    EXPECT_EQ(usage.exit_status, kExitUsage);
    // A usage error leaves standard output empty, so whatever reads the program's output through a
    // pipe receives none of the message.
    EXPECT_EQ(usage.out, "");
    EXPECT_EQ(usage.err, "korvel-list: unknown option '--bogus'\n" + std::string(UsageText()) +
                             "\nTry 'korvel-list --help' for more information.\n");
}

// The manual page is written by hand: it must name every option the program
// reads, in its OPTIONS section, and no option the program does not read.
TEST(CommandLineTest, ManualPageNamesEveryOptionAndNoOther) {
    std::ifstream in(KORVEL_LIST_MAN_PAGE, std::ios::binary);
    ASSERT_TRUE(in) << KORVEL_LIST_MAN_PAGE;
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // roff writes a hyphen as "\-".
    for (std::size_t at; (at = page.find("\\-")) != std::string::npos;) {
        // Each replacement shortens the page by one character, so the loop ends even though it
        // searches from the start every time. "\-\-hash" becomes "--hash" after two rounds.
        page.replace(at, 2, "-");
    }
    const std::vector<std::string> spellings = OptionSpellings();
    const std::set<std::string> known(spellings.begin(), spellings.end());
    // A set drops duplicates, so the sizes differ exactly when a spelling is listed twice.
    ASSERT_EQ(known.size(), spellings.size()) << "an option spelled twice";

    // Anywhere in the page, a long option must be one the program reads.
    const std::regex long_option("--[a-z][a-z-]*");
    // Only long options are checked across the whole page, because a single hyphen also occurs
    // inside ordinary words such as "korvel-list". A match stops before "=", so "--format=csv" is
    // looked up as "--format".
    for (auto it = std::sregex_iterator(page.begin(), page.end(), long_option);
         it != std::sregex_iterator(); ++it) {
        EXPECT_EQ(known.count(it->str()), 1u) << it->str() << " is in the page, not the program";
    }

    // The items of OPTIONS (the line after each ".TP") name each option.
    const std::size_t begin = page.find("\n.SH OPTIONS\n");
    ASSERT_NE(begin, std::string::npos);
    // Searching from begin + 1 steps over the newline that starts the OPTIONS heading, which would
    // otherwise be found again as its own end.
    const std::size_t end = page.find("\n.SH ", begin + 1);
    // If OPTIONS is the last section, end is npos and the length is huge, but substr cuts it off
    // at the end of the page.
    std::istringstream section(page.substr(begin, end - begin));
    std::set<std::string> described;
    // The first group demands the start of the line or a character that is neither a lowercase
    // letter nor a hyphen, so the "-list" in "korvel-list" is no option. In "\fB--table\fR" the
    // capital B is allowed before the option, and the second group is "--table".
    const std::regex option("(^|[^a-z-])(--?[a-z][a-z-]*)");
    std::string line;
    bool item = false;
    while (std::getline(section, line)) {
        if (item) {
            for (auto it = std::sregex_iterator(line.begin(), line.end(), option);
                 it != std::sregex_iterator(); ++it) {
                described.insert((*it)[2].str());
            }
        }
        // Set after the line has been examined, so the flag tells the next round whether the line
        // before it was ".TP". Options mentioned in the description further down are thus not
        // counted as described.
        item = line == ".TP";
    }
    // Equality works both ways: it fails for an option that has no item, and for an item, short
    // options included, that the program does not list.
    EXPECT_EQ(described, known);
}

}  // namespace
}  // namespace korvel::cli
