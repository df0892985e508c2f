/*
 * Turns parsed JSON-LD blocks into a flat list of entities with short value summaries, plus
 * sentences saying what was left out. For a valid block, an entity walk goes through the values;
 * at an object it applies the object's own context, adds an entity if there is something to show,
 * then opens a frame for the members. Property values are summarised during that step by a second
 * walk with its own stack but the same context and change log, so it has to undo its context
 * changes before the entity walk goes on. The counters for nodes, summarised values and bytes run
 * on across blocks, so an early block can use up what later ones would need.
 */
#include "QuiverbedCore/Schema/SchemaPresentation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string_view>
#include <utility>
#include <variant>

#include "QuiverbedCore/URL/DocumentURLResolver.h"
#include "QuiverbedCore/JSON/JSONPointerWalk.h"
#include "QuiverbedCore/JSON/JSONValueOperations.h"
#include "QuiverbedCore/Schema/SchemaContext.h"
#include "QuiverbedCore/URL/URLComponents.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

namespace {

// --- Limitation sentences ---
constexpr std::string_view kBlockBefore = "Block ";
constexpr std::string_view kInvalidBlockAfter = " is invalid JSON; its entities could not be displayed.";
constexpr std::string_view kUnparsedBlockAfter = " has not been parsed; its entities could not be displayed.";
constexpr std::string_view kTraversalBudgetReached =
    "Presentation traversal budget reached; remaining entities are available in the original JSON.";
constexpr std::string_view kPropertyBudgetReached =
    "Property summary budget reached; remaining properties are available in the original JSON.";
constexpr std::string_view kValueBudgetReached =
    "Property summary budget reached; remaining values are available in the original JSON.";
constexpr std::string_view kNotExpandedAfter = " contents remain in original JSON; their entities are not expanded.";

// --- Display texts ---
constexpr std::string_view kUntypedEntity = "Untyped entity";
constexpr std::string_view kAdditionalValues = "Additional values in original JSON";
constexpr std::string_view kJSONLiteral = "JSON literal (see original JSON)";
constexpr std::string_view kReferenceBefore = "Reference: ";
constexpr std::string_view kObjectBefore = "Object with ";
constexpr std::string_view kObjectAfter = " properties (see entity details)";
constexpr std::string_view kPartSeparator = " \u00B7 ";
constexpr std::string_view kTypeSeparator = ", ";
constexpr std::string_view kTrue = "true";
constexpr std::string_view kFalse = "false";
constexpr std::string_view kNull = "null";
constexpr std::string_view kSchemaOrgName = "name";

constexpr std::string_view kContextKey = "@context";
constexpr std::string_view kBlankNodePrefix = "_:";

// Values the entity walk never enters.
constexpr std::array<std::string_view, 5> kUnwalkedKeywords = {"@id", "@type", "@language", "@direction", "@index"};

// Each "@context" is tried against this budget of its own, whatever limits the caller passes.
constexpr std::int64_t kContextMaximumNodes = 50000;
constexpr std::int64_t kContextMaximumDepth = 64;

// The test is the leading '@' alone, not a list of known keywords. A term that expands to nothing
// is not a keyword.
bool isKeyword(const std::optional<std::string>& expanded) { return expanded && expanded->starts_with('@'); }

// Accepts null so that the result of keywordEntry can be passed straight in. An entry without any
// string gives nothing, just like an absent one.
std::optional<std::string> firstStringValue(const JSONValue::Member* entry) {
    if (!entry) return std::nullopt;
    auto values = stringValues(entry->value);
    if (values.empty()) return std::nullopt;
    return std::move(values.front());
}

// The working state of one make() call. Both walks keep their own stacks instead of recursing, and one
// context per block whose changes each node undoes when it is done, so neither the nesting of a block nor the
// size of its contexts is multiplied by the number of nodes.
class Presenter {
public:
    explicit Presenter(const SchemaValidationLimits& limits) : limits_(limits) {}

    void presentBlock(const StructuredDataBlock& block, const std::optional<AbsoluteURL>& baseURL) {
        if (auto valid = std::get_if<StructuredDataBlock::Syntax::Valid>(&block.syntax.value)) {
            blockID_ = block.id;
            // Context and log are replaced together: a mark is a position in this log, and the
            // logged changes describe this context, so neither makes sense with the other block's
            // counterpart.
            context_ = SchemaContext::initial(baseURL);
            changes_ = SchemaContext::ChangeLog();
            walk_.clear();
            // Handles the root value at depth 0, which opens the first frame if the root is an
            // array or object. A scalar root opens none and yields no entity.
            walk(valid->json, 0);
            walk_.run([this] { return elementsMayContinue(); },
                      [this](const JSONValue& element, std::int64_t depth, bool) { walk(element, depth); },
                      [this](ObjectFrame& frame) { stepObject(frame); });
        } else if (std::holds_alternative<StructuredDataBlock::Syntax::Invalid>(block.syntax.value)) {
            addLimitation(std::string(kBlockBefore) + block.id + std::string(kInvalidBlockAfter));
        } else {
            addLimitation(std::string(kBlockBefore) + block.id + std::string(kUnparsedBlockAfter));
        }
    }

    // Callable on an rvalue only, because it moves the entities out and leaves the presenter used
    // up. The set has already merged repeated sentences, so a budget reached many times is
    // reported once.
    SchemaPresentation result() && {
        std::vector<std::string> limitations(limitations_.begin(), limitations_.end());
        sortNFC(limitations);
        return SchemaPresentation{std::move(entities_), std::move(limitations)};
    }

private:
    // An object whose members are being walked. Its context stays in force from beginObject until
    // stepObject finds no members left.
    struct ObjectFrame {
        // Pointers into the block's JSON, which has to outlive the walk.
        std::vector<const JSONValue::Member*> members;  // ascending
        std::size_t next;
        // Length of the path to the object itself, taken before any member step is appended.
        std::size_t pointerLength;
        std::int64_t depth;
        // Position in the change log before the object's own context was applied; reverting to it
        // restores the enclosing context.
        std::size_t contextMark;
    };

    void addLimitation(std::string text) { limitations_.insert(std::move(text)); }
    void addLimitation(std::string_view text) { limitations_.emplace(text); }

    // Charges texts the presentation keeps; a text that does not fit spends the budget.
    bool charge(std::size_t bytes) {
        // Subtracting from the maximum cannot wrap, since presentedBytes_ never exceeds it,
        // whereas adding a huge size to presentedBytes_ could. If the maximum were 100 with 90
        // used, a text of 10 would fit and one of 11 would set exhausted_, after which even a text
        // of 1 is refused.
        if (exhausted_ || bytes > SchemaPresentation::kMaximumPresentedBytes - presentedBytes_) {
            exhausted_ = true;
            return false;
        }
        presentedBytes_ += bytes;
        return true;
    }

    // The same limit bounds two separate counters: with a limit of 100, the entity walk may visit
    // 100 values and the summaries may take another 100. Running out of bytes stops both.
    bool nodeBudgetSpent() const { return exhausted_ || visitedNodes_ >= limits_.maximumVisitedNodes; }
    bool summaryBudgetSpent() const { return exhausted_ || summarizedValues_ >= limits_.maximumVisitedNodes; }

    // --- Shared rules ---

    std::string displayName(std::string_view term) const {
        // Only Schema.org terms are shortened; others are shown as written, not as their expanded
        // IRI. If "schema" is bound as a prefix for Schema.org's namespace, "schema:Person"
        // becomes "Person".
        if (auto expanded = context_.expandIRI(term)) {
            if (auto shortName = SchemaContext::schemaOrgLocalName(*expanded)) return std::move(*shortName);
        }
        return std::string(term);
    }

    // Applies the node's own "@context" to the current context, recording every change after `changes_`'s
    // current mark so the caller can undo them.
    void applyNodeContext(const JSONValue::Map& object) {
        // Looked up by the literal key, not through aliases. Without the member nothing is logged,
        // and the node reads its terms with the enclosing context.
        const JSONValue* contextValue = object.find(kContextKey);
        if (!contextValue) return;
        std::int64_t walked = 0;
        if (fitsTraversalBudget(*contextValue, 0, walked, kContextMaximumNodes, kContextMaximumDepth)) {
            context_.apply(*contextValue, 0, &changes_);
        } else {
            // An oversized context is not applied in part. The inherited bindings go too, because
            // the unread context could have changed any of them; they come back when the caller
            // reverts to its mark.
            context_.forgetAll(std::string(kContextBudgetReached), &changes_);
        }
    }

    // Needs the node's own context to be applied already, since both the "@type" alias and the
    // type names are read through it. Repeated types are kept.
    std::vector<std::string> typeNames(const JSONValue::Map& object) const {
        std::vector<std::string> names;
        if (const auto* entry = context_.keywordEntry("@type", object)) {
            for (const auto& type : stringValues(entry->value)) names.push_back(displayName(type));
        }
        return names;
    }

    // Takes the first usable name in member order. A Schema.org name holding a number or an array
    // does not end the search; a later member that also expands to that name may still supply the
    // title. An empty string counts as a title.
    std::optional<std::string> nameTitle(const JSONValue::Map& object) const {
        for (const JSONValue::Member* member : membersInOrder(object)) {
            auto expanded = context_.expandIRI(member->name);
            // schemaOrgLocalName gives nothing for an IRI outside Schema.org, and nothing compares
            // unequal to "name", so one comparison rejects both foreign and other Schema.org
            // terms.
            if (!expanded || SchemaContext::schemaOrgLocalName(*expanded) != kSchemaOrgName) continue;
            if (auto string = valueAs<JSONValue::String>(member->value)) return string->text;
            if (auto nested = valueAs<JSONValue::Object>(member->value)) {
                const auto* value = context_.keywordEntry("@value", nested->members);
                if (value) {
                    if (auto string = valueAs<JSONValue::String>(value->value)) return string->text;
                }
            }
        }
        return std::nullopt;
    }

    // A blank node stays as written; anything else is resolved against the node's base URL when it can be.
    std::string identifier(const std::string& id) const {
        if (id.starts_with(kBlankNodePrefix)) return id;
        std::optional<AbsoluteURL> resolved;
        if (context_.baseURL) {
            resolved = DocumentURLResolver::resolvedURL(id, *context_.baseURL);
        } else if (auto components = parseURLComponents(id); components && !components->scheme.empty()) {
            // Without a base URL, an id that has a scheme serves as its own base and so goes
            // through the same resolver. A relative id such as "#me" has nothing to resolve
            // against and stays as written.
            resolved = DocumentURLResolver::resolvedURL(id, id);
        }
        return resolved ? std::move(*resolved) : id;
    }

    // --- The entity walk ---

    // Walks one value standing at the current path: arrays and objects open a frame that the walk works through.
    void walk(const JSONValue& value, std::int64_t depth) {
        // A value at exactly maximumDepth is still visited; the one below it is refused. The check
        // comes before the count, so a refused value uses up no budget.
        if (nodeBudgetSpent() || depth > limits_.maximumDepth) {
            addLimitation(kTraversalBudgetReached);
            return;
        }
        // Scalars are counted too, although they open no frame: an array of three strings costs
        // four visits.
        ++visitedNodes_;
        if (auto array = valueAs<JSONValue::Array>(value)) {
            walk_.openArray(*array, depth);
        } else if (auto object = valueAs<JSONValue::Object>(value)) {
            beginObject(object->members, depth);
        }
    }

    bool elementsMayContinue() {
        if (!nodeBudgetSpent()) return true;
        addLimitation(kTraversalBudgetReached);
        return false;
    }

    void beginObject(const JSONValue::Map& object, std::int64_t depth) {
        // The mark has to be taken before the context is applied, or the revert would leave this
        // node's bindings in force for its siblings.
        const std::size_t mark = changes_.mark();
        applyNodeContext(object);
        // The messages the enclosing nodes' contexts hold were added when those nodes were read.
        for (auto& message : changes_.messagesAddedSince(mark, context_)) addLimitation(std::move(message));

        std::vector<const JSONValue::Member*> members = membersInOrder(object);
        // Wrappers of these three kinds are not entities themselves. Those with "@list" or "@set"
        // still get a frame below, so that nodes inside them are found.
        const bool valueLike = context_.keywordEntry("@value", object) || context_.keywordEntry("@list", object) ||
                               context_.keywordEntry("@set", object);
        if (!valueLike) addEntity(object, members, depth);
        // Without a frame, stepObject will not undo this node's context, so it is undone here.
        // exhausted_ is tested after addEntity because that call may just have spent the byte
        // budget.
        if (exhausted_ || context_.keywordEntry("@value", object)) {
            changes_.revert(context_, mark);
            return;
        }
        // The members are moved only now because addEntity reads them first. From here the frame
        // is responsible for reverting the context to the mark.
        walk_.openObject(ObjectFrame{std::move(members), 0, path_.size(), depth, mark});
    }

    // Expects the node's context to be applied and path_ to point at the object. An entity is
    // stored before its members are walked, so parents precede their descendants in the result.
    void addEntity(const JSONValue::Map& object, const std::vector<const JSONValue::Member*>& members,
                   std::int64_t depth) {
        std::vector<const JSONValue::Member*> propertyKeys;
        for (const JSONValue::Member* member : members) {
            if (member->name == kContextKey || isKeyword(context_.expandIRI(member->name))) continue;
            auto binding = context_.bindings.find(member->name);
            // A term mapped to nothing whose values are not interpreted is no property. A term
            // with an IRI and skipValues is still listed and summarised, though stepObject will
            // not look for entities inside it.
            if (binding != context_.bindings.end() && !binding->second.iri && binding->second.skipValues) continue;
            propertyKeys.push_back(member);
        }
        std::vector<std::string> types = typeNames(object);
        // A bare reference such as {"@id": "#a"} has neither types nor properties and gives no
        // entity.
        if (types.empty() && propertyKeys.empty()) return;

        SchemaEntityPresentation entity;
        // Block "b1" with path "/author/0" gives "b1:/author/0". The path keeps ids apart within a
        // block, the block id between blocks.
        entity.id = blockID_ + ":" + path_;
        entity.blockID = blockID_;
        entity.path = path_;
        entity.types = std::move(types);
        // The title falls back from the name to the first type, then to a fixed text. Types are
        // read from the entity because the local vector has been moved from.
        if (auto title = nameTitle(object)) {
            entity.title = std::move(*title);
        } else if (!entity.types.empty()) {
            entity.title = entity.types.front();
        } else {
            entity.title = kUntypedEntity;
        }
        if (auto id = firstStringValue(context_.keywordEntry("@id", object))) entity.identifier = identifier(*id);

        // Counts each string the entity keeps, so shared text is charged repeatedly. For block
        // "b1", path "/a" and type and title "Person": 5 for the id "b1:/a", 2, 2, 6 for the title
        // and 6 for the type make 21.
        std::size_t bytes = entity.id.size() + entity.blockID.size() + entity.path.size() + entity.title.size();
        for (const auto& type : entity.types) bytes += type.size();
        if (entity.identifier) bytes += entity.identifier->size();
        // A refusal drops the whole entity and sets exhausted_, so beginObject does not open its
        // members either.
        if (!charge(bytes)) {
            addLimitation(kTraversalBudgetReached);
            return;
        }

        for (const JSONValue::Member* member : propertyKeys) {
            // Breaking out, rather than returning, keeps the entity with the properties gathered
            // so far.
            if (summaryBudgetSpent()) {
                addLimitation(kPropertyBudgetReached);
                break;
            }
            SchemaPropertyPresentation property;
            // Extends the entity's id by one pointer step: "b1:/a" and member "name" give
            // "b1:/a/name", the id an entity standing at that value would have.
            property.id = entity.id;
            appendJSONPointerStep(property.id, member->name);
            property.key = member->name;
            property.label = displayName(member->name);
            if (!charge(property.id.size() + property.key.size() + property.label.size())) {
                addLimitation(kPropertyBudgetReached);
                break;
            }
            // Uses the same depth that stepObject will give this value. If a budget runs out
            // inside, the property is still kept, with a text standing for what was left out.
            property.values = summarize(member->value, depth + 1);
            entity.properties.push_back(std::move(property));
        }
        entities_.push_back(std::move(entity));
    }

    // Handles one member per call, or ends the frame when none is left.
    void stepObject(ObjectFrame& frame) {
        if (frame.next == frame.members.size()) {
            // The mark has to be read and used before closeObject, which ends the frame that holds
            // it.
            changes_.revert(context_, frame.contextMark);
            walk_.closeObject();
            return;
        }
        // Advances before any of the returns below, so that a skipped member is not met again.
        const JSONValue::Member& member = *frame.members[frame.next++];
        if (member.name == kContextKey) return;
        const auto expanded = context_.expandIRI(member.name);
        if (isKeyword(expanded)) {
            const std::string_view keyword = *expanded;
            // Keywords outside this list go on: "@graph", "@list" and "@set" are walked like
            // ordinary members, while "@reverse" and "@nest" are reported further down.
            if (std::find(kUnwalkedKeywords.begin(), kUnwalkedKeywords.end(), keyword) != kUnwalkedKeywords.end()) {
                return;
            }
        }
        if (auto binding = context_.bindings.find(member.name);
            binding != context_.bindings.end() && binding->second.skipValues) {
            return;
        }
        if (isKeyword(expanded) && (*expanded == "@reverse" || *expanded == "@nest")) {
            // Names the expanded keyword, so an alias of "@nest" is reported as "@nest".
            addLimitation(*expanded + std::string(kNotExpandedAfter));
            return;
        }
        const std::int64_t depth = frame.depth;
        appendJSONPointerStep(path_, member.name);
        walk(member.value, depth + 1);  // may open a frame, so `frame` is not used after this
    }

    // --- Value summaries ---

    struct SummaryArray {
        // Points into the block's JSON; the elements are not copied.
        const JSONValue::Array* array;
        std::size_t next;
        std::int64_t depth;
    };
    // A value or list object whose inner value is being summarised under its context.
    struct SummaryScope {
        std::size_t contextMark;
        std::size_t firstText;                // the texts this scope produced start here
        std::optional<std::string> language;  // appended to each of them when the scope ends
    };

    // Flattens a property value into a list of texts: ["a", ["b", 3]] gives "a", "b" and "3". The
    // top frame is worked on until it is popped, so a scope comes to the top again, and ends, only
    // after everything its value opened is finished. On return the context is as it was on entry.
    std::vector<std::string> summarize(const JSONValue& value, std::int64_t depth) {
        std::vector<std::string> texts;
        std::vector<std::variant<SummaryArray, SummaryScope>> frames;
        summarizeValue(value, depth, texts, frames);
        while (!frames.empty()) {
            if (auto array = std::get_if<SummaryArray>(&frames.back())) {
                // Tested before the budget, so that an array finished with the last unit of budget
                // does not claim further values.
                if (array->next == array->array->elements.size()) {
                    frames.pop_back();
                    continue;
                }
                if (summaryBudgetSpent()) {
                    addLimitation(kValueBudgetReached);
                    // One text stands for all remaining elements of this array. An enclosing array
                    // with elements left adds its own.
                    texts.emplace_back(kAdditionalValues);
                    frames.pop_back();
                    continue;
                }
                const JSONValue& element = array->array->elements[array->next++];
                summarizeValue(element, array->depth + 1, texts, frames);  // may invalidate `array`
            } else {
                endScope(std::get<SummaryScope>(frames.back()), texts);
                frames.pop_back();
            }
        }
        return texts;
    }

    void summarizeValue(const JSONValue& value, std::int64_t depth, std::vector<std::string>& texts,
                        std::vector<std::variant<SummaryArray, SummaryScope>>& frames) {
        if (summaryBudgetSpent() || depth > limits_.maximumDepth) {
            addLimitation(kValueBudgetReached);
            texts.emplace_back(kAdditionalValues);
            return;
        }
        // Arrays and wrapper objects are counted as well as their contents: [1, 2] uses three
        // units.
        ++summarizedValues_;
        if (auto string = valueAs<JSONValue::String>(value)) {
            addText(string->text, texts);
        } else if (auto number = valueAs<JSONValue::Number>(value)) {
            // Shows the number's stored text, so no conversion can round it.
            addText(number->text, texts);
        } else if (auto boolean = valueAs<JSONValue::Bool>(value)) {
            addText(boolean->value ? kTrue : kFalse, texts);
        } else if (valueAs<JSONValue::Null>(value)) {
            addText(kNull, texts);
        } else if (auto array = valueAs<JSONValue::Array>(value)) {
            frames.emplace_back(SummaryArray{array, 0, depth});
        } else {
            // Objects are the kind left after the tests above; for any other kind std::get would
            // throw.
            summarizeObject(std::get<JSONValue::Object>(value.value).members, depth, texts, frames);
        }
    }

    // Whoever ends the object's summary undoes its context: this method for JSON literals and
    // plain nodes, endScope for "@value", "@list" and "@set", whose contents are still to be read
    // under that context.
    void summarizeObject(const JSONValue::Map& object, std::int64_t depth, std::vector<std::string>& texts,
                         std::vector<std::variant<SummaryArray, SummaryScope>>& frames) {
        const std::size_t mark = changes_.mark();
        applyNodeContext(object);
        if (const auto* value = context_.keywordEntry("@value", object)) {
            const auto* type = context_.keywordEntry("@type", object);
            const auto types = type ? stringValues(type->value) : std::vector<std::string>{};
            // Decided before the value is entered, because a JSON literal may be any structure;
            // its members must not be read as JSON-LD terms.
            if (std::find(types.begin(), types.end(), "@json") != types.end()) {
                addText(kJSONLiteral, texts);
                changes_.revert(context_, mark);
                return;
            }
            // Pushed before the value is summarised, so that an array frame opened by the value
            // lies above it and endScope runs after the last element.
            frames.emplace_back(
                SummaryScope{mark, texts.size(), firstStringValue(context_.keywordEntry("@language", object))});
            summarizeValue(value->value, depth + 1, texts, frames);
            return;
        }
        const auto* list = context_.keywordEntry("@list", object);
        // "@list" wins when an object has both.
        if (!list) list = context_.keywordEntry("@set", object);
        if (list) {
            frames.emplace_back(SummaryScope{mark, texts.size(), std::nullopt});
            summarizeValue(list->value, depth + 1, texts, frames);
            return;
        }
        // A nested node becomes one text and its members are not entered; the entity walk deals
        // with them separately. The summary needs the node's context, so the revert comes after
        // it.
        addText(nodeSummary(object), texts);
        changes_.revert(context_, mark);
    }

    // Joins name, types and reference, leaving out what is absent: name "Ann", type "Person" and
    // id "#a" give "Ann · Person · Reference: #a". The id is shown as written, not resolved as in
    // the entity itself.
    std::string nodeSummary(const JSONValue::Map& object) const {
        std::vector<std::string> parts;
        if (auto title = nameTitle(object)) parts.push_back(std::move(*title));
        const auto types = typeNames(object);
        if (!types.empty()) {
            std::string joined;
            for (const auto& type : types) {
                if (!joined.empty()) joined.append(kTypeSeparator);
                joined.append(type);
            }
            parts.push_back(std::move(joined));
        }
        if (auto id = firstStringValue(context_.keywordEntry("@id", object))) {
            parts.push_back(std::string(kReferenceBefore) + *id);
        }
        if (parts.empty()) {
            // The context is not counted as a property: an object with "@context", "x" and "y" is
            // described as having 2.
            const std::size_t count = object.size() - (object.find(kContextKey) ? 1 : 0);
            return std::string(kObjectBefore) + std::to_string(count) + std::string(kObjectAfter);
        }
        std::string text;
        for (const auto& part : parts) {
            // Testing the text rather than the index means that an empty name leaves no separator
            // at the start.
            if (!text.empty()) text.append(kPartSeparator);
            text.append(part);
        }
        return text;
    }

    // A text that does not fit is replaced by the uncharged marker. The failed charge also sets
    // exhausted_, so the values that follow are refused before they are read.
    void addText(std::string_view text, std::vector<std::string>& texts) {
        if (!charge(text.size())) {
            addLimitation(kValueBudgetReached);
            texts.emplace_back(kAdditionalValues);
            return;
        }
        texts.emplace_back(text);
    }

    // A language tag is appended to every text its value produced; once the budget is spent, no more tags are.
    void endScope(const SummaryScope& scope, std::vector<std::string>& texts) {
        if (scope.language) {
            const std::string suffix = " (" + *scope.language + ")";
            // Earlier texts of the property are left alone. If one text existed before ["Hi",
            // "Ho"] with language "en", firstText is 1, and texts 1 and 2 become "Hi (en)" and "Ho
            // (en)", each charged 5 more bytes.
            for (std::size_t i = scope.firstText; i < texts.size(); ++i) {
                if (!charge(suffix.size())) {
                    addLimitation(kValueBudgetReached);
                    break;
                }
                texts[i] += suffix;
            }
        }
        // Reached even when the tags ran out of budget; otherwise the scope's context would leak
        // into the following values.
        changes_.revert(context_, scope.contextMark);
    }

    const SchemaValidationLimits limits_;
    std::int64_t visitedNodes_ = 0;
    std::int64_t summarizedValues_ = 0;
    std::size_t presentedBytes_ = 0;
    // Not cleared between blocks: once set, a later valid block adds just the traversal
    // limitation.
    bool exhausted_ = false;
    std::vector<SchemaEntityPresentation> entities_;
    std::set<std::string> limitations_;

    // The block being presented.
    std::string blockID_;
    SchemaContext context_;
    SchemaContext::ChangeLog changes_;
    JSONPointerWalk<ObjectFrame> walk_;
    // An alias for the pointer inside walk_, so it has to be declared after it: members are
    // initialised in declaration order.
    std::string& path_ = walk_.pointer;  // of the value being walked
};

}  // namespace

SchemaPresentation SchemaPresentation::make(const std::vector<StructuredDataBlock>& blocks,
                                            const std::optional<AbsoluteURL>& baseURL,
                                            const SchemaValidationLimits& limits) {
    // One presenter for all blocks, so that they share the budgets and repeated limitations merge.
    // Entities come out in block order.
    Presenter presenter(limits);
    for (const auto& block : blocks) presenter.presentBlock(block, baseURL);
    return std::move(presenter).result();
}

}  // namespace quiverbed
