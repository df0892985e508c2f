/*
 * Sorts the ways an audit can fail into cases and gives each case its text. ofFailedAnswer starts
 * from an HTTP status and, for some statuses, the JSON error body; mappedTransportFailure starts
 * from an exception thrown by a transport. describe() picks the English template of a case, passes
 * it through the lookup and only then fills in the status. That order matters, because the lookup
 * receives the template with "%d" still in it, the same text for every status.
 */
#include "Quiverleaf/Model/Lighthouse/LighthouseClientError.h"

#include <charconv>
#include <optional>
#include <utility>
#include <vector>

#include <curl/curl.h>

#include "QuiverbedCore/JSON/JSONReader.h"
#include "QuiverbedCore/System/CancellationError.h"

namespace quiverleaf {
namespace {

using quiverbed::JSONValue;

// --- Messages -------------------------------------------------------------------------------------------

constexpr std::string_view kKeyInvalidMessage =
    "Google rejected the PageSpeed API key (HTTP %d). Replace it in Settings, then choose Save API Key.";
constexpr std::string_view kKeyRestrictedMessage =
    "This API key does not permit PageSpeed Insights (HTTP %d). Check the key's API restrictions in Google Cloud.";
constexpr std::string_view kKeyWebsiteRestrictionMessage =
    "This API key only permits requests from specified websites (HTTP %d). Quiverleaf makes native requests "
    "without a website referrer. Use a key configured for this native client.";
constexpr std::string_view kKeyIPRestrictionMessage =
    "Google blocked this computer's request under the API key's IP restrictions (HTTP %d). Check the key's "
    "permitted client IP addresses in Google Cloud.";
constexpr std::string_view kKeyAPIDisabledMessage =
    "PageSpeed Insights API is disabled for this key's Google Cloud project (HTTP %d). Enable that API in the "
    "project that owns the key, then try again.";
// Shown for status 0, which stands for a failure without an HTTP answer. It has no placeholder, so
// the 0 is never displayed.
constexpr std::string_view kNoConnectionMessage = "Could not complete the connection to Google PageSpeed. Try again.";
// The status is written out because only 400 leads to this text.
constexpr std::string_view kRequestRejectedMessage =
    "Google rejected the audit request (HTTP 400). Check the saved API key and public website URL.";
constexpr std::string_view kRequestDeniedMessage =
    "Google denied the audit request (HTTP %d). Check that PageSpeed Insights is enabled and the saved API key "
    "permits this native client.";
constexpr std::string_view kServiceUnavailableMessage = "Google PageSpeed is unavailable (HTTP %d). Try again later.";
constexpr std::string_view kProviderFailureMessage = "Google PageSpeed could not complete the audit (HTTP %d).";
constexpr std::string_view kUnsafeURLMessage = "Enter a public HTTP or HTTPS website URL.";
constexpr std::string_view kInvalidAPIEndpointMessage = "The PageSpeed service endpoint was invalid.";
constexpr std::string_view kInvalidReportMessage = "Google returned an incomplete or invalid Lighthouse report.";
constexpr std::string_view kRuntimeErrorMessage = "Lighthouse could not audit this page.";
constexpr std::string_view kQuotaExceededMessage =
    "Google PageSpeed quota was exceeded. Try again later, or check the PageSpeed quota for your API key's Google "
    "Cloud project.";
// The two minutes repeat the default timeout of LighthouseTransportSettings, 120,000 ms; a change
// there has to be made here too.
constexpr std::string_view kTimedOutMessage =
    "Google PageSpeed did not finish within two minutes. Try again; some websites take longer to audit.";
constexpr std::string_view kOfflineMessage =
    "Could not connect to Google PageSpeed. Check your internet connection and try again.";
// Repeats LighthouseClient::kMaximumAnswerBytes: 12 x 1,048,576 = 12,582,912 bytes. The two have
// to change together.
constexpr std::string_view kResponseTooLargeMessage = "The PageSpeed report exceeded the 12 MiB response limit.";

// Replaced as plain text rather than by a formatting function, so other percent signs in a
// translation stay as they are.
constexpr std::string_view kStatusPlaceholder = "%d";

// --- Google's API error model ---------------------------------------------------------------------------

constexpr std::string_view kErrorInfoTypeURL = "type.googleapis.com/google.rpc.ErrorInfo";
constexpr std::string_view kAPIPlatformDomain = "googleapis.com";

// One table serves both reason lists of an error body, so a spelling is recognised whichever list
// it comes from.
struct ReasonRow {
    std::string_view reason;
    PageSpeedKeyProblem problem;
};
// Compared exactly, case included.
constexpr ReasonRow kKeyReasons[] = {
    {"API_KEY_INVALID", PageSpeedKeyProblem::invalid},
    {"keyInvalid", PageSpeedKeyProblem::invalid},
    {"API_KEY_SERVICE_BLOCKED", PageSpeedKeyProblem::restricted},
    {"API_KEY_HTTP_REFERRER_BLOCKED", PageSpeedKeyProblem::websiteRestriction},
    {"API_KEY_IP_ADDRESS_BLOCKED", PageSpeedKeyProblem::ipRestriction},
    {"SERVICE_DISABLED", PageSpeedKeyProblem::apiDisabled},
    {"accessNotConfigured", PageSpeedKeyProblem::apiDisabled},
};

// The English text of a case, "%d" still in it.
struct MessageTemplate {
    std::string_view operator()(const LighthouseClientError::KeyRejected& e) const {
        // There is no default branch, so a compiler can warn when a new problem lacks a text. The
        // return after the switch covers a value outside the listed ones.
        switch (e.problem) {
            case PageSpeedKeyProblem::invalid: return kKeyInvalidMessage;
            case PageSpeedKeyProblem::restricted: return kKeyRestrictedMessage;
            case PageSpeedKeyProblem::websiteRestriction: return kKeyWebsiteRestrictionMessage;
            case PageSpeedKeyProblem::ipRestriction: return kKeyIPRestrictionMessage;
            case PageSpeedKeyProblem::apiDisabled: return kKeyAPIDisabledMessage;
        }
        return kKeyInvalidMessage;
    }
    std::string_view operator()(const LighthouseClientError::ProviderFailure& e) const {
        // Goes from single statuses to the range: 503 gives the unavailable text, while 404 or 302
        // matches nothing above and gets the general one.
        if (e.status == 0) return kNoConnectionMessage;
        if (e.status == 400) return kRequestRejectedMessage;
        if (e.status == 401 || e.status == 403) return kRequestDeniedMessage;
        if (e.status >= 500 && e.status <= 599) return kServiceUnavailableMessage;
        return kProviderFailureMessage;
    }
    // std::visit needs an overload for each alternative of Case, so a new case without a text does
    // not compile.
    std::string_view operator()(const LighthouseClientError::UnsafeURL&) const { return kUnsafeURLMessage; }
    std::string_view operator()(const LighthouseClientError::InvalidAPIEndpoint&) const {
        return kInvalidAPIEndpointMessage;
    }
    std::string_view operator()(const LighthouseClientError::InvalidReport&) const { return kInvalidReportMessage; }
    std::string_view operator()(const LighthouseClientError::RuntimeError&) const { return kRuntimeErrorMessage; }
    std::string_view operator()(const LighthouseClientError::QuotaExceeded&) const { return kQuotaExceededMessage; }
    std::string_view operator()(const LighthouseClientError::TimedOut&) const { return kTimedOutMessage; }
    std::string_view operator()(const LighthouseClientError::Offline&) const { return kOfflineMessage; }
    std::string_view operator()(const LighthouseClientError::ResponseTooLarge&) const {
        return kResponseTooLargeMessage;
    }
};

// Only these two cases carry a status, so "%d" in the template of another case would be shown
// unreplaced.
std::optional<std::int64_t> statusOf(const LighthouseClientError::Case& value) {
    if (auto* rejected = std::get_if<LighthouseClientError::KeyRejected>(&value)) return rejected->status;
    if (auto* failure = std::get_if<LighthouseClientError::ProviderFailure>(&value)) return failure->status;
    return std::nullopt;
}

std::string filledIn(std::string text, std::optional<std::int64_t> status) {
    if (!status) return text;
    // Room for any 64-bit value, which takes at most 20 characters with its sign, so the
    // conversion cannot run out of space.
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, *status).ptr;
    // Replaces every placeholder and resumes the search after the inserted digits, so those are
    // not scanned again. With 403, "(HTTP %d)" becomes "(HTTP 403)" and the next search starts
    // three characters further on.
    for (auto at = text.find(kStatusPlaceholder); at != std::string::npos;
         at = text.find(kStatusPlaceholder, at + static_cast<std::size_t>(end - digits))) {
        text.replace(at, kStatusPlaceholder.size(), digits, static_cast<std::size_t>(end - digits));
    }
    return text;
}

std::string describe(const LighthouseClientError::Case& value, const InterfaceTextLookup& lookup) {
    std::string english(std::visit(MessageTemplate{}, value));
    // Without a lookup the English text is used directly, which is how the constructor gets its
    // description.
    return filledIn(lookup ? lookup(english) : std::move(english), statusOf(value));
}

// Passes null through and answers null for anything but an object, so a missing level in the body
// needs no test of its own. The result points into the given value and is valid only as long as
// that is.
const JSONValue::Map* objectMembers(const JSONValue* value) {
    if (!value) return nullptr;
    auto* object = std::get_if<JSONValue::Object>(&value->value);
    return object ? &object->members : nullptr;
}

// The entries of a list made only of objects; nothing when the value is missing or anything else.
std::vector<const JSONValue::Map*> objectList(const JSONValue* value) {
    std::vector<const JSONValue::Map*> entries;
    auto* array = value ? std::get_if<JSONValue::Array>(&value->value) : nullptr;
    if (!array) return entries;
    for (const auto& element : array->elements) {
        auto* members = objectMembers(&element);
        if (!members) return {};
        entries.push_back(members);
    }
    return entries;
}

// Reasons of the API platform's error details first, then those of the legacy "errors" list.
std::vector<std::string_view> reasons(const JSONValue::Map& error) {
    // The views point into the parsed body, so they must not outlive the document that keyProblem
    // holds.
    std::vector<std::string_view> found;
    for (const auto* detail : objectList(error.find("details"))) {
        const auto* type = stringMember(*detail, "@type");
        const auto* domain = stringMember(*detail, "domain");
        const auto* reason = stringMember(*detail, "reason");
        // A detail counts only when both its type and its domain match, because a reason is
        // meaningful only within its domain.
        if (type && *type == kErrorInfoTypeURL && domain && *domain == kAPIPlatformDomain && reason) {
            found.push_back(*reason);
        }
    }
    // Entries of this list are taken by their reason alone, without a test of type or domain.
    for (const auto* entry : objectList(error.find("errors"))) {
        if (const auto* reason = stringMember(*entry, "reason")) found.push_back(*reason);
    }
    return found;
}

std::optional<PageSpeedKeyProblem> keyProblem(std::string_view body) {
    // A body that is not readable JSON, or has no "error" object, gives no problem, and the caller
    // falls back to the status.
    auto document = quiverbed::JSONReader::read(body);
    const auto* top = objectMembers(document ? &*document : nullptr);
    const auto* error = top ? objectMembers(top->find("error")) : nullptr;
    if (!error) return std::nullopt;
    // The order of the reasons decides, not that of the table. With SERVICE_DISABLED in the
    // details and keyInvalid in the legacy list, the result is apiDisabled, although the row for
    // keyInvalid stands earlier.
    for (std::string_view reason : reasons(*error)) {
        for (const auto& row : kKeyReasons) {
            if (row.reason == reason) return row.problem;
        }
    }
    return std::nullopt;
}

}  // namespace

// The description is built from value_, since the parameter has already been moved from. Members
// are initialised in the order of their declaration, so value_ has to stay declared before
// englishDescription_.
LighthouseClientError::LighthouseClientError(Case value)
    : value_(std::move(value)), englishDescription_(describe(value_, {})) {}

std::string LighthouseClientError::errorDescription(const InterfaceTextLookup& lookup) const {
    return describe(value_, lookup);
}

LighthouseClientError LighthouseClientError::ofFailedAnswer(std::int64_t status, std::string_view body) {
    // Decided by the status alone; the body of a 429 is not read.
    if (status == 429) return LighthouseClientError(LighthouseClientError::QuotaExceeded{});
    // Key reasons are looked for only under these statuses. A 403 without a known reason falls
    // through to ProviderFailure and gets the denied text, and a 500 does so without its body
    // being read.
    if (status == 400 || status == 401 || status == 403) {
        if (auto problem = keyProblem(body)) {
            return LighthouseClientError(LighthouseClientError::KeyRejected{status, *problem});
        }
    }
    return LighthouseClientError(LighthouseClientError::ProviderFailure{status});
}

// Rethrows the failure to find its type, so it must hold an exception. The result is a
// CancellationError or a LighthouseClientError, whatever the transport threw.
std::exception_ptr mappedTransportFailure(std::exception_ptr failure, bool cancelled) {
    const auto cancellation = [] { return std::make_exception_ptr(quiverbed::CancellationError()); };
    try {
        std::rethrow_exception(failure);
    } catch (const quiverbed::CancellationError&) {
        return cancellation();
    } catch (const LighthouseClientError&) {
        // Already one of the client's own cases, so it is kept as it is, even when a stop was
        // requested.
        return failure;
    } catch (const LighthouseTransportError& error) {
        // Tested before the code, because a stop can surface as an ordinary transfer error and
        // would otherwise be shown as a timeout or a lost connection.
        if (cancelled) return cancellation();
        switch (error.code) {
            case CURLE_OPERATION_TIMEDOUT:
                return std::make_exception_ptr(LighthouseClientError(LighthouseClientError::TimedOut{}));
            case CURLE_COULDNT_RESOLVE_HOST:
            case CURLE_COULDNT_CONNECT:
            case CURLE_SEND_ERROR:
            case CURLE_RECV_ERROR:
            case CURLE_GOT_NOTHING:
                return std::make_exception_ptr(LighthouseClientError(LighthouseClientError::Offline{}));
            // Other codes, among them the CURLE_OUT_OF_MEMORY that ServiceTransfer uses for
            // general failures, go on to the last return.
            default: break;
        }
    } catch (...) {
        if (cancelled) return cancellation();
    }
    // Reached by unlisted transfer codes and by exceptions of unknown type. Status 0 selects the
    // text about the connection that could not be completed.
    return std::make_exception_ptr(LighthouseClientError(LighthouseClientError::ProviderFailure{0}));
}

}  // namespace quiverleaf
