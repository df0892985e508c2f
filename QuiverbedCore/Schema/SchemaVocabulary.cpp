/*
 * Builds a table from local names to terms out of JSON-LD text and keeps one copy for the whole
 * process. fromJSONLD parses the text and hands the document to fromJSON, which refuses it
 * outright if the shape is wrong and otherwise turns each "schema:" node into a Term through
 * references and types. For the shared copy, loadShared chains resourcePath, readFile and
 * fromJSONLD, and an empty result from one of them ends the chain. sharedVocabulary keeps the
 * outcome, good or empty, in a function-local static that shared and sharedSource both read.
 */
#include "QuiverbedCore/Schema/SchemaVocabulary.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "QuiverbedCore/JSON/JSONReader.h"
#include "QuiverbedCore/System/InstallationLayout.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

namespace {

// These names are matched as literal text and the document's own "@context" is not consulted, so a
// file writing full IRIs instead of the "schema:" prefix yields no terms and is refused by
// fromJSON.
constexpr std::string_view kSchemaPrefix = "schema:";
constexpr std::string_view kClassType = "rdfs:Class";
constexpr std::string_view kPropertyType = "rdf:Property";
constexpr std::string_view kSubClassOf = "rdfs:subClassOf";
constexpr std::string_view kDomainIncludes = "schema:domainIncludes";
constexpr std::string_view kSupersededBy = "schema:supersededBy";
constexpr std::string_view kIsPartOf = "schema:isPartOf";

// The "@id" references in a member value: an object with a string "@id" gives one, arrays give their
// elements' references in order (arrays nest), anything else gives none. "schema:" is taken off.
std::vector<std::string> references(const JSONValue* value) {
    std::vector<std::string> found;
    std::vector<const JSONValue*> pending;
    if (value) pending.push_back(value);
    while (!pending.empty()) {
        const JSONValue* next = pending.back();
        pending.pop_back();
        if (auto array = valueAs<JSONValue::Array>(next)) {
            // Pushed back to front because the stack pops its last entry first: for [A, [B, C]]
            // the inner array is pushed, then A, so A is popped first and then B and C.
            for (auto element = array->elements.rbegin(); element != array->elements.rend(); ++element) {
                pending.push_back(&*element);
            }
        } else if (auto object = valueAs<JSONValue::Object>(next)) {
            if (auto id = valueAs<JSONValue::String>(object->members.find("@id"))) {
                std::string_view reference = id->text;
                if (reference.starts_with(kSchemaPrefix)) reference.remove_prefix(kSchemaPrefix.size());
                found.emplace_back(reference);
            }
        }
    }
    return found;
}

// A string is one type, an array of strings only is those types; any other shape gives none.
std::vector<std::string_view> types(const JSONValue* value) {
    if (auto string = valueAs<JSONValue::String>(value)) return {string->text};
    std::vector<std::string_view> found;
    if (auto array = valueAs<JSONValue::Array>(value)) {
        for (const auto& element : array->elements) {
            auto string = valueAs<JSONValue::String>(&element);
            // One element that is not a string voids the strings already collected as well.
            if (!string) return {};
            found.push_back(string->text);
        }
    }
    return found;
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return std::nullopt;
    return text;
}

// Both fields are set together or both are empty, so a source path means a vocabulary was read
// from it.
struct SharedVocabulary {
    std::optional<SchemaVocabulary> vocabulary;
    std::optional<std::filesystem::path> source;
};

SharedVocabulary loadShared() {
    // Whatever goes wrong, even running out of memory, leaves the vocabulary unavailable for good.
    try {
        auto path = SchemaVocabulary::resourcePath();
        if (!path) return {};
        auto text = readFile(*path);
        if (!text) return {};
        auto vocabulary = SchemaVocabulary::fromJSONLD(*text);
        if (!vocabulary) return {};
        return {std::move(vocabulary), std::move(path)};
    } catch (...) {
        return {};
    }
}

const SharedVocabulary& sharedVocabulary() {
    // C++ runs this initializer once, even under concurrent first calls. It counts as done only if
    // loadShared returns, which is why that function lets no exception out: one escaping here
    // would make the next call load again.
    static const SharedVocabulary shared = loadShared();
    return shared;
}

}  // namespace

const SchemaVocabulary::Term* SchemaVocabulary::term(std::string_view localName) const {
    // Looks up by string_view without building a std::string, which works because both TextHash
    // and std::equal_to<> are transparent.
    auto found = terms.find(localName);
    return found == terms.end() ? nullptr : &found->second;
}

bool SchemaVocabulary::isClass(std::string_view localName) const {
    auto found = term(localName);
    return found && found->isClass;
}

bool SchemaVocabulary::isProperty(std::string_view localName) const {
    auto found = term(localName);
    return found && found->isProperty;
}

std::optional<SchemaVocabulary> SchemaVocabulary::fromJSONLD(std::string_view text) {
    auto document = JSONReader::read(text);
    if (!document) return std::nullopt;
    return fromJSON(*document);
}

std::optional<SchemaVocabulary> SchemaVocabulary::fromJSON(const JSONValue& document) {
    auto top = valueAs<JSONValue::Object>(&document);
    if (!top) return std::nullopt;
    auto graph = valueAs<JSONValue::Array>(top->members.find("@graph"));
    if (!graph) return std::nullopt;
    // Checked before a term is built, so one stray element refuses the whole document, and
    // std::get in the loop below cannot throw.
    const bool allObjects = std::all_of(graph->elements.begin(), graph->elements.end(), [](const JSONValue& node) {
        return std::holds_alternative<JSONValue::Object>(node.value);
    });
    if (!allObjects) return std::nullopt;

    SchemaVocabulary vocabulary;
    vocabulary.terms.reserve(graph->elements.size());
    for (const JSONValue& element : graph->elements) {
        const JSONValue::Map& node = std::get<JSONValue::Object>(element.value).members;
        if (node.empty()) continue;
        auto id = valueAs<JSONValue::String>(node.find("@id"));
        if (!id || !std::string_view(id->text).starts_with(kSchemaPrefix)) continue;

        Term term;
        // The flags are independent and other types are ignored. A node typed as neither, such as
        // an enumeration member, still gets an entry: term finds it while isClass and isProperty
        // say no.
        for (std::string_view type : types(node.find("@type"))) {
            if (type == kClassType) term.isClass = true;
            if (type == kPropertyType) term.isProperty = true;
        }
        for (auto& parent : references(node.find(kSubClassOf))) term.parents.insert(std::move(parent));
        for (auto& domain : references(node.find(kDomainIncludes))) term.domains.insert(std::move(domain));
        term.supersededBy = references(node.find(kSupersededBy));
        sortNFC(term.supersededBy);
        const auto sections = references(node.find(kIsPartOf));
        // Searched as a substring because a section reference outside the "schema:" prefix is kept
        // whole, scheme included.
        term.attic = std::any_of(sections.begin(), sections.end(), [](const std::string& section) {
            return section.find(kAtticHost) != std::string::npos;
        });
        // "schema:Person" is stored as "Person". If two nodes share an "@id", the later one
        // replaces the earlier entirely; their parents and domains are not merged.
        vocabulary.terms.insert_or_assign(id->text.substr(kSchemaPrefix.size()), std::move(term));
    }

    // A file that parses but describes something else would make ordinary terms look unknown, so
    // two basic ones must be present in their proper roles.
    if (vocabulary.terms.empty() || !vocabulary.isClass("Person") || !vocabulary.isProperty("name")) {
        return std::nullopt;
    }
    return vocabulary;
}

std::optional<std::filesystem::path> SchemaVocabulary::resourcePath() {
    namespace fs = std::filesystem;
    std::error_code error;
    const char* directory = std::getenv(kResourcesDirectoryVariable);
    // An empty variable counts as unset. A set one that leads to no regular file gives nothing,
    // without falling back to the installation.
    if (directory && *directory) {
        fs::path candidate = fs::path(directory) / kResourceName;
        if (fs::is_regular_file(candidate, error)) return candidate;
        return std::nullopt;
    }
    auto found = InstallationLayout::find(InstallationLayout::dataFolder() / kResourceFolder / kResourceName);
    // The error_code overload makes a file system error count as "not a file" instead of throwing.
    if (found && fs::is_regular_file(*found, error)) return found;
    return std::nullopt;
}

const SchemaVocabulary* SchemaVocabulary::shared() {
    // The pointer leads into the static object, so callers may keep it without owning it.
    const auto& shared = sharedVocabulary();
    return shared.vocabulary ? &*shared.vocabulary : nullptr;
}

std::optional<std::filesystem::path> SchemaVocabulary::sharedSource() { return sharedVocabulary().source; }

}  // namespace quiverbed
