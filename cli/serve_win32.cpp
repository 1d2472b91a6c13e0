// The Windows server: Boost.Beast over Boost.Asio, header-only, on one
// thread. Every connection is read and written asynchronously under a
// deadline, so a slow or silent client holds up no other.
#include <winsock2.h>  // before windows.h, which it brings

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include "console.h"
#include "fs/failure_message.h"
#include "serve.h"
#include "serve_answer.h"
#include "serve_files.h"
#include "terminal_text.h"

namespace korvel::cli {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// A request is its head alone: no request here has a body, and a head
// longer than this is no launcher's.
constexpr std::uint32_t kHeadLimit = 8 * 1024;
// How long a connection may take to send its request and take the answer.
constexpr std::chrono::seconds kDeadline{10};

std::string_view View(beast::string_view text) {
    return {text.data(), text.size()};
}

// One request and its answer, then the connection is closed.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, const ServedFolder& folder)
        : m_stream(std::move(socket)), m_folder(folder) {
        m_parser.header_limit(kHeadLimit);
        m_parser.body_limit(0);
    }

    void Start() {
        m_stream.expires_after(kDeadline);
        http::async_read_header(m_stream, m_buffer, m_parser,
                                [self = shared_from_this()](beast::error_code error, std::size_t) {
                                    self->OnRequest(error);
                                });
    }

private:
    void OnRequest(beast::error_code error) {
        if (error == http::error::end_of_stream || error == beast::error::timeout ||
            error == asio::error::connection_reset || error == asio::error::eof) {
            return;  // gone, or too slow: nothing to answer
        }
        if (error) {
            // A head too long or no HTTP at all.
            m_response.result(http::status::bad_request);
            m_response.set("X-Content-Type-Options", "nosniff");
            m_response.content_length(0);
        } else {
            const auto& request = m_parser.get();
            const ServeAnswer answer =
                AnswerRequest(m_folder, View(request.method_string()), View(request.target()),
                              View(request[http::field::host]));
            m_response.result(static_cast<unsigned>(answer.status));
            for (const auto& [name, value] : answer.headers) {
                m_response.set(name, value);
            }
            if (!answer.content_type.empty()) {
                m_response.set(http::field::content_type, answer.content_type);
            }
            // A HEAD's answer announces the length of what a GET would get.
            m_response.content_length(answer.body.size());
            if (request.method() != http::verb::head) {
                m_response.body() = answer.body;
            }
        }
        m_response.keep_alive(false);
        m_stream.expires_after(kDeadline);
        http::async_write(m_stream, m_response,
                          [self = shared_from_this()](beast::error_code, std::size_t) {
                              beast::error_code ignored;
                              self->m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
                          });
    }

    beast::tcp_stream m_stream;
    const ServedFolder& m_folder;
    beast::flat_buffer m_buffer;
    http::request_parser<http::empty_body> m_parser;
    http::response<http::string_body> m_response;
};

// Takes every connection to the acceptor while the server runs.
class Listener {
public:
    Listener(tcp::acceptor& acceptor, const ServedFolder& folder)
        : m_acceptor(acceptor), m_folder(folder), m_retry(acceptor.get_executor()) {}

    void Accept() {
        m_acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
            if (error == asio::error::operation_aborted) {
                return;
            }
            if (!error) {
                std::make_shared<Connection>(std::move(socket), m_folder)->Start();
                Accept();
                return;
            }
            // Out of sockets or memory for now: a moment later, not at once
            // again and again.
            m_retry.expires_after(kRetryPause);
            m_retry.async_wait([this](beast::error_code) { Accept(); });
        });
    }

private:
    static constexpr std::chrono::milliseconds kRetryPause{100};

    tcp::acceptor& m_acceptor;
    const ServedFolder& m_folder;
    asio::steady_timer m_retry;
};

// The context Ctrl+C stops, for the console's handler, which the system
// calls on a thread of its own.
std::atomic<asio::io_context*> g_running{nullptr};

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
            if (asio::io_context* context = g_running.load()) {
                context->stop();
                return TRUE;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

// Ctrl+C, Ctrl+Break or the console closed stops `context` (from then on
// its run returns at once) while this lives.
class ConsoleStop {
public:
    explicit ConsoleStop(asio::io_context& context) {
        g_running = &context;
        ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    }
    ~ConsoleStop() {
        ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
        g_running = nullptr;
    }
    ConsoleStop(const ConsoleStop&) = delete;
    ConsoleStop& operator=(const ConsoleStop&) = delete;
};

// Listens on 127.0.0.1, port `port` (0: one the system picks); the error
// when the port cannot be had.
beast::error_code Listen(tcp::acceptor& acceptor, std::uint16_t port) {
    const tcp::endpoint endpoint(asio::ip::make_address_v4(kServeAddress), port);
    beast::error_code error;
    acceptor.open(endpoint.protocol(), error);
    if (error) {
        return error;
    }
    // No reuse of an address: on Windows it would let the server share a
    // port another program listens on. Exclusive use keeps any other from
    // taking this one while it serves.
    BOOL exclusive = TRUE;
    ::setsockopt(acceptor.native_handle(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                 reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    acceptor.bind(endpoint, error);
    if (!error) {
        acceptor.listen(asio::socket_base::max_listen_connections, error);
    }
    return error;
}

}  // namespace

int RunServe(const CommandLine& line, const Streams& streams) {
    try {
        const ServedFolder folder(*line.serve);
        asio::io_context context(1);
        tcp::acceptor acceptor(context);
        if (Listen(acceptor, line.port)) {
            WriteErrorText(streams.err, "korvel-list: cannot listen on " +
                                            std::string(kServeAddress) + ":" +
                                            std::to_string(line.port) +
                                            ": the port is in use or not allowed; try another "
                                            "with --port\n");
            return kExitFailed;
        }
        // Taken before the address is out, so whoever waits for it to stop
        // the server reaches the handler.
        const ConsoleStop stop(context);
        const std::string address = "http://" + std::string(kServeAddress) + ":" +
                                    std::to_string(acceptor.local_endpoint().port()) + "/";
        UseBinaryMode(streams.out);  // the line ends as on Linux, for the scripts that read it
        std::fputs((address + "\n").c_str(), streams.out);
        std::fflush(streams.out);
        WriteErrorText(streams.err,
                       "korvel-list: serving " + ForTerminal(fs::PathToText(*line.serve)) +
                           " to this computer only at " + address + " (Ctrl+C stops)\n");

        Listener listener(acceptor, folder);
        listener.Accept();
        context.run();
        return kExitDone;
    } catch (const std::exception& failure) {
        WriteErrorText(streams.err, ForTerminal(FailureMessage(failure)) + "\n");
        return kExitFailed;
    }
}

}  // namespace korvel::cli
