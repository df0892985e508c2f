// The active JSON-LD context with which a block's member names and types are read: a bounded subset of
// JSON-LD context processing that never fetches anything and marks what it leaves out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "QuiverbedCore/Model/JSONValue.h"
#include "QuiverbedCore/Model/Values.h"

namespace quiverbed {

// The limitation both the presentation and the validator record when context expansion runs out of budget.
inline constexpr std::string_view kContextBudgetReached =
    "Context traversal budget reached; dependent terms were skipped.";

struct SchemaContext {
    struct Binding {
        // An absolute IRI, a blank-node identifier or a keyword; absent for a term mapped to nothing or whose
        // definition is unusable.
        std::optional<std::string> iri;
        bool prefix = false;      // may prefix a compact IRI written prefix:suffix
        bool skipValues = false;  // the values of members named by this term are not interpreted
    };

    class ChangeLog;

    // Chains of bindings and nested context arrays are followed this far and no further.
    static constexpr std::int64_t kMaximumNestingDepth = 63;
    static constexpr std::size_t kMaximumExpansionChain = 63;
    // Hostile contexts can chain prefixes into ever longer IRIs, and every member of every node is expanded.
    // An expansion that comes out longer than the term as written plus this gives nothing (a term is never
    // refused for its own length), a binding's IRI is never longer than this, and once the IRIs one
    // application stores exceed their definitions by the growth bound in all, its further terms count as not
    // expandable.
    static constexpr std::size_t kMaximumIRILength = 2048;
    static constexpr std::size_t kMaximumExpansionGrowth = 1 << 20;

    // Schema.org's namespace; the vocabulary a Schema.org context sets is the https form.
    static constexpr std::string_view kSchemaOrgHTTPS = "https://schema.org/";
    static constexpr std::string_view kSchemaOrgHTTP = "http://schema.org/";

    std::optional<std::string> vocabulary;
    std::optional<AbsoluteURL> baseURL;
    std::map<std::string, Binding, std::less<>> bindings;  // keyed by the term as written
    bool unknownContext = false;                           // part of the context was left out
    std::set<std::string> messages;                        // what was not expanded; callers sort them

    // What every reader of a block starts from: nothing but the base URL.
    static SchemaContext initial(std::optional<AbsoluteURL> baseURL);

    // Adds a "@context" value (callers pass depth 0). Never fails: what it cannot use becomes a mark and a
    // message. With a change log, every change is recorded so that the caller can undo it.
    void apply(const JSONValue& context, std::int64_t depth, ChangeLog* changes = nullptr);

    // The IRI or keyword a term or compact IRI stands for, or nothing; `visited` holds the terms already
    // followed (callers pass the empty set). Nothing as well for an expansion longer than the term plus
    // kMaximumIRILength, which sets `*overLengthBound` when given (and only then; it is never cleared).
    std::optional<std::string> expandIRI(std::string_view term,
                                         const std::set<std::string, std::less<>>& visited = {},
                                         bool* overLengthBound = nullptr) const;

    // The member (key as written, and value) whose key is the keyword or an alias of it: the first such key
    // in ascending order; null when there is none.
    const JSONValue::Member* keywordEntry(std::string_view keyword, const JSONValue::Map& object) const;

    // The vocabulary a "@vocab" string gives, or nothing.
    std::optional<std::string> resolveVocabulary(std::string_view value) const;

    // Leaves out the vocabulary and every binding, marks the context unknown and says why; for a context
    // that could not be read.
    void forgetAll(std::string message, ChangeLog* changes = nullptr);

    // The Schema.org local name ("Person") of an expanded IRI in the Schema.org namespace, or nothing.
    static std::optional<std::string> schemaOrgLocalName(std::string_view iri);

private:
    std::optional<std::string> expandWithin(std::string_view term, const std::set<std::string, std::less<>>& visited,
                                            std::size_t maximumLength, bool* overLengthBound) const;
    void setVocabulary(std::optional<std::string> value, ChangeLog* changes);
    void setBaseURL(std::optional<AbsoluteURL> value, ChangeLog* changes);
    void setUnknownContext(bool value, ChangeLog* changes);
    void setBinding(const std::string& term, Binding binding, ChangeLog* changes);
    void clearBindings(ChangeLog* changes);
    void addMessage(std::string message, ChangeLog* changes);
    void clearMessages(ChangeLog* changes);
    void applyObject(const JSONValue::Map& object, std::size_t& growth, ChangeLog* changes);
};

// The changes made to one context, in order, so that a walk over nested scopes can undo a scope's context
// when it leaves the scope instead of copying the whole context into every scope.
class SchemaContext::ChangeLog {
public:
    std::size_t mark() const { return changes_.size(); }
    // Undoes, newest first, every change recorded since the mark.
    void revert(SchemaContext& context, std::size_t mark);
    // The messages of the context that changes since the mark added to it (those added and dropped again
    // by a later null context are not among them).
    std::vector<std::string> messagesAddedSince(std::size_t mark, const SchemaContext& context) const;

private:
    friend struct SchemaContext;
    struct Vocabulary {
        std::optional<std::string> previous;
    };
    struct BaseURL {
        std::optional<AbsoluteURL> previous;
    };
    struct UnknownContext {
        bool previous;
    };
    struct BindingSet {
        std::string term;
        std::optional<Binding> previous;
    };
    struct BindingsCleared {
        std::map<std::string, Binding, std::less<>> previous;
    };
    struct MessageAdded {
        std::string message;
    };
    struct MessagesCleared {
        std::set<std::string> previous;
    };
    using Change =
        std::variant<Vocabulary, BaseURL, UnknownContext, BindingSet, BindingsCleared, MessageAdded, MessagesCleared>;
    std::vector<Change> changes_;
};

}  // namespace quiverbed
