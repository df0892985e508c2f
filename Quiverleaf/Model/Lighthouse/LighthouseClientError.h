// Every way a PageSpeed audit can fail, with the message the user reads; the only other outcome of an audit
// is cancellation (quiverbed::CancellationError), which never becomes one of these.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "QuiverbedCore/Model/Enumeration.h"

namespace quiverleaf {

// Why the service refused the API key.
QUIVERBED_ENUM(PageSpeedKeyProblem, invalid, restricted, websiteRestriction, ipRestriction, apiDisabled)

// Turns an English interface text, its own key, into the text of the interface language.
using InterfaceTextLookup = std::function<std::string(const std::string& englishText)>;

class LighthouseClientError : public std::exception {
public:
    struct KeyRejected {
        std::int64_t status;  // 400, 401 or 403
        PageSpeedKeyProblem problem;
        bool operator==(const KeyRejected&) const = default;
    };
    struct ProviderFailure {
        std::int64_t status;  // 0 when no HTTP answer was obtained
        bool operator==(const ProviderFailure&) const = default;
    };
    struct UnsafeURL {
        bool operator==(const UnsafeURL&) const = default;
    };
    struct InvalidAPIEndpoint {
        bool operator==(const InvalidAPIEndpoint&) const = default;
    };
    struct InvalidReport {
        bool operator==(const InvalidReport&) const = default;
    };
    struct RuntimeError {
        bool operator==(const RuntimeError&) const = default;
    };
    struct QuotaExceeded {
        bool operator==(const QuotaExceeded&) const = default;
    };
    struct TimedOut {
        bool operator==(const TimedOut&) const = default;
    };
    struct Offline {
        bool operator==(const Offline&) const = default;
    };
    struct ResponseTooLarge {
        bool operator==(const ResponseTooLarge&) const = default;
    };

    // Same order as the variant's alternatives: kind() is the alternative's index.
    QUIVERBED_NESTED_ENUM(Kind, keyRejected, providerFailure, unsafeURL, invalidAPIEndpoint, invalidReport,
                          runtimeError, quotaExceeded, timedOut, offline, responseTooLarge)

    using Case = std::variant<KeyRejected, ProviderFailure, UnsafeURL, InvalidAPIEndpoint, InvalidReport,
                              RuntimeError, QuotaExceeded, TimedOut, Offline, ResponseTooLarge>;

    explicit LighthouseClientError(Case value);

    // The error for a failed answer (any status but 200), from its status and, for 400, 401 and 403, the
    // reasons its error body gives. Nothing of the body is kept or shown.
    static LighthouseClientError ofFailedAnswer(std::int64_t status, std::string_view body);

    const Case& value() const { return value_; }
    Kind kind() const { return static_cast<Kind>(value_.index()); }

    // The message: its English text looked up first, then any "%d" filled with the status, so a translation
    // keeps its placeholder. Without a lookup the English text is used.
    std::string errorDescription(const InterfaceTextLookup& lookup = {}) const;
    // The English message.
    const char* what() const noexcept override { return englishDescription_.c_str(); }

    bool operator==(const LighthouseClientError& other) const { return value_ == other.value_; }

private:
    Case value_;
    std::string englishDescription_;
};

// A failure of the network transfer itself, before any HTTP answer was complete: the transport library's
// result code (a CURLcode), nothing of the request or its URL, which may carry the API key.
class LighthouseTransportError : public std::exception {
public:
    explicit LighthouseTransportError(int code) : code(code) {}
    const char* what() const noexcept override { return "The PageSpeed transfer failed."; }

    int code;
};

// What an audit fails with when its transport raised `failure`: a cancellation error when the transport was
// cancelled, a client error the transport raised itself unchanged (even after a cancellation), else a
// cancellation error when the audit was cancelled meanwhile, or the client error for the transport failure.
std::exception_ptr mappedTransportFailure(std::exception_ptr failure, bool cancelled);

}  // namespace quiverleaf
