/*
 * Performs an audit as one blocking call: LighthouseClient::run tests the page URL, builds the
 * request, hands it to the transport and turns the answer into a report or an exception. The
 * default transport makes one ServiceTransfer per request, which judges the answer while it
 * arrives: the header callback tests its origin and announced length, the write callback its real
 * size. These callbacks do not throw through libcurl; they record the failure and abort the
 * transfer, and ServiceTransfer::run rethrows it afterwards.
 */
#include "Quiverleaf/Model/Lighthouse/LighthouseClient.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include <curl/curl.h>

#include "QuiverbedCore/Net/HTTPFetcher.h"
#include "QuiverbedCore/Net/CurlTransport.h"
#include "QuiverbedCore/URL/PercentEscapes.h"
#include "QuiverbedCore/URL/URLComponents.h"

namespace quiverleaf {
namespace {

constexpr std::string_view kEndpointPath = "/pagespeedonline/v5/runPagespeed";
constexpr std::string_view kServiceScheme = "https";
constexpr const char* kAcceptHeader = "Accept: application/json";
// Starting capacity for a body whose length is not announced, 64 KiB; the body may grow past it up
// to the answer limit.
constexpr std::size_t kUnannouncedBodyReserve = 65'536;

[[noreturn]] void invalidAPIEndpoint() { throw LighthouseClientError(LighthouseClientError::InvalidAPIEndpoint{}); }
[[noreturn]] void responseTooLarge() { throw LighthouseClientError(LighthouseClientError::ResponseTooLarge{}); }

// Compares the whole parsed host, so a longer name that merely begins with the service's does not
// match. Text that cannot be parsed is refused.
bool isServiceURL(std::string_view url) {
    auto components = quiverbed::parseURLComponents(url);
    return components && components->scheme == kServiceScheme && components->host == LighthouseClient::kServiceHost;
}

// Escapes both sides, so a value cannot end its item or start another: "a&b" is sent as "a%26b".
std::string queryItem(std::string_view name, std::string_view value) {
    return quiverbed::percentEncode(name, quiverbed::kUnreservedURLCharacters) + "=" +
           quiverbed::percentEncode(value, quiverbed::kUnreservedURLCharacters);
}

// --- The default transport -----------------------------------------------------------------------------

using quiverbed::EasyCleanup;
using quiverbed::HeaderListCleanup;
using quiverbed::MultiCleanup;

// One request on a handle of its own, discarded with it: no connection, cookie or cache survives.
class ServiceTransfer {
public:
    ServiceTransfer(const LighthouseTransportSettings& settings, std::stop_token stopToken)
        : settings_(settings), stopToken_(std::move(stopToken)) {}

    LighthouseAnswer run(const std::string& requestURL);

private:
    bool configure(CURL* easy, curl_slist* headers, curl_slist* connectTo, const std::string& requestURL);
    CURLcode perform(CURLM* multi, CURL* easy);
    // Keeps the first failure, since a later one may only be a consequence of it.
    void fail(std::exception_ptr failure) {
        if (!failure_) failure_ = std::move(failure);
    }

    bool onHeaderLine(std::string_view line);
    bool onData(std::string_view chunk);
    static size_t headerCallback(char* data, size_t size, size_t count, void* transfer);
    static size_t writeCallback(char* data, size_t size, size_t count, void* transfer);

    // Held by reference, so the settings must outlive the transfer. The temporary in
    // defaultTransport does, because it lives until the end of the expression that calls run().
    const LighthouseTransportSettings& settings_;
    std::stop_token stopToken_;
    // Not owned: run() holds the handle and sets this before the transfer starts, because
    // onHeaderLine queries it.
    CURL* easy_ = nullptr;
    std::string body_;
    std::exception_ptr failure_;
};

bool ServiceTransfer::configure(CURL* easy, curl_slist* headers, curl_slist* connectTo, const std::string& requestURL) {
    bool ok = true;
    // After the first refused option the rest are skipped and configure() returns false. run()
    // then throws without starting, so no transfer goes out with one of these restrictions
    // missing.
    auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK; };
    set(CURLOPT_URL, requestURL.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_HTTPGET, 1L);
    // A redirect answer is the answer: the client reads its status.
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set(CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_HTTPHEADER, headers);
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.timeout.count()));
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.timeout.count()));
    set(CURLOPT_HEADERFUNCTION, &ServiceTransfer::headerCallback);
    set(CURLOPT_HEADERDATA, static_cast<void*>(this));
    set(CURLOPT_WRITEFUNCTION, &ServiceTransfer::writeCallback);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    // A stopped audit leaves a name lookup that hangs to the resolver's own detached thread instead of joining it,
    // so that neither closing the sheet nor quitting waits on it.
    set(CURLOPT_QUICK_EXIT, 1L);
    if (settings_.certificateAuthorityFile) set(CURLOPT_CAINFO, settings_.certificateAuthorityFile->c_str());
    // An empty proxy string also overrides a proxy named in the environment, so the connection
    // goes straight to the loopback port.
    if (connectTo) {
        set(CURLOPT_CONNECT_TO, connectTo);
        set(CURLOPT_PROXY, "");
    }
    return ok;
}

LighthouseAnswer ServiceTransfer::run(const std::string& requestURL) {
    // Refused before any network activity.
    if (!isServiceURL(requestURL)) invalidAPIEndpoint();
    quiverbed::initialiseTransportOnce();
    // Declared so that they go in reverse: the easy handle before the lists it points to, all before the
    // multi handle.
    std::unique_ptr<CURLM, MultiCleanup> multi(curl_multi_init());
    std::unique_ptr<curl_slist, HeaderListCleanup> headers(curl_slist_append(nullptr, kAcceptHeader));
    std::unique_ptr<curl_slist, HeaderListCleanup> connectTo;
    if (settings_.loopbackPort) {
        // Redirects only the connection. The URL and the certificate check keep the service's host
        // name, so the loopback server has to present a certificate for that name.
        const std::string rule = std::string(LighthouseClient::kServiceHost) + ":443:127.0.0.1:" +
                                 std::to_string(*settings_.loopbackPort);
        connectTo.reset(curl_slist_append(nullptr, rule.c_str()));
        if (!connectTo) throw LighthouseTransportError(CURLE_OUT_OF_MEMORY);
    }
    std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
    easy_ = easy.get();
    if (!multi || !headers || !easy || !configure(easy.get(), headers.get(), connectTo.get(), requestURL)) {
        throw LighthouseTransportError(CURLE_OUT_OF_MEMORY);
    }
    const CURLcode result = perform(multi.get(), easy.get());
    // Must be looked at before the result. A callback that aborts makes libcurl report a general
    // write error, which would hide the reason, and a stopped transfer comes back as CURLE_OK.
    if (failure_) std::rethrow_exception(failure_);
    if (result != CURLE_OK) throw LighthouseTransportError(result);
    // Any HTTP status is an answer at this level; LighthouseClient::run decides what it means.
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    return LighthouseAnswer{std::move(body_), status};
}

CURLcode ServiceTransfer::perform(CURLM* multi, CURL* easy) {
    // Atomic because the stop callback runs on whichever thread requests the stop, while this
    // thread is busy with the transfer.
    std::atomic<bool> stopRequested = false;
    // Declared after the multi handle, so it is gone before that handle is cleaned up.
    std::stop_callback onStop(stopToken_, [&] {
        // The flag is set before the wakeup, so the loop finds it set when it wakes. If the stop
        // was requested earlier, this runs at once, while onStop is being constructed.
        // curl_multi_wakeup may be called from another thread.
        stopRequested = true;
        curl_multi_wakeup(multi);
    });
    using Kind = quiverbed::CurlTransferEnd::Kind;
    const auto end = quiverbed::runTransfer(multi, easy, stopRequested, [] { return false; });
    switch (end.kind) {
        // CURLE_OK does not mean success here: run() rethrows the recorded cancellation before it
        // reads the code.
        case Kind::stopped: fail(std::make_exception_ptr(quiverbed::CancellationError())); return CURLE_OK;
        case Kind::completed: return end.result;
        case Kind::notStarted:
        case Kind::multiFailed:
        case Kind::settled: break;
    }
    // These endings give no result of the transfer itself. The code stands for a general failure,
    // which mappedTransportFailure turns into a ProviderFailure with status 0 unless the audit was
    // cancelled.
    return CURLE_OUT_OF_MEMORY;
}

// At the end of each response head: interim heads pass; the final one must come from the service over HTTPS
// and may not announce more than the limit.
bool ServiceTransfer::onHeaderLine(std::string_view line) {
    // libcurl passes the head line by line, and a blank line ends it. Only then are the status and
    // length of this head complete.
    if (line != "\r\n" && line != "\n") return true;
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200) return true;
    const char* url = nullptr;
    curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &url);
    if (!url || !isServiceURL(url)) {
        fail(std::make_exception_ptr(LighthouseClientError(LighthouseClientError::InvalidAPIEndpoint{})));
        return false;
    }
    // libcurl reports -1 when no length is announced; that passes this test, and onData then
    // enforces the limit.
    curl_off_t announced = -1;
    curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    if (announced > static_cast<curl_off_t>(LighthouseClient::kMaximumAnswerBytes)) {
        fail(std::make_exception_ptr(LighthouseClientError(LighthouseClientError::ResponseTooLarge{})));
        return false;
    }
    // The test above bounds this allocation by the answer limit. An announced length of 0 takes
    // the default capacity, like an unknown one.
    body_.reserve(announced >= 1 ? static_cast<std::size_t>(announced) : kUnannouncedBodyReserve);
    return true;
}

bool ServiceTransfer::onData(std::string_view chunk) {
    if (stopToken_.stop_requested()) {
        fail(std::make_exception_ptr(quiverbed::CancellationError()));
        return false;
    }
    // Subtracts instead of adding, so nothing can overflow; body_ never exceeds the limit, so the
    // difference cannot wrap. With 12,582,900 bytes held, a chunk of 12 still fits and one of 13
    // is refused.
    if (chunk.size() > LighthouseClient::kMaximumAnswerBytes - body_.size()) {
        fail(std::make_exception_ptr(LighthouseClientError(LighthouseClientError::ResponseTooLarge{})));
        return false;
    }
    body_.append(chunk);
    return true;
}

// Returning a number other than the bytes handed over makes libcurl abort the transfer. The data
// is not null-terminated, hence the explicit length.
size_t ServiceTransfer::headerCallback(char* data, size_t size, size_t count, void* transfer) {
    const size_t total = size * count;
    return static_cast<ServiceTransfer*>(transfer)->onHeaderLine(std::string_view(data, total)) ? total : 0;
}

size_t ServiceTransfer::writeCallback(char* data, size_t size, size_t count, void* transfer) {
    const size_t total = size * count;
    return static_cast<ServiceTransfer*>(transfer)->onData(std::string_view(data, total)) ? total : 0;
}

}  // namespace

const std::string& LighthouseClient::endpoint() {
    // Built once on first use; the language makes that initialisation thread-safe, which matters
    // because audits may run at the same time.
    static const std::string address = std::string(kServiceScheme) + "://" + std::string(kServiceHost) +
                                       std::string(kEndpointPath);
    return address;
}

// Items go in a fixed order: page URL, strategy, categories, key. The page URL is escaped twice,
// so a space in it becomes "%20" and then "%2520".
std::string LighthouseClient::requestURL(const quiverbed::AbsoluteURL& url, LighthouseDevice device,
                                         const std::optional<std::string>& apiKey) {
    auto components = quiverbed::parseURLComponents(endpoint());
    if (!components || components->scheme != kServiceScheme || components->host != kServiceHost) invalidAPIEndpoint();
    // The page URL as a URL holds it (spaces and letters beyond ASCII escaped), then escaped once more as a
    // value: the service decodes it back to that URL. "+" is escaped too, or the service would read a space.
    std::vector<std::string> items = {queryItem("url", quiverbed::percentEncodeURLText(url)),
                                      queryItem("strategy", quiverbed::toString(device))};
    for (std::string_view category : categoryIDs) items.push_back(queryItem("category", category));
    // Sent exactly as given, spaces included: the key store trims on saving.
    if (apiKey && !apiKey->empty()) items.push_back(queryItem("key", *apiKey));
    std::string query;
    // The items are already escaped, so the only bare "&" characters in the query are the
    // separators added here.
    for (const auto& item : items) {
        if (!query.empty()) query.push_back('&');
        query += item;
    }
    components->query = std::move(query);
    return quiverbed::composeURL(*components);
}

LighthouseAnswer LighthouseClient::defaultTransport(const std::string& requestURL, std::stop_token stopToken) {
    return ServiceTransfer(LighthouseTransportSettings{}, std::move(stopToken)).run(requestURL);
}

LighthouseTransport LighthouseClient::configuredTransport(LighthouseTransportSettings settings) {
    // The closure owns the settings, which keeps the reference inside each ServiceTransfer valid
    // for as long as it runs.
    return [settings = std::move(settings)](const std::string& requestURL, std::stop_token stopToken) {
        return ServiceTransfer(settings, std::move(stopToken)).run(requestURL);
    };
}

LighthouseReport LighthouseClient::run(const quiverbed::AbsoluteURL& url, LighthouseDevice device,
                                       const std::optional<std::string>& apiKey, std::stop_token stopToken) const {
    // Comes first, so a refused page URL never reaches the transport or the service.
    validatePublicURL(url);
    if (stopToken.stop_requested()) throw quiverbed::CancellationError();
    const std::string request = requestURL(url, device, apiKey);
    LighthouseAnswer answer;
    try {
        answer = transport(request, stopToken);
    } catch (...) {
        // The stop state is read after the failure, so a transport error that arrives once a stop
        // was requested is reported as a cancellation.
        std::rethrow_exception(mappedTransportFailure(std::current_exception(), stopToken.stop_requested()));
    }
    // A stop requested while the answer was coming in wins over that answer, even a complete one.
    if (stopToken.stop_requested()) throw quiverbed::CancellationError();
    // Tested again because the transport is supplied by the caller and need not enforce the limit
    // itself.
    if (answer.body.size() > kMaximumAnswerBytes) responseTooLarge();
    // Redirects end here as well: a 302 is not followed and becomes a ProviderFailure with that
    // status.
    if (answer.status != 200) throw LighthouseClientError::ofFailedAnswer(answer.status, answer.body);
    return parseReport(answer.body, url, device, std::chrono::system_clock::now());
}

}  // namespace quiverleaf
