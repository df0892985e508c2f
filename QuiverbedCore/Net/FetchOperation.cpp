#include "QuiverbedCore/Net/FetchOperation.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>
#include <variant>

#include <curl/curl.h>

#include "QuiverbedCore/Net/BodyDecoding.h"
#include "QuiverbedCore/Net/CurlTransport.h"
#include "QuiverbedCore/Net/MediaType.h"
#include "QuiverbedCore/Net/RequestHeaders.h"
#include "QuiverbedCore/System/CancellationError.h"
#include "QuiverbedCore/Net/ResponseHead.h"
#include "QuiverbedCore/URL/DocumentURLResolver.h"
#include "QuiverbedCore/URL/URLComponents.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {
namespace {

// A longer timeout could not be represented on the steady clock; no fetch needs more than this.
constexpr double kLongestTimeoutSeconds = 10'000'000;

std::string_view view(const Bytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

class FetchOperation {
public:
    FetchOperation(const AbsoluteURL& requestedURL, const FetchLimits& limits, const RequestProfile& profile,
                   const std::set<std::string>& acceptedContentTypes)
        : requestedURL_(requestedURL),
          limits_(limits),
          profile_(profile),
          acceptedContentTypes_(acceptedContentTypes),
          finalURL_(requestedURL),
          observedAt_(std::chrono::system_clock::now()) {}

    FetchResult run(std::stop_token stopToken);

private:
    struct Response {
        std::int64_t status = 0;
        std::vector<HTTPHeader> headers;  // sorted
        std::optional<std::string> contentType;
    };

    // The first outcome wins; later events may still change fields but never the outcome.
    bool completed() const { return success_.has_value() || failure_ != nullptr; }
    void succeed(FetchResult result) {
        if (!completed()) success_ = std::move(result);
    }
    void fail(HTTPFetchError::Case error) {
        if (!completed()) failure_ = std::make_exception_ptr(HTTPFetchError(std::move(error)));
    }
    void cancel() {
        if (!completed()) failure_ = std::make_exception_ptr(CancellationError());
    }
    ResponseProvenance provenance() const;
    std::string transportDescription(CURLcode code) const;
    HTTPFetchError::TransportFailure transportFailure(CURLcode code) const {
        return {provenance(), body_, transportDescription(code)};
    }

    bool configure(CURL* easy, curl_slist* headerList);
    void transfer(CURLM* multi, CURL* easy, const AbsoluteURL& url, long timeoutMilliseconds,
                  const std::atomic<bool>& stopRequested);

    // Events of one transfer, in the order the transport delivers them. A false result ends the transfer.
    bool onHeaderLine(std::string_view line);
    bool onRedirect(std::int64_t status, std::vector<HTTPHeader> headers, const std::string& location);
    bool onResponse(std::int64_t status, std::vector<HTTPHeader> headers);
    bool onData(std::string_view chunk);
    void onCompletion(CURLcode code);

    static size_t headerCallback(char* data, size_t size, size_t count, void* operation);
    static size_t writeCallback(char* data, size_t size, size_t count, void* operation);

    const AbsoluteURL& requestedURL_;
    const FetchLimits& limits_;
    const RequestProfile& profile_;
    const std::set<std::string>& acceptedContentTypes_;

    std::optional<FetchResult> success_;
    std::exception_ptr failure_;
    AbsoluteURL finalURL_;
    std::optional<Response> response_;
    std::vector<RedirectHop> redirects_;
    Bytes body_;
    Timestamp observedAt_;

    // State of the transfer in flight.
    ResponseHeadReader head_;
    bool receivingBody_ = false;
    std::optional<AbsoluteURL> pendingRedirect_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};

ResponseProvenance FetchOperation::provenance() const {
    return ResponseProvenance(ResponseProvenance::Origin::http, requestedURL_, finalURL_, observedAt_, profile_,
                              response_ ? std::optional<std::int64_t>(response_->status) : std::nullopt,
                              response_ ? response_->headers : std::vector<HTTPHeader>{}, redirects_,
                              response_ ? response_->contentType : std::nullopt);
}

std::string FetchOperation::transportDescription(CURLcode code) const {
    std::string_view detail(errorBuffer_, strnlen(errorBuffer_, sizeof errorBuffer_));
    if (detail.empty()) detail = curl_easy_strerror(code);
    while (detail.ends_with('\n')) detail.remove_suffix(1);
    return repairUTF8(detail);
}

bool FetchOperation::configure(CURL* easy, curl_slist* headerList) {
    return configureAnonymousGet(easy, headerList, &FetchOperation::headerCallback, &FetchOperation::writeCallback,
                                 static_cast<void*>(this), errorBuffer_);
}

FetchResult FetchOperation::run(std::stop_token stopToken) {
    initialiseTransportOnce();
    // Declared so that they go in reverse: the easy handle before the header list it points to, both
    // before the multi handle.
    std::vector<std::string> lines;
    for (const auto& field : requestHeaders(acceptedContentTypes_, profile_)) {
        // "Name;" is how the transport sends a field with an empty value ("Name:" would drop the field
        // and let the transport's default "*/*" go out).
        lines.push_back(field.value.empty() ? field.name + ";" : field.name + ": " + field.value);
    }
    bool ready = true;
    std::unique_ptr<CURLM, MultiCleanup> multi(curl_multi_init());
    CurlHeaderList headerList = curlHeaderList(lines, ready);
    std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
    ready = ready && multi && easy && configure(easy.get(), headerList.get());
    if (!ready) fail(transportFailure(CURLE_OUT_OF_MEMORY));

    std::atomic<bool> stopRequested = false;
    // Declared after the multi handle, so it is gone before that handle is cleaned up.
    std::stop_callback onStop(stopToken, [&] {
        stopRequested = true;
        curl_multi_wakeup(multi.get());
    });

    const auto timeout = std::chrono::duration<double>(std::min(limits_.timeout, kLongestTimeoutSeconds));
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout);
    AbsoluteURL requestURL = requestedURL_;
    while (!completed()) {
        if (stopRequested) {
            cancel();
            break;
        }
        auto remaining =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (remaining <= 0) {
            errorBuffer_[0] = '\0';
            fail(transportFailure(CURLE_OPERATION_TIMEDOUT));
            break;
        }
        transfer(multi.get(), easy.get(), requestURL, static_cast<long>(remaining), stopRequested);
        if (pendingRedirect_ && !completed()) {
            requestURL = std::move(*pendingRedirect_);
            pendingRedirect_.reset();
        }
    }

    if (failure_) std::rethrow_exception(failure_);
    return std::move(*success_);
}

void FetchOperation::transfer(CURLM* multi, CURL* easy, const AbsoluteURL& url, long timeoutMilliseconds,
                              const std::atomic<bool>& stopRequested) {
    head_.reset();
    receivingBody_ = false;
    pendingRedirect_.reset();
    errorBuffer_[0] = '\0';
    // The URL as a browser-like client would send it: spaces and non-ASCII bytes percent-encoded.
    const std::string requestText = percentEncodeURLText(url);
    if (curl_easy_setopt(easy, CURLOPT_URL, requestText.c_str()) != CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMilliseconds) != CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMilliseconds) != CURLE_OK) {
        fail(transportFailure(CURLE_URL_MALFORMAT));
        return;
    }
    using Kind = CurlTransferEnd::Kind;
    // An event that settled the outcome, or asked for the next hop, wins over the transfer's own end.
    const auto end = runTransfer(multi, easy, stopRequested, [this] { return completed() || pendingRedirect_; });
    switch (end.kind) {
        case Kind::notStarted: fail(transportFailure(CURLE_OUT_OF_MEMORY)); break;
        case Kind::settled: break;
        case Kind::stopped: cancel(); break;
        case Kind::completed: onCompletion(end.result); break;
        case Kind::multiFailed:
            fail(HTTPFetchError::TransportFailure{provenance(), body_, curl_multi_strerror(end.multiStatus)});
            break;
    }
}

size_t FetchOperation::headerCallback(char* data, size_t size, size_t count, void* operation) {
    auto* self = static_cast<FetchOperation*>(operation);
    const size_t total = size * count;
    return self->onHeaderLine(std::string_view(data, total)) ? total : 0;
}

size_t FetchOperation::writeCallback(char* data, size_t size, size_t count, void* operation) {
    auto* self = static_cast<FetchOperation*>(operation);
    const size_t total = size * count;
    return self->onData(std::string_view(data, total)) ? total : 0;
}

bool FetchOperation::onHeaderLine(std::string_view line) {
    if (completed() || pendingRedirect_) return false;
    // Lines after the final head are trailers of a chunked body; they are not part of the response.
    if (receivingBody_) return true;
    if (!head_.consume(line)) return true;
    std::int64_t status = head_.status.value_or(0);
    std::vector<HTTPHeader> headers = std::move(head_.headers);
    head_.reset();
    if (status < 200) return true;  // an interim response; the real one follows
    if (isFollowedRedirectStatus(status)) {
        if (auto location = headerValue(headers, "location")) return onRedirect(status, std::move(headers), *location);
    }
    return onResponse(status, std::move(headers));
}

bool FetchOperation::onRedirect(std::int64_t status, std::vector<HTTPHeader> headers, const std::string& location) {
    sortHeaders(headers);
    response_ = Response{status, headers, headerValue(headers, "content-type")};

    auto destination = DocumentURLResolver::resolvedURL(location, finalURL_);
    std::optional<URLComponents> components;
    if (destination) components = parseURLComponents(*destination);
    if (!destination || !DocumentURLResolver::isHTTPURL(*destination) || !components || components->user ||
        components->password) {
        fail(HTTPFetchError::UnsafeRedirect{provenance()});
        return false;
    }
    if (static_cast<std::int64_t>(redirects_.size()) >= limits_.maximumRedirects) {
        fail(HTTPFetchError::RedirectLimit{provenance()});
        return false;
    }
    redirects_.push_back(RedirectHop{finalURL_, *destination, status, std::move(headers)});
    finalURL_ = *destination;
    response_.reset();
    // The redirect's own body is of no interest: end this transfer and issue a fresh request.
    pendingRedirect_ = std::move(*destination);
    return false;
}

bool FetchOperation::onResponse(std::int64_t status, std::vector<HTTPHeader> headers) {
    sortHeaders(headers);
    auto contentType = headerValue(headers, "content-type");
    auto declaredLength = declaredContentLength(headers);
    response_ = Response{status, std::move(headers), std::move(contentType)};
    observedAt_ = std::chrono::system_clock::now();
    if (declaredLength && *declaredLength > limits_.maximumBytes) {
        fail(HTTPFetchError::ResponseTooLarge{provenance(), body_});
        return false;
    }
    // Only a hint (a compressed body decodes to more), and never above the limit.
    if (declaredLength) body_.reserve(static_cast<std::size_t>(*declaredLength));
    receivingBody_ = true;
    return true;
}

bool FetchOperation::onData(std::string_view chunk) {
    if (completed()) return false;
    const auto room = static_cast<std::size_t>(limits_.maximumBytes - static_cast<std::int64_t>(body_.size()));
    if (chunk.size() <= room) {
        body_.insert(body_.end(), chunk.begin(), chunk.end());
        return true;
    }
    body_.insert(body_.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(room));
    fail(HTTPFetchError::ResponseTooLarge{provenance(), body_});
    return false;
}

void FetchOperation::onCompletion(CURLcode code) {
    if (completed()) return;
    // The transport's receive buffers are fixed but for the one that gathers a header line, and a line past
    // that buffer's bound is refused with the out-of-memory code: the response was too large, not the memory.
    if (code == CURLE_OUT_OF_MEMORY) {
        fail(HTTPFetchError::ResponseTooLarge{provenance(), body_});
        return;
    }
    if (code != CURLE_OK) {
        fail(transportFailure(code));
        return;
    }
    if (!response_) {
        fail(HTTPFetchError::InvalidResponse{});
        return;
    }
    auto media = response_->contentType ? parseMediaType(*response_->contentType) : std::nullopt;
    if (!media || !acceptedContentTypes_.contains(media->mimeType)) {
        fail(HTTPFetchError::UnsupportedContentType{provenance(), body_});
        return;
    }
    std::optional<std::string> declared;
    if (media->charset) declared = toLowercase(*media->charset);
    auto recorded = recordedEncodingName(declared);
    if (!recorded) {
        fail(HTTPFetchError::UnsupportedEncoding{provenance(), body_, *declared});
        return;
    }
    auto text = decodeBody(view(body_), *recorded);
    if (!text) {
        fail(HTTPFetchError::InvalidEncoding{provenance(), body_, declared.value_or(std::string(kUTF8EncodingName))});
        return;
    }
    // The last use of the body: it moves into the source.
    auto provenanceNow = provenance();
    succeed(FetchResult{std::move(provenanceNow), SourceCapture{std::move(body_), std::move(*text), *recorded,
                                                                SourceCapture::Completeness::complete}});
}

}  // namespace

FetchResult runFetchOperation(const AbsoluteURL& requestedURL, const FetchLimits& limits, const RequestProfile& profile,
                              const std::set<std::string>& acceptedContentTypes, std::stop_token stopToken) {
    FetchOperation operation(requestedURL, limits, profile, acceptedContentTypes);
    return operation.run(std::move(stopToken));
}

}  // namespace quiverbed
