// The Linux side of fetching: libcurl, with the system's certificates.
#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "korvel_version.h"
#include "tables/table_fetcher.h"

namespace korvel {

namespace {

// What Fetch and the write callback share. It lives on Fetch's stack and is reached through
// CURLOPT_WRITEDATA, so it must stay in place until curl_easy_perform returns.
struct Transfer {
    std::string bytes;
    std::uint64_t most = 0;
    bool too_large = false;
};

// libcurl calls this for each piece of the body, after decompression. A return value other than
// the piece's length makes libcurl end the transfer with a write error.
std::size_t Received(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    // Tested before the append, so the held bytes stay within the limit; a body of exactly `most`
    // bytes still passes.
    if (transfer.bytes.size() + length > transfer.most) {
        transfer.too_large = true;
        return 0;  // ends the transfer: nothing past the limit is held
    }
    transfer.bytes.append(data, length);
    return length;
}

// Lets unique_ptr own the handle, so it is freed on the throwing paths of Fetch too.
struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

// The cause of failure `code` in a few words.
std::string CauseOf(CURLcode code, const char* detail, const std::string& address,
                    const FetchLimits& limits) {
    // `detail` is the handle's error buffer; it is still empty when libcurl had nothing to add,
    // and then no brackets are shown.
    const std::string more = detail[0] != '\0' ? std::string(" (") + detail + ")" : std::string();
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return "name lookup of " + HostOfAddress(address) + " failed";
        case CURLE_COULDNT_RESOLVE_PROXY:
            return "name lookup of the proxy failed";
        case CURLE_OPERATION_TIMEDOUT:
            // libcurl uses one code for both the connect and the whole-transfer timeout, so the
            // text names both limits.
            return TimedOutText(limits);
        case CURLE_COULDNT_CONNECT:
            return "cannot connect to " + HostOfAddress(address) + more;
        case CURLE_TOO_MANY_REDIRECTS:
            return "more than " + std::to_string(limits.most_redirects) + " redirects";
        case CURLE_UNSUPPORTED_PROTOCOL:
            return "redirected to an address that is not http or https" + more;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
            return "TLS failed" + more;
        case CURLE_FILESIZE_EXCEEDED:
            return "larger than the limit of " + LimitText(limits.most_bytes);
        case CURLE_BAD_CONTENT_ENCODING:
            return "its compressed bytes are damaged" + more;
        default:
            return std::string(curl_easy_strerror(code)) + more;
    }
}

class CurlFetcher : public TableFetcher {
public:
    CurlFetcher() {
        // curl_global_init has to run before the first easy handle is made. The flag is shared by
        // all instances, so making several fetchers, even from several threads, runs it once.
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    }

    FetchedFile Fetch(const std::string& address, const FetchLimits& limits) override {
        const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
        if (!easy) {
            throw FetchError("libcurl could not start a transfer");
        }
        CURL* const e = easy.get();
        Transfer transfer;
        transfer.most = limits.most_bytes;
        char detail[CURL_ERROR_SIZE] = "";
        const std::string agent = std::string("korvel/") + KORVEL_VERSION;
        curl_easy_setopt(e, CURLOPT_URL, address.c_str());
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, detail);
        // Keeps libcurl from using signals for its timeouts, which would be unsuited to a program
        // with threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        // The first option limits the address given, the second those reached by redirects;
        // without them libcurl would accept its other protocols, such as file or ftp.
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(limits.most_redirects));
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // every encoding libcurl decodes
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(limits.connect_timeout_ms));
        // Covers the whole operation, with connecting and redirects included.
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.file_timeout_ms));
        // Refuses a body whose announced size is too large before reading it. The announced size
        // can be missing or count compressed bytes, so Received still checks what arrives.
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.most_bytes));
        // This checks the certificate's chain, and the 2 on the next option that the certificate
        // is for the host asked.
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(e, CURLOPT_USERAGENT, agent.c_str());
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Received);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
        const CURLcode code = curl_easy_perform(e);
        // Must come before the test of `code`: stopping in Received shows up there as a write
        // error, whose text would hide the real cause.
        if (transfer.too_large) {
            throw FetchError("larger than the limit of " + LimitText(limits.most_bytes));
        }
        if (code != CURLE_OK) {
            throw FetchError(CauseOf(code, detail, address, limits));
        }
        long status = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        // libcurl counts a 404 as a successful transfer here, since CURLOPT_FAILONERROR is not
        // set, so the status needs its own test.
        if (status < 200 || status > 299) {
            throw FetchError("HTTP status " + std::to_string(status));
        }
        FetchedFile file;
        file.bytes = std::move(transfer.bytes);
        const char* final_address = nullptr;
        // The string belongs to the handle, so it is copied into `file` before the handle is freed
        // on return.
        curl_easy_getinfo(e, CURLINFO_EFFECTIVE_URL, &final_address);
        file.address = final_address != nullptr ? final_address : address;
        return file;
    }
};

}  // namespace

std::unique_ptr<TableFetcher> SystemTableFetcher() {
    return std::make_unique<CurlFetcher>();
}

}  // namespace korvel
