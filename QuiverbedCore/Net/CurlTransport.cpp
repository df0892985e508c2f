#include "QuiverbedCore/Net/CurlTransport.h"

#include <mutex>
#include <optional>

namespace quiverbed {

namespace {

constexpr const char* kAllowedProtocols = "http,https";
// How long one wait on the sockets may last, so that a stop request is seen.
constexpr int kLongestWaitMilliseconds = 1000;

}  // namespace

void initialiseTransportOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::unique_ptr<curl_slist, HeaderListCleanup> curlHeaderList(const std::vector<std::string>& lines, bool& ok) {
    std::unique_ptr<curl_slist, HeaderListCleanup> list;
    for (const auto& line : lines) {
        curl_slist* extended = curl_slist_append(list.get(), line.c_str());
        if (!extended) {
            ok = false;
            return list;
        }
        list.release();
        list.reset(extended);
    }
    return list;
}

bool configureAnonymousGet(CURL* easy, curl_slist* headers, curl_write_callback onHeader, curl_write_callback onData,
                           void* receiver, char* errorBuffer) {
    bool ok = true;
    auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK; };
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_HTTPGET, 1L);
    // Redirects are followed by the caller, one checked hop at a time, never by the transport.
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
    set(CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
    set(CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    // Every coding the library can decode; byte limits then count decoded bytes.
    set(CURLOPT_ACCEPT_ENCODING, "");
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    set(CURLOPT_HTTPHEADER, headers);
    set(CURLOPT_HEADERFUNCTION, onHeader);
    set(CURLOPT_HEADERDATA, receiver);
    set(CURLOPT_WRITEFUNCTION, onData);
    set(CURLOPT_WRITEDATA, receiver);
    set(CURLOPT_ERRORBUFFER, errorBuffer);
    // A stopped transfer leaves a name lookup that hangs to its own detached thread instead of joining it, so
    // neither a superseded load nor quitting waits on the resolver.
    set(CURLOPT_QUICK_EXIT, 1L);
    return ok;
}

CurlTransferEnd runTransfer(CURLM* multi, CURL* easy, const std::atomic<bool>& stopRequested,
                            const std::function<bool()>& settled) {
    using Kind = CurlTransferEnd::Kind;
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) return {Kind::notStarted};
    CurlTransferEnd end;
    while (true) {
        int running = 0;
        const CURLMcode status = curl_multi_perform(multi, &running);
        std::optional<CURLcode> done;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy) done = message->data.result;
        }
        if (settled()) {
            end = {Kind::settled};
        } else if (stopRequested) {
            end = {Kind::stopped};
        } else if (done) {
            end = {Kind::completed, *done};
        } else if (status != CURLM_OK) {
            end = {Kind::multiFailed, CURLE_OK, status};
        } else if (!running) {
            end = {Kind::completed, CURLE_RECV_ERROR};
        } else {
            curl_multi_poll(multi, nullptr, 0, kLongestWaitMilliseconds, nullptr);
            continue;
        }
        break;
    }
    curl_multi_remove_handle(multi, easy);
    return end;
}

}  // namespace quiverbed
