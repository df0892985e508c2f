/*
 * Downloads one image with libcurl, blocking the calling thread. fetch() checks the URL and run()
 * then makes one request per loop turn, following redirects itself so that each target passes the
 * policy before it is contacted. The header callback judges each response head, the write callback
 * collects the body under the size limit, and onCompletion() builds the result. Callbacks report
 * by recording a failure or a pending redirect and refusing the data, which ends the transfer;
 * run() then throws, returns or goes round again.
 */
#include "Quiverleaf/Model/Images/ImageResourceOperation.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <curl/curl.h>

#include "QuiverbedCore/Net/CurlTransport.h"
#include "QuiverbedCore/Net/MediaType.h"
#include "QuiverbedCore/Net/ResponseHead.h"
#include "QuiverbedCore/Net/HTTPFetcher.h"
#include "QuiverbedCore/Text/Unicode.h"
#include "QuiverbedCore/URL/DocumentURLResolver.h"
#include "QuiverbedCore/URL/URLComponents.h"

namespace quiverleaf {

namespace {

const std::string kAcceptField = "Accept: image/*";
const std::string kUserAgentField = "User-Agent: Quiverleaf/0.1";

// The state of one download. Every callback runs on the calling thread inside curl_multi_perform; the
// first outcome recorded wins and ends the transfer.
class Operation {
public:
    explicit Operation(AbsoluteURL url) : currentURL_(std::move(url)) {}

    ImageResourceResult run(std::stop_token stopToken);

private:
    // Exactly one of result_ and failure_ is set once the download is over; both are empty until
    // then.
    bool finished() const { return result_.has_value() || failure_ != nullptr; }
    template <class Error>
    void finish(Error error) {
        // Later errors are ignored, so the cause found by a callback is not replaced by the
        // transfer error that its refusal provokes.
        if (!finished()) failure_ = std::make_exception_ptr(std::move(error));
    }

    bool configure(CURL* easy, curl_slist* headers);
    void transfer(CURLM* multi, CURL* easy, long timeoutMilliseconds, const std::atomic<bool>& stopRequested);

    bool onHeaderLine(std::string_view line);
    bool onRedirect(const std::string& location);
    bool onResponse(std::int64_t status, const std::vector<quiverbed::HTTPHeader>& headers);
    bool onData(std::string_view chunk);
    void onCompletion(CURLcode code);

    static size_t headerCallback(char* data, size_t size, size_t count, void* operation);
    static size_t writeCallback(char* data, size_t size, size_t count, void* operation);

    AbsoluteURL currentURL_;
    // Counts over the whole download, so transfer() does not reset it as it does the state of a
    // single response.
    int redirects_ = 0;
    std::optional<std::string> mimeType_;  // of the accepted response, lower-cased
    Bytes body_;
    std::optional<ImageResourceResult> result_;
    std::exception_ptr failure_;

    quiverbed::ResponseHeadReader head_;
    // Set once a response head has been accepted; onCompletion() needs it to build a result.
    bool receivingBody_ = false;
    // The checked target of the next request; while it is set, the current transfer is being
    // ended.
    std::optional<AbsoluteURL> pendingRedirect_;
    // libcurl writes here while the easy handle is in use, so it must outlive that handle, which
    // is local to run().
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};

bool Operation::configure(CURL* easy, curl_slist* headers) {
    return quiverbed::configureAnonymousGet(easy, headers, &Operation::headerCallback, &Operation::writeCallback,
                                            static_cast<void*>(this), errorBuffer_);
}

ImageResourceResult Operation::run(std::stop_token stopToken) {
    if (stopToken.stop_requested()) throw quiverbed::CancellationError();
    quiverbed::initialiseTransportOnce();
    bool ready = true;
    std::unique_ptr<CURLM, quiverbed::MultiCleanup> multi(curl_multi_init());
    // Declared before the easy handle and so destroyed after it: libcurl uses the header list
    // without copying it.
    quiverbed::CurlHeaderList headers = quiverbed::curlHeaderList({kAcceptField, kUserAgentField}, ready);
    std::unique_ptr<CURL, quiverbed::EasyCleanup> easy(curl_easy_init());
    if (!ready || !multi || !easy || !configure(easy.get(), headers.get())) {
        throw ImageTransportError(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    }

    std::atomic<bool> stopRequested = false;
    // May run on the thread that requests the stop. The flag is set before the wake-up, so the
    // woken transfer finds it. Declared after the flag and the multi handle, the callback is
    // unregistered before either is destroyed.
    std::stop_callback onStop(stopToken, [&] {
        stopRequested = true;
        curl_multi_wakeup(multi.get());
    });

    // One time-out for the whole download, across every redirect.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(ImageResourcePolicy::kTimeoutSeconds));
    // A second turn happens only after a redirect; otherwise the transfer has recorded an outcome.
    while (!finished()) {
        if (stopRequested) {
            finish(quiverbed::CancellationError());
            break;
        }
        // Rounded up, so 0.2 ms left becomes 1 and not 0, which libcurl would take as no time-out
        // at all.
        auto remaining =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (remaining <= 0) {
            finish(ImageTransportError(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)));
            break;
        }
        transfer(multi.get(), easy.get(), static_cast<long>(remaining), stopRequested);
        // The target becomes the current URL only after the transfer has returned, and is then
        // cleared, or the next transfer would count as settled from its start.
        if (pendingRedirect_ && !finished()) {
            currentURL_ = std::move(*pendingRedirect_);
            pendingRedirect_.reset();
        }
    }
    if (failure_) std::rethrow_exception(failure_);
    return std::move(*result_);
}

void Operation::transfer(CURLM* multi, CURL* easy, long timeoutMilliseconds, const std::atomic<bool>& stopRequested) {
    // Clears what the previous response left behind, so that a redirect's head or type cannot leak
    // into the next one.
    head_.reset();
    receivingBody_ = false;
    mimeType_.reset();
    body_.clear();
    errorBuffer_[0] = '\0';
    // Only the request uses the encoded text; redirects and the file name are worked out from
    // currentURL_.
    const std::string requestText = quiverbed::percentEncodeURLText(currentURL_);
    if (curl_easy_setopt(easy, CURLOPT_URL, requestText.c_str()) != CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMilliseconds) != CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMilliseconds) != CURLE_OK) {
        finish(ImageResourceError::invalidURL());
        return;
    }
    using Kind = quiverbed::CurlTransferEnd::Kind;
    const auto end =
        quiverbed::runTransfer(multi, easy, stopRequested, [this] { return finished() || pendingRedirect_; });
    switch (end.kind) {
        case Kind::notStarted: finish(ImageTransportError(curl_easy_strerror(CURLE_OUT_OF_MEMORY))); break;
        // A callback has already recorded the failure or the redirect.
        case Kind::settled: break;
        case Kind::stopped: finish(quiverbed::CancellationError()); break;
        case Kind::completed: onCompletion(end.result); break;
        case Kind::multiFailed: finish(ImageTransportError(curl_multi_strerror(end.multiStatus))); break;
    }
}

size_t Operation::headerCallback(char* data, size_t size, size_t count, void* operation) {
    const size_t total = size * count;
    // Returning anything other than the number of bytes received makes libcurl abort the transfer,
    // which is how a refusal ends it.
    return static_cast<Operation*>(operation)->onHeaderLine(std::string_view(data, total)) ? total : 0;
}

size_t Operation::writeCallback(char* data, size_t size, size_t count, void* operation) {
    const size_t total = size * count;
    return static_cast<Operation*>(operation)->onData(std::string_view(data, total)) ? total : 0;
}

bool Operation::onHeaderLine(std::string_view line) {
    if (finished() || pendingRedirect_) return false;
    if (receivingBody_) return true;  // trailers of a chunked body
    if (!head_.consume(line)) return true;
    // A head without a status becomes 0, which onResponse() reports as an invalid response.
    std::int64_t status = head_.status.value_or(0);
    std::vector<quiverbed::HTTPHeader> headers = std::move(head_.headers);
    // Made ready for another head, since an interim response such as 100 is followed by the real
    // one on the same transfer.
    head_.reset();
    if (status < 200 && status >= 100) return true;  // an interim response; the real one follows
    if (quiverbed::isFollowedRedirectStatus(status)) {
        // A redirect status without a Location falls through to onResponse(), where a 302, for
        // example, ends as httpStatus(302).
        if (auto location = quiverbed::headerValue(headers, "location")) return onRedirect(*location);
    }
    return onResponse(status, headers);
}

bool Operation::onRedirect(const std::string& location) {
    // A relative location is resolved against the URL of this request, not the one the download
    // began with.
    auto target = quiverbed::DocumentURLResolver::resolvedURL(quiverbed::trimHTMLWhitespace(location), currentURL_);
    if (!target) {
        finish(ImageResourceError::unsafeRedirect());
        return false;
    }
    try {
        ImageResourcePolicy::validateRedirect(*target, redirects_);
    } catch (const ImageResourceError& error) {
        finish(error);
        return false;
    }
    // Counted after the check, which expects the number already followed: with a limit of five,
    // counts 0 to 4 pass and a sixth redirect is refused.
    ++redirects_;
    // The redirect's body is of no interest: this transfer ends and a fresh request follows.
    pendingRedirect_ = std::move(*target);
    return false;
}

bool Operation::onResponse(std::int64_t status, const std::vector<quiverbed::HTTPHeader>& headers) {
    try {
        if (status <= 0) throw ImageResourceError::invalidResponse();
        ImageResourcePolicy::validate(currentURL_);
        // One comparison covers both ends: 200 to 299 give 0 to 99, 300 gives 100, and 199 gives
        // -1, which becomes a huge unsigned number.
        if (static_cast<std::uint64_t>(status - 200) >= 100) throw ImageResourceError::httpStatus(status);
        auto contentType = quiverbed::headerValue(headers, "content-type");
        auto media = contentType ? quiverbed::parseMediaType(*contentType) : std::nullopt;
        if (!media || !media->mimeType.starts_with(ImageResourcePolicy::kImageTypePrefix)) {
            throw ImageResourceError::unsupportedType();
        }
        // Refuses a declared length over the limit before any body arrives. The header may be
        // missing or wrong, so onData() still counts the real bytes.
        if (auto declared = quiverbed::declaredContentLength(headers);
            declared && *declared > ImageResourcePolicy::kMaximumBytes) {
            throw ImageResourceError::tooLarge();
        }
        mimeType_ = media->mimeType;
        if (auto declared = quiverbed::declaredContentLength(headers)) body_.reserve(static_cast<std::size_t>(*declared));
    } catch (const ImageResourceError& error) {
        finish(error);
        return false;
    }
    receivingBody_ = true;
    return true;
}

bool Operation::onData(std::string_view chunk) {
    if (finished()) return false;
    try {
        // Checked before the insertion, so the body never grows past the limit.
        ImageResourcePolicy::validateAppend(static_cast<std::int64_t>(body_.size()),
                                            static_cast<std::int64_t>(chunk.size()));
    } catch (const ImageResourceError& error) {
        finish(error);
        return false;
    }
    body_.insert(body_.end(), chunk.begin(), chunk.end());
    return true;
}

void Operation::onCompletion(CURLcode code) {
    // A refusal by a callback may surface here as a transfer error; the recorded outcome stands.
    if (finished()) return;
    if (code != CURLE_OK) {
        // libcurl may leave the buffer empty, in which case its general text for the code is used.
        std::string_view detail(errorBuffer_, strnlen(errorBuffer_, sizeof errorBuffer_));
        if (detail.empty()) detail = curl_easy_strerror(code);
        while (detail.ends_with('\n')) detail.remove_suffix(1);
        finish(ImageTransportError(quiverbed::repairUTF8(detail)));
        return;
    }
    // A transfer that ends without error still needs an accepted head to count as an image.
    if (!receivingBody_ || !mimeType_) {
        finish(ImageResourceError::invalidResponse());
        return;
    }
    // After redirects this is the last URL requested, so the name comes from the final address.
    auto filename = ImageResourcePolicy::filename(currentURL_, *mimeType_);
    result_ = ImageResourceResult{std::move(body_), currentURL_, *mimeType_, std::move(filename)};
}

}  // namespace

ImageResourceResult ImageResourceOperation::fetch(const AbsoluteURL& url, std::stop_token stopToken) {
    // Covers the first URL only; redirect targets are checked in onRedirect().
    ImageResourcePolicy::validate(url);
    Operation operation(url);
    return operation.run(std::move(stopToken));
}

}  // namespace quiverleaf
