#include <pthread.h>
#include <sys/socket.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <httplib.h>

#include "console.h"
#include "fs/failure_message.h"
#include "serve.h"
#include "serve_answer.h"
#include "serve_files.h"
#include "terminal_text.h"

namespace korvel::cli {

namespace {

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

void Answer(const ServedFolder& folder, const httplib::Request& request,
            httplib::Response& response) {
    const ServeAnswer answer =
        AnswerRequest(folder, request.method, request.target, request.get_header_value("Host"));
    response.status = answer.status;
    for (const auto& [name, value] : answer.headers) {
        response.set_header(name, value);
    }
    if (!answer.content_type.empty()) {
        response.set_content(answer.body, answer.content_type);
    }
}

}  // namespace

int RunServe(const CommandLine& line, const Streams& streams) {
    try {
        const ServedFolder folder(*line.serve);
        httplib::Server server;
        // httplib's own options add SO_REUSEPORT, with which a second server
        // shares a port another listens on, taking some of its connections,
        // instead of being refused. SO_REUSEADDR alone only lets a port be
        // taken again while its last connections close.
        server.set_socket_options([](int sock) {
            const int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        server.set_pre_routing_handler(
            [&folder](const httplib::Request& request, httplib::Response& response) {
                Answer(folder, request, response);
                return httplib::Server::HandlerResponse::Handled;
            });

        StopSignals signals;
        int port = line.port;
        if (port == 0) {
            port = server.bind_to_any_port(kServeAddress);
        } else if (!server.bind_to_port(kServeAddress, port)) {
            port = -1;
        }
        if (port <= 0) {
            WriteErrorText(streams.err, "korvel-list: cannot listen on " +
                                            std::string(kServeAddress) + ":" +
                                            std::to_string(line.port) +
                                            ": the port is in use or not allowed; try another "
                                            "with --port\n");
            return kExitFailed;
        }
        const std::string address =
            "http://" + std::string(kServeAddress) + ":" + std::to_string(port) + "/";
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
