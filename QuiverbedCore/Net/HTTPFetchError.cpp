/*
 * Turns a failure case into its readable text and finds the evidence the case carries. The
 * constructor stores the case and visits it once with a function object to build the text, which
 * stays beside the case so that what() can return a pointer into it. The provenance lookup is a
 * second visit, settled at compile time by whether the payload type has such a member.
 */
#include "QuiverbedCore/Net/HTTPFetchError.h"

#include <string_view>
#include <utility>

namespace quiverbed {
namespace {

constexpr std::string_view kRedirectLimitMessage = "The response exceeded the redirect limit.";
constexpr std::string_view kUnsafeRedirectMessage = "The redirect destination is unsupported or contains credentials.";
constexpr std::string_view kResponseTooLargeMessage =
    "The response exceeded the size limit. A bounded prefix was retained as error evidence.";
// Prefixes end in a space because the payload is appended directly after them.
constexpr std::string_view kUnsupportedContentTypePrefix = "Unsupported response type: ";
constexpr std::string_view kMissingContentType = "missing Content-Type";
constexpr std::string_view kUnsupportedEncodingPrefix = "The declared character encoding is unsupported: ";
constexpr std::string_view kInvalidEncodingPrefix = "The response could not be decoded as ";
constexpr std::string_view kTransportFailurePrefix = "The request failed: ";
constexpr std::string_view kInvalidURLMessage = "Enter an HTTP or HTTPS URL without credentials.";
constexpr std::string_view kInvalidLimitsMessage = "The request limits are invalid.";
constexpr std::string_view kUnsafeRequestProfileMessage =
    "This request profile contains an unsupported or unsafe header.";
constexpr std::string_view kInvalidResponseMessage = "The server did not return an HTTP response.";

std::string joined(std::string_view a, std::string_view b, std::string_view c = {}) {
    std::string text;
    text.reserve(a.size() + b.size() + c.size());
    text.append(a).append(b).append(c);
    return text;
}

// std::visit needs an overload for each alternative, so a case added to the variant without one
// here does not compile.
struct MessageOf {
    std::string operator()(const HTTPFetchError::RedirectLimit&) const { return std::string(kRedirectLimitMessage); }
    std::string operator()(const HTTPFetchError::UnsafeRedirect&) const { return std::string(kUnsafeRedirectMessage); }
    std::string operator()(const HTTPFetchError::ResponseTooLarge&) const {
        return std::string(kResponseTooLargeMessage);
    }
    // Shows the stored header value, not the parsed media type: "text/css; charset=utf-8" gives
    // "Unsupported response type: text/css; charset=utf-8.", and an absent header gives
    // "Unsupported response type: missing Content-Type."
    std::string operator()(const HTTPFetchError::UnsupportedContentType& e) const {
        return joined(kUnsupportedContentTypePrefix,
                      e.provenance.contentType ? std::string_view(*e.provenance.contentType) : kMissingContentType,
                      ".");
    }
    std::string operator()(const HTTPFetchError::UnsupportedEncoding& e) const {
        return joined(kUnsupportedEncodingPrefix, e.encoding, ".");
    }
    std::string operator()(const HTTPFetchError::InvalidEncoding& e) const {
        return joined(kInvalidEncodingPrefix, e.encoding, ".");
    }
    // The description closes the message as it stands; no full stop is added, unlike the other
    // messages with a payload.
    std::string operator()(const HTTPFetchError::TransportFailure& e) const {
        return joined(kTransportFailurePrefix, e.description);
    }
    std::string operator()(const HTTPFetchError::InvalidURL&) const { return std::string(kInvalidURLMessage); }
    std::string operator()(const HTTPFetchError::InvalidLimits&) const { return std::string(kInvalidLimitsMessage); }
    std::string operator()(const HTTPFetchError::UnsafeRequestProfile&) const {
        return std::string(kUnsafeRequestProfileMessage);
    }
    std::string operator()(const HTTPFetchError::InvalidResponse&) const {
        return std::string(kInvalidResponseMessage);
    }
};

}  // namespace

// The message is built from value_, not from the moved-from parameter, which works only while
// value_ is declared before message_ in the class.
HTTPFetchError::HTTPFetchError(Case value) : value_(std::move(value)), message_(std::visit(MessageOf{}, value_)) {}

// The pointer leads into this error's own value_, so it must not outlive the error.
// InvalidResponse has no provenance member either and gives null.
const ResponseProvenance* HTTPFetchError::provenance() const {
    return std::visit(
        [](const auto& payload) -> const ResponseProvenance* {
            if constexpr (requires { payload.provenance; }) {
                return &payload.provenance;
            } else {
                return nullptr;
            }
        },
        value_);
}

}  // namespace quiverbed
