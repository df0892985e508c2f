#include "QuiverbedCore/Net/FetchOperation.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <utility>
#include <variant>

#include <curl/curl.h>

#include "QuiverbedCore/Net/CurlTransport.h"
#include "QuiverbedCore/URL/DocumentURLResolver.h"
#include "QuiverbedCore/URL/URLComponents.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {
namespace {

constexpr std::string_view kUTF8 = "utf-8";
constexpr std::string_view kISOLatin1 = "iso-8859-1";
constexpr std::string_view kUSASCII = "us-ascii";
constexpr std::string_view kUTF8ByteOrderMark = "\xEF\xBB\xBF";
// A longer timeout could not be represented on the steady clock; no fetch needs more than this.
constexpr double kLongestTimeoutSeconds = 10'000'000;

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }
bool isHTTPWhitespace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isTokenCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c)) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), isTokenCharacter); }

std::string_view trimmed(std::string_view text, bool (*isSpace)(char)) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view withoutLineEnding(std::string_view line) {
    if (line.ends_with('\n')) line.remove_suffix(1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

std::string_view view(const Bytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

}  // namespace

// --- Reading a response head ---------------------------------------------------------------------------

std::optional<std::int64_t> parseStatusLine(std::string_view line) {
    constexpr std::string_view kPrefix = "HTTP/";
    if (!line.starts_with(kPrefix)) return std::nullopt;
    std::size_t i = kPrefix.size();
    std::size_t versionStart = i;
    while (i < line.size() && (isDigit(line[i]) || line[i] == '.')) ++i;
    if (i == versionStart || !isDigit(line[versionStart])) return std::nullopt;
    if (i >= line.size() || line[i] != ' ') return std::nullopt;
    ++i;
    if (line.size() - i < 3) return std::nullopt;
    std::int64_t status = 0;
    for (std::size_t k = 0; k < 3; ++k, ++i) {
        if (!isDigit(line[i])) return std::nullopt;
        status = status * 10 + (line[i] - '0');
    }
    if (i < line.size() && line[i] != ' ') return std::nullopt;
    return status;
}

std::string decodeHeaderText(std::string_view bytes) {
    if (isValidUTF8(bytes)) return std::string(bytes);
    std::string text;
    text.reserve(bytes.size() * 2);
    for (char c : bytes) appendUTF8(text, static_cast<unsigned char>(c));
    return text;
}

std::optional<HTTPHeader> parseHeaderLine(std::string_view line) {
    auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    return HTTPHeader{decodeHeaderText(line.substr(0, colon)),
                      decodeHeaderText(trimmed(line.substr(colon + 1), isBlankOrTab))};
}

bool ResponseHeadReader::consume(std::string_view line) {
    line = withoutLineEnding(line);
    if (!started_) {
        // Anything before a status line is not part of a response head.
        if (auto code = parseStatusLine(line)) {
            started_ = true;
            status = code;
            headers.clear();
        }
        return false;
    }
    if (line.empty()) return true;
    if (isBlankOrTab(line.front())) {
        // An obsolete folded line continues the previous field's value, joined by one space.
        auto more = trimmed(line, isBlankOrTab);
        if (!headers.empty() && !more.empty()) {
            headers.back().value.append(" ").append(decodeHeaderText(more));
        }
        return false;
    }
    if (auto header = parseHeaderLine(line)) headers.push_back(std::move(*header));
    return false;
}

void ResponseHeadReader::reset() {
    started_ = false;
    status.reset();
    headers.clear();
}

void sortHeaders(std::vector<HTTPHeader>& headers) {
    std::vector<std::string> keys;
    keys.reserve(headers.size());
    for (const auto& header : headers) keys.push_back(toLowercase(header.name));
    std::vector<std::size_t> order(headers.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<HTTPHeader> sorted;
    sorted.reserve(headers.size());
    for (auto index : order) sorted.push_back(std::move(headers[index]));
    headers = std::move(sorted);
}

std::optional<std::string> headerValue(const std::vector<HTTPHeader>& headers, std::string_view name) {
    for (const auto& header : headers) {
        if (equalsASCIICaseInsensitive(header.name, name)) return header.value;
    }
    return std::nullopt;
}

bool isFollowedRedirectStatus(std::int64_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<std::int64_t> declaredContentLength(const std::vector<HTTPHeader>& headers) {
    // With a transfer coding the message is delimited by it, and a Content-Length says nothing.
    if (headerValue(headers, "transfer-encoding")) return std::nullopt;
    auto value = headerValue(headers, "content-length");
    if (!value) return std::nullopt;
    auto digits = trimmed(*value, isBlankOrTab);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit)) return std::nullopt;
    constexpr auto kMaximum = std::numeric_limits<std::int64_t>::max();
    std::int64_t length = 0;
    for (char c : digits) {
        int digit = c - '0';
        if (length > (kMaximum - digit) / 10) return kMaximum;
        length = length * 10 + digit;
    }
    return length;
}

// --- Media type and charset ----------------------------------------------------------------------------

std::optional<MediaType> parseMediaType(std::string_view contentType) {
    std::string_view text = contentType;
    auto semicolon = text.find(';');
    auto essence = trimmed(text.substr(0, semicolon), isHTTPWhitespace);
    auto slash = essence.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    auto type = essence.substr(0, slash);
    auto subtype = essence.substr(slash + 1);
    if (!isToken(type) || !isToken(subtype)) return std::nullopt;

    MediaType result{toASCIILowercase(essence), std::nullopt};
    std::size_t i = semicolon == std::string_view::npos ? text.size() : semicolon + 1;
    // Each parameter is "name=value" or "name=\"quoted\""; one pass, every character read once.
    while (i < text.size()) {
        while (i < text.size() && isHTTPWhitespace(text[i])) ++i;
        std::size_t nameStart = i;
        while (i < text.size() && text[i] != ';' && text[i] != '=') ++i;
        auto name = toASCIILowercase(text.substr(nameStart, i - nameStart));
        if (i >= text.size()) break;
        if (text[i] == ';') {
            ++i;
            continue;
        }
        ++i;  // "="
        std::string value;
        if (i < text.size() && text[i] == '"') {
            ++i;
            while (i < text.size() && text[i] != '"') {
                if (text[i] == '\\' && i + 1 < text.size()) ++i;
                value.push_back(text[i]);
                ++i;
            }
            while (i < text.size() && text[i] != ';') ++i;
        } else {
            std::size_t valueStart = i;
            while (i < text.size() && text[i] != ';') ++i;
            value = std::string(trimmed(text.substr(valueStart, i - valueStart), isHTTPWhitespace));
        }
        if (i < text.size()) ++i;  // ";"
        if (name == "charset" && !result.charset && !value.empty()) result.charset = std::move(value);
    }
    return result;
}

// --- Request -------------------------------------------------------------------------------------------

std::string acceptHeaderValue(const std::set<std::string>& acceptedContentTypes) {
    std::string value;
    for (const auto& type : acceptedContentTypes) {
        if (!value.empty()) value.append(", ");
        value.append(type);
    }
    return value;
}

std::vector<HTTPHeader> requestHeaders(const std::set<std::string>& acceptedContentTypes,
                                       const RequestProfile& profile) {
    std::vector<HTTPHeader> fields{{"Accept", acceptHeaderValue(acceptedContentTypes)},
                                   {"User-Agent", profile.userAgent}};
    for (const auto& header : profile.additionalHeaders) {
        auto same = std::find_if(fields.begin(), fields.end(), [&](const HTTPHeader& field) {
            return equalsASCIICaseInsensitive(field.name, header.name);
        });
        if (same != fields.end()) {
            *same = header;
        } else {
            fields.push_back(header);
        }
    }
    return fields;
}

// --- Body decoding -------------------------------------------------------------------------------------

std::optional<std::string> recordedEncodingName(const std::optional<std::string>& lowercasedCharset) {
    if (!lowercasedCharset) return std::string(kUTF8);
    const auto& name = *lowercasedCharset;
    if (name == "utf-8" || name == "utf8") return std::string(kUTF8);
    if (name == "iso-8859-1" || name == "latin1" || name == "latin-1") return std::string(kISOLatin1);
    if (name == "us-ascii" || name == "ascii") return std::string(kUSASCII);
    return std::nullopt;
}

std::optional<std::string> decodeBody(std::string_view bytes, std::string_view recordedName) {
    if (recordedName == kUTF8) {
        if (!isValidUTF8(bytes)) return std::nullopt;
        // A byte order mark is a marker of the encoding, not text of the page.
        if (bytes.starts_with(kUTF8ByteOrderMark)) bytes.remove_prefix(kUTF8ByteOrderMark.size());
        return std::string(bytes);
    }
    if (recordedName == kISOLatin1) {
        std::string text;
        text.reserve(bytes.size() + bytes.size() / 4);
        for (char c : bytes) appendUTF8(text, static_cast<unsigned char>(c));
        return text;
    }
    if (recordedName == kUSASCII) {
        if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
            return std::nullopt;
        }
        return std::string(bytes);
    }
    return std::nullopt;
}

// --- The operation -------------------------------------------------------------------------------------

namespace {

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
        fail(HTTPFetchError::InvalidEncoding{provenance(), body_, declared.value_or(std::string(kUTF8))});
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
