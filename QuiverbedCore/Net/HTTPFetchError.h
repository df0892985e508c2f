// The typed failure of a fetch, with its fixed message and the evidence it kept.
#pragma once

#include <exception>
#include <string>
#include <variant>

#include "QuiverbedCore/Model/Enumeration.h"
#include "QuiverbedCore/Model/SourceAndEvidenceRecords.h"
#include "QuiverbedCore/Model/Values.h"

namespace quiverbed {

// A fetch that failed. Every case met after the request went out carries the provenance at the moment of
// failure; the size and transport failures also carry the bytes received so far (never above maximumBytes).
class HTTPFetchError : public std::exception {
public:
    struct RedirectLimit {
        ResponseProvenance provenance;
        bool operator==(const RedirectLimit&) const = default;
    };
    struct UnsafeRedirect {
        ResponseProvenance provenance;
        bool operator==(const UnsafeRedirect&) const = default;
    };
    // A declared or received body above maximumBytes, or a response header line longer than the transport
    // accepts (about 100 KiB).
    struct ResponseTooLarge {
        ResponseProvenance provenance;
        Bytes retainedPrefix;
        bool operator==(const ResponseTooLarge&) const = default;
    };
    struct UnsupportedContentType {
        ResponseProvenance provenance;
        Bytes body;
        bool operator==(const UnsupportedContentType&) const = default;
    };
    struct UnsupportedEncoding {
        ResponseProvenance provenance;
        Bytes body;
        std::string encoding;  // the declared charset, lower-cased
        bool operator==(const UnsupportedEncoding&) const = default;
    };
    struct InvalidEncoding {
        ResponseProvenance provenance;
        Bytes body;
        std::string encoding;  // the declared charset, lower-cased, or "utf-8" when none was declared
        bool operator==(const InvalidEncoding&) const = default;
    };
    struct TransportFailure {
        ResponseProvenance provenance;
        Bytes retainedPrefix;
        std::string description;  // the transport library's own text, unchanged
        bool operator==(const TransportFailure&) const = default;
    };
    struct InvalidURL {
        bool operator==(const InvalidURL&) const = default;
    };
    struct InvalidLimits {
        bool operator==(const InvalidLimits&) const = default;
    };
    struct UnsafeRequestProfile {
        bool operator==(const UnsafeRequestProfile&) const = default;
    };
    struct InvalidResponse {
        bool operator==(const InvalidResponse&) const = default;
    };

    // Same order as the variant's alternatives: kind() is the alternative's index.
    QUIVERBED_NESTED_ENUM(Kind, redirectLimit, unsafeRedirect, responseTooLarge, unsupportedContentType,
                          unsupportedEncoding, invalidEncoding, transportFailure, invalidURL, invalidLimits,
                          unsafeRequestProfile, invalidResponse)

    using Case = std::variant<RedirectLimit, UnsafeRedirect, ResponseTooLarge, UnsupportedContentType,
                              UnsupportedEncoding, InvalidEncoding, TransportFailure, InvalidURL, InvalidLimits,
                              UnsafeRequestProfile, InvalidResponse>;

    explicit HTTPFetchError(Case value);

    const Case& value() const { return value_; }
    Kind kind() const { return static_cast<Kind>(value_.index()); }

    // The fixed, human-readable message of the case (with its payload where the case names one).
    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

    // The provenance carried by the case; null for the cases raised before anything was sent.
    const ResponseProvenance* provenance() const;

    bool operator==(const HTTPFetchError& other) const { return value_ == other.value_; }

private:
    Case value_;
    std::string message_;
};

}  // namespace quiverbed
