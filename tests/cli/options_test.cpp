// The command line of korvel-list, in process: what each argument list asks
// for, and what help, version and usage errors print.
#include "options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "list_command.h"

namespace korvel::cli {
namespace {

using Args = std::vector<std::string>;
using Kind = ParsedCommandLine::Kind;

// ASCII `arg` as the system passes arguments (UTF-16 on Windows).
fs::NativeString Native(const std::string& arg) {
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
    bool subfolders;
    bool show_clear;
    bool by_juke;
    bool all_formats;
    bool verbose;
    std::optional<std::string> page;
    std::string folder;
};

TEST(CommandLineTest, ReadsOptionsAndTheFolder) {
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
        ASSERT_EQ(parsed.kind, Kind::kRun) << parsed.error;
        EXPECT_EQ(parsed.line.subfolders, c.expected.subfolders);
        EXPECT_EQ(parsed.line.show_clear, c.expected.show_clear);
        EXPECT_EQ(parsed.line.by_juke, c.expected.by_juke);
        EXPECT_EQ(parsed.line.all_formats, c.expected.all_formats);
        EXPECT_EQ(parsed.line.verbose, c.expected.verbose);
        EXPECT_EQ(parsed.line.page.has_value(), c.expected.page.has_value());
        EXPECT_EQ(parsed.line.page.value_or(fs::NativeString()),
                  Native(c.expected.page.value_or("")));
        EXPECT_EQ(parsed.line.folder, Native(c.expected.folder));
    }
}

TEST(CommandLineTest, HelpVersionAndUsageErrors) {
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
        {{"-o", "", "f"}, Kind::kUsageError, "-o needs a value"},
        {{"-o", "p", "-o", "p", "f"}, Kind::kUsageError, "-o given more than once"},
        {{"--subfolders", "--show-clear", "f"},
         Kind::kUsageError,
         "--show-clear and --by-juke cannot be used with --subfolders"},
        {{"--by-juke", "--subfolders", "f"},
         Kind::kUsageError,
         "--show-clear and --by-juke cannot be used with --subfolders"},
        {{""}, Kind::kUsageError, "FOLDER is empty"},
        // An argument is shown, but cannot drive the terminal.
        {{"--\x1B]0;owned\x07", "f"}, Kind::kUsageError, "unknown option '--\\x1B]0;owned\\x07'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ParsedCommandLine parsed = ParseCommandLine(Native(c.args));
        EXPECT_EQ(parsed.kind, c.kind);
        EXPECT_EQ(parsed.error, c.error);
    }
}

// Everything written to `stream` since it was made.
std::string Contents(std::FILE* stream) {
    std::fflush(stream);
    std::rewind(stream);
    std::string contents;
    char buffer[4096];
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

Output RunMain(const Args& args) {
    Streams streams{std::tmpfile(), std::tmpfile()};
    Output output{Main(Native(args), streams), Contents(streams.out), Contents(streams.err)};
    std::fclose(streams.out);
    std::fclose(streams.err);
    return output;
}

TEST(CommandLineTest, WhatHelpVersionAndUsageErrorsPrint) {
    const Output help = RunMain({"-h"});
    EXPECT_EQ(help.exit_status, kExitDone);
    EXPECT_EQ(help.out.rfind(std::string(UsageText()) + "\n\n", 0), 0u);
    EXPECT_NE(help.out.find("--all-formats"), std::string::npos);
    EXPECT_EQ(help.err, "");

    const Output version = RunMain({"--version"});
    EXPECT_EQ(version.exit_status, kExitDone);
    EXPECT_EQ(version.out, "korvel-list " KORVEL_PROJECT_VERSION "\n");
    EXPECT_EQ(version.err, "");

    const Output usage = RunMain({"--bogus"});
    EXPECT_EQ(usage.exit_status, kExitUsage);
    EXPECT_EQ(usage.out, "");
    EXPECT_EQ(usage.err, "korvel-list: unknown option '--bogus'\n" + std::string(UsageText()) +
                             "\nTry 'korvel-list --help' for more information.\n");
}

}  // namespace
}  // namespace korvel::cli
