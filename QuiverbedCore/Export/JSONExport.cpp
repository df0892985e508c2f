#include "QuiverbedCore/Export/JSONExport.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>

#include "QuiverbedCore/Review/ExportedHeaders.h"
#include "QuiverbedCore/JSON/JSONCoding.h"
#include "QuiverbedCore/Model/Timestamp.h"

namespace quiverbed {
namespace {

constexpr char kSourceWarning[] =
    "This export contains captured page source. Review it for private or sensitive content before sharing.";

// Pretty text with sorted keys; a deep page's child paths on one line each, so that the text grows with the page's
// elements and their depth, not with a line per step of every path.
constexpr bool kPretty = true;
constexpr bool kNumberListsOnOneLine = true;

// A snapshot member written as it is, without copying it into the export document.
template <class T>
struct Unchanged {
    const T* value;
};

// Where each response header's evidence points once the headers are shortened to the exported ones.
using HeaderIndexMap = std::vector<std::optional<std::int64_t>>;

// Records written with their response-header evidence renumbered. Only a record that has such evidence is
// copied, one at a time: a page with a finding or diagnostic per element would otherwise be copied whole.
template <class T>
struct Renumbered {
    const std::vector<T>* records;
    const HeaderIndexMap* headerIndexMap;
};

// The snapshot's images, each written without its inline SVG markup unless the source is asked for.
struct ExportImages {
    const std::vector<ImageOccurrence>* images;
    bool includeSource;
};

struct ExportProfile {
    std::string name;
    std::vector<HTTPHeader> additionalHeaders;
    QUIVERBED_FIELDS(ExportProfile, name, additionalHeaders)
};

struct ExportRedirect {
    std::string from;
    std::string to;
    std::int64_t status = 0;
    std::vector<HTTPHeader> headers;
    QUIVERBED_FIELDS(ExportRedirect, from, to, status, headers)
};

struct ExportProvenance {
    ResponseProvenance::Origin origin = ResponseProvenance::Origin::http;
    std::string requestedURL;
    std::string finalURL;
    Timestamp fetchedAt;
    ExportProfile profile;
    std::optional<std::int64_t> status;
    std::vector<HTTPHeader> headers;
    std::vector<ExportRedirect> redirects;
    std::optional<std::string> contentType;
    std::optional<RenderingObservation> rendering;
    QUIVERBED_FIELDS(ExportProvenance, origin, requestedURL, finalURL, fetchedAt, profile, status, headers, redirects,
                     contentType, rendering)
};

// What a capture carries from its original: the response as the provenance is written, and the records read from
// it, their response-header evidence renumbered to its kept headers.
struct ExportOriginalResponse {
    ExportProvenance provenance;
    Renumbered<PolicyEvidence> policy;
    Renumbered<Finding> findings;
    QUIVERBED_FIELDS(ExportOriginalResponse, provenance, policy, findings)
};

struct ExportDocument {
    std::int64_t version = 0;
    ExportProvenance provenance;
    std::optional<Unchanged<SourceCapture>> source;
    std::optional<std::string> sourceWarning;
    Renumbered<Diagnostic> diagnostics;
    Unchanged<std::vector<Coverage>> coverage;
    Unchanged<std::vector<ContentBlock>> blocks;
    Unchanged<std::vector<HeadingEntry>> headings;
    std::optional<Unchanged<ContentSelection>> mainContent;
    Unchanged<std::vector<LinkOccurrence>> links;
    ExportImages images;
    Unchanged<std::vector<MetadataOccurrence>> metadata;
    std::optional<ExportOriginalResponse> originalResponse;  // a capture's only
    std::optional<SiteTechnologyReport> siteTechnology;
    Unchanged<std::vector<StructuredDataBlock>> structuredData;
    std::optional<Unchanged<SchemaValidationReport>> schemaValidation;
    Unchanged<std::vector<SchemaFormatOccurrence>> schemaFormats;
    Renumbered<PolicyEvidence> policy;
    Renumbered<Finding> findings;
    QUIVERBED_FIELDS(ExportDocument, version, provenance, source, sourceWarning, diagnostics, coverage, blocks,
                     headings, mainContent, links, images, metadata, originalResponse, siteTechnology, structuredData,
                     schemaValidation, schemaFormats, policy, findings)
};

// Response-header evidence follows its header into the shortened list; evidence of a dropped header
// points at the whole document instead.
void renumber(std::vector<EvidenceReference>& evidence, const HeaderIndexMap& headerIndexMap) {
    for (auto& reference : evidence) {
        const auto* header = std::get_if<EvidenceReference::ResponseHeader>(&reference.value);
        if (!header) continue;
        const bool kept = header->index >= 0 && static_cast<std::uint64_t>(header->index) < headerIndexMap.size() &&
                          headerIndexMap[static_cast<std::size_t>(header->index)];
        reference = kept ? EvidenceReference::responseHeader(*headerIndexMap[static_cast<std::size_t>(header->index)])
                         : EvidenceReference::document();
    }
}

bool hasResponseHeaderEvidence(const std::vector<EvidenceReference>& evidence) {
    return std::any_of(evidence.begin(), evidence.end(), [](const EvidenceReference& reference) {
        return std::holds_alternative<EvidenceReference::ResponseHeader>(reference.value);
    });
}

}  // namespace

template <class T>
struct JSONCoder<Unchanged<T>> {
    template <class Sink>
    static void write(Sink& sink, const Unchanged<T>& member) {
        writeJSONValue(sink, *member.value);
    }
};

template <class T>
struct JSONCoder<Renumbered<T>> {
    template <class Sink>
    static void write(Sink& sink, const Renumbered<T>& member) {
        sink.beginArray();
        for (const T& record : *member.records) {
            if (!hasResponseHeaderEvidence(record.evidence)) {
                writeJSONValue(sink, record);
                continue;
            }
            T renumbered = record;
            renumber(renumbered.evidence, *member.headerIndexMap);
            writeJSONValue(sink, renumbered);
        }
        sink.endArray();
    }
};

template <>
struct JSONCoder<ExportImages> {
    template <class Sink>
    static void write(Sink& sink, const ExportImages& exported) {
        sink.beginArray();
        for (const auto& image : *exported.images) {
            if (exported.includeSource || !image.inlineSVG) {
                writeJSONValue(sink, image);
            } else {
                ImageOccurrence withoutMarkup = image;
                withoutMarkup.inlineSVG.reset();
                writeJSONValue(sink, withoutMarkup);
            }
        }
        sink.endArray();
    }
};

namespace {

// The provenance as exported: only the allow-listed headers, and the map from each response header's position to
// its kept one, filled here.
ExportProvenance exportProvenance(const ResponseProvenance& provenance, HeaderIndexMap& headerIndexMap) {
    headerIndexMap.assign(provenance.headers.size(), std::nullopt);
    std::vector<HTTPHeader> keptHeaders;
    for (std::size_t i = 0; i < provenance.headers.size(); ++i) {
        if (!isExportedHeaderName(provenance.headers[i].name)) continue;
        headerIndexMap[i] = static_cast<std::int64_t>(keptHeaders.size());
        keptHeaders.push_back(provenance.headers[i]);
    }

    ExportProvenance exported;
    exported.origin = provenance.origin;
    exported.requestedURL = provenance.requestedURL;
    exported.finalURL = provenance.finalURL;
    exported.fetchedAt = provenance.fetchedAt;
    exported.profile = {provenance.profile.name, exportedHeaders(provenance.profile.additionalHeaders)};
    exported.status = provenance.status;
    exported.headers = std::move(keptHeaders);
    for (const auto& hop : provenance.redirects) {
        exported.redirects.push_back({hop.from, hop.to, hop.status, exportedHeaders(hop.headers)});
    }
    exported.contentType = provenance.contentType;
    exported.rendering = provenance.rendering;
    return exported;
}

// The maps are filled here and must outlive the document, which points into them, into the snapshot and into the
// original response.
ExportDocument exportDocument(const PageSnapshot& snapshot, bool includeSource, const OriginalResponse* original,
                              HeaderIndexMap& headerIndexMap, HeaderIndexMap& originalHeaderIndexMap) {
    ExportDocument document;
    document.version = snapshot.version;
    document.provenance = exportProvenance(snapshot.provenance, headerIndexMap);
    if (original) {
        document.originalResponse =
            ExportOriginalResponse{exportProvenance(original->provenance, originalHeaderIndexMap),
                                   {&original->policy, &originalHeaderIndexMap},
                                   {&original->findings, &originalHeaderIndexMap}};
    }

    if (includeSource) {
        document.source = Unchanged<SourceCapture>{&*snapshot.source};
        document.sourceWarning = std::string(kSourceWarning);
    }

    document.diagnostics = {&snapshot.diagnostics, &headerIndexMap};
    document.coverage = {&snapshot.coverage};
    document.blocks = {&snapshot.blocks};
    document.headings = {&snapshot.headings};
    if (snapshot.mainContent) document.mainContent = Unchanged<ContentSelection>{&*snapshot.mainContent};
    document.links = {&snapshot.links};
    document.images = {&snapshot.images, includeSource};
    document.metadata = {&snapshot.metadata};
    document.siteTechnology = snapshot.siteTechnology;
    document.structuredData = {&snapshot.structuredData};
    if (snapshot.schemaValidation) {
        document.schemaValidation = Unchanged<SchemaValidationReport>{&*snapshot.schemaValidation};
    }
    document.schemaFormats = {&snapshot.schemaFormats};
    document.policy = {&snapshot.policy, &headerIndexMap};
    document.findings = {&snapshot.findings, &headerIndexMap};

    if (document.siteTechnology) {
        for (auto& detection : document.siteTechnology->detections) renumber(detection.evidence, headerIndexMap);
    }
    return document;
}
// Every export is made from one document, whatever it is written into.
template <class Write>
void withExportDocument(const PageSnapshot& snapshot, bool includeSource, const OriginalResponse* original,
                        Write write) {
    HeaderIndexMap headerIndexMap, originalHeaderIndexMap;
    write(exportDocument(snapshot, includeSource, OriginalResponse::carriedBy(snapshot, original), headerIndexMap,
                         originalHeaderIndexMap));
}

// The document written once into a buffer of exactly its length, measured first.
template <class Buffer>
Buffer measuredText(const ExportDocument& document) {
    JSONTextLength length;
    BasicJSONWriter<JSONTextLength> measure(length, kPretty, kNumberListsOnOneLine);
    writeJSONValue(measure, document);
    Buffer text(length.bytes, {});
    auto* data = reinterpret_cast<std::uint8_t*>(text.data());
    JSONFixedBuffer buffer{data, data + text.size()};
    BasicJSONWriter<JSONFixedBuffer> writer(buffer, kPretty, kNumberListsOnOneLine);
    writeJSONValue(writer, document);
    buffer.finish();
    return text;
}

}  // namespace

namespace SnapshotExporter {

Bytes json(const PageSnapshot& snapshot, bool includeSource, const OriginalResponse* original) {
    Bytes bytes;
    withExportDocument(snapshot, includeSource, original,
                       [&](const ExportDocument& document) { bytes = measuredText<Bytes>(document); });
    return bytes;
}

std::string jsonText(const PageSnapshot& snapshot, bool includeSource, const OriginalResponse* original) {
    std::string text;
    withExportDocument(snapshot, includeSource, original,
                       [&](const ExportDocument& document) { text = measuredText<std::string>(document); });
    return text;
}

void streamJSON(const PageSnapshot& snapshot, bool includeSource, const OriginalResponse* original,
                const std::function<void(std::string_view)>& write) {
    withExportDocument(snapshot, includeSource, original, [&](const ExportDocument& document) {
        JSONPartOutput output{write, {}};
        output.part.reserve(JSONPartOutput::kPartBytes);
        BasicJSONWriter<JSONPartOutput> writer(output, kPretty, kNumberListsOnOneLine);
        writeJSONValue(writer, document);
        output.finish();
    });
}

std::vector<HTTPHeader> filteredHeaders(const std::vector<HTTPHeader>& headers) { return exportedHeaders(headers); }

}  // namespace SnapshotExporter
}  // namespace quiverbed
