// The Schema.org vocabulary: which terms are classes and properties, their parents, domains, replacements
// and retirement, read once per process from the shipped JSON-LD release.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "QuiverbedCore/Model/JSONValue.h"

namespace quiverbed {

struct SchemaVocabulary {
    struct Term {
        bool isClass = false;                   // typed rdfs:Class
        bool isProperty = false;                // typed rdf:Property
        std::set<std::string> parents;          // direct rdfs:subClassOf references
        std::set<std::string> domains;          // schema:domainIncludes references
        std::vector<std::string> supersededBy;  // sorted
        bool attic = false;                     // part of Schema.org's retired section
    };

    // The file shipped with the library, its folder under the data folder, and the environment variable naming a
    // directory that holds it instead (for tests).
    static constexpr std::string_view kResourceName = "schemaorg-30.0.jsonld";
    static constexpr std::string_view kResourceFolder = "quiverbed";
    static constexpr const char* kResourcesDirectoryVariable = "QUIVERBED_RESOURCES_DIR";
    // Schema.org publishes its retired terms under this host.
    static constexpr std::string_view kAtticHost = "attic.schema.org";

    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    // Keyed by local name: "Person", not "schema:Person".
    std::unordered_map<std::string, Term, TextHash, std::equal_to<>> terms;

    // The term with exactly this local name (case-sensitive), or null.
    const Term* term(std::string_view localName) const;
    bool isClass(std::string_view localName) const;
    bool isProperty(std::string_view localName) const;

    // The vocabulary a JSON-LD release describes; nothing when the text is not JSON, lacks a "@graph" of
    // objects, or fails the check that "Person" is a class and "name" a property.
    static std::optional<SchemaVocabulary> fromJSONLD(std::string_view text);
    static std::optional<SchemaVocabulary> fromJSON(const JSONValue& document);

    // Where the shipped file is looked for, first match wins: the directory the environment variable names
    // (and only there, when it is set); else share/quiverbed of the running program's installation or build tree
    // (InstallationLayout). Nothing when no candidate exists.
    static std::optional<std::filesystem::path> resourcePath();

    // The process-wide vocabulary, loaded on the first call by exactly one caller while concurrent first
    // callers wait. Null when it is unavailable; a failed load is never retried.
    static const SchemaVocabulary* shared();
    // The file the shared vocabulary was read from, when it loaded.
    static std::optional<std::filesystem::path> sharedSource();
};

}  // namespace quiverbed
