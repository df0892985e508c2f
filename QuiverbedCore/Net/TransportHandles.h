// The transport library's one global set-up, and owners for its handles that clean each up when they go.
#pragma once

#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace quiverbed {

// Before the first handle of the process; later calls do nothing.
inline void initialiseTransportOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiCleanup {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct HeaderListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace quiverbed
