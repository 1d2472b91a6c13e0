// korvel-list --serve run as a child process on a table it made: the three
// files with their types, read-only, nothing outside the folder over the
// wire, nothing on any address but 127.0.0.1, and Ctrl+C ends it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <string>
#include <vector>

#include "child_process.h"
#include "http_reply.h"
#include "temp_tree.h"

namespace korvel::testing {
namespace {

// Sends `request` to `address`:`port` and reads the reply to its end.
Reply Ask(const char* address, int port, const std::string& request) {
    const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, address, &peer.sin_addr);
    if (connect(sock, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        close(sock);
        return Reply{};
    }
    EXPECT_EQ(send(sock, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    std::string bytes;
    char buffer[4096];
    for (ssize_t got; (got = recv(sock, buffer, sizeof buffer, 0)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    close(sock);
    return ReplyOf(bytes);
}

Reply Get(int port, const std::string& method, const std::string& target) {
    return Ask("127.0.0.1", port, RequestOf(method, target));
}

// korvel-list --serve on a folder while it lives, on port `port` (0: one
// the system picks), its port read from the address it prints.
class Server {
public:
    explicit Server(const std::string& folder, int port = 0) {
        int out[2];
        if (pipe(out) != 0) {
            throw std::runtime_error("no pipe");
        }
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDERR_FILENO);
            // Ctrl+C reaches it even where the tests were started to ignore it.
            signal(SIGINT, SIG_DFL);
            const std::string port_text = std::to_string(port);
            execl(KORVEL_LIST_PATH, KORVEL_LIST_PATH, "--serve", folder.c_str(), "--port",
                  port_text.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        char c = 0;
        while (read(out[0], &c, 1) == 1 && c != '\n') {
            m_address += c;
        }
        close(out[0]);
        m_port = std::atoi(m_address.substr(m_address.rfind(':') + 1).c_str());
    }
    ~Server() {
        if (m_pid > 0) {
            Stop();
        }
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    const std::string& address() const { return m_address; }
    int port() const { return m_port; }

    // Interrupts it as Ctrl+C does; its exit status, -1 when a signal ended it.
    int Stop() {
        kill(m_pid, SIGINT);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = 0;
    std::string m_address;
    int m_port = 0;
};

class ServeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_tree.File("songs/Song/a.bms", "#TITLE Alpha\r\n#PLAYLEVEL 3\r\n#ARTIST X\r\n");
        m_tree.File("secret.txt", "not for the players");
        const ChildResult made = RunChild(
            KORVEL_LIST_PATH,
            {"--subfolders", "--no-cache", "--table", m_tree.Path("table"), m_tree.Path("songs")},
            m_tree.Path("out"), m_tree.Path("err"));
        ASSERT_EQ(made.exit_status, 0) << made.err;
        m_tree.Link("table/leak.txt", "../secret.txt");
    }

    TempTree m_tree;
};

TEST_F(ServeTest, ServesTheTableFilesWithTheirTypesToGetAndHeadOnly) {
    Server server(m_tree.Path("table"));
    ASSERT_EQ(server.address(), "http://127.0.0.1:" + std::to_string(server.port()) + "/");
    const struct {
        const char* target;
        const char* file;
        const char* type;
    } files[] = {
        {"/", "table/index.html", "text/html; charset=Shift_JIS"},
        {"/index.html", "table/index.html", "text/html; charset=Shift_JIS"},
        {"/header.json", "table/header.json", "application/json; charset=utf-8"},
        {"/data.json", "table/data.json", "application/json; charset=utf-8"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.target);
        const Reply get = Get(server.port(), "GET", f.target);
        EXPECT_EQ(get.status, 200);
        EXPECT_EQ(get.body, ReadWholeFile(m_tree.Path(f.file)));
        EXPECT_NE(get.head.find(std::string("Content-Type: ") + f.type), std::string::npos)
            << get.head;
        const Reply head = Get(server.port(), "HEAD", f.target);
        EXPECT_EQ(head.status, 200);
        EXPECT_EQ(head.body, "");
    }
    for (const char* method : {"POST", "PUT", "DELETE"}) {
        SCOPED_TRACE(method);
        const Reply reply = Get(server.port(), method, "/data.json");
        EXPECT_EQ(reply.status, 405);
        EXPECT_EQ(reply.body, "");
    }
    EXPECT_EQ(ReadWholeFile(m_tree.Path("table/data.json")).empty(), false);
    EXPECT_EQ(server.Stop(), 0);
}

TEST_F(ServeTest, NothingOutsideTheFolderGoesOverTheWire) {
    Server server(m_tree.Path("table"));
    for (const char* target :
         {"/../secret.txt", "/%2e%2e/secret.txt", "/..%2fsecret.txt", "/..%5Csecret.txt",
          "/leak.txt", "/index.html%00.txt", "/..\\secret.txt"}) {
        SCOPED_TRACE(target);
        const Reply reply = Get(server.port(), "GET", target);
        EXPECT_GE(reply.status, 400);
        EXPECT_EQ(reply.body.find("not for the players"), std::string::npos);
    }
}

// A page of another site whose name was pointed at 127.0.0.1 sends that
// name: it gets nothing, while the player's own requests go through.
TEST_F(ServeTest, RequestsNamingAnotherHostGetNothing) {
    Server server(m_tree.Path("table"));
    const struct {
        const char* host;
        int status;
    } cases[] = {
        {"127.0.0.1", 200},    {"127.0.0.1:8080", 200},    {"LOCALHOST:1", 200},
        {"evil.example", 403}, {"evil.example:8080", 403}, {"127.0.0.1.evil.example", 403},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        const Reply reply = Ask("127.0.0.1", server.port(),
                                std::string("GET /data.json HTTP/1.1\r\nHost: ") + c.host +
                                    "\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body.empty(), c.status != 200);
    }
}

// 127.0.0.2 is this machine too, as every address of 127/8 is: a server
// bound to any address but 127.0.0.1 alone would answer there.
TEST_F(ServeTest, ListensOn127001Only) {
    Server server(m_tree.Path("table"));
    EXPECT_EQ(Get(server.port(), "GET", "/header.json").status, 200);
    EXPECT_EQ(Ask("127.0.0.2", server.port(), "GET / HTTP/1.0\r\n\r\n").status, 0);
}

// A client that sends half a request and then nothing holds up no other.
// (httplib answers a head beyond its limit only when its read times out, 5 s
// on, so that case is the Windows tests'.)
TEST_F(ServeTest, NoClientHoldsUpAnother) {
    Server server(m_tree.Path("table"));
    const int silent = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<std::uint16_t>(server.port()));
    inet_pton(AF_INET, "127.0.0.1", &peer.sin_addr);
    ASSERT_EQ(connect(silent, reinterpret_cast<const sockaddr*>(&peer), sizeof peer), 0);
    EXPECT_EQ(send(silent, "GET /data", 9, MSG_NOSIGNAL), 9);
    EXPECT_EQ(Get(server.port(), "GET", "/data.json").status, 200);
    EXPECT_EQ(Get(server.port(), "GET", "/data.json").status, 200);
    close(silent);
}

TEST_F(ServeTest, APortInUseIsAFailure) {
    Server first(m_tree.Path("table"));
    ASSERT_NE(first.port(), 0);
    Server second(m_tree.Path("table"), first.port());
    EXPECT_EQ(second.address(), "");
    EXPECT_EQ(second.Stop(), 1);
    EXPECT_EQ(Get(first.port(), "GET", "/data.json").status, 200);
}

}  // namespace
}  // namespace korvel::testing
