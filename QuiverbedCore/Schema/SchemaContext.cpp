/*
 * Keeps the state that JSON-LD contexts build up (vocabulary, base URL, term bindings, an
 * unknown-context flag and messages) and expands terms to IRIs with it. apply() walks a context
 * value without fetching anything and sends each object to applyObject(), which first stores its
 * definitions and then resolves them through expandWithin(), the same walk expandIRI() uses. State
 * changes go through the small setters at the end, which put what they replace into a change log
 * when one is given. ChangeLog::revert() undoes those entries, newest first, back to a mark, so a
 * change made past the setters would not be undone.
 */
#include "QuiverbedCore/Schema/SchemaContext.h"

#include <algorithm>
#include <array>
#include <utility>

#include "QuiverbedCore/URL/DocumentURLResolver.h"
#include "QuiverbedCore/JSON/JSONValueOperations.h"
#include "QuiverbedCore/URL/URLComponents.h"

namespace quiverbed {

namespace {

constexpr std::string_view kNestingTooDeep = "Context nesting exceeds the supported depth.";
constexpr std::string_view kUnsupportedContextShape = "Unsupported JSON-LD context shape was skipped.";
constexpr std::string_view kExternalContextBefore = "External JSON-LD context ";
constexpr std::string_view kExternalContextAfter = " was not fetched; terms depending on it were skipped.";
constexpr std::string_view kImportNotFetched = "JSON-LD @import is not fetched; dependent terms were skipped.";
constexpr std::string_view kUnsupportedBase = "Unsupported @base shape was skipped.";
constexpr std::string_view kRelativeVocabulary = "Relative @vocab has no usable base URL.";
constexpr std::string_view kUnsupportedVocabulary = "Unsupported @vocab shape was skipped.";
constexpr std::string_view kScopedDefinitionBefore = "Scoped, reverse, or nested term definition ";
constexpr std::string_view kScopedDefinitionAfter = " is not expanded; affected terms were skipped.";
constexpr std::string_view kMapContainerBefore = "Map container for ";
constexpr std::string_view kMapContainerAfter = " is not expanded; its values were skipped.";
constexpr std::string_view kUnsupportedDefinitionBefore = "Unsupported term definition ";
constexpr std::string_view kUnsupportedDefinitionAfter = " was skipped.";
constexpr std::string_view kUnexpandableDefinitionBefore = "Term definition ";
constexpr std::string_view kUnexpandableDefinitionAfter = " could not be expanded; affected terms were skipped.";
constexpr std::string_view kPropagationNotExpanded =
    "Context propagation/protection semantics are not expanded; ambiguous terms were skipped.";

// The four ways a page names Schema.org's own context.
constexpr std::array<std::string_view, 4> kSchemaOrgContexts = {"https://schema.org/", "https://schema.org",
                                                                "http://schema.org/", "http://schema.org"};

// Prefixes of absolute IRIs and blank-node identifiers, which stand for themselves even in an unknown context.
constexpr std::array<std::string_view, 4> kSelfStandingPrefixes = {"http", "https", "urn", "_"};

std::string message(std::string_view before, std::string_view inserted, std::string_view after) {
    std::string text;
    text.reserve(before.size() + inserted.size() + after.size());
    text.append(before).append(inserted).append(after);
    return text;
}

// Any key starting with "@" counts, not just the keywords JSON-LD defines. The emptiness test must
// come first, because front() needs a character.
bool isKeywordLike(std::string_view key) { return !key.empty() && key.front() == '@'; }

// RFC 3986 resolution against the base; without a base only an absolute reference gives a URL.
std::optional<AbsoluteURL> resolveReference(std::string_view reference, const std::optional<AbsoluteURL>& base) {
    if (base) return DocumentURLResolver::resolvedURL(reference, *base);
    auto components = parseURLComponents(reference);
    // A relative reference has no scheme and gives no URL without a base.
    if (!components || components->scheme.empty()) return std::nullopt;
    // An absolute reference serves as its own base, so it goes through the same resolver as one
    // resolved against a real base.
    return DocumentURLResolver::resolvedURL(reference, reference);
}

}  // namespace

SchemaContext SchemaContext::initial(std::optional<AbsoluteURL> baseURL) {
    SchemaContext context;
    context.baseURL = std::move(baseURL);
    return context;
}

// Gives the part after the namespace if it is one plain name: the namespace followed by "Person"
// gives "Person", while "Person/x" or the bare namespace gives nothing. Both the HTTPS and the
// HTTP form are accepted.
std::optional<std::string> SchemaContext::schemaOrgLocalName(std::string_view iri) {
    for (std::string_view namespaceIRI : {kSchemaOrgHTTPS, kSchemaOrgHTTP}) {
        if (!iri.starts_with(namespaceIRI)) continue;
        std::string_view rest = iri.substr(namespaceIRI.size());
        const bool hasSeparator =
            std::any_of(rest.begin(), rest.end(), [](char c) { return c == '/' || c == '#' || c == '?'; });
        if (rest.empty() || hasSeparator) return std::nullopt;
        return std::string(rest);
    }
    return std::nullopt;
}

// Follows the chain of bindings with a loop rather than recursion. The result is assembled only at the end,
// from the text the chain ended on and the suffixes of the compact IRIs met on the way (innermost first),
// so that a result over the length bound costs no more than its segments.
std::optional<std::string> SchemaContext::expandIRI(std::string_view term,
                                                    const std::set<std::string, std::less<>>& visited,
                                                    bool* overLengthBound) const {
    // The bound grows with the term, so a term that merely stands for itself cannot exceed it.
    // `overLengthBound` is set to true on that failure and otherwise left alone, so the caller
    // must initialise it.
    return expandWithin(term, visited, term.size() + kMaximumIRILength, overLengthBound);
}

std::optional<std::string> SchemaContext::expandWithin(std::string_view term,
                                                       const std::set<std::string, std::less<>>& visited,
                                                       std::size_t maximumLength, bool* overLengthBound) const {
    // Each text looked up on the way, kept to detect cycles. These and the segments are views into
    // the term, the bindings and the vocabulary, none of which change during the walk.
    std::vector<std::string_view> followed;
    std::vector<std::string_view> segments;  // the result backwards: suffixes outermost first, then its start
    std::string_view current = term;
    for (;;) {
        // Terms the caller has already visited count towards the chain limit together with those
        // followed here.
        if (visited.size() + followed.size() > kMaximumExpansionChain) return std::nullopt;
        if (visited.find(current) != visited.end()) return std::nullopt;
        // With "a" bound to "b" and "b" to "a", the walk comes back to "a" and ends without a
        // result.
        if (std::find(followed.begin(), followed.end(), current) != followed.end()) return std::nullopt;

        if (isKeywordLike(current)) {
            // A keyword ends the chain, which is how an alias works: "id" bound to "@id" expands
            // to "@id".
            segments.push_back(current);
            break;
        }
        // The whole text is looked up before it is split at a colon, so a binding for "a:b" wins
        // over the prefix "a".
        if (auto binding = bindings.find(current); binding != bindings.end()) {
            // A term bound without an IRI is deliberately undefined and must not fall back to the
            // vocabulary.
            if (!binding->second.iri) return std::nullopt;
            followed.push_back(current);
            current = *binding->second.iri;
            continue;
        }
        const auto colon = current.find(':');
        if (colon == std::string_view::npos) {
            // In an unknown context the vocabulary is not used, since the context that was not
            // read might define this term differently.
            if (unknownContext || !vocabulary) return std::nullopt;
            // Pushed before the vocabulary because the result is read from the back: the
            // vocabulary comes first, then the term.
            segments.push_back(current);
            segments.push_back(*vocabulary);
            break;
        }
        const std::string_view prefix = current.substr(0, colon);
        if (auto binding = bindings.find(prefix); binding != bindings.end() && binding->second.prefix) {
            if (!binding->second.iri) return std::nullopt;
            followed.push_back(current);
            // With "ex" bound to "urn:v/", "ex:name" leaves "name" here and goes on with "urn:v/",
            // giving "urn:v/name".
            segments.push_back(current.substr(colon + 1));
            current = *binding->second.iri;
            continue;
        }
        const bool selfStanding = std::find(kSelfStandingPrefixes.begin(), kSelfStandingPrefixes.end(), prefix) !=
                                  kSelfStandingPrefixes.end();
        // In a known context "foo:bar" without a usable prefix is taken as an absolute IRI. In an
        // unknown one "foo" might be a prefix, so only the self-standing forms are kept.
        if (!selfStanding && unknownContext) return std::nullopt;
        segments.push_back(current);
        break;
    }
    std::size_t length = 0;
    for (std::string_view segment : segments) length += segment.size();
    if (length > maximumLength) {
        if (overLengthBound) *overLengthBound = true;
        return std::nullopt;
    }
    std::string result;
    result.reserve(length);
    for (auto segment = segments.rbegin(); segment != segments.rend(); ++segment) result += *segment;
    return result;
}

// Finds a keyword under its own name or an alias, so asking for "@id" also finds a member "id"
// bound to it. If several members match, the first in membersInOrder() is returned; nullptr means
// none does.
const JSONValue::Member* SchemaContext::keywordEntry(std::string_view keyword, const JSONValue::Map& object) const {
    for (const JSONValue::Member* member : membersInOrder(object)) {
        auto expanded = expandIRI(member->name);
        if (expanded && isKeywordLike(*expanded) && *expanded == keyword) return member;
    }
    return nullptr;
}

// A value with a colon is expanded through the bindings and kept as written if that fails. One
// without a colon is a reference relative to the base URL, and gives nothing when there is no
// base.
std::optional<std::string> SchemaContext::resolveVocabulary(std::string_view value) const {
    if (value.find(':') != std::string_view::npos) {
        if (auto expanded = expandIRI(value)) return expanded;
        return std::string(value);
    }
    return resolveReference(value, baseURL);
}

// Drops the vocabulary and the bindings but keeps the base URL. The flag stays set through later
// contexts until a null context or a revert clears it.
void SchemaContext::forgetAll(std::string reason, ChangeLog* changes) {
    setUnknownContext(true, changes);
    setVocabulary(std::nullopt, changes);
    clearBindings(changes);
    addMessage(std::move(reason), changes);
}

// Nested arrays are applied in order from a work list; the depth bound, not the call stack, limits them.
void SchemaContext::apply(const JSONValue& context, std::int64_t depth, ChangeLog* changes) {
    // Shared by all objects of this call, so splitting definitions over many array elements does
    // not win more expansion room.
    std::size_t growth = 0;
    std::vector<std::pair<const JSONValue*, std::int64_t>> pending{{&context, depth}};
    while (!pending.empty()) {
        auto [value, valueDepth] = pending.back();
        pending.pop_back();
        if (valueDepth > kMaximumNestingDepth) {
            // Only the value that is too deep is dropped. Existing bindings stay, unlike in
            // forgetAll(), and the rest of the work list is still applied.
            setUnknownContext(true, changes);
            addMessage(std::string(kNestingTooDeep), changes);
            continue;
        }
        if (std::holds_alternative<JSONValue::Null>(value->value)) {
            // A null context resets everything except the base URL, including the messages about
            // the contexts it discards.
            setVocabulary(std::nullopt, changes);
            clearBindings(changes);
            setUnknownContext(false, changes);
            clearMessages(changes);
        } else if (auto string = valueAs<JSONValue::String>(value)) {
            const bool isSchemaOrg = std::find(kSchemaOrgContexts.begin(), kSchemaOrgContexts.end(), string->text) !=
                                     kSchemaOrgContexts.end();
            if (isSchemaOrg) {
                // Schema.org's context is stood in for by its vocabulary and three bindings. Other
                // bindings stay in force, as does an unknown-context flag set earlier.
                setVocabulary(std::string(kSchemaOrgHTTPS), changes);
                setBinding("schema", Binding{std::string(kSchemaOrgHTTPS), true, false}, changes);
                setBinding("id", Binding{"@id", false, false}, changes);
                setBinding("type", Binding{"@type", false, false}, changes);
            } else {
                forgetAll(message(kExternalContextBefore, string->text, kExternalContextAfter), changes);
            }
        } else if (auto array = valueAs<JSONValue::Array>(value)) {
            // The last element goes on the work list first, so the elements are applied in order.
            for (auto element = array->elements.rbegin(); element != array->elements.rend(); ++element) {
                // For [A, B] the list receives B, then A, and A is taken off first. If A is itself
                // an array, its elements land above B and are applied before it.
                pending.emplace_back(&*element, valueDepth + 1);
            }
        } else if (auto object = valueAs<JSONValue::Object>(value)) {
            applyObject(object->members, growth, changes);
        } else {
            // Numbers and booleans end here.
            forgetAll(std::string(kUnsupportedContextShape), changes);
        }
    }
}

void SchemaContext::applyObject(const JSONValue::Map& object, std::size_t& growth, ChangeLog* changes) {
    // Done first, so that the definitions in this same object are added after the forgetting and
    // survive it.
    if (object.find("@import")) forgetAll(std::string(kImportNotFetched), changes);

    if (const JSONValue* base = object.find("@base")) {
        if (auto string = valueAs<JSONValue::String>(base)) {
            // A relative @base builds on the base in force. If it cannot be resolved, the base is
            // removed, whereas an unsupported shape below leaves the old one in place.
            setBaseURL(resolveReference(string->text, baseURL), changes);
        } else if (std::holds_alternative<JSONValue::Null>(base->value)) {
            setBaseURL(std::nullopt, changes);
        } else {
            addMessage(std::string(kUnsupportedBase), changes);
        }
    }

    if (const JSONValue* vocab = object.find("@vocab")) {
        if (auto string = valueAs<JSONValue::String>(vocab)) {
            // Runs after @base, so a relative vocabulary sees the new base, and before the
            // definitions, so a compact one is expanded with earlier bindings rather than this
            // object's.
            auto resolved = resolveVocabulary(string->text);
            if (!resolved) addMessage(std::string(kRelativeVocabulary), changes);
            setVocabulary(std::move(resolved), changes);
        } else if (std::holds_alternative<JSONValue::Null>(vocab->value)) {
            setVocabulary(std::nullopt, changes);
        } else {
            // Unlike an unsupported @base, an unsupported @vocab removes the old value, so that
            // terms are not expanded with a vocabulary the page meant to replace.
            setVocabulary(std::nullopt, changes);
            addMessage(std::string(kUnsupportedVocabulary), changes);
        }
    }

    // Definition pass: each term's binding from its own definition alone.
    // Terms whose IRI would be the vocabulary joined to a term over the length bound: not built, and failed
    // by the resolution pass as any expansion over the bound would be.
    std::set<std::string_view> overlong;
    for (const auto& [term, definition] : object) {
        if (isKeywordLike(term)) continue;
        Binding binding;
        if (auto string = valueAs<JSONValue::String>(&definition)) {
            binding.iri = string->text;
            // The short form makes a prefix of an IRI ending in "/", "#" or ":"; the object form
            // below accepts only "/" and "#" unless @prefix decides. So "urn:v/" can serve as a
            // prefix and "urn:v/name" cannot.
            binding.prefix = string->text.ends_with('/') || string->text.ends_with('#') || string->text.ends_with(':');
        } else if (std::holds_alternative<JSONValue::Null>(definition.value)) {
            // The binding is stored without an IRI, which stops expandWithin() from joining the
            // term to the vocabulary.
            binding.skipValues = true;
        } else if (auto expanded = valueAs<JSONValue::Object>(&definition)) {
            const JSONValue::Map& members = expanded->members;
            if (const JSONValue* id = members.find("@id")) {
                // An @id that is not a string leaves the term without an IRI; the vocabulary is
                // not tried instead.
                if (auto idString = valueAs<JSONValue::String>(id)) binding.iri = idString->text;
            } else if (vocabulary && vocabulary->size() + term.size() <= kMaximumIRILength) {
                binding.iri = *vocabulary + term;
            } else if (vocabulary) {
                overlong.insert(term);
            }
            if (auto prefix = valueAs<JSONValue::Bool>(members.find("@prefix"))) {
                binding.prefix = prefix->value;
            } else if (overlong.contains(term)) {
                // The joined IRI was not built, but its ending is known: it is that of the term,
                // or of the vocabulary when the term is empty.
                const std::string_view ending = term.empty() ? std::string_view(*vocabulary) : term;
                binding.prefix = ending.ends_with('/') || ending.ends_with('#');
            } else {
                binding.prefix = binding.iri && (binding.iri->ends_with('/') || binding.iri->ends_with('#'));
            }
            if (members.find("@context") || members.find("@reverse") || members.find("@nest")) {
                addMessage(message(kScopedDefinitionBefore, term, kScopedDefinitionAfter), changes);
                // Without an IRI and out of `overlong`, the term is passed over by the resolution
                // pass, and this message remains the one report about it.
                binding.iri.reset();
                binding.skipValues = true;
                overlong.erase(term);
            }
            if (const JSONValue* container = members.find("@container")) {
                const auto kinds = stringValues(*container);
                // "@set" and "@list" may occur together, but one other kind makes the container
                // unsupported, and so does an empty list.
                const bool supported = !kinds.empty() && std::all_of(kinds.begin(), kinds.end(), [](const auto& kind) {
                    return kind == "@set" || kind == "@list";
                });
                if (!supported) {
                    addMessage(message(kMapContainerBefore, term, kMapContainerAfter), changes);
                    // The IRI is kept: the term still expands, and its values are what is skipped.
                    binding.skipValues = true;
                }
            }
            if (auto type = valueAs<JSONValue::String>(members.find("@type")); type && type->text == "@json") {
                binding.skipValues = true;
            }
        } else {
            addMessage(message(kUnsupportedDefinitionBefore, term, kUnsupportedDefinitionAfter), changes);
            binding.skipValues = true;
        }
        // Replaces any binding from an earlier context. The resolution pass relies on each
        // non-keyword member having been stored here.
        setBinding(term, std::move(binding), changes);
    }

    // Resolution pass: every term's final IRI, worked out against the bindings of the definition pass and
    // written back together afterwards.
    std::vector<std::pair<const std::string*, Binding>> resolved;
    for (const auto& member : object) {
        const std::string& term = member.name;
        if (isKeywordLike(term)) continue;
        // The lookup cannot miss, because the definition pass stored this term. A copy is taken so
        // that terms resolved later still see the definition as it was.
        Binding binding = bindings.find(term)->second;
        if (!binding.iri && !overlong.contains(term)) continue;
        std::optional<std::string> iri;
        if (binding.iri) {
            // Longer than its definition only by what is left of the growth bound.
            const std::size_t maximumLength =
                std::min(kMaximumIRILength, binding.iri->size() + (kMaximumExpansionGrowth - growth));
            // A term defined as itself, such as "name" as "name", would look like a cycle, so it
            // is joined to the vocabulary instead.
            if (*binding.iri != term) {
                // The term counts as visited, so a definition that leads back to it fails instead
                // of looping.
                iri = expandWithin(*binding.iri, {term}, maximumLength, nullptr);
            } else if (vocabulary && vocabulary->size() + term.size() <= maximumLength) {
                iri = *vocabulary + term;
            }
            // "ex:name" (7 bytes) becoming "urn:v/name" (10 bytes) uses 3 bytes of growth; a
            // shorter result gives nothing back. Since each result fits the maximum above,
            // `growth` never passes kMaximumExpansionGrowth and the unsigned subtraction cannot
            // wrap.
            if (iri && iri->size() > binding.iri->size()) growth += iri->size() - binding.iri->size();
        }
        if (!iri) {
            // A term whose values are already skipped gets no further message.
            if (!binding.skipValues) {
                addMessage(message(kUnexpandableDefinitionBefore, term, kUnexpandableDefinitionAfter), changes);
            }
            binding.skipValues = true;
        }
        // A failed term stays bound without an IRI, so later lookups stop at it rather than use
        // the vocabulary.
        binding.iri = std::move(iri);
        resolved.emplace_back(&term, std::move(binding));
    }
    // Written only after all terms are resolved, so the order of members does not decide which
    // form of a binding another term sees.
    for (auto& [term, binding] : resolved) setBinding(*term, std::move(binding), changes);

    // The presence of either key is enough, whatever its value. The flag is set after resolution,
    // so it affects later expansions and not the definitions just stored.
    if (object.find("@propagate") || object.find("@protected")) {
        setUnknownContext(true, changes);
        addMessage(std::string(kPropagationNotExpanded), changes);
    }
}

// --- Changes, recorded when a change log is given --------------------------------------------------------

void SchemaContext::setVocabulary(std::optional<std::string> value, ChangeLog* changes) {
    // An unchanged value leaves no log entry. Otherwise the old value is moved into the log before
    // being overwritten.
    if (vocabulary == value) return;
    if (changes) changes->changes_.emplace_back(ChangeLog::Vocabulary{std::move(vocabulary)});
    vocabulary = std::move(value);
}

void SchemaContext::setBaseURL(std::optional<AbsoluteURL> value, ChangeLog* changes) {
    if (baseURL == value) return;
    if (changes) changes->changes_.emplace_back(ChangeLog::BaseURL{std::move(baseURL)});
    baseURL = std::move(value);
}

void SchemaContext::setUnknownContext(bool value, ChangeLog* changes) {
    if (unknownContext == value) return;
    if (changes) changes->changes_.emplace_back(ChangeLog::UnknownContext{unknownContext});
    unknownContext = value;
}

void SchemaContext::setBinding(const std::string& term, Binding binding, ChangeLog* changes) {
    auto existing = bindings.find(term);
    if (changes) {
        // Moved, not copied: the log holds the only other version of the binding.
        std::optional<Binding> previous;
        // An absent previous value records that the term was new, which tells revert() to erase
        // it. Moving empties the stored binding, so the assignment below must follow.
        if (existing != bindings.end()) previous = std::move(existing->second);
        changes->changes_.emplace_back(ChangeLog::BindingSet{term, std::move(previous)});
    }
    if (existing != bindings.end()) {
        existing->second = std::move(binding);
    } else {
        bindings.emplace(term, std::move(binding));
    }
}

// The whole map moves into the log, so leaving out a large context costs the same as a small one.
void SchemaContext::clearBindings(ChangeLog* changes) {
    if (bindings.empty()) return;
    if (changes) changes->changes_.emplace_back(ChangeLog::BindingsCleared{std::move(bindings)});
    // A moved-from map is valid but not guaranteed to be empty, hence the explicit clear.
    bindings.clear();
}

void SchemaContext::addMessage(std::string text, ChangeLog* changes) {
    auto [position, inserted] = messages.insert(std::move(text));
    // A repeated text is not logged; otherwise a revert would remove a message that was there
    // before the mark.
    if (inserted && changes) changes->changes_.emplace_back(ChangeLog::MessageAdded{*position});
}

void SchemaContext::clearMessages(ChangeLog* changes) {
    if (messages.empty()) return;
    if (changes) changes->changes_.emplace_back(ChangeLog::MessagesCleared{std::move(messages)});
    messages.clear();
}

// `mark` is an earlier size of this log, and `context` must be the one the changes were made to.
// Going backwards matters: a term set to A, then B, then C goes back through B to A.
void SchemaContext::ChangeLog::revert(SchemaContext& context, std::size_t mark) {
    while (changes_.size() > mark) {
        std::visit(
            [&context](auto& change) {
                using Change = std::decay_t<decltype(change)>;
                if constexpr (std::is_same_v<Change, Vocabulary>) {
                    context.vocabulary = std::move(change.previous);
                } else if constexpr (std::is_same_v<Change, BaseURL>) {
                    context.baseURL = std::move(change.previous);
                } else if constexpr (std::is_same_v<Change, UnknownContext>) {
                    context.unknownContext = change.previous;
                } else if constexpr (std::is_same_v<Change, BindingSet>) {
                    if (change.previous) {
                        context.bindings.insert_or_assign(change.term, std::move(*change.previous));
                    } else {
                        context.bindings.erase(change.term);
                    }
                } else if constexpr (std::is_same_v<Change, BindingsCleared>) {
                    // Bindings added after the clearing have already been undone by now, so
                    // replacing the whole map loses nothing.
                    context.bindings = std::move(change.previous);
                } else if constexpr (std::is_same_v<Change, MessageAdded>) {
                    context.messages.erase(change.message);
                } else {
                    // What remains is MessagesCleared; a new kind of change needs its own branch
                    // before this one.
                    context.messages = std::move(change.previous);
                }
            },
            changes_.back());
        // Removed only after the visit, which works on a reference to this entry.
        changes_.pop_back();
    }
}

// Lists texts in the order they were logged, which the message set alone does not record.
std::vector<std::string> SchemaContext::ChangeLog::messagesAddedSince(std::size_t mark,
                                                                      const SchemaContext& context) const {
    std::vector<std::string> added;
    for (std::size_t i = mark; i < changes_.size(); ++i) {
        auto change = std::get_if<MessageAdded>(&changes_[i]);
        // Leaves out a text that a null context has since cleared.
        if (change && context.messages.contains(change->message)) added.push_back(change->message);
    }
    return added;
}

}  // namespace quiverbed
