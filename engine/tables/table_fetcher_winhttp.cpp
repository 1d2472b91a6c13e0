// The Windows side of fetching: WinHTTP, the system's own client, which
// checks certificates against the system's store. Redirects are followed
// here, one by one, so that each is counted and must stay http or https.
#include <windows.h>
#include <winhttp.h>

#include <memory>
#include <string>

#include "korvel_version.h"
#include "tables/table_address.h"
#include "tables/table_fetcher.h"
#include "text/utf16.h"

namespace korvel {

namespace {

// HINTERNET is a void pointer, which is why the unique_ptr below is one of void with this deleter.
struct InternetCloser {
    void operator()(HINTERNET handle) const { ::WinHttpCloseHandle(handle); }
};
using Internet = std::unique_ptr<void, InternetCloser>;

// The cause of WinHTTP's failure `error` in a few words.
std::string CauseOf(DWORD error, const std::string& address, const FetchLimits& limits) {
    switch (error) {
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
            return "name lookup of " + HostOfAddress(address) + " failed";
        // The same error stands for each kind of timeout, so the text names both limits.
        case ERROR_WINHTTP_TIMEOUT:
            return TimedOutText(limits);
        case ERROR_WINHTTP_CANNOT_CONNECT:
        case ERROR_WINHTTP_CONNECTION_ERROR:
            return "cannot connect to " + HostOfAddress(address);
        case ERROR_WINHTTP_SECURE_FAILURE:
        case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
        case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
        case ERROR_WINHTTP_SECURE_INVALID_CA:
        case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
        case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
        case ERROR_WINHTTP_SECURE_INVALID_CERT:
        case ERROR_WINHTTP_SECURE_CERT_REVOKED:
        case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
            return "TLS failed (WinHTTP error " + std::to_string(error) + ")";
        case ERROR_WINHTTP_INVALID_URL:
        case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
            return "not a valid address";
        default:
            return "WinHTTP error " + std::to_string(error);
    }
}

// Reads the thread's last error, so it must be called right after the WinHTTP call that failed,
// before another system call can replace the code.
[[noreturn]] void Fail(const std::string& address, const FetchLimits& limits) {
    throw FetchError(CauseOf(::GetLastError(), address, limits));
}

// A header of the response as a number; -1 when it has none.
long long NumberHeader(HINTERNET request, DWORD header) {
    DWORD number = 0;
    DWORD size = sizeof number;
    if (!::WinHttpQueryHeaders(request, header | WINHTTP_QUERY_FLAG_NUMBER,
                               WINHTTP_HEADER_NAME_BY_INDEX, &number, &size,
                               WINHTTP_NO_HEADER_INDEX)) {
        return -1;
    }
    // The DWORD is widened to long long, which leaves -1 free to mean "no such header", apart from
    // a real 0.
    return number;
}

// Asks twice: the first call has no buffer and fails on purpose to learn the size, the second
// fills the text. Gives an empty string when the header is missing or cannot be read.
std::wstring TextHeader(HINTERNET request, DWORD header) {
    DWORD size = 0;
    ::WinHttpQueryHeaders(request, header, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                          &size, WINHTTP_NO_HEADER_INDEX);
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) {
        return {};
    }
    // Sizes are in bytes, not characters, and the first one counts the terminator. For "abc" it is
    // 8, making room for 4 characters; the second call then sets 6, and the resize below leaves 3.
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (!::WinHttpQueryHeaders(request, header, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                               WINHTTP_NO_HEADER_INDEX)) {
        return {};
    }
    text.resize(size / sizeof(wchar_t));
    return text;
}

// Holds no state of its own: each Fetch opens its session, and closes it on return or throw.
class WinHttpFetcher : public TableFetcher {
public:
    FetchedFile Fetch(const std::string& address, const FetchLimits& limits) override {
        const std::wstring agent = win32::WideFromUtf8(std::string("korvel/") + KORVEL_VERSION);
        const Internet session(::WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                             WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
        if (!session) {
            Fail(address, limits);
        }
        ::WinHttpSetTimeouts(session.get(), limits.connect_timeout_ms, limits.connect_timeout_ms,
                             limits.file_timeout_ms, limits.file_timeout_ms);
        // WinHTTP's timeouts apply to single steps such as one read, so a slow but steady transfer
        // would never reach them. This one deadline is shared by all redirects of the fetch and
        // tested in Get's read loop.
        const ULONGLONG deadline =
            ::GetTickCount64() + static_cast<ULONGLONG>(limits.file_timeout_ms);
        std::string current = address;
        // Counts the redirects already followed. With a limit of 5, up to six requests are made,
        // and a redirect in answer to the sixth throws.
        for (int redirects = 0;; ++redirects) {
            std::string location;
            FetchedFile file;
            if (Get(session.get(), current, limits, deadline, file, location)) {
                // `current` has moved on with each redirect, so it is the address that references
                // in the file must be resolved against.
                file.address = current;
                return file;
            }
            if (redirects == limits.most_redirects) {
                throw FetchError("more than " + std::to_string(limits.most_redirects) +
                                 " redirects");
            }
            current = ResolveUriReference(current, location);
            // Tested before the next request, since a Location with a scheme of its own replaces
            // the address whole.
            if (!IsWebAddress(current)) {
                throw FetchError("redirected to an address that is not http or https");
            }
        }
    }

private:
    // One request of `address`: true with the file in `file`, or false with
    // the address of a redirect in `location`.
    static bool Get(HINTERNET session, const std::string& address, const FetchLimits& limits,
                    ULONGLONG deadline, FetchedFile& file, std::string& location) {
        // Must outlive `parts`, whose pointers lead into this string after the split.
        const std::wstring wide = win32::WideFromUtf8(address);
        URL_COMPONENTS parts{};
        parts.dwStructSize = sizeof parts;
        // A length of -1 with a null pointer asks WinHttpCrackUrl to point into the address
        // instead of copying. The parts are not terminated there, so each is read with its length
        // below.
        parts.dwHostNameLength = static_cast<DWORD>(-1);
        parts.dwUrlPathLength = static_cast<DWORD>(-1);
        parts.dwExtraInfoLength = static_cast<DWORD>(-1);
        parts.dwSchemeLength = static_cast<DWORD>(-1);
        if (!::WinHttpCrackUrl(wide.c_str(), 0, 0, &parts)) {
            Fail(address, limits);
        }
        const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
        std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
        // The fragment is the page's own, never sent.
        std::wstring extra(parts.lpszExtraInfo, parts.dwExtraInfoLength);
        // The extra part holds query and fragment together: "?a=1#top" becomes "?a=1". Without a
        // '#', find gives npos and the whole part stays.
        extra = extra.substr(0, extra.find(L'#'));
        path += extra;
        if (path.empty()) {
            path = L"/";
        }
        const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
        // Sends nothing yet; the server is first contacted by WinHttpSendRequest. The request
        // handle is declared after this one, so it is closed first.
        const Internet connection(::WinHttpConnect(session, host.c_str(), parts.nPort, 0));
        if (!connection) {
            Fail(address, limits);
        }
        // The port alone does not turn TLS on; the secure flag does, and it follows the scheme of
        // the address.
        const Internet request(::WinHttpOpenRequest(
            connection.get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
            WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0));
        if (!request) {
            Fail(address, limits);
        }
        // Must be set before the request is sent. Otherwise WinHTTP would follow redirects itself,
        // and Fetch could neither count them nor check their addresses.
        DWORD no_redirects = WINHTTP_DISABLE_REDIRECTS;
        ::WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &no_redirects,
                           sizeof no_redirects);
        // Compressed transfers where the system decodes them (Windows 8.1 on).
        DWORD decompression = WINHTTP_DECOMPRESSION_FLAG_ALL;
        ::WinHttpSetOption(request.get(), WINHTTP_OPTION_DECOMPRESSION, &decompression,
                           sizeof decompression);
        // The response is awaited only if sending worked, so the last error read by Fail belongs
        // to the call that failed.
        if (!::WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                  WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
            !::WinHttpReceiveResponse(request.get(), nullptr)) {
            Fail(address, limits);
        }
        const long long status = NumberHeader(request.get(), WINHTTP_QUERY_STATUS_CODE);
        // Other 3xx codes, such as 304, name no new place to fetch from and fall through to the
        // status error below.
        if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
            location = win32::Utf8FromWide(TextHeader(request.get(), WINHTTP_QUERY_LOCATION));
            if (location.empty()) {
                throw FetchError("HTTP status " + std::to_string(status) + " with no Location");
            }
            return false;
        }
        if (status < 200 || status > 299) {
            throw FetchError("HTTP status " + std::to_string(status));
        }
        const std::string too_large = "larger than the limit of " + LimitText(limits.most_bytes);
        const long long length = NumberHeader(request.get(), WINHTTP_QUERY_CONTENT_LENGTH);
        // Saves reading a body that is announced as too large. A missing length is -1 and passes,
        // leaving the limit to the read loop.
        if (length > 0 && static_cast<unsigned long long>(length) > limits.most_bytes) {
            throw FetchError(too_large);
        }
        char buffer[64 * 1024];
        for (;;) {
            // Tested before each read, so a body that keeps trickling in still ends with a
            // timeout.
            if (::GetTickCount64() > deadline) {
                throw FetchError(TimedOutText(limits));
            }
            DWORD got = 0;
            if (!::WinHttpReadData(request.get(), buffer, sizeof buffer, &got)) {
                Fail(address, limits);
            }
            // A successful read of zero bytes marks the end of the body.
            if (got == 0) {
                return true;
            }
            // Tested before the append, so the file never grows past the limit; beyond it, at most
            // this one buffer is held.
            if (file.bytes.size() + got > limits.most_bytes) {
                throw FetchError(too_large);
            }
            file.bytes.append(buffer, got);
        }
    }
};

}  // namespace

std::unique_ptr<TableFetcher> SystemTableFetcher() {
    return std::make_unique<WinHttpFetcher>();
}

}  // namespace korvel
