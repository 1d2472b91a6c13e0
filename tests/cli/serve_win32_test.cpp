// korvel-list.exe --serve run as a child process on a table it made: the
// three files with their types, read-only, nothing outside the folder over
// the wire, nothing on any address but 127.0.0.1, no client holding up
// another, a port in use refused, and Ctrl+Break ends it.
#include <winsock2.h>  // before windows.h, which it brings
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "http_reply.h"
#include "list_command.h"
#include "temp_tree.h"
#include "text/utf16.h"

namespace korvel::testing {
namespace {

// Winsock, for the whole test program.
class WinsockEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        WSADATA data{};
        ASSERT_EQ(::WSAStartup(MAKEWORD(2, 2), &data), 0);
    }
    void TearDown() override { ::WSACleanup(); }
};
[[maybe_unused]] const auto* const g_winsock =
    ::testing::AddGlobalTestEnvironment(new WinsockEnvironment);

// A connection to `address`:`port`; INVALID_SOCKET when none is made.
SOCKET Connect(const char* address, int port) {
    const SOCKET sock = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = ::htons(static_cast<u_short>(port));
    ::inet_pton(AF_INET, address, &peer.sin_addr);
    if (::connect(sock, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        ::closesocket(sock);
        return INVALID_SOCKET;
    }
    return sock;
}

// Sends `request` to `address`:`port` and reads the reply to its end.
Reply Ask(const char* address, int port, const std::string& request) {
    const SOCKET sock = Connect(address, port);
    if (sock == INVALID_SOCKET) {
        return Reply{};
    }
    EXPECT_EQ(::send(sock, request.data(), static_cast<int>(request.size()), 0),
              static_cast<int>(request.size()));
    std::string bytes;
    char buffer[4096];
    for (int got; (got = ::recv(sock, buffer, sizeof buffer, 0)) > 0;) {
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::closesocket(sock);
    return ReplyOf(bytes);
}

Reply Get(int port, const std::string& method, const std::string& target) {
    return Ask("127.0.0.1", port, RequestOf(method, target));
}

// korvel-list.exe --serve on a folder while it lives, in a process group of
// its own (where Ctrl+Break reaches it alone); its port read from the
// address it prints.
class Server {
public:
    Server(const std::string& folder, int port) {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        HANDLE read_end = nullptr;
        HANDLE write_end = nullptr;
        if (!::CreatePipe(&read_end, &write_end, &inherited, 0)) {
            throw std::runtime_error("no pipe");
        }
        ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
        HANDLE quiet =
            ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          &inherited, OPEN_EXISTING, 0, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = quiet;
        startup.hStdOutput = write_end;
        startup.hStdError = quiet;
        std::wstring command = L"\"" + win32::WideFromUtf8(KORVEL_LIST_PATH) + L"\" --serve \"" +
                               win32::WideFromUtf8(folder) + L"\" --port " + std::to_wstring(port);
        PROCESS_INFORMATION process{};
        const bool started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                                              CREATE_NEW_CONSOLE | CREATE_NEW_PROCESS_GROUP,
                                              nullptr, nullptr, &startup, &process);
        ::CloseHandle(write_end);
        ::CloseHandle(quiet);
        if (!started) {
            ::CloseHandle(read_end);
            throw std::runtime_error("cannot start korvel-list");
        }
        ::CloseHandle(process.hThread);
        m_process = process.hProcess;
        m_id = process.dwProcessId;
        char c = 0;
        DWORD got = 0;
        while (::ReadFile(read_end, &c, 1, &got, nullptr) && got == 1 && c != '\n') {
            m_address += c;
        }
        ::CloseHandle(read_end);
        const std::size_t colon = m_address.rfind(':');
        m_port = colon == std::string::npos ? 0 : std::atoi(m_address.c_str() + colon + 1);
    }
    ~Server() {
        if (m_process != nullptr) {
            ::TerminateProcess(m_process, 99);
            ::WaitForSingleObject(m_process, INFINITE);
            ::CloseHandle(m_process);
        }
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    const std::string& address() const { return m_address; }
    int port() const { return m_port; }

    // Its exit code once it has ended of itself within `milliseconds`; -1
    // while it still runs.
    int ExitCode(DWORD milliseconds) {
        if (::WaitForSingleObject(m_process, milliseconds) != WAIT_OBJECT_0) {
            return -1;
        }
        DWORD code = 0;
        ::GetExitCodeProcess(m_process, &code);
        ::CloseHandle(m_process);
        m_process = nullptr;
        return static_cast<int>(code);
    }

    // Sends it Ctrl+Break as the console it shares with the tests does when
    // the keys are pressed; false when there is no such console.
    bool Interrupt() { return ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, m_id) != 0; }

private:
    HANDLE m_process = nullptr;
    DWORD m_id = 0;
    std::string m_address;
    int m_port = 0;
};

class ServeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_tree.File("songs/Song/a.bms", "#TITLE Alpha\r\n#PLAYLEVEL 3\r\n#ARTIST X\r\n");
        m_tree.File("secret.txt", "not for the players");
        std::FILE* out = std::fopen(m_tree.Path("out").c_str(), "wb");
        std::FILE* err = std::fopen(m_tree.Path("err").c_str(), "wb");
        ASSERT_TRUE(out != nullptr && err != nullptr);
        const int made = cli::Main({L"--subfolders", L"--no-cache", L"--table",
                                    ToNative(m_tree.Path("table")), ToNative(m_tree.Path("songs"))},
                                   cli::Streams{out, err});
        std::fclose(out);
        std::fclose(err);
        ASSERT_EQ(made, cli::kExitDone) << ReadWholeFile(m_tree.Path("err"));
        m_tree.Link("table/leak.txt", "../secret.txt");
        m_tree.Link("table/up", "..");
    }

    TempTree m_tree;
};

TEST_F(ServeTest, ServesTheTableFilesWithTheirTypesToGetAndHeadOnly) {
    Server server(m_tree.Path("table"), 0);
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
        const std::string bytes = ReadWholeFile(m_tree.Path(f.file));
        ASSERT_FALSE(bytes.empty());
        const Reply get = Get(server.port(), "GET", f.target);
        EXPECT_EQ(get.status, 200);
        EXPECT_EQ(get.body, bytes);
        EXPECT_NE(get.head.find(std::string("Content-Type: ") + f.type), std::string::npos)
            << get.head;
        EXPECT_NE(get.head.find("X-Content-Type-Options: nosniff"), std::string::npos);
        const Reply head = Get(server.port(), "HEAD", f.target);
        EXPECT_EQ(head.status, 200);
        EXPECT_EQ(head.body, "");
        EXPECT_NE(head.head.find("Content-Length: " + std::to_string(bytes.size())),
                  std::string::npos)
            << head.head;
    }
    for (const char* method : {"POST", "PUT", "DELETE"}) {
        SCOPED_TRACE(method);
        const Reply reply = Get(server.port(), method, "/data.json");
        EXPECT_EQ(reply.status, 405);
        EXPECT_NE(reply.head.find("Allow: GET, HEAD"), std::string::npos) << reply.head;
        EXPECT_EQ(reply.body, "");
    }
    EXPECT_EQ(Get(server.port(), "GET", "/missing.json").status, 404);
}

TEST_F(ServeTest, NothingOutsideTheFolderGoesOverTheWire) {
    Server server(m_tree.Path("table"), 0);
    for (const char* target :
         {"/../secret.txt", "/%2e%2e/secret.txt", "/..%2fsecret.txt", "/..%5Csecret.txt",
          "/leak.txt", "/up/secret.txt", "/index.html%00.txt", "/..\\secret.txt",
          "/%2E%2E%5Csecret.txt", "/data.json%", "/C:/Windows/win.ini", "/data.json::$DATA"}) {
        SCOPED_TRACE(target);
        const Reply reply = Get(server.port(), "GET", target);
        EXPECT_EQ(reply.status, 403);
        EXPECT_EQ(reply.body.find("not for the players"), std::string::npos);
    }
}

// A page of another site whose name was pointed at 127.0.0.1 sends that
// name: it gets nothing, while the player's own requests go through.
TEST_F(ServeTest, RequestsNamingAnotherHostGetNothing) {
    Server server(m_tree.Path("table"), 0);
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
    Server server(m_tree.Path("table"), 0);
    EXPECT_EQ(Get(server.port(), "GET", "/header.json").status, 200);
    EXPECT_EQ(Ask("127.0.0.2", server.port(), "GET / HTTP/1.0\r\n\r\n").status, 0);
}

// A client that sends nothing, or a head beyond any launcher's, holds up no
// other request.
TEST_F(ServeTest, NoClientHoldsUpAnother) {
    Server server(m_tree.Path("table"), 0);
    const SOCKET silent = Connect("127.0.0.1", server.port());
    ASSERT_NE(silent, INVALID_SOCKET);
    EXPECT_EQ(::send(silent, "GET /data", 9, 0), 9);
    EXPECT_EQ(Get(server.port(), "GET", "/data.json").status, 200);
    const Reply huge =
        Ask("127.0.0.1", server.port(),
            "GET /data.json HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nX-Filler: " +
                std::string(16 * 1024, 'x') + "\r\n\r\n");
    EXPECT_GE(huge.status, 400);
    EXPECT_EQ(Get(server.port(), "GET", "/data.json").status, 200);
    ::closesocket(silent);
}

TEST_F(ServeTest, APortInUseIsAFailure) {
    Server first(m_tree.Path("table"), 0);
    ASSERT_NE(first.port(), 0);
    Server second(m_tree.Path("table"), first.port());
    EXPECT_EQ(second.address(), "");
    EXPECT_EQ(second.ExitCode(10000), 1);
    EXPECT_EQ(Get(first.port(), "GET", "/data.json").status, 200);
}

TEST_F(ServeTest, CtrlBreakEndsIt) {
    // A console for the server to share, where the tests run without one.
    const bool own_console = ::AllocConsole() != 0;
    Server server(m_tree.Path("table"), 0);
    ASSERT_EQ(Get(server.port(), "GET", "/data.json").status, 200);
    const bool sent = server.Interrupt();
    const int exit_code = sent ? server.ExitCode(10000) : -1;
    if (own_console) {
        ::FreeConsole();
    }
    if (!sent) {
        GTEST_SKIP() << "no console here to send Ctrl+Break through";
    }
    EXPECT_EQ(exit_code, 0);
}

}  // namespace
}  // namespace korvel::testing
