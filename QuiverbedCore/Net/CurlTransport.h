// What every anonymous GET of the application asks of libcurl: the handles and their cleanup, the one-time
// initialisation, the request's header list and the options that keep a request anonymous and verified.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <curl/curl.h>

namespace quiverbed {

struct EasyCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiCleanup {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct HeaderListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHeaderList = std::unique_ptr<curl_slist, HeaderListCleanup>;

void initialiseTransportOnce();

// The lines "Name: value" in order; absent when memory ran out.
std::unique_ptr<curl_slist, HeaderListCleanup> curlHeaderList(const std::vector<std::string>& lines, bool& ok);

// A GET over HTTP or HTTPS only, redirects left to the caller, TLS verified, no .netrc, every content
// coding decoded (so byte limits count decoded bytes), the header list, both callbacks with one receiver,
// and the error buffer. False when an option was refused.
bool configureAnonymousGet(CURL* easy, curl_slist* headers, curl_write_callback onHeader, curl_write_callback onData,
                           void* receiver, char* errorBuffer);

// How a transfer run by runTransfer ended.
struct CurlTransferEnd {
    enum class Kind {
        notStarted,   // the multi handle refused the easy handle
        settled,      // the caller's callbacks settled the outcome, or asked for another hop
        stopped,      // the stop flag was set
        completed,    // the transfer ended with `result` (CURLE_RECV_ERROR when libcurl said nothing more)
        multiFailed,  // the multi handle failed with `multiStatus`
    };
    Kind kind = Kind::completed;
    CURLcode result = CURLE_OK;
    CURLMcode multiStatus = CURLM_OK;
};

// Runs the easy handle's transfer on the multi handle on the calling thread until it ends, and takes the
// handle off again. `settled()` is asked after each round of work, before anything else, so an outcome the
// callbacks recorded wins over the transfer's own end. One wait on the sockets lasts at most a second.
CurlTransferEnd runTransfer(CURLM* multi, CURL* easy, const std::atomic<bool>& stopRequested,
                            const std::function<bool()>& settled);

}  // namespace quiverbed
