// tests/support/table_server.py run for a test: a local HTTP server of a
// folder, with redirects, statuses, slow, compressed and chunked answers.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace korvel::testing {

class TableServer {
public:
    // Serves folder `root` with Python `python` running script `script`.
    TableServer(const std::string& python, const std::string& script, const std::string& root) {
        int input[2];
        int output[2];
        if (pipe(input) != 0 || pipe(output) != 0) {
            throw std::runtime_error("no pipe for the table server");
        }
        m_pid = fork();
        if (m_pid < 0) {
            throw std::runtime_error("fork failed");
        }
        if (m_pid == 0) {
            dup2(input[0], STDIN_FILENO);
            dup2(output[1], STDOUT_FILENO);
            close(input[1]);
            close(output[0]);
            execl(python.c_str(), python.c_str(), script.c_str(), root.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(input[0]);
        close(output[1]);
        m_input = input[1];
        std::string line;
        char ch = 0;
        while (read(output[0], &ch, 1) == 1 && ch != '\n') {
            line += ch;
        }
        close(output[0]);
        if (line.empty()) {
            Stop();
            throw std::runtime_error("the table server did not start");
        }
        m_base = "http://127.0.0.1:" + line;
    }
    ~TableServer() { Stop(); }
    TableServer(const TableServer&) = delete;
    TableServer& operator=(const TableServer&) = delete;

    // The address of `path` ("/t/index.html") on the server.
    std::string Address(const std::string& path) const { return m_base + path; }

private:
    void Stop() {
        if (m_input >= 0) {
            close(m_input);  // the server ends when its input does
            m_input = -1;
        }
        if (m_pid > 0) {
            int status = 0;
            waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
    }

    pid_t m_pid = -1;
    int m_input = -1;
    std::string m_base;
};

}  // namespace korvel::testing
