/*
 * Walks the JSON-LD of a page's blocks, looks their types and properties up in the vocabulary, and
 * returns a report of issues and of what was left unchecked. One SchemaChecker handles all blocks
 * in turn: budgets, counts, issues and limitations run on from block to block, while the context,
 * change log and walk start afresh. checkNode opens arrays and nodes, beginNode applies a node's
 * context and reads its types, and stepNode then takes its members one by one, sending their
 * values back to checkNode. report comes last, because it sorts the findings and moves them out.
 */
#include "QuiverbedCore/Schema/SchemaVocabularyValidator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>

#include "QuiverbedCore/JSON/JSONPointerWalk.h"
#include "QuiverbedCore/JSON/JSONValueOperations.h"
#include "QuiverbedCore/Schema/SchemaContext.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

namespace {

// --- Issue codes and messages ---
constexpr std::string_view kInvalidRootCode = "schema.jsonld.invalid-root";
constexpr std::string_view kInvalidTypeCode = "schema.jsonld.invalid-type";
constexpr std::string_view kInvalidIDCode = "schema.jsonld.invalid-id";
constexpr std::string_view kInvalidValueCode = "schema.jsonld.invalid-value";
constexpr std::string_view kInvalidGraphCode = "schema.jsonld.invalid-graph";
// The codes from here on come from vocabulary lookups and are recorded as warnings for unknown
// terms and advisories for the rest; the structural codes above are recorded as errors.
constexpr std::string_view kUnknownTypeCode = "schema.vocabulary.unknown-type";
constexpr std::string_view kUnknownPropertyCode = "schema.vocabulary.unknown-property";
constexpr std::string_view kSupersededCode = "schema.vocabulary.superseded";
constexpr std::string_view kAtticCode = "schema.vocabulary.attic";
constexpr std::string_view kUnexpectedDomainCode = "schema.vocabulary.unexpected-domain";

constexpr std::string_view kInvalidJSONVocabularyMessage =
    "This block is not valid JSON; its vocabulary could not be checked.";
constexpr std::string_view kInvalidRootMessage = "A JSON-LD document must be an object or an array of node objects.";
constexpr std::string_view kInvalidRootElementMessage = "A JSON-LD root array must contain node objects.";
constexpr std::string_view kInvalidTypeMessage = "@type must be a string or an array of strings.";
constexpr std::string_view kInvalidIDMessage = "@id must be a string.";
constexpr std::string_view kInvalidValueMessage = "@value must be a scalar unless @type is @json.";
constexpr std::string_view kInvalidGraphMessageAfter = " must contain node objects.";
constexpr std::string_view kUnknownTermMiddle = " is not a known Schema.org ";
constexpr std::string_view kUnknownTermVersion = " in vocabulary ";
constexpr std::string_view kTypeKind = "type";
constexpr std::string_view kPropertyKind = "property";
constexpr std::string_view kSupersededBefore = "Schema.org marks ";
constexpr std::string_view kSupersededMiddle = " as superseded; review ";
constexpr std::string_view kSupersededAfter = " instead.";
constexpr std::string_view kAtticAfter = " belongs to Schema.org's retired attic vocabulary; review its current use.";
constexpr std::string_view kUnexpectedDomainMiddle = " is usually used on ";
constexpr std::string_view kUnexpectedDomainReview = "; review its use on ";

// --- Limitation sentences ---
constexpr std::string_view kVocabularyUnavailable =
    "The bundled Schema.org vocabulary is unavailable; vocabulary checks were not performed.";
constexpr std::string_view kNotParsedBefore = "Block ";
constexpr std::string_view kNotParsedAfter = " has not been parsed; its vocabulary could not be checked.";
constexpr std::string_view kNodeBudgetReached = "Node budget reached; remaining structured data was not checked.";
constexpr std::string_view kDepthBudgetReached = "Depth budget reached; deeper structured data was not checked.";
constexpr std::string_view kIssueBudgetReached = "Issue budget reached; further issues were not recorded.";
constexpr std::string_view kLimitationBudgetReached =
    "Limitation text budget reached; further limitations were not recorded.";
constexpr std::string_view kTypeScopedBefore = "Type-scoped context at ";
constexpr std::string_view kTypeScopedAfter = " was not expanded; the affected node was skipped.";
constexpr std::string_view kMultipleAliasesBefore = "Multiple aliases for ";
constexpr std::string_view kMultipleAliasesAfter = " were not expanded.";
constexpr std::string_view kSkippedContentsAfter = " is not expanded; its contents were skipped.";
constexpr std::string_view kUnsupportedKeywordBefore = "JSON-LD keyword ";
constexpr std::string_view kUnsupportedKeywordAfter = " is not supported; its contents were skipped.";
constexpr std::string_view kOverlongTermBefore = "Term at ";
constexpr std::string_view kOverlongTermAfter = " expands beyond the supported IRI length; it was not checked.";
constexpr std::string_view kAt = " at ";
constexpr std::string_view kDomainsAreAdvisory =
    "Property domains are advisory: Schema.org permits extensions and does not define universally required "
    "properties.";
constexpr std::string_view kNotChecked =
    "Value ranges, complete JSON-LD expansion, and search-provider rich-result eligibility are not checked.";

constexpr std::string_view kListSeparator = ", ";
constexpr std::string_view kRoleClass = "Role";

// The keywords that may be written only once per node, in the order they are looked at.
constexpr std::array<std::string_view, 6> kSingleKeywords = {"@type", "@id", "@value", "@list", "@set", "@graph"};
// The values index kSingleKeywords and the arrays beginNode sizes by it, so the order here must
// match the order there.
enum KeywordIndex : std::size_t { typeKeyword, idKeyword, valueKeyword, listKeyword, setKeyword, graphKeyword };

using Severity = SchemaValidationIssue::Severity;
using Status = SchemaValidationReport::Status;

// Adds up the sizes first so that the text is allocated once.
std::string joined(std::initializer_list<std::string_view> parts) {
    std::size_t size = 0;
    for (auto part : parts) size += part.size();
    std::string text;
    text.reserve(size);
    for (auto part : parts) text.append(part);
    return text;
}

std::string joinedList(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text.append(kListSeparator);
        text.append(items[i]);
    }
    return text;
}

// An empty array passes, since all_of is true for no elements: "@type": [] raises no issue and
// names no type.
bool isStringOrArrayOfStrings(const JSONValue& value) {
    if (std::holds_alternative<JSONValue::String>(value.value)) return true;
    auto array = std::get_if<JSONValue::Array>(&value.value);
    return array && std::all_of(array->elements.begin(), array->elements.end(), [](const JSONValue& element) {
               return std::holds_alternative<JSONValue::String>(element.value);
           });
}

bool isContainer(const JSONValue& value) {
    return std::holds_alternative<JSONValue::Object>(value.value) ||
           std::holds_alternative<JSONValue::Array>(value.value);
}

// The texts an issue's id is made of, so that ids can be compared without being built: a pointer may be
// long, and every issue has one.
using IDParts = std::array<std::string_view, 7>;

// The views borrow from the issue and must not outlive it. An issue in block "b1" with an empty
// pointer, code "c" and no term joins to "b1::c:".
IDParts idParts(const SchemaValidationIssue& issue) {
    return {issue.blockID,
            ":",
            issue.jsonPointer,
            ":",
            issue.code,
            ":",
            issue.term ? std::string_view(*issue.term) : std::string_view()};
}

// Compares the texts the parts join to, byte by byte (which for UTF-8 is by scalar values).
int compareJoined(const IDParts& a, const IDParts& b) {
    // Each side has its own part and offset, so where the texts are split makes no difference:
    // "ab" + "c" against "a" + "bc" compares "a", then "b", then "c", and comes out equal.
    // Finished and empty parts are stepped over before each comparison.
    std::size_t partA = 0, partB = 0, offsetA = 0, offsetB = 0;
    for (;;) {
        while (partA < a.size() && offsetA == a[partA].size()) ++partA, offsetA = 0;
        while (partB < b.size() && offsetB == b[partB].size()) ++partB, offsetB = 0;
        // The text that ends first sorts first: if only A has ended this is 0 - 1 = -1, and if
        // both have, 0 - 0 = 0.
        if (partA == a.size() || partB == b.size()) return (partA == a.size() ? 0 : 1) - (partB == b.size() ? 0 : 1);
        const std::size_t length = std::min(a[partA].size() - offsetA, b[partB].size() - offsetB);
        if (int order = a[partA].substr(offsetA, length).compare(b[partB].substr(offsetB, length)); order != 0) {
            return order;
        }
        offsetA += length;
        offsetB += length;
    }
}

// Sorted as every list of texts is: by NFC form, then by the texts as given, found order kept for equals.
// Ids in ASCII are their own NFC form, so they are compared in place.
void sortIssuesByID(std::vector<SchemaValidationIssue>& issues) {
    const bool allASCII = std::all_of(issues.begin(), issues.end(), [](const SchemaValidationIssue& issue) {
        const auto parts = idParts(issue);
        return std::all_of(parts.begin(), parts.end(), isASCII);
    });
    if (allASCII) {
        std::stable_sort(issues.begin(), issues.end(),
                         [](const auto& a, const auto& b) { return compareJoined(idParts(a), idParts(b)) < 0; });
        return;
    }
    // Each normalized id is built once here, not anew in every comparison.
    std::vector<std::string> keys;
    keys.reserve(issues.size());
    for (const auto& issue : issues) keys.push_back(toNFC(issue.id()));
    std::vector<std::size_t> order(issues.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts indices rather than issues, so that keys and issues keep matching positions while the
    // sort runs.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (const int byKey = keys[a].compare(keys[b]); byKey != 0) return byKey < 0;
        return compareJoined(idParts(issues[a]), idParts(issues[b])) < 0;
    });
    std::vector<SchemaValidationIssue> sorted;
    sorted.reserve(issues.size());
    // The order holds each index exactly once, so no issue is moved from twice.
    for (std::size_t i : order) sorted.push_back(std::move(issues[i]));
    issues = std::move(sorted);
}

// The working state of one validation. The walk keeps its own stack of open arrays and nodes instead of
// recursing, and one context per block whose changes each node undoes when it is done, so neither the
// nesting of a block nor the size of its contexts is multiplied by the number of nodes.
class SchemaChecker {
public:
    // The vocabulary is held by reference and must outlive the checker; the limits are copied.
    SchemaChecker(const SchemaVocabulary& vocabulary, const SchemaValidationLimits& limits)
        : vocabulary_(vocabulary), limits_(limits) {}

    void checkBlock(const StructuredDataBlock& block, const std::optional<AbsoluteURL>& baseURL) {
        // Set before anything is recorded, because issues and limitations take the block's id from
        // here.
        blockID_ = block.id;
        if (auto valid = std::get_if<StructuredDataBlock::Syntax::Valid>(&block.syntax.value)) {
            context_ = SchemaContext::initial(baseURL);
            // Marks are positions in this log, and undoing changes makes sense only on the context
            // they were logged against, so the two are renewed together.
            changes_ = SchemaContext::ChangeLog();
            walk_.clear();
            // This only opens the outermost array or node; the run below works through it. A
            // scalar at the top opens nothing and is reported at once. The walk keeps pointers
            // into the block's JSON, so the block must stay alive and unchanged until the run
            // ends.
            checkNode(valid->json, 0, true);
            walk_.run([this] { return elementsMayContinue(); },
                      [this](const JSONValue& element, std::int64_t depth, bool root) {
                          checkElement(element, depth, root);
                      },
                      [this](NodeScope& node) { stepNode(node); });
        } else if (std::holds_alternative<StructuredDataBlock::Syntax::Invalid>(block.syntax.value)) {
            // Broken JSON is a finding, not a gap: it leaves isPartial_ alone, so the report can
            // still end as issuesFound.
            recordIssue(kInvalidJSONCode, Severity::error, "", std::nullopt,
                        [] { return std::string(kInvalidJSONVocabularyMessage); });
        } else {
            // An unparsed block, in contrast, makes the report partial.
            addLimitation({kNotParsedBefore, block.id, kNotParsedAfter});
        }
    }

    // Callable only on an expiring checker, since it moves the issues out.
    SchemaValidationReport report() && {
        Status status = Status::noIssuesFound;
        // Partial outranks everything: a report with three issues and one limitation is partial,
        // with the issues still listed. notChecked remains for a run with no issue, no limitation
        // and no term looked up, such as one over no blocks.
        if (isPartial_) {
            status = Status::partial;
        } else if (!issues_.empty()) {
            status = Status::issuesFound;
        } else if (checkedTerms_ == 0) {
            status = Status::notChecked;
        }
        sortIssuesByID(issues_);

        // The set has already dropped byte-identical sentences. Sorting by NFC form makes those
        // that differ only in normalization neighbours, which std::unique needs in order to drop
        // them.
        std::vector<std::string> limitations(limitations_.begin(), limitations_.end());
        sortNFC(limitations);
        limitations.erase(std::unique(limitations.begin(), limitations.end(),
                                      [](const std::string& a, const std::string& b) { return equalNFC(a, b); }),
                          limitations.end());
        // Added after the sort so that these two close the list. They describe the check itself,
        // so they neither make a report partial nor count towards the byte bound.
        limitations.emplace_back(kDomainsAreAdvisory);
        limitations.emplace_back(kNotChecked);

        return SchemaValidationReport{std::string(SchemaVocabularyValidator::vocabularyVersion),
                                      status,
                                      checkedEntities_,
                                      checkedTerms_,
                                      std::move(issues_),
                                      std::move(limitations)};
    }

private:
    // A node object whose members are being checked.
    struct NodeScope {
        // Pointers into the block's JSON, which the node does not own.
        std::vector<const JSONValue::Member*> members;
        // Index of the member stepNode takes up next, kept here because the walk may work through
        // a whole subtree between two members.
        std::size_t next = 0;
        // Length of the pointer at the node itself, before a member key is added.
        std::size_t pointerLength = 0;
        std::int64_t depth = 0;
        // Position in the change log from before the node's own "@context"; reverting to it brings
        // back the enclosing node's context.
        std::size_t contextMark = 0;
        std::vector<std::string> classes;  // the node's known classes as found, duplicates kept
        // The classes and their ancestors; left empty when the domain check will not run.
        std::unordered_set<std::string> closure;
        // Set when a type does not expand, lies outside Schema.org or is not a known class. Such a
        // type might well allow a property the known ones do not, so the domain check is then left
        // out.
        bool hasUnclassifiedType = false;
        std::optional<std::string> classesText;  // sorted and joined once a message needs it
    };

    // --- Recording ---

    // Builds the issue only when there is room for it, so a dropped issue costs nothing to describe.
    template <class MakeMessage>
    void recordIssue(std::string_view code, Severity severity, const std::string& pointer,
                     std::optional<std::string_view> term, MakeMessage makeMessage,
                     std::vector<std::string> expectedTerms = {}) {
        // The budget covers all blocks together. With a limit of 2 the third issue is dropped, and
        // the limitation makes the report partial.
        if (static_cast<std::int64_t>(issues_.size()) >= limits_.maximumIssues) {
            addBudgetLimitation(kIssueBudgetReached);
            return;
        }
        issues_.emplace_back(std::string(code), severity, blockID_, pointer,
                             term ? std::optional<std::string>(*term) : std::nullopt, makeMessage(),
                             std::move(expectedTerms));
    }

    // Not held to the byte bound, so the reason for stopping gets in even when the limitation text
    // is used up. May be called again and again, as the set keeps one copy of each sentence.
    void addBudgetLimitation(std::string_view sentence) {
        isPartial_ = true;
        limitations_.emplace(sentence);
    }

    void addLimitation(std::initializer_list<std::string_view> parts) {
        // Set before the bound is tested, so a sentence that is dropped still makes the report
        // partial.
        isPartial_ = true;
        std::size_t size = 0;
        for (auto part : parts) size += part.size();
        // The first sentence is always kept, so a partial report always says why; from the bound on, the
        // report says that sentences were left out.
        if (limitationBytes_ > 0 && limitationBytes_ + size > SchemaVocabularyValidator::kMaximumLimitationBytes) {
            addBudgetLimitation(kLimitationBudgetReached);
            return;
        }
        // Only a sentence new to the set is charged; a repeated one adds no bytes.
        if (limitations_.insert(joined(parts)).second) limitationBytes_ += size;
    }

    // --- The walk ---

    // Checks one value standing at the current pointer: arrays and nodes open a scope that the walk works
    // through; everything else is done here.
    void checkNode(const JSONValue& value, std::int64_t depth, bool root) {
        // The two limits differ at the edge: a node limit of 100 admits exactly 100 values, while
        // a depth limit of 3 still admits depth 3 and refuses 4. Scalars that reach this point use
        // up the node budget too.
        if (visited_ >= limits_.maximumVisitedNodes) {
            addBudgetLimitation(kNodeBudgetReached);
            return;
        }
        if (depth > limits_.maximumDepth) {
            addBudgetLimitation(kDepthBudgetReached);
            return;
        }
        ++visited_;
        if (auto array = std::get_if<JSONValue::Array>(&value.value)) {
            // Passing the root flag on is what later makes checkElement insist on node objects.
            walk_.openArray(*array, depth, root);
        } else if (auto object = std::get_if<JSONValue::Object>(&value.value)) {
            beginNode(object->members, depth);
        } else if (root) {
            // Scalars are ordinary property values further down, so only one standing as the whole
            // block is an issue.
            recordIssue(kInvalidRootCode, Severity::error, pointer_, std::nullopt,
                        [] { return std::string(kInvalidRootMessage); });
        }
    }

    // Handed to the walk as its condition for going on with an array. A refusal also records why,
    // so elements left out never go unmentioned.
    bool elementsMayContinue() {
        if (visited_ < limits_.maximumVisitedNodes) return true;
        addBudgetLimitation(kNodeBudgetReached);
        return false;
    }

    // An element of an array: a root array holds node objects only.
    void checkElement(const JSONValue& element, std::int64_t depth, bool root) {
        // An array inside a root array is refused as well: for [[{...}]] the inner array is
        // reported and the node within it is not looked at.
        if (root && !std::holds_alternative<JSONValue::Object>(element.value)) {
            recordIssue(kInvalidRootCode, Severity::error, pointer_, std::nullopt,
                        [] { return std::string(kInvalidRootElementMessage); });
            // Counted here because checkNode is bypassed; otherwise a long root array of scalars
            // would cost nothing against the node budget.
            ++visited_;
        } else {
            checkNode(element, depth, false);
        }
    }

    // The node steps up to the members: context, skipped nodes, types, "@id" and value objects.
    void beginNode(const JSONValue::Map& object, std::int64_t depth) {
        // Stays local until the last line hands it to the walk, so the early returns have no open
        // scope to close.
        NodeScope node;
        node.pointerLength = pointer_.size();
        node.depth = depth;
        // Taken before "@context" is applied, so that a revert to it undoes this node's changes
        // and no others.
        node.contextMark = changes_.mark();

        if (const JSONValue* contextValue = object.find("@context")) {
            std::int64_t walked = 0;
            // The context may use only what the walk has left: with a limit of 100 and 40 values
            // visited, up to 60. The size measured in walked is not added to visited_.
            const std::int64_t nodesLeft = std::max<std::int64_t>(0, limits_.maximumVisitedNodes - visited_);
            const std::int64_t depthLeft = std::max<std::int64_t>(0, limits_.maximumDepth - depth);
            if (fitsTraversalBudget(*contextValue, 0, walked, nodesLeft, depthLeft)) {
                context_.apply(*contextValue, 0, &changes_);
            } else {
                // An unread context could have redefined any term, so the inherited bindings
                // cannot be relied on inside this node either. The change log is passed along so
                // that they come back when the node ends.
                context_.forgetAll(std::string(kContextBudgetReached), &changes_);
            }
        }
        // The messages inherited from enclosing nodes were added there already.
        for (const auto& message : changes_.messagesAddedSince(node.contextMark, context_)) {
            // The budget message takes the route that the byte bound does not block.
            if (message == kContextBudgetReached) {
                addBudgetLimitation(message);
            } else {
                addLimitation({message});
            }
        }

        // One expansion per member finds the keyword members and their aliases.
        node.members = membersInOrder(object);
        std::array<std::size_t, kSingleKeywords.size()> counts{};
        std::array<const JSONValue::Member*, kSingleKeywords.size()> entries{};
        for (const JSONValue::Member* member : node.members) {
            // An overlong name is passed over without a word here. stepNode expands the members it
            // reaches again through expandTerm, where the pointer already names the member, and
            // reports it then.
            auto expanded = context_.expandIRI(member->name);
            if (!expanded) continue;
            for (std::size_t k = 0; k < kSingleKeywords.size(); ++k) {
                if (*expanded != kSingleKeywords[k]) continue;
                // Keeps the first member for a keyword and counts the others. A node with both
                // "@type" and an alias "type" for it ends with a count of 2 and is skipped below.
                if (counts[k]++ == 0) entries[k] = member;
            }
        }
        const JSONValue::Member* typeMember = entries[typeKeyword];
        const std::vector<std::string> typeValues =
            typeMember ? stringValues(typeMember->value) : std::vector<std::string>{};

        for (const auto& type : typeValues) {
            // Bindings are keyed by the term as written, so the types are looked up here before
            // expansion.
            auto binding = context_.bindings.find(type);
            if (binding != context_.bindings.end() && binding->second.skipValues && !binding->second.iri) {
                addLimitation({kTypeScopedBefore, blockID_, pointer_, kTypeScopedAfter});
                // The context was already changed above, so even a skipped node has to undo it, or
                // its terms would leak into whatever is checked next.
                endNode(node.contextMark);
                return;
            }
        }
        for (std::size_t k = 0; k < kSingleKeywords.size(); ++k) {
            if (counts[k] > 1) {
                addLimitation(
                    {kMultipleAliasesBefore, kSingleKeywords[k], kAt, blockID_, pointer_, kMultipleAliasesAfter});
                endNode(node.contextMark);
                return;
            }
        }

        const bool isValueObject = entries[valueKeyword] != nullptr;
        // List and set objects only wrap values, so they are not counted as entities, but their
        // members are still walked.
        const bool isListObject = entries[listKeyword] != nullptr || entries[setKeyword] != nullptr;

        if (typeMember) {
            atMember(typeMember->name, [&] {
                if (!isStringOrArrayOfStrings(typeMember->value)) {
                    recordIssue(kInvalidTypeCode, Severity::error, pointer_, "@type",
                                [] { return std::string(kInvalidTypeMessage); });
                }
                // A value object's "@type" names a datatype or "@json", not a class, so only its
                // shape is checked. The return leaves just this lambda, and atMember still
                // restores the pointer.
                if (isValueObject) return;
                for (const auto& type : typeValues) {
                    auto expanded = expandTerm(type);
                    auto localName = expanded ? SchemaContext::schemaOrgLocalName(*expanded) : std::nullopt;
                    if (!localName) {
                        // A type from another vocabulary is not an issue in itself; it only rules
                        // out the domain check.
                        node.hasUnclassifiedType = true;
                        continue;
                    }
                    // Runs before the name is moved into the classes below.
                    checkTerm(*localName, true, pointer_);
                    if (vocabulary_.isClass(*localName)) {
                        node.classes.push_back(std::move(*localName));
                    } else {
                        node.hasUnclassifiedType = true;
                    }
                }
            });
        }
        // One known class is enough to count the node, even if its other types are unknown.
        if (!isValueObject && !isListObject && !node.classes.empty()) ++checkedEntities_;

        // A malformed "@id" does not stop the check; the node's properties are still walked.
        if (const JSONValue::Member* id = entries[idKeyword];
            id && !std::holds_alternative<JSONValue::String>(id->value.value)) {
            atMember(id->name, [&] {
                recordIssue(kInvalidIDCode, Severity::error, pointer_, "@id",
                            [] { return std::string(kInvalidIDMessage); });
            });
        }

        if (isValueObject) {
            // Compared as written, without expansion. A JSON literal may hold an object or array,
            // which is data and not nodes.
            const bool isJSONLiteral = std::find(typeValues.begin(), typeValues.end(), "@json") != typeValues.end();
            const JSONValue::Member* value = entries[valueKeyword];
            if (!isJSONLiteral && isContainer(value->value)) {
                atMember(value->name, [&] {
                    recordIssue(kInvalidValueCode, Severity::error, pointer_, "@value",
                                [] { return std::string(kInvalidValueMessage); });
                });
            }
            // A value object ends here without being opened, so its members never reach stepNode.
            endNode(node.contextMark);
            return;
        }

        // Only the domain check reads the closure, and only for a node whose every type is a known class.
        if (!node.classes.empty() && !node.hasUnclassifiedType) node.closure = classClosure(node.classes);
        // From here on the node's context stays in force for its members and everything nested in
        // them, until endScope undoes it.
        walk_.openObject(std::move(node));
    }

    // One member per call, so that a member's value is walked before the next member is looked at.
    void stepNode(NodeScope& node) {
        // Reached after the last member's value has been walked, so nothing beneath the node still
        // needs its context.
        if (node.next == node.members.size()) {
            endScope(node.contextMark);
            return;
        }
        // Advanced before the member is examined, so whichever way this call returns, the next one
        // takes up the following member.
        const JSONValue::Member& member = *node.members[node.next++];
        // beginNode has already applied it; walking it as well would take its term definitions for
        // properties.
        if (member.name == "@context") return;
        // Gives up the rest of this node; the enclosing scopes meet the same spent budget in turn.
        if (visited_ >= limits_.maximumVisitedNodes) {
            addBudgetLimitation(kNodeBudgetReached);
            endScope(node.contextMark);
            return;
        }
        // The key stays on the pointer when this returns, because a scope opened for the value is
        // walked at that pointer.
        appendJSONPointerStep(pointer_, member.name);
        const std::int64_t childDepth = node.depth + 1;
        const auto expanded = expandTerm(member.name);

        if (expanded && expanded->starts_with('@')) {
            const std::string_view keyword = *expanded;
            // "@id" and "@type" were dealt with in beginNode, and the others hold no nodes to
            // check.
            if (keyword == "@context" || keyword == "@id" || keyword == "@type" || keyword == "@index" ||
                keyword == "@language" || keyword == "@direction") {
                return;
            }
            if (keyword == "@graph" || keyword == "@included") {
                if (isContainer(member.value)) {
                    // Passing true holds an array here to the root rule: a string inside "@graph"
                    // is reported, while a single node object is accepted without an array around
                    // it.
                    checkNode(member.value, childDepth, true);
                } else {
                    recordIssue(kInvalidGraphCode, Severity::error, pointer_, keyword, [&] {
                        return joined({keyword, kInvalidGraphMessageAfter});
                    });
                }
            } else if (keyword == "@list" || keyword == "@set") {
                // Lists and sets may hold plain scalars, so the root rule is not applied.
                checkNode(member.value, childDepth, false);
            } else if (keyword == "@reverse" || keyword == "@nest") {
                // Neither fits the plain reading of members as properties of this node: "@reverse"
                // swaps subject and object, and "@nest" groups properties of the enclosing node.
                // Skipping them makes the report partial.
                addLimitation({keyword, kAt, blockID_, pointer_, kSkippedContentsAfter});
            } else {
                addLimitation({kUnsupportedKeywordBefore, keyword, kAt, blockID_, pointer_, kUnsupportedKeywordAfter});
            }
            return;
        }

        // A property that does not expand or belongs to another vocabulary is not checked, but its
        // value is still walked below, since Schema.org nodes may be nested in it.
        if (expanded) {
            if (auto localName = SchemaContext::schemaOrgLocalName(*expanded)) {
                checkTerm(*localName, false, pointer_);
                checkDomain(*localName, node);
            }
        }
        auto binding = context_.bindings.find(member.name);
        // The property itself has been checked by now; only its value is passed over.
        if (binding != context_.bindings.end() && binding->second.skipValues) return;
        checkNode(member.value, childDepth, false);  // may open a scope, so `node` is not used after this
    }

    // A term's expansion at the current pointer; one the context would make too long is reported, not
    // silently left unchecked.
    std::optional<std::string> expandTerm(std::string_view term) {
        bool overLengthBound = false;
        auto expanded = context_.expandIRI(term, {}, &overLengthBound);
        if (overLengthBound) addLimitation({kOverlongTermBefore, blockID_, pointer_, kOverlongTermAfter});
        return expanded;
    }

    // Enough by itself for a node that was never opened; an opened one goes through endScope,
    // which closes its scope as well.
    void endNode(std::size_t contextMark) { changes_.revert(context_, contextMark); }

    // Takes the mark by value, so it does not depend on the node once the scope is closed.
    void endScope(std::size_t contextMark) {
        endNode(contextMark);
        walk_.closeObject();
    }

    // Runs `use` with the pointer extended by a member key; the pointer is never copied for it, since it
    // may be long and is needed at every node.
    template <class Use>
    void atMember(std::string_view key, Use use) {
        // Remembering the length is enough for undoing the step, as the key is only ever appended.
        const std::size_t length = pointer_.size();
        appendJSONPointerStep(pointer_, key);
        use();
        pointer_.resize(length);
    }

    // --- Vocabulary checks ---

    void checkTerm(const std::string& name, bool asType, const std::string& pointer) {
        // Counts uses, not distinct terms: "name" on ten nodes adds ten.
        ++checkedTerms_;
        const SchemaVocabulary::Term* term = vocabulary_.term(name);
        // A term must be known in the role it is used in. "name" written as a type is found, but
        // it is a property, so it is reported as an unknown type.
        if (term && (asType ? term->isClass : term->isProperty)) {
            // Tested before the attic flag, so a term that is both superseded and retired gets one
            // issue, the one naming its replacement.
            if (!term->supersededBy.empty()) {
                recordIssue(
                    kSupersededCode, Severity::advisory, pointer, name,
                    [&] {
                        return joined({kSupersededBefore, name, kSupersededMiddle, joinedList(term->supersededBy),
                                       kSupersededAfter});
                    },
                    term->supersededBy);
            } else if (term->attic) {
                recordIssue(kAtticCode, Severity::advisory, pointer, name, [&] { return joined({name, kAtticAfter}); });
            }
            return;
        }
        const std::string_view kind = asType ? kTypeKind : kPropertyKind;
        recordIssue(asType ? kUnknownTypeCode : kUnknownPropertyCode, Severity::warning, pointer, name, [&] {
            return joined({name, kUnknownTermMiddle, kind, kUnknownTermVersion,
                           SchemaVocabularyValidator::vocabularyVersion, "."});
        });
    }

    void checkDomain(const std::string& name, NodeScope& node) {
        // Role nodes are exempt because Schema.org has them repeat the property they qualify,
        // whatever that property's domains are. The closure brings in subclasses of Role too.
        if (node.classes.empty() || node.hasUnclassifiedType || node.closure.contains(std::string(kRoleClass))) return;
        const SchemaVocabulary::Term* term = vocabulary_.term(name);
        // checkTerm has already reported an unknown property, and one without domains gives
        // nothing to compare with.
        if (!term || !term->isProperty || term->domains.empty()) return;
        for (const auto& domain : term->domains) {
            // One match suffices, and ancestors count: "name" has the domain "Thing", which the
            // closure of a "Restaurant" contains, so nothing is recorded.
            if (node.closure.contains(domain)) return;
        }
        std::vector<std::string> domains(term->domains.begin(), term->domains.end());
        recordIssue(
            kUnexpectedDomainCode, Severity::advisory, pointer_, name,
            [&] {
                sortNFC(domains);
                // Kept on the node, so further domain issues there reuse the text. A copy is
                // sorted, leaving the classes in the order found.
                if (!node.classesText) {
                    std::vector<std::string> classes = node.classes;
                    sortNFC(classes);
                    node.classesText = joinedList(classes);
                }
                return joined({name, kUnexpectedDomainMiddle, joinedList(domains), kUnexpectedDomainReview,
                               *node.classesText, "."});
            },
            domains);
    }

    // The classes with all their ancestors; a name the vocabulary lacks adds no parents.
    std::unordered_set<std::string> classClosure(const std::vector<std::string>& classes) const {
        // Walks up the parents with a stack of pointers to names in the argument and the
        // vocabulary; neither changes meanwhile, so they stay valid.
        std::unordered_set<std::string> closure;
        std::vector<const std::string*> pending;
        for (const auto& name : classes) {
            if (closure.insert(name).second) pending.push_back(&name);
        }
        while (!pending.empty()) {
            const std::string name = *pending.back();
            pending.pop_back();
            const SchemaVocabulary::Term* term = vocabulary_.term(name);
            if (!term) continue;
            for (const auto& parent : term->parents) {
                // Only a name new to the closure is followed, so a shared ancestor is expanded
                // once and a cycle among parents comes to an end.
                if (closure.insert(parent).second) pending.push_back(&parent);
            }
        }
        return closure;
    }

    const SchemaVocabulary& vocabulary_;
    const SchemaValidationLimits limits_;
    // This and the totals below run over all blocks and are not reset between them.
    std::int64_t visited_ = 0;
    std::int64_t checkedEntities_ = 0;
    std::int64_t checkedTerms_ = 0;
    std::vector<SchemaValidationIssue> issues_;
    // A set, so a sentence reported from many nodes is stored once.
    std::set<std::string> limitations_;
    std::size_t limitationBytes_ = 0;
    // Never cleared once set: a gap in one block makes the whole report partial.
    bool isPartial_ = false;

    // The block being checked.
    std::string blockID_;
    // One context for the whole block, changed and reverted in place as nodes open and end, with
    // changes_ recording how to go back.
    SchemaContext context_;
    SchemaContext::ChangeLog changes_;
    JSONPointerWalk<NodeScope> walk_;
    // Bound to the walk's own string, so walk_ has to be declared first. In a copied checker it
    // would still refer to the source's walk.
    std::string& pointer_ = walk_.pointer;  // of the value being checked
};

}  // namespace

SchemaValidationReport SchemaVocabularyValidator::validate(const std::vector<StructuredDataBlock>& blocks,
                                                           const std::optional<AbsoluteURL>& baseURL,
                                                           const SchemaValidationLimits& limits) {
    // shared gives null when the vocabulary could not be loaded, which the overload below turns
    // into a notChecked report.
    return validate(blocks, baseURL, limits, SchemaVocabulary::shared());
}

SchemaValidationReport SchemaVocabularyValidator::validate(const std::vector<StructuredDataBlock>& blocks,
                                                           const std::optional<AbsoluteURL>& baseURL,
                                                           const SchemaValidationLimits& limits,
                                                           const SchemaVocabulary* vocabulary) {
    // Without a vocabulary the blocks are not looked at, so even invalid JSON goes unreported and
    // the counts are zero.
    if (!vocabulary) {
        return SchemaValidationReport{std::string(vocabularyVersion),       Status::notChecked, 0, 0, {},
                                      {std::string(kVocabularyUnavailable)}};
    }
    SchemaChecker checker(*vocabulary, limits);
    // The loop goes on after a budget is spent: further blocks add no visited nodes, but an
    // invalid or unparsed one can still be recorded.
    for (const auto& block : blocks) checker.checkBlock(block, baseURL);
    return std::move(checker).report();
}

}  // namespace quiverbed
