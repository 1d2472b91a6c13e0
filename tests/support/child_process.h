// Runs a program, or a part of a test, in a child process.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "file_bytes.h"

namespace korvel::testing {

struct ChildResult {
    int exit_status = -1;  // -1 when the child did not exit normally
    std::string out;       // standard output, bytes
    std::string err;       // standard error, bytes
};

// Runs `program` with `args`, in `working_folder` when given, with standard
// output and error sent to the files `out_path` and `err_path`, and waits for it.
inline ChildResult RunChild(const std::string& program, const std::vector<std::string>& args,
                            const std::string& out_path, const std::string& err_path,
                            const std::optional<std::string>& working_folder = std::nullopt) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) {
            _exit(127);
        }
        if (working_folder && chdir(working_folder->c_str()) != 0) {
            _exit(127);
        }
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        throw std::runtime_error("waitpid failed");
    }
    ChildResult result;
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadWholeFile(out_path);
    result.err = ReadWholeFile(err_path);
    return result;
}

// Which standard stream of a child is a terminal.
enum class OnTerminal { kStandardOutput, kStandardError };

// Runs `program` with `args` with one standard stream, `which`, on a new
// pseudo-terminal and the other sent to the file `other_path`, and waits for
// it. The result holds what the terminal received (its line discipline turns
// "\n" into "\r\n") and the file's bytes.
inline ChildResult RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                                 OnTerminal which, const std::string& other_path) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    const std::string terminal = ptsname(master);
    std::vector<char*> argv;
    std::string program_copy = program;
    argv.push_back(program_copy.data());
    std::vector<std::string> copies = args;
    for (std::string& arg : copies) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const bool out_on_terminal = which == OnTerminal::kStandardOutput;

    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        const int on_terminal = open(terminal.c_str(), O_WRONLY | O_NOCTTY);
        const int other = open(other_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int out = out_on_terminal ? on_terminal : other;
        const int err = out_on_terminal ? other : on_terminal;
        if (on_terminal < 0 || other < 0 || dup2(out, STDOUT_FILENO) < 0 ||
            dup2(err, STDERR_FILENO) < 0) {
            _exit(127);
        }
        execv(program_copy.c_str(), argv.data());
        _exit(127);
    }
    // Read until the child's end of the terminal is closed (EIO).
    std::string received;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        received.append(buffer, static_cast<std::size_t>(got));
    }
    close(master);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        throw std::runtime_error("waitpid failed");
    }
    ChildResult result;
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    (out_on_terminal ? result.out : result.err) = std::move(received);
    (out_on_terminal ? result.err : result.out) = ReadWholeFile(other_path);
    return result;
}

// Runs `body` in a forked child and returns its exit status (-1 when it did
// not exit normally): for limits and faults the test process must not keep.
inline int RunInChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        _exit(body());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        throw std::runtime_error("waitpid failed");
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace korvel::testing
