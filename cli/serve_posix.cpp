#include <pthread.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <httplib.h>

#include "console.h"
#include "fs/failure_message.h"
#include "serve.h"
#include "serve_files.h"
#include "terminal_text.h"

namespace korvel::cli {

namespace {

constexpr const char* kLoopback = "127.0.0.1";

// The signals that stop the server, taken by a thread of their own: no
// handler runs inside the server's calls, and the server's threads, made
// while they are blocked, never take one.
class StopSignals {
public:
    StopSignals() {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGINT);
        sigaddset(&m_set, SIGTERM);
        sigaddset(&m_set, SIGHUP);
        pthread_sigmask(SIG_BLOCK, &m_set, &m_saved);
    }
    ~StopSignals() { pthread_sigmask(SIG_SETMASK, &m_saved, nullptr); }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Waits for one of the signals; false when it was Wake's.
    bool Wait() {
        int signal = 0;
        while (sigwait(&m_set, &signal) != 0) {
        }
        return !m_woken.load();
    }

    // Ends the Wait of `waiter` without a signal from outside.
    void Wake(std::thread& waiter) {
        m_woken = true;
        // A signal of the set, so sigwait takes it; SIGHUP ends no thread
        // that has it blocked.
        pthread_kill(waiter.native_handle(), SIGHUP);
    }

private:
    sigset_t m_set{};
    sigset_t m_saved{};
    std::atomic<bool> m_woken{false};
};

// Whether Host header `host` names this computer by its loopback address
// or "localhost", any port. A web page whose own name was pointed at
// 127.0.0.1 (DNS rebinding) sends its name, and is refused, so no page a
// player opens can read the folder through the browser.
bool NamesThisComputer(std::string host) {
    host = host.substr(0, host.rfind(':') == std::string::npos ? host.size() : host.rfind(':'));
    for (char& c : host) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return host.empty() || host == kLoopback || host == "localhost";
}

void Answer(const ServedFolder& folder, const httplib::Request& request,
            httplib::Response& response) {
    response.set_header("X-Content-Type-Options", "nosniff");
    if (request.method != "GET" && request.method != "HEAD") {
        response.status = 405;
        response.set_header("Allow", "GET, HEAD");
        return;
    }
    if (!NamesThisComputer(request.get_header_value("Host"))) {
        response.status = 403;
        return;
    }
    ServedFile file = folder.Find(request.target);
    switch (file.outcome) {
        case ServedFile::Outcome::kFound:
            response.status = 200;
            response.set_content(file.bytes, file.content_type);
            return;
        case ServedFile::Outcome::kRefused:
            response.status = 403;
            return;
        case ServedFile::Outcome::kNotFound:
            response.status = 404;
            return;
    }
}

}  // namespace

int RunServe(const CommandLine& line, const Streams& streams) {
    try {
        const ServedFolder folder(*line.serve);
        httplib::Server server;
        server.set_pre_routing_handler(
            [&folder](const httplib::Request& request, httplib::Response& response) {
                Answer(folder, request, response);
                return httplib::Server::HandlerResponse::Handled;
            });

        StopSignals signals;
        int port = line.port;
        if (port == 0) {
            port = server.bind_to_any_port(kLoopback);
        } else if (!server.bind_to_port(kLoopback, port)) {
            port = -1;
        }
        if (port <= 0) {
            WriteErrorText(streams.err, "korvel-list: cannot listen on " + std::string(kLoopback) +
                                            ":" + std::to_string(line.port) +
                                            ": the port is in use or not allowed; try another "
                                            "with --port\n");
            return kExitFailed;
        }
        const std::string address =
            "http://" + std::string(kLoopback) + ":" + std::to_string(port) + "/";
        std::fputs((address + "\n").c_str(), streams.out);
        std::fflush(streams.out);
        WriteErrorText(streams.err,
                       "korvel-list: serving " + ForTerminal(fs::PathToText(*line.serve)) +
                           " to this computer only at " + address + " (Ctrl+C stops)\n");

        std::atomic<bool> listening_done{false};
        std::thread waiter([&] {
            if (!signals.Wait()) {
                return;
            }
            // stop() does nothing before the server runs: ask until it ends.
            while (!listening_done.load()) {
                server.stop();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        server.listen_after_bind();
        listening_done = true;
        signals.Wake(waiter);
        waiter.join();
        return kExitDone;
    } catch (const std::exception& failure) {
        WriteErrorText(streams.err, ForTerminal(FailureMessage(failure)) + "\n");
        return kExitFailed;
    }
}

}  // namespace korvel::cli
