// Where an analysed page came from, and what every observation points back to.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "QuiverbedCore/Model/ChildPath.h"
#include "QuiverbedCore/Model/Enumeration.h"
#include "QuiverbedCore/Model/Record.h"
#include "QuiverbedCore/Model/Values.h"

namespace quiverbed {

struct SourceCapture {
    QUIVERBED_NESTED_ENUM(Completeness, complete, truncated)

    Bytes bytes;
    std::string decodedHTML;
    std::string encoding;  // lower case, e.g. "utf-8"
    Completeness completeness = Completeness::complete;

    // Markup held as text: its UTF-8 bytes, "utf-8", complete.
    static SourceCapture fromHTML(std::string html);

    QUIVERBED_FIELDS(SourceCapture, bytes, decodedHTML, encoding, completeness)
    bool operator==(const SourceCapture&) const = default;
};

struct HTTPHeader {
    std::string name;
    std::string value;

    QUIVERBED_FIELDS(HTTPHeader, name, value)
    bool operator==(const HTTPHeader&) const = default;
};

struct RequestProfile {
    std::string name;
    std::string userAgent;  // empty when no request was made
    std::vector<HTTPHeader> additionalHeaders;

    QUIVERBED_FIELDS(RequestProfile, name, userAgent, additionalHeaders)
    bool operator==(const RequestProfile&) const = default;
};

struct RedirectHop {
    AbsoluteURL from;
    AbsoluteURL to;
    std::int64_t status = 0;
    std::vector<HTTPHeader> headers;

    QUIVERBED_FIELDS(RedirectHop, from, to, status, headers)
    bool operator==(const RedirectHop&) const = default;
};

struct RenderingObservation {
    std::string engine;
    std::int64_t viewportWidth = 0;
    std::int64_t viewportHeight = 0;
    bool javaScriptEnabled = false;
    std::string waitPolicy;
    std::string session;
    std::vector<std::string> limitations;

    QUIVERBED_FIELDS(RenderingObservation, engine, viewportWidth, viewportHeight, javaScriptEnabled, waitPolicy,
                     session, limitations)
    bool operator==(const RenderingObservation&) const = default;
};

struct ResponseProvenance {
    QUIVERBED_NESTED_ENUM(Origin, http, localFixture, webKitDOM)

    Origin origin = Origin::http;
    AbsoluteURL requestedURL;
    AbsoluteURL finalURL;
    Timestamp fetchedAt;
    RequestProfile profile;
    std::optional<std::int64_t> status;
    std::vector<HTTPHeader> headers;
    std::vector<RedirectHop> redirects;
    std::optional<std::string> contentType;
    std::optional<RenderingObservation> rendering;  // only the rendered-DOM capture sets it

    ResponseProvenance() = default;
    // Every field but `rendering`, which starts absent.
    ResponseProvenance(Origin origin, AbsoluteURL requestedURL, AbsoluteURL finalURL, Timestamp fetchedAt,
                       RequestProfile profile, std::optional<std::int64_t> status, std::vector<HTTPHeader> headers,
                       std::vector<RedirectHop> redirects, std::optional<std::string> contentType)
        : origin(origin),
          requestedURL(std::move(requestedURL)),
          finalURL(std::move(finalURL)),
          fetchedAt(fetchedAt),
          profile(std::move(profile)),
          status(status),
          headers(std::move(headers)),
          redirects(std::move(redirects)),
          contentType(std::move(contentType)) {}

    QUIVERBED_FIELDS(ResponseProvenance, origin, requestedURL, finalURL, fetchedAt, profile, status, headers,
                     redirects, contentType, rendering)
    bool operator==(const ResponseProvenance&) const = default;
};

// Points from an observation to the document, a parsed node, a response header, a redirect or a policy document.
struct EvidenceReference {
    struct Document {
        QUIVERBED_CASE(Document, "document")
        bool operator==(const Document&) const = default;
    };
    struct DOM {
        std::string nodeID;
        ChildPath childPath;
        QUIVERBED_CASE(DOM, "dom", nodeID, childPath)
        bool operator==(const DOM&) const = default;
    };
    // An index is only a position in the same snapshot's provenance; readers treat one out of range as unavailable.
    struct ResponseHeader {
        std::int64_t index;
        QUIVERBED_CASE(ResponseHeader, "responseHeader", index)
        bool operator==(const ResponseHeader&) const = default;
    };
    struct Redirect {
        std::int64_t index;
        QUIVERBED_CASE(Redirect, "redirect", index)
        bool operator==(const Redirect&) const = default;
    };
    struct PolicyDocument {
        AbsoluteURL url;
        Timestamp fetchedAt;
        QUIVERBED_CASE(PolicyDocument, "policyDocument", url, fetchedAt)
        bool operator==(const PolicyDocument&) const = default;
    };

    std::variant<Document, DOM, ResponseHeader, Redirect, PolicyDocument> value;

    static EvidenceReference document() { return {Document{}}; }
    // Every block, run, link and image of a page takes one: the id is copied once, straight from the node.
    static EvidenceReference dom(std::string_view nodeID, const ChildPath& childPath) {
        return {DOM{std::string(nodeID), childPath}};
    }
    static EvidenceReference responseHeader(std::int64_t index) { return {ResponseHeader{index}}; }
    static EvidenceReference redirect(std::int64_t index) { return {Redirect{index}}; }
    static EvidenceReference policyDocument(AbsoluteURL url, Timestamp fetchedAt) {
        return {PolicyDocument{std::move(url), fetchedAt}};
    }

    bool operator==(const EvidenceReference&) const = default;
};

struct Diagnostic {
    QUIVERBED_NESTED_ENUM(Severity, information, warning, error)

    std::string code;  // dotted lower-case, e.g. "html.recovered-dom"
    Severity severity = Severity::information;
    std::string message;
    std::vector<EvidenceReference> evidence;

    QUIVERBED_FIELDS(Diagnostic, code, severity, message, evidence)
    bool operator==(const Diagnostic&) const = default;
};

// Declaration order is the order of a snapshot's coverage rows.
QUIVERBED_ENUM(Capability, htmlDOM, semanticContent, links, images, metadata, jsonLD, microdata, rdfa, robotsPolicy,
               indexingDirectives, observedHTTP, verifiedProviderAccess, schemaVocabulary, richResultEligibility,
               computedVisibility, javascriptRendering)

struct Coverage {
    QUIVERBED_NESTED_ENUM(State, complete, partial, notImplemented, unavailable, notApplicable)

    Capability capability = Capability::htmlDOM;
    State state = State::notImplemented;
    std::vector<std::string> limitations;

    QUIVERBED_FIELDS(Coverage, capability, state, limitations)
    bool operator==(const Coverage&) const = default;
};

}  // namespace quiverbed

// Agrees with equality: the case's position, then the payload fields, a list as its count and then its elements.
template <>
struct std::hash<quiverbed::EvidenceReference> {
    std::size_t operator()(const quiverbed::EvidenceReference& reference) const noexcept;
};
