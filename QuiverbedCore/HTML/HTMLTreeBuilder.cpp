/*
 * Builds an HTML document tree from tokens, following the tree construction stage of the WHATWG
 * HTML standard with scripting off. A token enters through processToken, which sends it to the
 * handler of the current insertion mode or to the foreign content rules, and repeats while a
 * handler asks for it again. The handlers share the stack of open elements, the list of active
 * formatting elements and the mode, and create nodes through common insertion helpers. Nodes,
 * attributes and text live in growing arrays addressed by index; exceeding the node, depth or
 * string limit throws HTMLParserFailure. After the end-of-file token, takeTree moves the result
 * out.
 */
#include "QuiverbedCore/HTML/HTMLTreeBuilder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "QuiverbedCore/HTML/ForeignContent.h"
#include "QuiverbedCore/HTML/HTMLParserFailure.h"
#include "QuiverbedCore/HTML/ParsedDocument.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

namespace {

// An input of this type neither rules out a later frameset in inBodyStartTag nor gets foster
// parented in inTable. The value is compared without regard to ASCII case, so HIDDEN counts as
// well.
constexpr std::string_view kHiddenInputType = "hidden";
// Values of the encoding attribute that turn a MathML annotation-xml element into an HTML
// integration point. createElement compares whole strings, so "text/html; charset=utf-8" does not
// match.
constexpr std::string_view kHTMLEncodings[] = {"text/html", "application/xhtml+xml"};
// Offsets into the shared string buffer are 32-bit.
constexpr std::size_t kMaximumStringBytes = 0xFFFFFFF0u;
// Least room appendText reserves when it moves a text node to the end of the string buffer. A node
// that grows to 3 bytes gets 16 instead of 6, so very short runs are not moved again after a few
// more bytes.
constexpr std::uint32_t kSmallestTextCapacity = 16;

// Doctypes that put the document in quirks mode or limited-quirks mode (compared ASCII case-insensitively).
constexpr std::string_view kQuirksPublicIdentifierPrefixes[] = {
    "+//silmaril//dtd html pro v0r11 19970101//",
    "-//as//dtd html 3.0 aswedit + extensions//",
    "-//advasoft ltd//dtd html 3.0 aswedit + extensions//",
    "-//ietf//dtd html 2.0 level 1//",
    "-//ietf//dtd html 2.0 level 2//",
    "-//ietf//dtd html 2.0 strict level 1//",
    "-//ietf//dtd html 2.0 strict level 2//",
    "-//ietf//dtd html 2.0 strict//",
    "-//ietf//dtd html 2.0//",
    "-//ietf//dtd html 2.1e//",
    "-//ietf//dtd html 3.0//",
    "-//ietf//dtd html 3.2 final//",
    "-//ietf//dtd html 3.2//",
    "-//ietf//dtd html 3//",
    "-//ietf//dtd html level 0//",
    "-//ietf//dtd html level 1//",
    "-//ietf//dtd html level 2//",
    "-//ietf//dtd html level 3//",
    "-//ietf//dtd html strict level 0//",
    "-//ietf//dtd html strict level 1//",
    "-//ietf//dtd html strict level 2//",
    "-//ietf//dtd html strict level 3//",
    "-//ietf//dtd html strict//",
    "-//ietf//dtd html//",
    "-//metrius//dtd metrius presentational//",
    "-//microsoft//dtd internet explorer 2.0 html strict//",
    "-//microsoft//dtd internet explorer 2.0 html//",
    "-//microsoft//dtd internet explorer 2.0 tables//",
    "-//microsoft//dtd internet explorer 3.0 html strict//",
    "-//microsoft//dtd internet explorer 3.0 html//",
    "-//microsoft//dtd internet explorer 3.0 tables//",
    "-//netscape comm. corp.//dtd html//",
    "-//netscape comm. corp.//dtd strict html//",
    "-//o'reilly and associates//dtd html 2.0//",
    "-//o'reilly and associates//dtd html extended 1.0//",
    "-//o'reilly and associates//dtd html extended relaxed 1.0//",
    "-//sq//dtd html 2.0 hotmetal + extensions//",
    "-//softquad software//dtd hotmetal pro 6.0::19990601::extensions to html 4.0//",
    "-//softquad//dtd hotmetal pro 4.0::19971010::extensions to html 4.0//",
    "-//spyglass//dtd html 2.0 extended//",
    "-//sun microsystems corp.//dtd hotjava html//",
    "-//sun microsystems corp.//dtd hotjava strict html//",
    "-//w3c//dtd html 3 1995-03-24//",
    "-//w3c//dtd html 3.2 draft//",
    "-//w3c//dtd html 3.2 final//",
    "-//w3c//dtd html 3.2//",
    "-//w3c//dtd html 3.2s draft//",
    "-//w3c//dtd html 4.0 frameset//",
    "-//w3c//dtd html 4.0 transitional//",
    "-//w3c//dtd html experimental 19960712//",
    "-//w3c//dtd html experimental 970421//",
    "-//w3c//dtd w3 html//",
    "-//w3o//dtd w3 html 3.0//",
    "-//webtechs//dtd mozilla html 2.0//",
    "-//webtechs//dtd mozilla html//",
};
// These match as whole strings, unlike the prefixes above: a public identifier of "html" means
// quirks, while one that merely starts with those letters does not match here.
constexpr std::string_view kQuirksPublicIdentifiers[] = {
    "-//w3o//dtd w3 html strict 3.0//en//",
    "-/w3c/dtd html 4.0 transitional/en",
    "html",
};
// Compared as a whole string with the system identifier; a match means quirks whatever the public
// identifier says.
constexpr std::string_view kQuirksSystemIdentifier = "http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd";
// Quirks without a system identifier, limited quirks with one.
constexpr std::string_view kHTML401PublicIdentifierPrefixes[] = {
    "-//w3c//dtd html 4.01 frameset//",
    "-//w3c//dtd html 4.01 transitional//",
};
constexpr std::string_view kLimitedQuirksPublicIdentifierPrefixes[] = {
    "-//w3c//dtd xhtml 1.0 frameset//",
    "-//w3c//dtd xhtml 1.0 transitional//",
};

using enum HTMLTag;
using Type = HTMLToken::Type;
using Scope = StackOfOpenElements::Scope;


// Returns how many bytes at the front are HTML whitespace, which is the full length when the text
// holds nothing else. That whitespace is ASCII, so cutting the text at this count does not split a
// UTF-8 sequence. For a line feed, two spaces and x the result is 3, and x remains after the cut.
std::size_t leadingWhitespace(std::string_view text) {
    std::size_t count = 0;
    while (count < text.size() && isHTMLWhitespace(text[count])) ++count;
    return count;
}

// True for empty text as well, so a run that withoutNulls has emptied still counts as whitespace
// in inTableText.
bool isAllWhitespace(std::string_view text) { return leadingWhitespace(text) == text.size(); }

// Text shorter than the prefix is refused before the comparison. What follows the prefix is
// ignored, so an identifier that goes on with a language such as EN still matches.
bool startsWithASCIICaseInsensitive(std::string_view text, std::string_view lowercasePrefix) {
    return text.size() >= lowercasePrefix.size() &&
           equalsASCIICaseInsensitive(text.substr(0, lowercasePrefix.size()), lowercasePrefix);
}

// The array comes in by reference with its length as a template argument, so one function serves
// prefix tables of different lengths.
template <std::size_t N>
bool startsWithAny(std::string_view text, const std::string_view (&prefixes)[N]) {
    // A plain scan from the first prefix to the first match. It runs a few times at most, for the
    // one doctype that the initial mode accepts.
    return std::any_of(std::begin(prefixes), std::end(prefixes),
                       [&](std::string_view prefix) { return startsWithASCIICaseInsensitive(text, prefix); });
}

// WHATWG HTML 13.2.6.4.1 The "initial" insertion mode: a DOCTYPE token and the quirks it sets.
HTMLDocumentTree::QuirksMode quirksModeOf(const HTMLToken& doctype) {
    using QuirksMode = HTMLDocumentTree::QuirksMode;
    // A forced flag, an absent name or a name other than html settles the matter before the
    // identifiers are looked at. The comparison is exact, so the name counts as html only in lower
    // case.
    if (doctype.forceQuirks || !doctype.doctypeHasName || doctype.name != "html") return QuirksMode::quirks;
    // An absent identifier and an empty one are different cases, but the view is empty for both.
    // The tests below therefore ask the optional itself wherever absence matters.
    const std::string_view publicIdentifier =
        doctype.publicIdentifier ? std::string_view(*doctype.publicIdentifier) : std::string_view();
    if (doctype.publicIdentifier) {
        for (std::string_view exact : kQuirksPublicIdentifiers) {
            if (equalsASCIICaseInsensitive(publicIdentifier, exact)) return QuirksMode::quirks;
        }
        if (startsWithAny(publicIdentifier, kQuirksPublicIdentifierPrefixes)) return QuirksMode::quirks;
        // The same public identifier can give two results. "-//W3C//DTD HTML 4.01
        // Transitional//EN" without a system identifier means quirks here; with one other than
        // kQuirksSystemIdentifier it passes this test and ends as limited quirks further down.
        if (!doctype.systemIdentifier && startsWithAny(publicIdentifier, kHTML401PublicIdentifierPrefixes)) {
            return QuirksMode::quirks;
        }
    }
    // Stands outside the block above because the system identifier alone is enough, and before the
    // limited quirks tests so that full quirks wins when both would apply.
    if (doctype.systemIdentifier && equalsASCIICaseInsensitive(*doctype.systemIdentifier, kQuirksSystemIdentifier)) {
        return QuirksMode::quirks;
    }
    if (doctype.publicIdentifier) {
        if (startsWithAny(publicIdentifier, kLimitedQuirksPublicIdentifierPrefixes)) return QuirksMode::limitedQuirks;
        if (doctype.systemIdentifier && startsWithAny(publicIdentifier, kHTML401PublicIdentifierPrefixes)) {
            return QuirksMode::limitedQuirks;
        }
    }
    return QuirksMode::noQuirks;
}

// Returns a pointer into the caller's span, valid as long as the token's attributes are, or null
// when the name does not occur. Names are compared exactly, so callers pass them in lower case.
const HTMLTokenAttribute* findAttribute(std::span<const HTMLTokenAttribute> attributes, std::string_view name) {
    for (const auto& attribute : attributes) {
        if (attribute.name == name) return &attribute;
    }
    return nullptr;
}

// A linear search, meant for the short lists written out at the call sites. It looks at the tag
// alone: an SVG title and an HTML title have the same tag, so callers that care about the
// namespace test it separately.
bool isOneOf(HTMLTag tag, std::initializer_list<HTMLTag> tags) {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

bool isHeading(HTMLTag tag) { return isOneOf(tag, {h1, h2, h3, h4, h5, h6}); }

// The characters without U+0000, which most modes drop.
std::string_view withoutNulls(std::string_view text, std::string& scratch) {
    // Text without U+0000 comes back as the same view, with no copy made. Otherwise the result
    // points into scratch, which must then stay alive and unchanged as long as the result is used.
    // The characters a, U+0000, b give "ab".
    if (text.find('\0') == std::string_view::npos) return text;
    scratch.clear();
    for (char c : text) {
        if (c != '\0') scratch += c;
    }
    return scratch;
}

}  // namespace

// Takes a string_view so that internName can look up a token's name in names_ without first
// building a std::string.
std::size_t HTMLTreeBuilder::StringHash::operator()(std::string_view text) const noexcept {
    // FNV-1a: names are short.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    // Bytes are read as unsigned. As signed values, bytes from 0x80 up would be sign-extended and
    // flip the upper bits of the hash as well.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return static_cast<std::size_t>(hash);
}

// --- Construction and the tokenizer's side -------------------------------------------------------------

HTMLTreeBuilder::HTMLTreeBuilder(std::int64_t maximumNodes, std::int64_t maximumDepth)
    : maximumNodes_(maximumNodes), maximumDepth_(maximumDepth) {
    // One slot for each known tag. internName fills a slot when it first meets the name, and
    // nameOf reads it to skip the hash lookup.
    knownNames_.assign(kHTMLTagCount, nullptr);
    // The document node counts against the node limit too, so a limit of zero or less throws here,
    // and a limit of 1 leaves room for the document alone.
    checkNodeLimit();
    if (maximumDepth_ < 0) throw HTMLParserFailure(HTMLParserError::depthLimitExceeded);
    // The document has to be the first node made, because the rest of the builder addresses it as
    // kDocumentNode. Its depth of 0 is the base from which depthOf counts.
    const NodeIndex document = newNode(NodeKind::document);
    depths_[document] = {0, depthEpoch_};
}

// Reserving up front spares the arrays repeated growth and copying during parsing. The limits are
// enforced elsewhere, in checkNodeLimit and growStrings. An input of 1000 bytes asks for 266 nodes
// if the node limit allows that many, 349 attributes and 1256 bytes of strings.
void HTMLTreeBuilder::reserveForInput(std::size_t bytes) {
    // A node takes at least a few bytes of markup ("<p>", "x<b>"), an attribute at least two (" a"); the
    // estimates may run high, but memory reserved and never touched costs nothing.
    const auto most = static_cast<std::size_t>(std::clamp<std::int64_t>(maximumNodes_, 0, 1 << 24));
    // The estimate stays within the node limit and within 1 << 24, about 16.7 million, so a very
    // large input does not ask for an equally large array of nodes in advance.
    const std::size_t nodes = std::min(most, bytes / 4 + 16);
    tree_.nodes_.reserve(nodes);
    depths_.reserve(nodes);
    tree_.attributes_.reserve(std::min(bytes / 3 + 16, std::size_t{1} << 24));
    tree_.strings_.reserve(std::min(bytes + 256, kMaximumStringBytes));
}

// Hands over the tokenizer state that an element such as title, style or script asked for, and
// forgets it, so that a switch is applied once. It has to be taken before the tokenizer reads on,
// or the element's content would be tokenized as markup.
std::optional<HTMLTokenizer::State> HTMLTreeBuilder::takeTokenizerState() {
    auto state = tokenizerState_;
    tokenizerState_.reset();
    return state;
}

// Answers the condition that HTMLTokenizer::setAllowCDATA describes. It depends on the current
// node, so the answer can change with each token that pushes or pops an element.
bool HTMLTreeBuilder::allowsCDATA() const {
    const auto* adjusted = adjustedCurrentNode();
    return adjusted != nullptr && adjusted->elementNamespace != HTMLNamespace::html;
}

// Leaves tree_ in a moved-from state, so this belongs after the last token; the builder cannot go
// on building afterwards.
HTMLDocumentTree HTMLTreeBuilder::takeTree() { return std::move(tree_); }

// --- Dispatch ------------------------------------------------------------------------------------------

// WHATWG HTML 13.2.6 Tree construction: each token the tokenizer emits, and the newline skipped
// after <pre>, <listing> and <textarea> (13.2.6.4.7).
void HTMLTreeBuilder::processToken(const HTMLToken& source) {
    // stopParsing has emptied the stack of open elements by the time finished_ is set, so later
    // tokens would have no place to go and are ignored.
    if (finished_) return;
    Token token;
    token.type = source.type;
    // The working token refers back to the source: data is a view that the handlers shorten as
    // they consume text, and source gives access to the doctype fields. The source token must
    // therefore stay unchanged until this call returns.
    token.source = &source;
    switch (source.type) {
        case Type::startTag:
        case Type::endTag: {
            // Interning turns the name into a tag and a numeric ID once, so later tests compare
            // numbers. Names that are not in the tag table share the tag unknown but have
            // different IDs.
            const Name& name = internName(source.name);
            token.tag = name.tag;
            token.nameID = name.id;
            token.name = source.name;
            token.attributes = source.attributes;
            token.selfClosing = source.selfClosing;
            break;
        }
        case Type::comment:
        case Type::characters: token.data = source.data; break;
        case Type::doctype:
        case Type::endOfFile: break;
    }
    // Dropped before the line feed flag is looked at, so an empty run does not use up the skip. It
    // also makes the call to front() below valid.
    if (token.type == Type::characters && token.data.empty()) return;
    // The flag covers just the next token, whatever its type. After a pre start tag, text of two
    // line feeds and x loses the first line feed and keeps the second; a lone line feed leaves
    // nothing to process.
    if (skipNextLineFeed_) {
        skipNextLineFeed_ = false;
        if (token.type == Type::characters && token.data.front() == '\n') {
            token.data.remove_prefix(1);
            if (token.data.empty()) return;
        }
    }
    // A handler that has changed the mode but not used up the token sets reprocess_. Two spaces
    // and an x at the very start of a document lose the spaces in initial; the x then passes
    // through beforeHTML, beforeHead, inHead and afterHead to inBody, six rounds in total.
    do {
        reprocess_ = false;
        dispatch(token);
    } while (reprocess_ && !finished_);
}

void HTMLTreeBuilder::dispatch(Token& token) {
    if (usesInsertionMode(token)) processIn(mode_, token);
    else foreignContent(token);
}

// WHATWG HTML 13.2.6 Tree construction: the tree construction dispatcher.
bool HTMLTreeBuilder::usesInsertionMode(const Token& token) const {
    // The current node decides, not the mode. Tokens go to the insertion mode under an HTML
    // element or with an empty stack, and to foreignContent under an SVG or MathML element unless
    // one of the exceptions below applies.
    const auto* adjusted = adjustedCurrentNode();
    if (adjusted == nullptr || adjusted->elementNamespace == HTMLNamespace::html) return true;
    if (token.type == Type::endOfFile) return true;
    const bool startTag = token.type == Type::startTag;
    const bool characters = token.type == Type::characters;
    // Within these MathML elements text and start tags are read as HTML, so a b tag inside mtext
    // makes an HTML element. mglyph and malignmark stay MathML. End tags are not included, which
    // lets the end tag of mtext itself reach the foreign rules.
    if (isMathMLTextIntegrationPoint(*adjusted)) {
        if (startTag && token.tag != mglyph && token.tag != malignmark) return true;
        if (characters) return true;
    }
    // The insertion mode gives this element the SVG namespace. The foreign rules would give it the
    // namespace of its parent, which is MathML here.
    if (adjusted->elementNamespace == HTMLNamespace::mathML && adjusted->tag == annotationXML && startTag &&
        token.tag == svg) {
        return true;
    }
    return isHTMLIntegrationPoint(*adjusted) && (startTag || characters);
}

void HTMLTreeBuilder::processIn(Mode mode, Token& token) {
    // Handlers also call one another directly without touching mode_, as inRow calls inTable and
    // inTable calls inBody. While a handler runs, mode_ can therefore name a more specific mode
    // than the handler's own, and the places that save mode_ rely on that.
    switch (mode) {
        case Mode::initial: initial(token); break;
        case Mode::beforeHTML: beforeHTML(token); break;
        case Mode::beforeHead: beforeHead(token); break;
        case Mode::inHead: inHead(token); break;
        case Mode::inHeadNoscript: inHeadNoscript(token); break;
        case Mode::afterHead: afterHead(token); break;
        case Mode::inBody: inBody(token); break;
        case Mode::text: text(token); break;
        case Mode::inTable: inTable(token); break;
        case Mode::inTableText: inTableText(token); break;
        case Mode::inCaption: inCaption(token); break;
        case Mode::inColumnGroup: inColumnGroup(token); break;
        case Mode::inTableBody: inTableBody(token); break;
        case Mode::inRow: inRow(token); break;
        case Mode::inCell: inCell(token); break;
        case Mode::inTemplate: inTemplate(token); break;
        case Mode::afterBody: afterBody(token); break;
        case Mode::inFrameset: inFrameset(token); break;
        case Mode::afterFrameset: afterFrameset(token); break;
        case Mode::afterAfterBody: afterAfterBody(token); break;
        case Mode::afterAfterFrameset: afterAfterFrameset(token); break;
    }
}

// Switches mode and has processToken hand the same token (or what is left of its characters) over again.
void HTMLTreeBuilder::reprocessIn(Mode mode) {
    // This just sets two fields. The caller has to return afterwards, because the token is handled
    // again by the loop in processToken and not from here.
    mode_ = mode;
    reprocess_ = true;
}

// --- The insertion modes -------------------------------------------------------------------------------

// WHATWG HTML 13.2.6.4.1 The "initial" insertion mode.
void HTMLTreeBuilder::initial(Token& token) {
    switch (token.type) {
        case Type::characters:
            // Whitespace before the doctype is discarded. If other characters follow, the
            // shortened view is what the next mode receives.
            token.data.remove_prefix(leadingWhitespace(token.data));
            if (token.data.empty()) return;
            break;
        case Type::comment: insertComment(token.data, kEndOfDocument); return;
        case Type::doctype:
            insertDoctype(*token.source);
            // The decision is made once: this mode is not entered again, and the later modes
            // ignore doctype tokens.
            tree_.quirksMode_ = quirksModeOf(*token.source);
            mode_ = Mode::beforeHTML;
            return;
        default: break;
    }
    // Reached when something other than whitespace, a comment or a doctype comes first. A document
    // without a doctype is in quirks mode.
    tree_.quirksMode_ = HTMLDocumentTree::QuirksMode::quirks;
    reprocessIn(Mode::beforeHTML);
}

// WHATWG HTML 13.2.6.4.2 The "before html" insertion mode.
void HTMLTreeBuilder::beforeHTML(Token& token) {
    switch (token.type) {
        case Type::doctype: return;
        case Type::comment: insertComment(token.data, kEndOfDocument); return;
        case Type::characters:
            token.data.remove_prefix(leadingWhitespace(token.data));
            if (token.data.empty()) return;
            break;
        case Type::startTag:
            if (token.tag == html) {
                // The stack is still empty at this point, so insertElement places the element
                // under the document.
                insertElement(nameOf(html), HTMLNamespace::html, token.attributes);
                mode_ = Mode::beforeHead;
                return;
            }
            break;
        case Type::endTag:
            // Other end tags are dropped without creating the html element. These four create it
            // below and are then handled again in beforeHead.
            if (!isOneOf(token.tag, {head, body, html, br})) return;
            break;
        case Type::endOfFile: break;
    }
    // No html start tag has come, so the element is made without attributes. A later html tag can
    // still add its own through addMissingAttributes.
    insertElement(nameOf(html), HTMLNamespace::html, {});
    reprocessIn(Mode::beforeHead);
}

// WHATWG HTML 13.2.6.4.3 The "before head" insertion mode.
void HTMLTreeBuilder::beforeHead(Token& token) {
    switch (token.type) {
        case Type::characters:
            token.data.remove_prefix(leadingWhitespace(token.data));
            if (token.data.empty()) return;
            break;
        case Type::comment: insertComment(token.data); return;
        case Type::doctype: return;
        case Type::startTag:
            if (token.tag == html) return inBody(token);
            if (token.tag == head) {
                // The index is kept because afterHead puts this element back on the stack for late
                // head content, and resetInsertionMode uses it to tell whether a head has been
                // made.
                headElement_ = insertHTMLElement(token);
                mode_ = Mode::inHead;
                return;
            }
            break;
        case Type::endTag:
            if (!isOneOf(token.tag, {head, body, html, br})) return;
            break;
        case Type::endOfFile: break;
    }
    // The implied head has to be recorded as well; otherwise afterHead would drop a title or meta
    // tag that comes later.
    headElement_ = insertHTMLElement(head);
    reprocessIn(Mode::inHead);
}

// WHATWG HTML 13.2.6.4.4 The "in head" insertion mode.
void HTMLTreeBuilder::inHead(Token& token) {
    switch (token.type) {
        case Type::characters: {
            // The leading whitespace belongs to the head and the rest does not. Of a line feed and
            // x, the line feed is inserted here, while x closes the head and goes on to afterHead.
            const std::size_t whitespace = leadingWhitespace(token.data);
            insertCharacters(token.data.substr(0, whitespace));
            token.data.remove_prefix(whitespace);
            if (token.data.empty()) return;
            break;
        }
        case Type::comment: insertComment(token.data); return;
        case Type::doctype: return;
        case Type::startTag:
            switch (token.tag) {
                case html: return inBody(token);
                case base: case basefont: case bgsound: case link: case meta:
                    // These elements have no content and no end tag, so they leave the stack at
                    // once. Without the pop, whatever follows would become their child.
                    insertHTMLElement(token);
                    popCurrent();
                    return;
                case title: return genericTextElement(token, HTMLTokenizer::State::rcdata);
                case noframes: case style: return genericTextElement(token, HTMLTokenizer::State::rawtext);
                case noscript:
                    // Scripting is off: the noscript element's content is parsed as markup.
                    insertHTMLElement(token);
                    mode_ = Mode::inHeadNoscript;
                    return;
                case script: return genericTextElement(token, HTMLTokenizer::State::scriptData);
                case template_:
                    insertHTMLElement(token);
                    // The marker keeps formatting elements that were opened outside the template
                    // from being reopened inside it, and the entry in templateModes_ is what
                    // resetInsertionMode restores while this template is the nearest deciding
                    // element. The end tag below removes both, so the pushes and pops must stay
                    // paired.
                    formattingElements_.pushMarker();
                    framesetOK_ = false;
                    mode_ = Mode::inTemplate;
                    templateModes_.push_back(Mode::inTemplate);
                    return;
                case head: return;
                default: break;
            }
            break;
        case Type::endTag:
            switch (token.tag) {
                case head:
                    popCurrent();
                    mode_ = Mode::afterHead;
                    return;
                // These three leave the switch: the head is closed and the same tag is tried again
                // in afterHead.
                case body: case html: case br: break;
                case template_:
                    if (!templateOnStack()) return;
                    // The order matters. Implied elements close first, then the template, then the
                    // formatting entries made inside it. The template's mode must be popped before
                    // resetInsertionMode runs, or the mode of an enclosing template would not be
                    // the one it finds.
                    generateImpliedEndTagsThoroughly();
                    popUntilHTML(template_);
                    formattingElements_.clearToLastMarker();
                    if (!templateModes_.empty()) templateModes_.pop_back();
                    resetInsertionMode();
                    return;
                default: return;
            }
            break;
        case Type::endOfFile: break;
    }
    // Other modes forward just tokens that return earlier, so this point is reached in the "in
    // head" mode itself, with the head as the current node.
    popCurrent();
    reprocessIn(Mode::afterHead);
}

// WHATWG HTML 13.2.6.4.5 The "in head noscript" insertion mode.
void HTMLTreeBuilder::inHeadNoscript(Token& token) {
    switch (token.type) {
        case Type::doctype: return;
        case Type::characters: {
            const std::size_t whitespace = leadingWhitespace(token.data);
            insertCharacters(token.data.substr(0, whitespace));
            token.data.remove_prefix(whitespace);
            if (token.data.empty()) return;
            break;
        }
        case Type::comment: return inHead(token);
        case Type::startTag:
            switch (token.tag) {
                case html: return inBody(token);
                // inHead does the work while mode_ stays inHeadNoscript. For style and noframes,
                // genericTextElement saves that mode, so parsing comes back into the noscript
                // element after their text.
                case basefont: case bgsound: case link: case meta: case noframes: case style: return inHead(token);
                case head: case noscript: return;
                default: break;
            }
            break;
        case Type::endTag:
            if (token.tag == noscript) {
                popCurrent();
                mode_ = Mode::inHead;
                return;
            }
            if (token.tag != br) return;
            break;
        case Type::endOfFile: break;
    }
    // Content that may not stand in a head's noscript ends the element early. A p tag closes
    // noscript here, then the head in inHead, and reaches the body by way of afterHead.
    popCurrent();
    reprocessIn(Mode::inHead);
}

// WHATWG HTML 13.2.6.4.6 The "after head" insertion mode.
void HTMLTreeBuilder::afterHead(Token& token) {
    switch (token.type) {
        case Type::characters: {
            const std::size_t whitespace = leadingWhitespace(token.data);
            insertCharacters(token.data.substr(0, whitespace));
            token.data.remove_prefix(whitespace);
            if (token.data.empty()) return;
            break;
        }
        case Type::comment: insertComment(token.data); return;
        case Type::doctype: return;
        case Type::startTag:
            switch (token.tag) {
                case html: return inBody(token);
                case body:
                    insertHTMLElement(token);
                    framesetOK_ = false;
                    mode_ = Mode::inBody;
                    return;
                case frameset:
                    insertHTMLElement(token);
                    mode_ = Mode::inFrameset;
                    return;
                case base: case basefont: case bgsound: case link: case meta: case noframes: case script:
                case style: case template_: case title: {
                    if (headElement_ == HTMLDocumentTree::kNoNode) return;  // only when scripts meddle
                    const NodeIndex headElement = headElement_;
                    // The head is already closed but still receives this element, so it goes back
                    // on the stack for one call. It is removed by position and not popped, because
                    // a title, script or template tag has left its own element above it.
                    pushElement(headElement, static_cast<std::uint32_t>(head));
                    inHead(token);
                    if (auto position = stack_.positionOf(headElement)) stack_.removeAt(*position);
                    return;
                }
                case head: return;
                default: break;
            }
            break;
        case Type::endTag:
            if (token.tag == template_) return inHead(token);
            if (!isOneOf(token.tag, {body, html, br})) return;
            break;
        case Type::endOfFile: break;
    }
    // An implied body leaves framesetOK_ alone, unlike an explicit body tag. A frameset tag can
    // therefore still replace it as long as nothing has cleared the flag.
    insertHTMLElement(body);
    reprocessIn(Mode::inBody);
}

// WHATWG HTML 13.2.6.4.7 The "in body" insertion mode.
void HTMLTreeBuilder::inBody(Token& token) {
    switch (token.type) {
        case Type::characters: return inBodyCharacters(token);
        case Type::comment: insertComment(token.data); return;
        case Type::doctype: return;
        case Type::startTag: return inBodyStartTag(token);
        case Type::endTag: return inBodyEndTag(token);
        case Type::endOfFile:
            // Templates left open at the end of input are closed first. inTemplate closes one and
            // has the token processed again.
            if (!templateModes_.empty()) return inTemplate(token);
            stopParsing();
            return;
    }
}

// WHATWG HTML 13.2.6.4.7 The "in body" insertion mode: character tokens.
void HTMLTreeBuilder::inBodyCharacters(Token& token) {
    // Owns the text when U+0000 had to be taken out, so it must live until insertCharacters has
    // copied the characters into the tree.
    std::string scratch;
    const std::string_view characters = withoutNulls(token.data, scratch);
    token.data = {};
    if (characters.empty()) return;
    // Closed formatting elements are reopened before the text goes in, so that the text lands
    // inside them. This happens for whitespace too, whereas the frameset flag below is cleared by
    // other characters alone.
    reconstructActiveFormattingElements();
    insertCharacters(characters);
    if (!isAllWhitespace(characters)) framesetOK_ = false;
}

// WHATWG HTML 13.2.6.4.7 The "in body" insertion mode: start tags, in the order listed there.
void HTMLTreeBuilder::inBodyStartTag(Token& token) {
    switch (token.tag) {
        case html:
            // A further html tag makes no element; it adds the attributes that the html element
            // lacks. Within a template it is ignored, as it would otherwise change the document
            // from inside the template.
            if (templateOnStack()) return;
            addMissingAttributes(stack_[0].node, token.attributes);
            return;
        case base: case basefont: case bgsound: case link: case meta: case noframes: case script: case style:
        case template_: case title:
            return inHead(token);
        case body:
            // The body, when there is one, sits directly above the html element at position 1. If
            // something else is there, the tag is ignored.
            if (stack_.size() < 2 || !stack_[1].isHTML(body) || templateOnStack()) return;
            framesetOK_ = false;
            addMissingAttributes(stack_[1].node, token.attributes);
            return;
        case frameset:
            // framesetOK_ has been cleared by an explicit body tag, by text other than whitespace
            // or by elements such as pre, li or img. From then on a frameset tag is ignored;
            // before that it throws away the body made so far.
            if (stack_.size() < 2 || !stack_[1].isHTML(body) || !framesetOK_) return;
            removeBodyForFrameset();
            insertHTMLElement(token);
            mode_ = Mode::inFrameset;
            return;
        case address: case article: case aside: case blockquote: case center: case details: case dialog: case dir:
        case div: case dl: case fieldset: case figcaption: case figure: case footer: case header: case hgroup:
        case main: case menu: case nav: case ol: case p: case search: case section: case summary: case ul:
            // A p cannot contain these elements, so an open one ends here, and a div written
            // inside a p becomes its sibling. Button scope protects a p that lies outside an
            // enclosing button.
            if (hasInScope(p, Scope::button)) closePElement();
            insertHTMLElement(token);
            return;
        case h1: case h2: case h3: case h4: case h5: case h6:
            if (hasInScope(p, Scope::button)) closePElement();
            // An h2 tag while an h1 is the current node closes the h1. With another element open
            // in between the headings do nest, since the current node alone is tested.
            if (!stack_.empty() && stack_.current().elementNamespace == HTMLNamespace::html &&
                isHeading(stack_.current().tag)) {
                popCurrent();
            }
            insertHTMLElement(token);
            return;
        case pre: case listing:
            if (hasInScope(p, Scope::button)) closePElement();
            insertHTMLElement(token);
            // processToken picks this up at the next token and drops one line feed directly after
            // the tag.
            skipNextLineFeed_ = true;
            framesetOK_ = false;
            return;
        case form:
            // formElement_ remembers the form in use and turns a nested form tag into a no-op.
            // Templates are outside this rule: in them a form is neither refused nor recorded.
            if (formElement_ != HTMLDocumentTree::kNoNode && !templateOnStack()) return;
            if (hasInScope(p, Scope::button)) closePElement();
            {
                const NodeIndex element = insertHTMLElement(token);
                if (!templateOnStack()) formElement_ = element;
            }
            return;
        case li: case dd: case dt: {
            framesetOK_ = false;
            // Walks down to the nearest special element; each li, dd or dt adds a node, so the walks are
            // bounded by the node limit times the depth limit.
            for (std::size_t position = stack_.size(); position-- > 0;) {
                const auto& entry = stack_[position];
                const bool sameList = token.tag == li ? entry.isHTML(li) : (entry.isHTML(dd) || entry.isHTML(dt));
                if (sameList) {
                    // Copied before the stack changes, since entry refers to a slot that the pops
                    // below remove. With ul, li and p open, a new li tag walks past the p, closes
                    // it as implied and then pops the old li.
                    const HTMLTag closing = entry.tag;
                    generateImpliedEndTags(closing);
                    popUntilHTML(closing);
                    break;
                }
                const bool special = entry.elementNamespace == HTMLNamespace::html
                                         ? isSpecialHTMLTag(entry.tag)
                                         : isSpecialForeignTag(entry.elementNamespace, entry.tag);
                // A special element such as ul ends the search, so an li in a nested list leaves
                // the outer item open. address, div and p are passed over, so an li tag inside a
                // div inside an li still ends that first item.
                if (special && !entry.isHTML(address) && !entry.isHTML(div) && !entry.isHTML(p)) break;
            }
            if (hasInScope(p, Scope::button)) closePElement();
            insertHTMLElement(token);
            return;
        }
        case plaintext:
            if (hasInScope(p, Scope::button)) closePElement();
            insertHTMLElement(token);
            // The mode does not change to text, because no end tag can follow: in this state the
            // tokenizer delivers the rest of the input as characters.
            tokenizerState_ = HTMLTokenizer::State::plaintext;
            lastStartTagName_ = token.name;
            return;
        case button:
            // Buttons do not nest. An open one is closed, together with what is still open inside
            // it, before the new one is inserted.
            if (hasInScope(button)) {
                generateImpliedEndTags();
                popUntilHTML(button);
            }
            reconstructActiveFormattingElements();
            insertHTMLElement(token);
            framesetOK_ = false;
            return;
        case a:
            if (auto entry = formattingElements_.lastAfterMarker(a);
                entry != ListOfActiveFormattingElements::kNoEntry) {
                // Links do not nest. The adoption agency runs as if an end tag had come, but it
                // may leave the old element in the list or on the stack, so both are cleaned up
                // afterwards. The node index is kept for this because list entries and stack
                // positions can change meanwhile.
                const NodeIndex element = formattingElements_.node(entry);
                Token end = token;
                end.type = Type::endTag;
                adoptionAgency(end);
                formattingElements_.remove(formattingElements_.entryOf(element));
                if (auto position = stack_.positionOf(element)) stack_.removeAt(*position);
            }
            reconstructActiveFormattingElements();
            {
                const NodeIndex element = insertHTMLElement(token);
                formattingElements_.push(element, token.nameID, token.tag);
            }
            return;
        case b: case big: case code: case em: case font: case i: case s: case small: case strike: case strong:
        case tt: case u: {
            // Reopening comes first so that the new element nests inside the formatting elements
            // that are still active. The entry pushed last is what lets
            // reconstructActiveFormattingElements reopen this element when the end of a
            // surrounding block closes it early.
            reconstructActiveFormattingElements();
            const NodeIndex element = insertHTMLElement(token);
            formattingElements_.push(element, token.nameID, token.tag);
            return;
        }
        case nobr: {
            // The scope test has to follow the reconstruction, which may itself put a nobr on the
            // stack. The adoption agency can close other formatting elements, hence the second
            // reconstruction after it.
            reconstructActiveFormattingElements();
            if (hasInScope(nobr)) {
                Token end = token;
                end.type = Type::endTag;
                adoptionAgency(end);
                reconstructActiveFormattingElements();
            }
            const NodeIndex element = insertHTMLElement(token);
            formattingElements_.push(element, token.nameID, token.tag);
            return;
        }
        case applet: case marquee: case object:
            reconstructActiveFormattingElements();
            insertHTMLElement(token);
            // Formatting elements from before the marker are not reopened inside this element. The
            // matching end tag clears the list back to the marker.
            formattingElements_.pushMarker();
            framesetOK_ = false;
            return;
        case table:
            // In quirks mode a table stays inside an open p; in the other two modes it ends the p.
            if (tree_.quirksMode_ != HTMLDocumentTree::QuirksMode::quirks && hasInScope(p, Scope::button)) {
                closePElement();
            }
            insertHTMLElement(token);
            framesetOK_ = false;
            mode_ = Mode::inTable;
            return;
        case area: case br: case embed: case img: case keygen: case wbr:
            reconstructActiveFormattingElements();
            insertHTMLElement(token);
            popCurrent();
            framesetOK_ = false;
            return;
        case input: {
            // An input does not stay inside a select: the open select is closed first, with the
            // options in it.
            if (hasInScope(select)) popUntilHTML(select);
            reconstructActiveFormattingElements();
            insertHTMLElement(token);
            popCurrent();
            const auto* type = findAttribute(token.attributes, "type");
            if (type == nullptr || !equalsASCIICaseInsensitive(type->value, kHiddenInputType)) framesetOK_ = false;
            return;
        }
        case param: case source: case track:
            insertHTMLElement(token);
            popCurrent();
            return;
        case hr:
            if (hasInScope(p, Scope::button)) closePElement();
            // Closes an open option or optgroup, so that the rule stands between the options and
            // not inside one.
            if (hasInScope(select)) generateImpliedEndTags();
            insertHTMLElement(token);
            popCurrent();
            framesetOK_ = false;
            return;
        case image: {
            // An image tag is treated as img. Tag, ID and name have to change together, because
            // insertion goes by the name while the switch and the lists use the others. The cast
            // works since a known tag's ID is its enumerator value, see internName.
            Token img = token;
            img.tag = HTMLTag::img;
            img.nameID = static_cast<std::uint32_t>(HTMLTag::img);
            img.name = htmlTagName(HTMLTag::img);
            return inBodyStartTag(img);
        }
        case textarea:
            // Repeats the steps of genericTextElement and adds the skipped line feed and the
            // frameset flag, so a change to those steps has to be made in both places.
            insertHTMLElement(token);
            skipNextLineFeed_ = true;
            tokenizerState_ = HTMLTokenizer::State::rcdata;
            lastStartTagName_ = token.name;
            originalMode_ = mode_;
            framesetOK_ = false;
            mode_ = Mode::text;
            return;
        case xmp:
            if (hasInScope(p, Scope::button)) closePElement();
            reconstructActiveFormattingElements();
            framesetOK_ = false;
            return genericTextElement(token, HTMLTokenizer::State::rawtext);
        case iframe:
            framesetOK_ = false;
            return genericTextElement(token, HTMLTokenizer::State::rawtext);
        case noembed: return genericTextElement(token, HTMLTokenizer::State::rawtext);
        case select:
            // A select tag inside an open select acts like its end tag: the open one is closed and
            // no new element is made.
            if (hasInScope(select)) {
                popUntilHTML(select);
                return;
            }
            reconstructActiveFormattingElements();
            insertHTMLElement(token);
            framesetOK_ = false;
            return;
        case optgroup:
            // Inside a select this closes an open option as well as an open optgroup, since groups
            // do not nest. Elsewhere it closes an option that is the current node.
            if (hasInScope(select)) generateImpliedEndTags();
            else if (currentIsHTML(option)) popCurrent();
            reconstructActiveFormattingElements();
            insertHTMLElement(token);
            return;
        case option:
            // optgroup is exempt, so the new option joins the open group, while an option left
            // open before it is closed.
            if (hasInScope(select)) generateImpliedEndTags(optgroup);
            else if (currentIsHTML(option)) popCurrent();
            reconstructActiveFormattingElements();
            insertHTMLElement(token);
            return;
        case rb: case rtc:
            if (hasInScope(ruby)) generateImpliedEndTags();
            insertHTMLElement(token);
            return;
        case rp: case rt:
            // rtc may contain rp and rt, so it stays open here, whereas the rb and rtc tags above
            // close it.
            if (hasInScope(ruby)) generateImpliedEndTags(rtc);
            insertHTMLElement(token);
            return;
        case math:
            reconstructActiveFormattingElements();
            insertForeignElement(token, HTMLNamespace::mathML);
            // The self-closing slash counts for foreign elements: an svg tag written with one is
            // closed at once. On an HTML div the same slash changes nothing.
            if (token.selfClosing) popCurrent();
            return;
        case svg:
            reconstructActiveFormattingElements();
            insertForeignElement(token, HTMLNamespace::svg);
            if (token.selfClosing) popCurrent();
            return;
        // Just the tags are dropped. What stands between them is still parsed as body content.
        case caption: case col: case colgroup: case frame: case head: case tbody: case td: case tfoot: case th:
        case thead: case tr:
            return;
        default:
            reconstructActiveFormattingElements();
            insertHTMLElement(token);
            return;
    }
}

// WHATWG HTML 13.2.6.4.7 The "in body" insertion mode: end tags, in the order listed there.
void HTMLTreeBuilder::inBodyEndTag(Token& token) {
    switch (token.tag) {
        case template_: return inHead(token);
        case body:
            // The body stays on the stack and the mode alone changes, so content that follows the
            // end tag can still go into the body once afterBody has returned to inBody.
            if (!hasInScope(body)) return;
            mode_ = Mode::afterBody;
            return;
        case html:
            if (!hasInScope(body)) return;
            // This first does what the end tag of body does; afterBody then handles the html end
            // tag itself.
            reprocessIn(Mode::afterBody);
            return;
        case address: case article: case aside: case blockquote: case button: case center: case details:
        case dialog: case dir: case div: case dl: case fieldset: case figcaption: case figure: case footer:
        case header: case hgroup: case listing: case main: case menu: case nav: case ol: case pre: case search:
        case section: case select: case summary: case ul:
            // Without such an element in scope the tag is ignored. Otherwise p, li and similar
            // elements close as implied, and the pop then runs up to and including the element,
            // closing whatever else is open above it.
            if (!hasInScope(token.tag)) return;
            generateImpliedEndTags();
            popUntilHTML(token.tag);
            return;
        case form:
            if (!templateOnStack()) {
                const NodeIndex element = formElement_;
                // Cleared before the scope test, so a new form is allowed from here on even if
                // this one is out of scope and stays on the stack.
                formElement_ = HTMLDocumentTree::kNoNode;
                if (element == HTMLDocumentTree::kNoNode || !stack_.hasNodeInScope(element)) return;
                generateImpliedEndTags();
                if (auto position = stack_.positionOf(element)) {
                    // The form need not be the current node, for example with an unclosed div
                    // inside it. It is then taken out of the middle of the stack and the div stays
                    // open, unlike with the block end tags above, which pop what lies over their
                    // element.
                    if (*position + 1 == stack_.size()) popCurrent();
                    else stack_.removeAt(*position);
                }
                return;
            }
            // Inside a template formElement_ is not used, so the form is found by its name like
            // other elements.
            if (!hasInScope(form)) return;
            generateImpliedEndTags();
            popUntilHTML(form);
            return;
        case p:
            // An end tag without an open p still leaves a mark in the tree: an empty p is inserted
            // and closed straight away.
            if (!hasInScope(p, Scope::button)) insertHTMLElement(p);
            closePElement();
            return;
        case li:
            // List item scope also ends at ul and ol, so a stray li end tag in a nested list
            // cannot close the item of the outer list.
            if (!hasInScope(li, Scope::listItem)) return;
            generateImpliedEndTags(li);
            popUntilHTML(li);
            return;
        case dd: case dt:
            if (!hasInScope(token.tag)) return;
            generateImpliedEndTags(token.tag);
            popUntilHTML(token.tag);
            return;
        case h1: case h2: case h3: case h4: case h5: case h6:
            // The level does not have to match. An h3 end tag closes an open h1, because the pop
            // below stops at the nearest heading of whatever level.
            if (!hasInScope(h1) && !hasInScope(h2) && !hasInScope(h3) && !hasInScope(h4) && !hasInScope(h5) &&
                !hasInScope(h6)) {
                return;
            }
            generateImpliedEndTags();
            popUntilOneOf({h1, h2, h3, h4, h5, h6});
            return;
        case a: case b: case big: case code: case em: case font: case i: case nobr: case s: case small:
        case strike: case strong: case tt: case u:
            return adoptionAgency(token);
        case applet: case marquee: case object:
            if (!hasInScope(token.tag)) return;
            generateImpliedEndTags();
            popUntilHTML(token.tag);
            // Goes with the marker that the start tag pushed. If it stayed, the formatting
            // elements before it would no longer be reopened.
            formattingElements_.clearToLastMarker();
            return;
        case br: {
            // An end tag of br makes a br element, without the attributes that the tag may have
            // carried.
            Token start = token;
            start.type = Type::startTag;
            start.attributes = {};
            start.selfClosing = false;
            return inBodyStartTag(start);
        }
        default: return anyOtherEndTagInBody(token);
    }
}

// WHATWG HTML 13.2.6.4.7 The "in body" insertion mode: "any other end tag".
void HTMLTreeBuilder::anyOtherEndTagInBody(const Token& token) {
    // The walk stops at the first element of the token's name or the first special element; the stack's
    // indexes give both positions at once.
    const auto match = stack_.topmostHTML(token.nameID);
    if (!match) return;
    const auto special = stack_.topmostSpecial();
    // Positions count from the bottom of the stack. With a span at 3 and a div at 4, an end tag of
    // span is ignored because the special div lies above it. With an em at 4 in place of the div,
    // the em and the span are both closed.
    if (special && *special > *match) return;
    generateImpliedEndTags(token.tag);
    // Implied end tags close nothing of the token's name, so the match is still where it was.
    popUntilNode(stack_[*match].node);
}

// WHATWG HTML 13.2.6.4.8 The "text" insertion mode.
void HTMLTreeBuilder::text(Token& token) {
    switch (token.type) {
        case Type::characters:
            insertCharacters(token.data);
            token.data = {};
            return;
        case Type::endOfFile:
            // The input ended inside the element. It is closed here, and the end-of-file token is
            // handled again in the mode that was current before the element.
            popCurrent();
            reprocessIn(originalMode_);
            return;
        case Type::endTag:
            // The name is not compared, because in these states the tokenizer produces an end tag
            // only when it matches the name passed to setLastStartTagName.
            popCurrent();
            mode_ = originalMode_;
            return;
        default: return;
    }
}

// WHATWG HTML 13.2.6.4.9 The "in table" insertion mode.
void HTMLTreeBuilder::inTable(Token& token) {
    switch (token.type) {
        case Type::characters:
            // Text directly inside a table part is collected first, since its place depends on the
            // whole run and not on its first characters. With another current node, such as a b
            // element opened within the table, the characters are handled at once.
            if (!stack_.empty() && stack_.current().elementNamespace == HTMLNamespace::html &&
                isOneOf(stack_.current().tag, {table, tbody, template_, tfoot, thead, tr})) {
                pendingTableText_.clear();
                pendingTableTextIsWhitespace_ = true;
                // The current mode is saved and not a fixed inTable, because inTableBody and inRow
                // hand their characters to this method too, and parsing has to return to them
                // afterwards.
                originalMode_ = mode_;
                reprocessIn(Mode::inTableText);
                return;
            }
            return inTableAnythingElse(token);
        case Type::comment: insertComment(token.data); return;
        case Type::doctype: return;
        case Type::startTag:
            switch (token.tag) {
                case caption:
                    clearStackBackTo({table, template_, html});
                    // inCaption clears the list back to this marker when the caption closes, so
                    // formatting left open in the caption does not spread into the table.
                    formattingElements_.pushMarker();
                    insertHTMLElement(token);
                    mode_ = Mode::inCaption;
                    return;
                case colgroup:
                    clearStackBackTo({table, template_, html});
                    insertHTMLElement(token);
                    mode_ = Mode::inColumnGroup;
                    return;
                case col:
                    clearStackBackTo({table, template_, html});
                    // The col tag is then handled again in inColumnGroup, with the colgroup it
                    // needs as the current node.
                    insertHTMLElement(colgroup);
                    reprocessIn(Mode::inColumnGroup);
                    return;
                case tbody: case tfoot: case thead:
                    clearStackBackTo({table, template_, html});
                    insertHTMLElement(token);
                    mode_ = Mode::inTableBody;
                    return;
                case td: case th: case tr:
                    clearStackBackTo({table, template_, html});
                    // Each mode adds the level it needs and passes the tag on. A td directly
                    // inside a table gets a tbody here and a tr in inTableBody, and is itself
                    // inserted in inRow, all within one call of processToken.
                    insertHTMLElement(tbody);
                    reprocessIn(Mode::inTableBody);
                    return;
                case table:
                    if (!hasInScope(table, Scope::table)) return;
                    popUntilHTML(table);
                    // The tag that closed the open table is handled again in the mode that fits
                    // what surrounds that table. This may be the cell of an outer table, so the
                    // mode is worked out from the stack instead of being named here.
                    resetInsertionMode();
                    reprocess_ = true;
                    return;
                case style: case script: case template_: return inHead(token);
                case input: {
                    const auto* type = findAttribute(token.attributes, "type");
                    // A hidden input stays inside the table. Other inputs leave the switch and are
                    // foster parented.
                    if (type == nullptr || !equalsASCIICaseInsensitive(type->value, kHiddenInputType)) break;
                    insertHTMLElement(token);
                    popCurrent();
                    return;
                }
                case form:
                    // The form is recorded but popped at once, so the rows that follow do not
                    // become its children. As long as formElement_ is set, further form tags
                    // outside templates are ignored.
                    if (templateOnStack() || formElement_ != HTMLDocumentTree::kNoNode) return;
                    formElement_ = insertHTMLElement(token);
                    popCurrent();
                    return;
                default: break;
            }
            break;
        case Type::endTag:
            switch (token.tag) {
                case table:
                    if (!hasInScope(table, Scope::table)) return;
                    popUntilHTML(table);
                    resetInsertionMode();
                    return;
                case body: case caption: case col: case colgroup: case html: case tbody: case td: case tfoot:
                case th: case thead: case tr:
                    return;
                case template_: return inHead(token);
                default: break;
            }
            break;
        case Type::endOfFile: return inBody(token);
    }
    inTableAnythingElse(token);
}

// WHATWG HTML 13.2.6.4.9 The "in table" insertion mode: "anything else", with foster parenting.
void HTMLTreeBuilder::inTableAnythingElse(Token& token) {
    // appropriatePlace reads this flag and moves nodes meant for a table, a table section or a row
    // out of the table. It holds for one token: left on, it would also move the sections, rows and
    // hidden inputs that belong in the table.
    fosterParenting_ = true;
    inBody(token);
    fosterParenting_ = false;
}

// WHATWG HTML 13.2.6.4.10 The "in table text" insertion mode.
void HTMLTreeBuilder::inTableText(Token& token) {
    if (token.type == Type::characters) {
        std::string scratch;
        const std::string_view characters = withoutNulls(token.data, scratch);
        token.data = {};
        // One other character decides for the whole run: with a space followed by x, both are
        // foster parented and not the x alone.
        if (pendingTableTextIsWhitespace_ && !isAllWhitespace(characters)) pendingTableTextIsWhitespace_ = false;
        // Copied, because the token's data is just a view that does not outlast the current token.
        pendingTableText_ += characters;
        return;
    }
    // The collected text goes in before the token that ended it, which keeps the document order.
    // That token is then handled in the mode saved by inTable.
    flushPendingTableText();
    reprocessIn(originalMode_);
}

// WHATWG HTML 13.2.6.4.10 The "in table text" insertion mode: "anything else", the pending table
// character tokens.
void HTMLTreeBuilder::flushPendingTableText() {
    if (pendingTableText_.empty()) return;
    std::string characters;
    // The swap empties the pending text and gives the characters a local owner, which the token
    // below merely views.
    characters.swap(pendingTableText_);
    // Whitespace stays in the current table part. Other text takes the fostering path: an x
    // directly after a table start tag ends up in front of the table.
    if (pendingTableTextIsWhitespace_) {
        insertCharacters(characters);
        return;
    }
    Token text;
    text.type = Type::characters;
    text.data = characters;
    inTableAnythingElse(text);
}

// WHATWG HTML 13.2.6.4.11 The "in caption" insertion mode.
void HTMLTreeBuilder::inCaption(Token& token) {
    // A caption ends at its own end tag, at the end tag of the table, or at a start tag that
    // begins another part of the table.
    const bool closesCaption =
        token.isEnd(caption) || token.isEnd(table) ||
        (token.type == Type::startTag && isOneOf(token.tag, {caption, col, colgroup, tbody, td, tfoot, th, thead, tr}));
    if (closesCaption) {
        if (!hasInScope(caption, Scope::table)) return;
        generateImpliedEndTags();
        popUntilHTML(caption);
        formattingElements_.clearToLastMarker();
        // The caption's own end tag is used up here. The other tokens still have to act on the
        // table, so a tr tag closes the caption and then opens its row by way of inTable.
        if (token.isEnd(caption)) mode_ = Mode::inTable;
        else reprocessIn(Mode::inTable);
        return;
    }
    if (token.type == Type::endTag &&
        isOneOf(token.tag, {body, col, colgroup, html, tbody, td, tfoot, th, thead, tr})) {
        return;
    }
    inBody(token);
}

// WHATWG HTML 13.2.6.4.12 The "in column group" insertion mode.
void HTMLTreeBuilder::inColumnGroup(Token& token) {
    switch (token.type) {
        case Type::characters: {
            const std::size_t whitespace = leadingWhitespace(token.data);
            insertCharacters(token.data.substr(0, whitespace));
            token.data.remove_prefix(whitespace);
            if (token.data.empty()) return;
            // With a colgroup as the current node, other text ends the group below. With another
            // current node, such as a template, there is no group to close.
            if (!currentIsHTML(colgroup)) {
                // Each character on its own: whitespace is inserted, anything else dropped.
                std::string whitespaceOnly;
                for (char c : token.data) {
                    if (isHTMLWhitespace(c)) whitespaceOnly += c;
                }
                token.data = {};
                insertCharacters(whitespaceOnly);
                return;
            }
            break;
        }
        case Type::comment: insertComment(token.data); return;
        case Type::doctype: return;
        case Type::startTag:
            if (token.tag == html) return inBody(token);
            if (token.tag == col) {
                insertHTMLElement(token);
                popCurrent();
                return;
            }
            if (token.tag == template_) return inHead(token);
            break;
        case Type::endTag:
            if (token.tag == colgroup) {
                if (!currentIsHTML(colgroup)) return;
                popCurrent();
                mode_ = Mode::inTable;
                return;
            }
            if (token.tag == col) return;
            if (token.tag == template_) return inHead(token);
            break;
        case Type::endOfFile: return inBody(token);
    }
    // Popping is right for a colgroup alone. With a template as the current node it would close
    // the template, so the token is dropped instead.
    if (!currentIsHTML(colgroup)) return;
    popCurrent();
    reprocessIn(Mode::inTable);
}

// WHATWG HTML 13.2.6.4.13 The "in table body" insertion mode.
void HTMLTreeBuilder::inTableBody(Token& token) {
    if (token.type == Type::startTag) {
        switch (token.tag) {
            case tr:
                // Whatever is still open above the section is closed, so that the row becomes its
                // direct child. template_ and html are further stops, for a stack without a
                // section above them; without them the clearing could empty the stack.
                clearStackBackTo({tbody, tfoot, thead, template_, html});
                insertHTMLElement(token);
                mode_ = Mode::inRow;
                return;
            case th: case td:
                clearStackBackTo({tbody, tfoot, thead, template_, html});
                insertHTMLElement(tr);
                reprocessIn(Mode::inRow);
                return;
            case caption: case col: case colgroup: case tbody: case tfoot: case thead:
                // These tags end the open section. Where none is in table scope, as in a template
                // that holds bare rows, there is nothing to close and the tag is ignored.
                if (!hasInScope(tbody, Scope::table) && !hasInScope(thead, Scope::table) &&
                    !hasInScope(tfoot, Scope::table)) {
                    return;
                }
                clearStackBackTo({tbody, tfoot, thead, template_, html});
                popCurrent();
                reprocessIn(Mode::inTable);
                return;
            default: break;
        }
    } else if (token.type == Type::endTag) {
        switch (token.tag) {
            case tbody: case tfoot: case thead:
                // The named section must be the one that is open: an end tag of tfoot inside a
                // tbody is ignored.
                if (!hasInScope(token.tag, Scope::table)) return;
                clearStackBackTo({tbody, tfoot, thead, template_, html});
                popCurrent();
                mode_ = Mode::inTable;
                return;
            case table:
                if (!hasInScope(tbody, Scope::table) && !hasInScope(thead, Scope::table) &&
                    !hasInScope(tfoot, Scope::table)) {
                    return;
                }
                clearStackBackTo({tbody, tfoot, thead, template_, html});
                popCurrent();
                reprocessIn(Mode::inTable);
                return;
            case body: case caption: case col: case colgroup: case html: case td: case th: case tr: return;
            default: break;
        }
    }
    // The table rules are the fallback. Text and misplaced content take the same path as directly
    // inside a table, while mode_ stays as it is.
    inTable(token);
}

// WHATWG HTML 13.2.6.4.14 The "in row" insertion mode.
void HTMLTreeBuilder::inRow(Token& token) {
    if (token.type == Type::startTag) {
        switch (token.tag) {
            case th: case td:
                clearStackBackTo({tr, template_, html});
                insertHTMLElement(token);
                mode_ = Mode::inCell;
                // Keeps formatting from outside the cell from being reopened in it. The cell's end
                // tag in inCell, or closeCell, clears the list back to this marker.
                formattingElements_.pushMarker();
                return;
            case caption: case col: case colgroup: case tbody: case tfoot: case thead: case tr:
                // Each level closes its own element and passes the token outwards. A tbody tag met
                // in a row closes the tr here and the open section in inTableBody, and is then
                // inserted by inTable.
                if (!hasInScope(tr, Scope::table)) return;
                clearStackBackTo({tr, template_, html});
                popCurrent();
                reprocessIn(Mode::inTableBody);
                return;
            default: break;
        }
    } else if (token.type == Type::endTag) {
        switch (token.tag) {
            case tr:
                if (!hasInScope(tr, Scope::table)) return;
                clearStackBackTo({tr, template_, html});
                popCurrent();
                mode_ = Mode::inTableBody;
                return;
            case table:
                if (!hasInScope(tr, Scope::table)) return;
                clearStackBackTo({tr, template_, html});
                popCurrent();
                reprocessIn(Mode::inTableBody);
                return;
            case tbody: case tfoot: case thead:
                // Two things must hold: the section named by the tag is open, and there is a row
                // to close.
                if (!hasInScope(token.tag, Scope::table) || !hasInScope(tr, Scope::table)) return;
                clearStackBackTo({tr, template_, html});
                popCurrent();
                reprocessIn(Mode::inTableBody);
                return;
            case body: case caption: case col: case colgroup: case html: case td: case th: return;
            default: break;
        }
    }
    inTable(token);
}

// WHATWG HTML 13.2.6.4.15 The "in cell" insertion mode.
void HTMLTreeBuilder::inCell(Token& token) {
    if (token.type == Type::endTag) {
        switch (token.tag) {
            case td: case th:
                // The name has to match the open cell, so a th end tag inside a td is ignored.
                // closeCell, by contrast, closes whichever kind is nearest.
                if (!hasInScope(token.tag, Scope::table)) return;
                generateImpliedEndTags();
                popUntilHTML(token.tag);
                formattingElements_.clearToLastMarker();
                mode_ = Mode::inRow;
                return;
            case body: case caption: case col: case colgroup: case html: return;
            case table: case tbody: case tfoot: case thead: case tr:
                if (!hasInScope(token.tag, Scope::table)) return;
                // closeCell sets the mode to inRow, where the same token closes the row, and so on
                // outwards. The end tag of a table passes through inCell, inRow, inTableBody and
                // inTable, each of which closes one level.
                closeCell();
                reprocess_ = true;
                return;
            default: break;
        }
    } else if (token.type == Type::startTag &&
               isOneOf(token.tag, {caption, col, colgroup, tbody, td, tfoot, th, thead, tr})) {
        if (!hasInScope(td, Scope::table) && !hasInScope(th, Scope::table)) return;
        closeCell();
        reprocess_ = true;
        return;
    }
    inBody(token);
}

// WHATWG HTML 13.2.6.4.16 The "in template" insertion mode.
void HTMLTreeBuilder::inTemplate(Token& token) {
    switch (token.type) {
        case Type::characters: case Type::comment: case Type::doctype: return inBody(token);
        case Type::startTag: {
            // A template has no fixed kind of content, so the start tag chooses the rules: tr
            // leads to inTableBody, td to inRow, and a tag not listed below, such as div, to
            // inBody.
            Mode next = Mode::inBody;
            switch (token.tag) {
                case base: case basefont: case bgsound: case link: case meta: case noframes: case script:
                case style: case template_: case title:
                    return inHead(token);
                case caption: case colgroup: case tbody: case tfoot: case thead: next = Mode::inTable; break;
                case col: next = Mode::inColumnGroup; break;
                case tr: next = Mode::inTableBody; break;
                case td: case th: next = Mode::inRow; break;
                default: break;
            }
            // The choice replaces the template's entry and does not add one, since each open
            // template has a single entry. resetInsertionMode comes back to it when, for example,
            // a table inside the template closes.
            if (!templateModes_.empty()) templateModes_.back() = next;
            reprocessIn(next);
            return;
        }
        case Type::endTag:
            if (token.tag == template_) return inHead(token);
            return;
        case Type::endOfFile:
            // Each run of this branch closes one template and asks for the token again, so three
            // nested templates take three runs before parsing stops.
            if (!templateOnStack()) {
                stopParsing();
                return;
            }
            popUntilHTML(template_);
            formattingElements_.clearToLastMarker();
            if (!templateModes_.empty()) templateModes_.pop_back();
            resetInsertionMode();
            reprocess_ = true;
            return;
    }
}

// WHATWG HTML 13.2.6.4.17 The "after body" insertion mode.
void HTMLTreeBuilder::afterBody(Token& token) {
    switch (token.type) {
        case Type::characters: {
            const std::size_t whitespace = leadingWhitespace(token.data);
            // Whitespace after the body still goes into it, through a copy of the token that holds
            // just that part, and the mode stays as it is. Other characters switch back to inBody
            // below and are handled there.
            if (whitespace > 0) {
                Token leading = token;
                leading.data = token.data.substr(0, whitespace);
                inBody(leading);
                token.data.remove_prefix(whitespace);
            }
            if (token.data.empty()) return;
            break;
        }
        case Type::comment:
            // The comment becomes the last child of the html element, which is the bottom stack
            // entry, and not of the body, which is still the open element.
            insertComment(token.data, {stack_.empty() ? HTMLDocumentTree::kDocumentNode : stack_[0].node,
                                       HTMLDocumentTree::kNoNode});
            return;
        case Type::doctype: return;
        case Type::startTag:
            if (token.tag == html) return inBody(token);
            break;
        case Type::endTag:
            if (token.tag == html) {
                mode_ = Mode::afterAfterBody;
                return;
            }
            break;
        case Type::endOfFile: stopParsing(); return;
    }
    reprocessIn(Mode::inBody);
}

// WHATWG HTML 13.2.6.4.18 The "in frameset" insertion mode.
void HTMLTreeBuilder::inFrameset(Token& token) {
    switch (token.type) {
        case Type::characters: {
            std::string whitespace;
            // The filter goes by single characters, not by the leading run. Of a, space and b the
            // space is inserted and the letters are dropped, and the mode does not change.
            for (char c : token.data) {
                if (isHTMLWhitespace(c)) whitespace += c;
            }
            token.data = {};
            insertCharacters(whitespace);
            return;
        }
        case Type::comment: insertComment(token.data); return;
        case Type::doctype: return;
        case Type::startTag:
            switch (token.tag) {
                case html: return inBody(token);
                case frameset: insertHTMLElement(token); return;
                case frame:
                    insertHTMLElement(token);
                    popCurrent();
                    return;
                case noframes: return inHead(token);
                default: return;
            }
        case Type::endTag:
            if (token.tag == frameset) {
                // With the html element alone on the stack there is no frameset to close, and the
                // html element must stay.
                if (stack_.size() <= 1) return;
                popCurrent();
                // Framesets nest. The mode moves on when the outermost one has closed, which shows
                // in the new current node being something other than a frameset.
                if (!currentIsHTML(frameset)) mode_ = Mode::afterFrameset;
            }
            return;
        case Type::endOfFile: stopParsing(); return;
    }
}

// WHATWG HTML 13.2.6.4.19 The "after frameset" insertion mode.
void HTMLTreeBuilder::afterFrameset(Token& token) {
    switch (token.type) {
        case Type::characters: {
            std::string whitespace;
            for (char c : token.data) {
                if (isHTMLWhitespace(c)) whitespace += c;
            }
            token.data = {};
            insertCharacters(whitespace);
            return;
        }
        case Type::comment: insertComment(token.data); return;
        case Type::doctype: return;
        case Type::startTag:
            if (token.tag == html) return inBody(token);
            if (token.tag == noframes) return inHead(token);
            return;
        case Type::endTag:
            if (token.tag == html) mode_ = Mode::afterAfterFrameset;
            return;
        case Type::endOfFile: stopParsing(); return;
    }
}

// WHATWG HTML 13.2.6.4.20 The "after after body" insertion mode.
void HTMLTreeBuilder::afterAfterBody(Token& token) {
    switch (token.type) {
        case Type::comment:
            // After the html end tag a comment becomes a child of the document, where afterBody
            // would still put it into the html element.
            insertComment(token.data, kEndOfDocument);
            return;
        case Type::doctype: return inBody(token);
        case Type::characters: {
            const std::size_t whitespace = leadingWhitespace(token.data);
            if (whitespace > 0) {
                Token leading = token;
                leading.data = token.data.substr(0, whitespace);
                inBody(leading);
                token.data.remove_prefix(whitespace);
            }
            if (token.data.empty()) return;
            break;
        }
        case Type::startTag:
            if (token.tag == html) return inBody(token);
            break;
        case Type::endTag: break;
        case Type::endOfFile: stopParsing(); return;
    }
    // Even after the html end tag, further content brings parsing back to the body, which has
    // stayed on the stack.
    reprocessIn(Mode::inBody);
}

// WHATWG HTML 13.2.6.4.21 The "after after frameset" insertion mode.
void HTMLTreeBuilder::afterAfterFrameset(Token& token) {
    switch (token.type) {
        case Type::comment:
            insertComment(token.data, kEndOfDocument);
            return;
        case Type::doctype: return inBody(token);
        case Type::characters: {
            std::string whitespace;
            for (char c : token.data) {
                if (isHTMLWhitespace(c)) whitespace += c;
            }
            token.data = {};
            if (!whitespace.empty()) {
                Token leading = token;
                // Views the local string, which is enough because inBody copies the text into the
                // tree before it returns.
                leading.data = whitespace;
                inBody(leading);
            }
            return;
        }
        case Type::startTag:
            if (token.tag == html) return inBody(token);
            if (token.tag == noframes) return inHead(token);
            return;
        case Type::endTag: return;
        case Type::endOfFile: stopParsing(); return;
    }
}

// WHATWG HTML 13.2.6.5 The rules for parsing tokens in foreign content.
void HTMLTreeBuilder::foreignContent(Token& token) {
    switch (token.type) {
        case Type::characters: {
            // Only characters other than whitespace and U+0000 make a frameset impossible.
            const bool content = std::any_of(token.data.begin(), token.data.end(),
                                             [](char c) { return c != '\0' && !isHTMLWhitespace(c); });
            // U+0000 is replaced here, whereas inBody drops it. The copy is made just when one
            // occurs, so ordinary text is inserted directly from the token.
            if (token.data.find('\0') == std::string_view::npos) {
                insertCharacters(token.data);
            } else {
                std::string replaced;
                for (char c : token.data) {
                    if (c == '\0') replaced += kReplacementCharacter;
                    else replaced += c;
                }
                insertCharacters(replaced);
            }
            token.data = {};
            if (content) framesetOK_ = false;
            return;
        }
        case Type::comment: insertComment(token.data); return;
        case Type::doctype: return;
        case Type::startTag: {
            bool breaksOut = breaksOutOfForeignContent(token.tag);
            // font depends on its attributes: with color, face or size it is taken as the HTML
            // element and leaves the foreign content; without them it stays an element of the
            // surrounding namespace.
            if (token.tag == font) {
                breaksOut = findAttribute(token.attributes, "color") != nullptr ||
                            findAttribute(token.attributes, "face") != nullptr ||
                            findAttribute(token.attributes, "size") != nullptr;
            }
            if (breaksOut) {
                // Foreign elements are closed until the current node is an HTML element or an
                // integration point, so that the token's element does not end up within the SVG or
                // MathML. The reference is taken anew in each round because popCurrent removes the
                // entry it refers to.
                while (!stack_.empty()) {
                    const auto& current = stack_.current();
                    if (current.elementNamespace == HTMLNamespace::html || isMathMLTextIntegrationPoint(current) ||
                        isHTMLIntegrationPoint(current)) {
                        break;
                    }
                    popCurrent();
                }
                processIn(mode_, token);
                return;
            }
            const auto* adjusted = adjustedCurrentNode();
            // A nested tag takes the namespace of the current node: a path tag inside svg becomes
            // an SVG element, although nothing in the tag itself says so.
            const HTMLNamespace elementNamespace =
                adjusted != nullptr ? adjusted->elementNamespace : HTMLNamespace::html;
            insertForeignElement(token, elementNamespace);
            if (token.selfClosing) popCurrent();
            return;
        }
        case Type::endTag: {
            // The end tags of br and p make elements of their own in inBody, so they leave the
            // foreign content first, as the start tags above do.
            if (token.tag == br || token.tag == p) {
                while (!stack_.empty()) {
                    const auto& current = stack_.current();
                    if (current.elementNamespace == HTMLNamespace::html || isMathMLTextIntegrationPoint(current) ||
                        isHTMLIntegrationPoint(current)) {
                        break;
                    }
                    popCurrent();
                }
                processIn(mode_, token);
                return;
            }
            // Walk down to the nearest element of this name (ASCII case-insensitively) unless an HTML element
            // comes first, which hands the token to the insertion mode.
            const auto foreign = stack_.topmostForeign(token.nameID);
            const auto htmlElement = stack_.topmostHTMLElement();
            // The higher position is nearer the current node. With svg at 2, foreignObject at 3,
            // an HTML div at 4 and another svg at 5, an end tag of svg closes the one at 5. An end
            // tag of foreignobject finds the div nearer than its match at 3 and goes to the
            // insertion mode.
            if (foreign && (!htmlElement || *foreign > *htmlElement)) {
                if (*foreign == 0) return;
                popUntilNode(stack_[*foreign].node);
                return;
            }
            if (stack_.size() <= 1) return;
            processIn(mode_, token);
            return;
        }
        case Type::endOfFile: processIn(mode_, token); return;
    }
}

// --- Shared algorithms ---------------------------------------------------------------------------------

// WHATWG HTML 13.2.6.4.7 The "in body" insertion mode: the adoption agency algorithm. The steps
// are numbered as there; step 1 names the subject, which is the token's tag.
void HTMLTreeBuilder::adoptionAgency(const Token& token) {
    // Step 2: a current node of the subject's name that is no formatting element just closes.
    if (!stack_.empty() && stack_.current().isHTML(token.tag) &&
        formattingElements_.entryOf(stack_.current().node) == ListOfActiveFormattingElements::kNoEntry) {
        popCurrent();
        return;
    }
    // An example for the steps below: b, text 1, p, text 2, end tag of b, text 3. The stack is
    // html, body, b, p, with b at 2; p at 3 is the furthest block and body the common ancestor.
    // The p moves from b to body, and a clone of b inside p takes over text 2. A second pass
    // closes that clone, so text 3 goes directly into p.
    std::vector<NodeIndex> removedFromStack;
    // Steps 3, 4.1 and 4.2: at most eight passes.
    for (int outerLoop = 0; outerLoop < 8; ++outerLoop) {
        // Step 4.3.
        const auto formattingEntry = formattingElements_.lastAfterMarker(token.tag);
        // Without an active element of this name the tag is treated like an ordinary end tag. This
        // is also the way out of a later pass that finds no further entry after the last marker.
        if (formattingEntry == ListOfActiveFormattingElements::kNoEntry) return anyOtherEndTagInBody(token);
        const NodeIndex formattingElement = formattingElements_.node(formattingEntry);
        const auto formattingPosition = stack_.positionOf(formattingElement);
        // Steps 4.4 to 4.6; the parse errors are not reported.
        if (!formattingPosition) {
            // The list still names an element that is no longer open. Unless the entry goes,
            // reconstructActiveFormattingElements would reopen it.
            formattingElements_.remove(formattingEntry);
            return;
        }
        // The element is open but out of scope, so the tag is ignored and the entry stays.
        if (!stack_.hasNodeInScope(formattingElement)) return;
        // Steps 4.7 and 4.8.
        const auto furthestPosition = stack_.firstSpecialAbove(*formattingPosition);
        // Without a special element inside, popping is enough. For b, i and the end tag of b, both
        // leave the stack, but i keeps its list entry and is reopened for the text that follows.
        if (!furthestPosition) {
            popUntilNode(formattingElement);
            formattingElements_.remove(formattingElements_.entryOf(formattingElement));
            return;
        }
        // Whole subtrees change their parent from here on, so depths cached earlier no longer hold
        // and depthOf works them out again when asked.
        noteMovedNodes();
        // Steps 4.9 to 4.11.
        const NodeIndex furthestBlock = stack_[*furthestPosition].node;
        // There is an entry below, because position 0 belongs to the html element, which is not a
        // formatting element.
        const NodeIndex commonAncestor = stack_[*formattingPosition - 1].node;
        // Marks where the clone of the formatting element will go in the list. It moves behind the
        // first entry cloned in the inner loop, so that the list keeps the order in which the
        // elements nest.
        auto bookmark = formattingElements_.insertBookmarkAfter(formattingEntry);
        NodeIndex lastNode = furthestBlock;
        removedFromStack.clear();
        std::size_t position = *furthestPosition;
        // Steps 4.12 and 4.13, the inner loop.
        for (int innerLoop = 1;; ++innerLoop) {
            // Walks down from the furthest block to the formatting element, which lies below it,
            // so the loop ends there before the position can run out.
            --position;
            const NodeIndex current = stack_[position].node;
            if (current == formattingElement) break;
            auto entry = formattingElements_.entryOf(current);
            // From the fourth element on, entries are dropped from the list and not cloned, so one
            // pass makes at most three clones in this loop.
            if (innerLoop > 3 && entry != ListOfActiveFormattingElements::kNoEntry) {
                formattingElements_.remove(entry);
                entry = ListOfActiveFormattingElements::kNoEntry;
            }
            if (entry == ListOfActiveFormattingElements::kNoEntry) {
                // Taken off the stack at the end of this pass: the positions below stay valid meanwhile.
                removedFromStack.push_back(current);
                continue;
            }
            checkNodeLimit();
            // The original keeps the content that came before the block. The clone takes its place
            // in the list and on the stack and becomes the parent of what has been moved so far.
            const NodeIndex clone = cloneElement(current);
            formattingElements_.replace(entry, clone);
            auto stackEntry = stack_[position];
            stackEntry.node = clone;
            stack_.replaceAt(position, stackEntry);
            if (lastNode == furthestBlock) formattingElements_.moveBookmarkAfter(bookmark, entry);
            // lastNode is the top of the chain built so far. The furthest block is taken out of
            // its old parent here; a clone has no parent yet, and detaching it does nothing.
            detachNode(lastNode);
            insertNode(lastNode, {clone, HTMLDocumentTree::kNoNode});
            lastNode = clone;
        }
        // Step 4.14.
        detachNode(lastNode);
        // The ancestor is passed as the target and not used as the parent directly, so that foster
        // parenting still applies if it is a table, a section or a row.
        insertNode(lastNode, appropriatePlace(commonAncestor));

        // Steps 4.15 to 4.17.
        checkNodeLimit();
        const NodeIndex replacement = cloneElement(formattingElement);
        // Taken after cloneElement, which can reallocate nodes_ and would leave an earlier
        // reference dangling. The child list moves as a whole: the sibling links stay, and just
        // the two end pointers and each child's parent change.
        Node& block = tree_.nodes_[furthestBlock];
        NodeIndex child = block.firstChild;
        block.firstChild = HTMLDocumentTree::kNoNode;
        const NodeIndex lastChild = block.lastChild;
        block.lastChild = HTMLDocumentTree::kNoNode;
        if (child != HTMLDocumentTree::kNoNode) {
            Node& adopted = tree_.nodes_[replacement];
            adopted.firstChild = child;
            adopted.lastChild = lastChild;
            for (; child != HTMLDocumentTree::kNoNode; child = tree_.nodes_[child].nextSibling) {
                tree_.nodes_[child].parent = replacement;
            }
        }
        insertNode(replacement, {furthestBlock, HTMLDocumentTree::kNoNode});

        // Step 4.18.
        const std::uint32_t nameID = formattingElements_.nameID(formattingEntry);
        formattingElements_.remove(formattingEntry);
        formattingElements_.replaceBookmark(bookmark, replacement, nameID, token.tag);

        // Step 4.19, with the removals of step 4.13.5 made at once.
        stack_.removeMarked(removedFromStack);
        if (auto position = stack_.positionOf(formattingElement)) stack_.removeAt(*position);
        // The removals shift positions, so the block is looked up again. The replacement goes
        // directly above it and becomes the place for the content that follows.
        const auto blockPosition = stack_.positionOf(furthestBlock);
        StackOfOpenElements::Entry entry;
        entry.node = replacement;
        entry.nameID = nameID;
        entry.tag = token.tag;
        entry.elementNamespace = HTMLNamespace::html;
        stack_.insertAt(blockPosition ? *blockPosition + 1 : stack_.size(), entry);
    }
}

// WHATWG HTML 13.2.4.3 The list of active formatting elements: reconstruct the active formatting
// elements.
void HTMLTreeBuilder::reconstructActiveFormattingElements() {
    // For p, b, text 1, end tag of p, p, text 2, the end tag takes b off the stack but leaves it
    // in the list. Before text 2 goes in, b is found to be no longer open, and a clone of it is
    // opened inside the second p.
    if (formattingElements_.empty()) return;
    auto entry = formattingElements_.lastEntry();
    if (formattingElements_.isMarker(entry) || stack_.contains(formattingElements_.node(entry))) return;
    // Rewind to the entry after the last marker or open element, then advance, reopening each.
    while (true) {
        const auto previous = formattingElements_.previous(entry);
        if (previous == ListOfActiveFormattingElements::kNoEntry) break;
        if (formattingElements_.isMarker(previous) || stack_.contains(formattingElements_.node(previous))) break;
        entry = previous;
    }
    while (entry != ListOfActiveFormattingElements::kNoEntry) {
        const NodeIndex original = formattingElements_.node(entry);
        // Worked out anew for each entry. The clone pushed in the round before is then the current
        // node, so the reopened elements nest in list order.
        const Location location = appropriatePlace();
        // Checked for every clone, because a few bytes of input can reopen a long list of
        // elements.
        checkLimitsForChildOf(location.parent);
        const NodeIndex clone = cloneElement(original);
        insertNode(clone, location);
        pushElement(clone, formattingElements_.nameID(entry));
        // The clone replaces the original in the list, so the next call finds it open and does not
        // clone again.
        formattingElements_.replace(entry, clone);
        entry = formattingElements_.next(entry);
    }
}

// WHATWG HTML 13.2.4.1 The insertion mode: reset the insertion mode appropriately. There is no
// fragment case here, so no context element.
// The walk down the stack stops at the first HTML element of the names below; the stack's indexes give the
// highest-placed of them at once, so a deep stack of other elements costs nothing.
void HTMLTreeBuilder::resetInsertionMode() {
    static constexpr HTMLTag kDecisive[] = {td,       th,    tr,       tbody,     thead, tfoot, caption,
                                            colgroup, table, template_, head,     body,  frameset, html};
    std::optional<std::size_t> found;
    // The highest position wins, whatever the order of the list. With html, body, table, tbody, tr
    // and td at 0 to 5, td decides and gives inCell.
    for (HTMLTag tag : kDecisive) {
        const auto position = stack_.topmostHTML(static_cast<std::uint32_t>(tag));
        if (position && (!found || *position > *found)) found = position;
    }
    // (td, th and head would not decide at the bottom of the stack, but the html element is always there.)
    if (!found) {
        mode_ = Mode::inBody;
        return;
    }
    switch (stack_[*found].tag) {
        case td: case th: mode_ = Mode::inCell; return;
        case tr: mode_ = Mode::inRow; return;
        case tbody: case thead: case tfoot: mode_ = Mode::inTableBody; return;
        case caption: mode_ = Mode::inCaption; return;
        case colgroup: mode_ = Mode::inColumnGroup; return;
        case table: mode_ = Mode::inTable; return;
        // The innermost template decides with its own mode, which inTemplate replaces as start
        // tags reveal the kind of content.
        case template_: mode_ = templateModes_.empty() ? Mode::inBody : templateModes_.back(); return;
        case head: mode_ = Mode::inHead; return;
        case body: mode_ = Mode::inBody; return;
        case frameset: mode_ = Mode::inFrameset; return;
        // With no other deciding element open, the mode depends on the head: before it if none has
        // been made, otherwise after it.
        case html: mode_ = headElement_ == HTMLDocumentTree::kNoNode ? Mode::beforeHead : Mode::afterHead; return;
        default: mode_ = Mode::inBody; return;
    }
}

// WHATWG HTML 13.2.6.4.7 The "in body" insertion mode: close a p element.
void HTMLTreeBuilder::closePElement() {
    // p is exempt so that popUntilHTML is the one to close it. If the implied end tags took the p,
    // the pop would go on to another p further down and close everything above that one. Callers
    // make sure beforehand that a p is in button scope.
    generateImpliedEndTags(p);
    popUntilHTML(p);
}

// WHATWG HTML 13.2.6.4.15 The "in cell" insertion mode: close the cell.
void HTMLTreeBuilder::closeCell() {
    generateImpliedEndTags();
    popUntilOneOf({td, th});
    // Removes the formatting entries made in the cell and the marker that inRow pushed, after the
    // elements themselves have left the stack.
    formattingElements_.clearToLastMarker();
    mode_ = Mode::inRow;
}

// WHATWG HTML 13.2.6.3 Closing elements that have implied end tags: generate implied end tags.
void HTMLTreeBuilder::generateImpliedEndTags(HTMLTag except) {
    // Pops while the current node is one that may close without an end tag, and stops at the first
    // that may not or at the exempt tag. With ul, li and p open and an end tag of ul, p and li go
    // and the ul is left for the caller.
    while (!stack_.empty()) {
        const auto& current = stack_.current();
        if (current.elementNamespace != HTMLNamespace::html || !isImpliedEndTag(current.tag) || current.tag == except) {
            return;
        }
        popCurrent();
    }
}

// WHATWG HTML 13.2.6.3 Closing elements that have implied end tags: generate all implied end tags
// thoroughly.
void HTMLTreeBuilder::generateImpliedEndTagsThoroughly() {
    // Used for the end tag of a template. The set of elements is wider than above and takes in
    // table parts, and no tag is exempt.
    while (!stack_.empty()) {
        const auto& current = stack_.current();
        if (current.elementNamespace != HTMLNamespace::html || !isThoroughlyImpliedEndTag(current.tag)) return;
        popCurrent();
    }
}

// WHATWG HTML 4.10.10 The option element: an option popped off the stack of open elements may be
// cloned into its select's selectedcontent.
void HTMLTreeBuilder::popCurrent() {
    if (stack_.empty()) return;
    const auto& current = stack_.current();
    // Read before the pop, because the reference ends with the entry. The popping helpers go
    // through this method, so an option they close is considered for mirroring; the cloning comes
    // last, when the option is off the stack and its children are in place.
    const NodeIndex element = current.node;
    const bool isOption = current.isHTML(option);
    stack_.pop();
    if (isOption && !selectedContents_.empty()) cloneSelectedOption(element);
}

void HTMLTreeBuilder::popUntilHTML(HTMLTag tag) {
    // Without this test a tag that is not on the stack would empty it. Otherwise the nearest
    // element of the tag is popped along with everything above it.
    if (!stack_.containsHTML(static_cast<std::uint32_t>(tag))) return;
    while (!stack_.empty()) {
        const bool found = stack_.current().isHTML(tag);
        popCurrent();
        if (found) return;
    }
}

void HTMLTreeBuilder::popUntilNode(NodeIndex element) {
    // Like popUntilHTML but for one particular node, which matters where several elements of the
    // same name are open.
    if (!stack_.contains(element)) return;
    while (!stack_.empty()) {
        const bool found = stack_.current().node == element;
        popCurrent();
        if (found) return;
    }
}

void HTMLTreeBuilder::popUntilOneOf(std::initializer_list<HTMLTag> tags) {
    // The same guard for a group of tags. The loop then stops after the nearest of them, whichever
    // it is.
    if (std::none_of(tags.begin(), tags.end(),
                     [&](HTMLTag tag) { return stack_.containsHTML(static_cast<std::uint32_t>(tag)); })) {
        return;
    }
    while (!stack_.empty()) {
        const auto& current = stack_.current();
        const bool found = current.elementNamespace == HTMLNamespace::html && isOneOf(current.tag, tags);
        popCurrent();
        if (found) return;
    }
}

// WHATWG HTML 13.2.6.4.9, 13.2.6.4.13 and 13.2.6.4.14: clear the stack back to a table, table
// body or table row context.
void HTMLTreeBuilder::clearStackBackTo(std::initializer_list<HTMLTag> tags) {
    // The matching element itself stays on the stack, unlike in the popUntil methods. The callers'
    // lists contain html, so the bottom entry is kept.
    while (!stack_.empty()) {
        const auto& current = stack_.current();
        if (current.elementNamespace == HTMLNamespace::html && isOneOf(current.tag, tags)) return;
        popCurrent();
    }
}

// WHATWG HTML 13.2.7 The end: stop parsing, every open element popped.
void HTMLTreeBuilder::stopParsing() {
    while (!stack_.empty()) popCurrent();
    // Also ends the loop in processToken. The pops before it go through popCurrent, so an option
    // left open at the end of input can still be copied into its selectedcontent.
    finished_ = true;
}

// WHATWG HTML 13.2.6.2 Parsing elements that contain only text: the generic raw text and RCDATA
// element parsing algorithms.
void HTMLTreeBuilder::genericTextElement(const Token& token, HTMLTokenizer::State state) {
    insertHTMLElement(token);
    // The state and the name belong together: the tokenizer finds the end of the text by an end
    // tag of this name. The old mode must be saved before mode_ changes, since text returns to it.
    tokenizerState_ = state;
    lastStartTagName_ = token.name;
    originalMode_ = mode_;
    mode_ = Mode::text;
}

// WHATWG HTML 13.2.6.4.7 The "in body" insertion mode: "html" and "body" start tags add the
// attributes their element lacks.
// Only the html and body elements take attributes after they are made, from every further <html> or
// <body> tag. Each keeps the set of its names and spare room at its range, so a page that repeats those
// tags costs time in proportion to its attributes, not to their square.
void HTMLTreeBuilder::addMissingAttributes(NodeIndex element, std::span<const HTMLTokenAttribute> attributes) {
    if (attributes.empty()) return;
    auto target = std::find_if(mergeTargets_.begin(), mergeTargets_.end(),
                               [&](const MergeTarget& candidate) { return candidate.element == element; });
    if (target == mergeTargets_.end()) {
        MergeTarget created;
        created.element = element;
        // No spare room at first. createElement packs the attribute ranges one behind the other,
        // so the slot after this range may belong to another element.
        created.capacity = node(element).attributeCount;
        for (const auto& attribute : tree_.attributes(element)) {
            created.names.emplace(tree_.string(attribute.localName));
        }
        mergeTargets_.push_back(std::move(created));
        target = std::prev(mergeTargets_.end());
    }
    for (const auto& attribute : attributes) {
        // emplace tells whether the name was new. An attribute that is already there keeps its
        // value, and the first of several later tags to bring a name wins.
        if (!target->names.emplace(attribute.name).second) continue;
        HTMLDocumentTree::Attribute stored;
        stored.localName = storeString(attribute.name);
        stored.value = storeString(attribute.value);
        Node& updated = tree_.nodes_[element];
        auto& list = tree_.attributes_;
        if (updated.attributeCount == target->capacity) {
            const std::size_t end = static_cast<std::size_t>(updated.firstAttribute) + updated.attributeCount;
            // The range ends the array, so it can grow in place by one slot without touching
            // another element's attributes.
            if (end == list.size()) {
                list.push_back(stored);
                ++target->capacity;
            } else {
                // Otherwise the range moves to the end with twice the room. Three attributes get 6
                // slots: three copied, one for the new attribute and two spare. An element without
                // attributes gets 4.
                const auto capacity = std::max<std::uint32_t>(updated.attributeCount * 2, 4);
                const auto first = static_cast<std::uint32_t>(list.size());
                list.resize(list.size() + capacity);
                // The iterators are taken after the resize, which may have moved the array.
                std::copy_n(list.begin() + updated.firstAttribute, updated.attributeCount, list.begin() + first);
                updated.firstAttribute = first;
                target->capacity = capacity;
                list[first + updated.attributeCount] = stored;
            }
        } else {
            list[updated.firstAttribute + updated.attributeCount] = stored;
        }
        ++updated.attributeCount;
    }
}

// WHATWG HTML 13.2.6.4.7 The "in body" insertion mode: a "frameset" start tag replaces the body.
void HTMLTreeBuilder::removeBodyForFrameset() {
    // The caller has checked that position 1 holds the body.
    const NodeIndex bodyElement = stack_[1].node;
    if (node(bodyElement).parent != HTMLDocumentTree::kNoNode) {
        // The removed nodes leave the tree, so they no longer count against the node limit.
        std::size_t removed = 0;
        // The subtree is walked with an explicit stack, so a deeply nested page does not use up
        // the call stack.
        std::vector<NodeIndex> pending{bodyElement};
        while (!pending.empty()) {
            const NodeIndex current = pending.back();
            pending.pop_back();
            ++removed;
            for (NodeIndex child = node(current).firstChild; child != HTMLDocumentTree::kNoNode;
                 child = node(child).nextSibling) {
                pending.push_back(child);
            }
        }
        detachNode(bodyElement);
        // The nodes stay in nodes_, because removing them would shift the indexes of others. Just
        // the count that checkNodeLimit reads goes down.
        tree_.nodesInTree_ -= removed;
    }
    while (stack_.size() > 1) popCurrent();
}

// WHATWG HTML 4.10.10 The option element: maybe clone an option into selectedcontent.
// A selectedcontent element mirrors the selected option of its select: when the parser closes an option
// that is selected, the option's children are cloned into the selectedcontent element.
void HTMLTreeBuilder::cloneSelectedOption(NodeIndex option) {
    // The option need not be a direct child of its select; it may sit in an optgroup, for
    // instance. The depth limit bounds the walk upwards.
    NodeIndex select = node(option).parent;
    std::int64_t steps = 0;
    while (select != HTMLDocumentTree::kNoNode && !isHTML(select, HTMLTag::select)) {
        select = node(select).parent;
        if (++steps > maximumDepth_) return;
    }
    if (select == HTMLDocumentTree::kNoNode) return;
    // selectedContents_ pairs a select with its selectedcontent, and selectedOptions_ holds the
    // option mirrored there at the same index, so the two vectors must stay aligned.
    std::size_t index = 0;
    while (index < selectedContents_.size() && selectedContents_[index].first != select) ++index;
    if (index == selectedContents_.size()) return;
    const NodeIndex selectedContent = selectedContents_[index].second;

    // An option with a selected attribute becomes the selected one; otherwise the first option does.
    bool selected = false;
    for (const auto& attribute : tree_.attributes(option)) {
        if (attribute.attributeNamespace == HTMLDocumentTree::AttributeNamespace::none &&
            tree_.string(attribute.localName) == "selected") {
            selected = true;
        }
    }
    // Of three options with a selected attribute on the second, the first is copied when it closes
    // because none was chosen yet. The second then replaces it, and the third changes nothing.
    if (selected) selectedOptions_[index] = option;
    else if (selectedOptions_[index] == HTMLDocumentTree::kNoNode) selectedOptions_[index] = option;
    if (selectedOptions_[index] != option) return;

    // Empty the selectedcontent element, then clone the option's subtree under it with an explicit stack.
    for (NodeIndex child = node(selectedContent).firstChild; child != HTMLDocumentTree::kNoNode;) {
        // Read before detachNode clears the sibling links of the child.
        const NodeIndex next = node(child).nextSibling;
        std::size_t removed = 0;
        std::vector<NodeIndex> pending{child};
        while (!pending.empty()) {
            const NodeIndex current = pending.back();
            pending.pop_back();
            ++removed;
            for (NodeIndex grandchild = node(current).firstChild; grandchild != HTMLDocumentTree::kNoNode;
                 grandchild = node(grandchild).nextSibling) {
                pending.push_back(grandchild);
            }
        }
        detachNode(child);
        tree_.nodesInTree_ -= removed;
        child = next;
    }
    struct Pending {
        NodeIndex source;
        NodeIndex targetParent;
    };
    std::vector<Pending> pending;
    // Children are pushed from last to first, so they come off the stack in document order and
    // each copy is appended behind its earlier siblings.
    for (NodeIndex child = node(option).lastChild; child != HTMLDocumentTree::kNoNode;
         child = node(child).previousSibling) {
        pending.push_back({child, selectedContent});
    }
    while (!pending.empty()) {
        const Pending current = pending.back();
        pending.pop_back();
        // Copies count against the node and depth limits like parsed nodes, and each is checked
        // before it is made.
        checkLimitsForChildOf(current.targetParent);
        const Node& source = node(current.source);
        NodeIndex copy;
        if (source.kind == NodeKind::element) {
            copy = cloneElement(current.source);
        } else {
            // Copied into a local string first, because storeString appends to the very buffer
            // that the view points into and may move it.
            const std::string data(tree_.string(source.text));
            copy = newNode(source.kind);
            const HTMLDocumentTree::TextRange range = storeString(data);
            tree_.nodes_[copy].text = range;
            tree_.nodes_[copy].textCapacity = range.length;
        }
        insertNode(copy, {current.targetParent, HTMLDocumentTree::kNoNode});
        for (NodeIndex child = node(current.source).lastChild; child != HTMLDocumentTree::kNoNode;
             child = node(child).previousSibling) {
            pending.push_back({child, copy});
        }
    }
}

// --- Building the tree ---------------------------------------------------------------------------------

const HTMLTreeBuilder::Name& HTMLTreeBuilder::internName(std::string_view lowercaseName) {
    // A name already met returns its entry. The name is used as it is, so upper and lower case
    // forms would count as different names.
    if (auto found = names_.find(lowercaseName); found != names_.end()) return found->second;
    Name name;
    name.tag = lookupHTMLTag(lowercaseName);
    // A known tag has its enumerator value as ID, which is why stack queries elsewhere can cast a
    // tag to an ID. Other names are numbered as they appear; that numbering must begin beyond the
    // enumerators, or two names would share an ID.
    name.id = name.tag != HTMLTag::unknown ? static_cast<std::uint32_t>(name.tag) : nextNameID_++;
    // The text of the name is stored once, and HTML elements of this name share the range.
    name.htmlName = storeString(lowercaseName);
    auto [inserted, _] = names_.emplace(std::string(lowercaseName), name);
    // Keeps a pointer into names_, so the map must be one whose entries stay in place when it
    // grows.
    if (name.tag != HTMLTag::unknown) knownNames_[static_cast<std::size_t>(name.tag)] = &inserted->second;
    return inserted->second;
}

const HTMLTreeBuilder::Name& HTMLTreeBuilder::nameOf(HTMLTag tag) {
    // The hash lookup is needed just the first time a tag is used; after that the slot filled by
    // internName answers.
    if (const Name* known = knownNames_[static_cast<std::size_t>(tag)]) return *known;
    return internName(htmlTagName(tag));
}

// WHATWG HTML 13.2.6.1 Creating and inserting nodes: the appropriate place for inserting a node,
// foster parenting included.
HTMLTreeBuilder::Location HTMLTreeBuilder::appropriatePlace(NodeIndex overrideTarget) const {
    // Without an override the stack must not be empty, since the current node is the target.
    const NodeIndex target = overrideTarget != HTMLDocumentTree::kNoNode ? overrideTarget : stack_.current().node;
    const Node& targetNode = node(target);
    const bool tablePart = targetNode.kind == NodeKind::element &&
                           targetNode.elementNamespace == HTMLNamespace::html &&
                           isOneOf(targetNode.tag, {table, tbody, tfoot, thead, tr});
    if (!fosterParenting_ || !tablePart) return {target, HTMLDocumentTree::kNoNode};
    const auto lastTemplate = stack_.topmostHTML(static_cast<std::uint32_t>(template_));
    const auto lastTable = stack_.topmostHTML(static_cast<std::uint32_t>(table));
    // A template nearer the top than the table takes the node itself, so content inside a template
    // is not moved out of it. Without a table the node goes into the html element.
    if (lastTemplate && (!lastTable || *lastTemplate > *lastTable)) {
        return {stack_[*lastTemplate].node, HTMLDocumentTree::kNoNode};
    }
    if (!lastTable) return {stack_[0].node, HTMLDocumentTree::kNoNode};
    const NodeIndex tableElement = stack_[*lastTable].node;
    // The usual case of foster parenting: the node goes into the table's parent, directly before
    // the table. The parent is read from the tree and not from the stack, because the two can
    // differ.
    if (node(tableElement).parent != HTMLDocumentTree::kNoNode) return {node(tableElement).parent, tableElement};
    // A table without a parent has no place in front of it, so the node goes to the end of the
    // element below it on the stack. The html element at the bottom means that there is one.
    return {stack_[*lastTable - 1].node, HTMLDocumentTree::kNoNode};
}

// WHATWG HTML 13.2.6.1 Creating and inserting nodes: insert an element at the adjusted insertion
// location.
HTMLTreeBuilder::NodeIndex HTMLTreeBuilder::insertElement(const Name& name, HTMLNamespace elementNamespace,
                                         std::span<const HTMLTokenAttribute> attributes, bool onlyAddToStack) {
    const Location location = stack_.empty() ? kEndOfDocument : appropriatePlace();
    // A document holds one element at most; anything else meant for it is dropped.
    if (location.parent == HTMLDocumentTree::kDocumentNode) {
        for (NodeIndex child = node(HTMLDocumentTree::kDocumentNode).firstChild; child != HTMLDocumentTree::kNoNode;
             child = node(child).nextSibling) {
            // Nothing is created or pushed in this case, so callers that keep the returned index
            // can receive kNoNode.
            if (node(child).kind == NodeKind::element) return HTMLDocumentTree::kNoNode;
        }
    }
    // Checked before the element is created, so a limit that has been reached throws without
    // leaving an unattached node behind.
    checkLimitsForChildOf(location.parent);
    const NodeIndex element = createElement(name, elementNamespace, attributes);
    if (!onlyAddToStack) insertNode(element, location);
    pushElement(element, name.id);
    if (elementNamespace == HTMLNamespace::html && name.tag == selectedcontent) {
        // Looks for the select around a new selectedcontent element. The loop can also end at the
        // depth limit, so the test below asks again whether a select was found.
        NodeIndex ancestor = location.parent;
        std::int64_t steps = 0;
        while (ancestor != HTMLDocumentTree::kNoNode && !isHTML(ancestor, select) && ++steps <= maximumDepth_) {
            ancestor = node(ancestor).parent;
        }
        if (ancestor != HTMLDocumentTree::kNoNode && isHTML(ancestor, select) &&
            std::none_of(selectedContents_.begin(), selectedContents_.end(),
                         [&](const auto& pair) { return pair.first == ancestor; })) {
            // Just the first selectedcontent of a select is recorded. selectedOptions_ grows in
            // the same step, with no option chosen yet, because both vectors are read with one
            // index.
            selectedContents_.emplace_back(ancestor, element);
            selectedOptions_.push_back(HTMLDocumentTree::kNoNode);
        }
    }
    return element;
}

// WHATWG HTML 13.2.6.1 Creating and inserting nodes: insert an HTML element.
HTMLTreeBuilder::NodeIndex HTMLTreeBuilder::insertHTMLElement(const Token& token) {
    return insertElement(internName(token.name), HTMLNamespace::html, token.attributes);
}

HTMLTreeBuilder::NodeIndex HTMLTreeBuilder::insertHTMLElement(HTMLTag tag) {
    return insertElement(nameOf(tag), HTMLNamespace::html, {});
}

// WHATWG HTML 13.2.6.1 Creating and inserting nodes: insert a foreign element.
HTMLTreeBuilder::NodeIndex HTMLTreeBuilder::insertForeignElement(const Token& token, HTMLNamespace elementNamespace) {
    return insertElement(internName(token.name), elementNamespace, token.attributes);
}

// WHATWG HTML 13.2.6.1 Creating and inserting nodes: create an element for a token.
HTMLTreeBuilder::NodeIndex HTMLTreeBuilder::createElement(const Name& name, HTMLNamespace elementNamespace,
                                         std::span<const HTMLTokenAttribute> attributes) {
    // The element is filled in here but neither linked into the tree nor pushed; insertElement
    // does both.
    const NodeIndex element = newNode(NodeKind::element);
    HTMLDocumentTree::TextRange localName = name.htmlName;
    if (elementNamespace == HTMLNamespace::svg) {
        const std::string_view htmlName = tree_.string(name.htmlName);
        const std::string_view adjusted = adjustSVGTagName(htmlName);
        // SVG names can contain capitals while interned names are in lower case: foreignobject
        // becomes foreignObject. The adjusted form is stored at first use and shared from then on.
        // The map lookup must come before storeString, because htmlName points into the string
        // buffer that it may move.
        if (adjusted != htmlName) {
            Name& mutableName = names_.find(htmlName)->second;
            if (!mutableName.hasSVGName) {
                mutableName.svgName = storeString(adjusted);
                mutableName.hasSVGName = true;
            }
            localName = mutableName.svgName;
        }
    }
    // The attributes of an element form one unbroken range. Nothing else appends to the array
    // during the loop, so the start and the count are enough to describe it.
    const auto firstAttribute = static_cast<std::uint32_t>(tree_.attributes_.size());
    bool htmlIntegrationPoint = false;
    for (const auto& attribute : attributes) {
        HTMLDocumentTree::Attribute stored;
        std::string_view attributeName = attribute.name;
        if (elementNamespace == HTMLNamespace::mathML) attributeName = adjustMathMLAttributeName(attributeName);
        else if (elementNamespace == HTMLNamespace::svg) attributeName = adjustSVGAttributeName(attributeName);
        if (elementNamespace != HTMLNamespace::html) {
            // Looks up the name as the token has it, and a match overrides the two adjustments
            // above. xlink:href becomes href in the XLink namespace.
            if (auto foreign = adjustForeignAttributeName(attribute.name)) {
                stored.attributeNamespace = foreign->attributeNamespace;
                attributeName = foreign->localName;
            }
        }
        stored.localName = storeString(attributeName);
        stored.value = storeString(attribute.value);
        tree_.attributes_.push_back(stored);
        // Worked out once and kept on the node. pushElement copies the result into the stack
        // entry, where isHTMLIntegrationPoint reads it.
        if (elementNamespace == HTMLNamespace::mathML && name.tag == annotationXML && attribute.name == "encoding") {
            for (std::string_view encoding : kHTMLEncodings) {
                if (equalsASCIICaseInsensitive(attribute.value, encoding)) htmlIntegrationPoint = true;
            }
        }
    }
    Node& created = tree_.nodes_[element];
    created.elementNamespace = elementNamespace;
    created.tag = name.tag;
    created.htmlIntegrationPoint = htmlIntegrationPoint;
    created.text = localName;
    created.firstAttribute = firstAttribute;
    created.attributeCount = static_cast<std::uint32_t>(tree_.attributes_.size() - firstAttribute);
    return element;
}

// A new element for the token the given one was made for: same name, namespace and attributes. The clone
// shares its original's attribute range, so no attribute is copied however often an element is reopened.
HTMLTreeBuilder::NodeIndex HTMLTreeBuilder::cloneElement(NodeIndex element) {
    // The node is added first because that can reallocate nodes_, and both references are taken
    // afterwards. The clone starts without a parent or children.
    const NodeIndex clone = newNode(NodeKind::element);
    const Node& original = node(element);
    Node& created = tree_.nodes_[clone];
    created.elementNamespace = original.elementNamespace;
    created.tag = original.tag;
    created.htmlIntegrationPoint = original.htmlIntegrationPoint;
    created.text = original.text;
    created.firstAttribute = original.firstAttribute;
    created.attributeCount = original.attributeCount;
    return clone;
}

// The entry repeats tag, namespace and integration flag from the node, so tests on the stack need
// no access to the tree. These fields must be set on the node before it is pushed.
void HTMLTreeBuilder::pushElement(NodeIndex element, std::uint32_t nameID) {
    const Node& pushed = node(element);
    StackOfOpenElements::Entry entry;
    entry.node = element;
    entry.nameID = nameID;
    entry.tag = pushed.tag;
    entry.elementNamespace = pushed.elementNamespace;
    entry.htmlIntegrationPoint = pushed.htmlIntegrationPoint;
    stack_.push(entry);
}

// WHATWG HTML 13.2.6.1 Creating and inserting nodes: insert a character, a run at a time.
void HTMLTreeBuilder::insertCharacters(std::string_view characters) {
    if (characters.empty() || stack_.empty()) return;
    const Location location = appropriatePlace();
    if (location.parent == HTMLDocumentTree::kDocumentNode) return;  // a document holds no text
    // Text next to existing text is merged and not made a second node. In a table, an a before the
    // first row and a b inside that row are both placed in front of the table, and the b finds the
    // a as its neighbour, giving one node "ab".
    const NodeIndex previous = location.before == HTMLDocumentTree::kNoNode ? node(location.parent).lastChild
                                                                             : node(location.before).previousSibling;
    if (previous != HTMLDocumentTree::kNoNode && node(previous).kind == NodeKind::text) {
        appendText(previous, characters);
        return;
    }
    checkLimitsForChildOf(location.parent);
    const NodeIndex textNode = newNode(NodeKind::text);
    const auto capacity = static_cast<std::uint32_t>(characters.size());
    const HTMLDocumentTree::TextRange range = storeString(characters);
    tree_.nodes_[textNode].text = range;
    // The room is exact at first. As long as nothing else is stored behind it, the text ends the
    // buffer and appendText can extend it in place.
    tree_.nodes_[textNode].textCapacity = capacity;
    insertNode(textNode, location);
}

// WHATWG HTML 13.2.6.1 Creating and inserting nodes: insert a comment.
void HTMLTreeBuilder::insertComment(std::string_view data, Location location) {
    // The default location, when the caller gives none, and an explicit one such as kEndOfDocument
    // are checked alike, before the node exists.
    checkLimitsForChildOf(location.parent);
    const NodeIndex comment = newNode(NodeKind::comment);
    const HTMLDocumentTree::TextRange range = storeString(data);
    tree_.nodes_[comment].text = range;
    insertNode(comment, location);
}

// WHATWG HTML 13.2.6.4.1 The "initial" insertion mode: the DocumentType node of a DOCTYPE token.
void HTMLTreeBuilder::insertDoctype(const HTMLToken& token) {
    checkLimitsForChildOf(HTMLDocumentTree::kDocumentNode);
    const NodeIndex doctype = newNode(NodeKind::doctype);
    tree_.doctypeName_ = storeString(token.doctypeHasName ? std::string_view(token.name) : std::string_view());
    // An absent identifier is stored as an empty string. The difference matters for the quirks
    // mode, which is why quirksModeOf reads the token and not the tree.
    tree_.doctypePublicIdentifier_ =
        storeString(token.publicIdentifier ? std::string_view(*token.publicIdentifier) : std::string_view());
    tree_.doctypeSystemIdentifier_ =
        storeString(token.systemIdentifier ? std::string_view(*token.systemIdentifier) : std::string_view());
    tree_.nodes_[doctype].text = tree_.doctypeName_;
    insertNode(doctype, kEndOfDocument);
}

// Adds a node and its depth record together, so both arrays use the same index. The node counts
// against the limit from here on, even before it is linked. The arrays may reallocate, so
// references to nodes taken earlier must not be used after this call.
HTMLTreeBuilder::NodeIndex HTMLTreeBuilder::newNode(NodeKind kind) {
    if (tree_.nodes_.size() >= HTMLDocumentTree::kNoNode - 1) {
        // Only reachable with a node limit beyond what the tree's indexes can count.
        throw HTMLParserFailure(HTMLParserError::nodeLimitExceeded);
    }
    Node created;
    created.kind = kind;
    tree_.nodes_.push_back(created);
    depths_.emplace_back();
    ++tree_.nodesInTree_;
    return static_cast<NodeIndex>(tree_.nodes_.size() - 1);
}

// Links a node before location.before, or as the last child when that is kNoNode. The node must
// not be linked elsewhere, since old neighbours are not updated; callers detach it first where
// needed. No node is added here, so the references stay valid.
void HTMLTreeBuilder::insertNode(NodeIndex inserted, Location location) {
    auto& nodes = tree_.nodes_;
    Node& child = nodes[inserted];
    Node& parent = nodes[location.parent];
    child.parent = location.parent;
    if (location.before == HTMLDocumentTree::kNoNode) {
        child.previousSibling = parent.lastChild;
        child.nextSibling = HTMLDocumentTree::kNoNode;
        if (parent.lastChild != HTMLDocumentTree::kNoNode) nodes[parent.lastChild].nextSibling = inserted;
        else parent.firstChild = inserted;
        parent.lastChild = inserted;
    } else {
        Node& next = nodes[location.before];
        child.previousSibling = next.previousSibling;
        child.nextSibling = location.before;
        if (next.previousSibling != HTMLDocumentTree::kNoNode) nodes[next.previousSibling].nextSibling = inserted;
        else parent.firstChild = inserted;
        next.previousSibling = inserted;
    }
    // Valid until nodes move: the parent's depth was just computed or is still current.
    if (depths_[location.parent].epoch == depthEpoch_) {
        depths_[inserted] = {depths_[location.parent].depth + 1, depthEpoch_};
    }
}

// Takes the node out of its parent together with its subtree, which stays attached to it. A node
// without a parent is left as it is. The count of nodes in the tree does not change; callers that
// discard the node adjust it.
void HTMLTreeBuilder::detachNode(NodeIndex detached) {
    auto& nodes = tree_.nodes_;
    Node& child = nodes[detached];
    if (child.parent == HTMLDocumentTree::kNoNode) return;
    Node& parent = nodes[child.parent];
    if (child.previousSibling != HTMLDocumentTree::kNoNode) {
        nodes[child.previousSibling].nextSibling = child.nextSibling;
    } else {
        parent.firstChild = child.nextSibling;
    }
    if (child.nextSibling != HTMLDocumentTree::kNoNode) {
        nodes[child.nextSibling].previousSibling = child.previousSibling;
    } else {
        parent.lastChild = child.previousSibling;
    }
    child.parent = HTMLDocumentTree::kNoNode;
    child.previousSibling = HTMLDocumentTree::kNoNode;
    child.nextSibling = HTMLDocumentTree::kNoNode;
}

// Appends in place when the node's reserved room allows or its data ends the buffer; otherwise moves the
// data to the end with twice the room, so a text node that keeps growing is copied a logarithmic number
// of times.
void HTMLTreeBuilder::appendText(NodeIndex textNode, std::string_view characters) {
    auto& strings = tree_.strings_;
    Node& text = tree_.nodes_[textNode];
    const std::size_t length = text.text.length;
    const std::size_t needed = length + characters.size();
    // The reserved room is enough, so the bytes go behind the present text and no other range
    // moves.
    if (needed <= text.textCapacity) {
        std::memcpy(strings.data() + text.text.offset + length, characters.data(), characters.size());
        text.text.length = static_cast<std::uint32_t>(needed);
        return;
    }
    // The reserved room ends the buffer, so the buffer itself can grow. With length 5, capacity 8
    // and 6 new bytes, the last 3 are appended to the buffer and the first 3 fill the free bytes 5
    // to 7. Length and capacity are then both 11.
    if (static_cast<std::size_t>(text.text.offset) + text.textCapacity == strings.size()) {
        growStrings(needed - text.textCapacity);
        strings.append(characters.substr(text.textCapacity - length));
        std::memcpy(strings.data() + text.text.offset + length, characters.data(), text.textCapacity - length);
        Node& grown = tree_.nodes_[textNode];
        grown.text.length = static_cast<std::uint32_t>(needed);
        grown.textCapacity = static_cast<std::uint32_t>(needed);
        return;
    }
    // Other strings follow the text, so it moves to the end. Growing from 10 to 12 bytes reserves
    // 24; the old bytes stay behind in the buffer.
    const std::size_t capacity = std::max<std::size_t>(needed * 2, kSmallestTextCapacity);
    growStrings(capacity);
    const std::size_t offset = strings.size();
    strings.resize(offset + capacity);
    // Both pointers are taken after the resize, which may have moved the buffer.
    std::memcpy(strings.data() + offset, strings.data() + text.text.offset, length);
    std::memcpy(strings.data() + offset + length, characters.data(), characters.size());
    Node& moved = tree_.nodes_[textNode];
    moved.text.offset = static_cast<std::uint32_t>(offset);
    moved.text.length = static_cast<std::uint32_t>(needed);
    moved.textCapacity = static_cast<std::uint32_t>(capacity);
}

HTMLDocumentTree::TextRange HTMLTreeBuilder::storeString(std::string_view text) {
    growStrings(text.size());
    // Built before the append, because the old size is the offset of the new text. Unlike a
    // string_view, offset and length stay valid when the buffer moves.
    HTMLDocumentTree::TextRange range{static_cast<std::uint32_t>(tree_.strings_.size()),
                                      static_cast<std::uint32_t>(text.size())};
    tree_.strings_.append(text);
    return range;
}

// Called before the buffer grows, so its size stays within the limit and the subtraction cannot
// wrap around. Adding bytes to the size instead could overflow where size_t has 32 bits.
void HTMLTreeBuilder::growStrings(std::size_t bytes) {
    if (bytes > kMaximumStringBytes - tree_.strings_.size()) throw HTMLParserFailure(HTMLParserError::documentTooLarge);
}

// The test comes before a node is made, hence the comparison with >=. With a limit of 10 the tenth
// node is still allowed, since nine exist at that point, and the eleventh throws.
void HTMLTreeBuilder::checkNodeLimit() const {
    if (static_cast<std::int64_t>(tree_.nodesInTree_) >= maximumNodes_) throw HTMLParserFailure(HTMLParserError::nodeLimitExceeded);
}

// The depth tested is that of the child about to be made. With a limit of 3, a node at depth 2 may
// have children and a node at depth 3 may not.
void HTMLTreeBuilder::checkLimitsForChildOf(NodeIndex parent) {
    checkNodeLimit();
    if (depthOf(parent) + 1 > maximumDepth_) throw HTMLParserFailure(HTMLParserError::depthLimitExceeded);
}

// The number of ancestors up to the document. Cached per node until the adoption agency moves nodes; then
// the first walk up from a node recomputes the path it takes, never more than one past the limit.
std::int64_t HTMLTreeBuilder::depthOf(NodeIndex start) {
    // The document's depth is 0 whatever the epoch, so its record is used even when it is out of
    // date.
    if (depths_[start].epoch == depthEpoch_ || start == HTMLDocumentTree::kDocumentNode) return depths_[start].depth;
    depthPath_.clear();
    NodeIndex current = start;
    while (current != HTMLDocumentTree::kDocumentNode && current != HTMLDocumentTree::kNoNode &&
           depths_[current].epoch != depthEpoch_) {
        depthPath_.push_back(current);
        // One more than the limit is enough for the caller's check to throw, and the walk does not
        // have to go on to the top.
        if (static_cast<std::int64_t>(depthPath_.size()) > maximumDepth_) return maximumDepth_ + 1;
        current = node(current).parent;
    }
    std::uint32_t depth = current == HTMLDocumentTree::kNoNode ? 0 : depths_[current].depth;
    // The path was collected upwards and is numbered downwards. With a known ancestor at depth 4,
    // its child on the path gets 5 and the node below that gets 6. Storing the whole path makes
    // later questions about these nodes immediate.
    for (auto step = depthPath_.rbegin(); step != depthPath_.rend(); ++step) depths_[*step] = {++depth, depthEpoch_};
    return depths_[start].depth;
}

// --- Questions about nodes -----------------------------------------------------------------------------

bool HTMLTreeBuilder::isHTML(NodeIndex element, HTMLTag tag) const {
    // The kind is tested as well as the tag and namespace, since text, comment and document nodes
    // live in the same array.
    const Node& candidate = node(element);
    return candidate.kind == NodeKind::element && candidate.elementNamespace == HTMLNamespace::html &&
           candidate.tag == tag;
}

// WHATWG HTML 13.2.6 Tree construction: a MathML text integration point.
bool HTMLTreeBuilder::isMathMLTextIntegrationPoint(const StackOfOpenElements::Entry& entry) const {
    return entry.elementNamespace == HTMLNamespace::mathML && isOneOf(entry.tag, {mi, mo, mn, ms, mtext});
}

// WHATWG HTML 13.2.6 Tree construction: an HTML integration point.
bool HTMLTreeBuilder::isHTMLIntegrationPoint(const StackOfOpenElements::Entry& entry) const {
    // For annotation-xml the answer depends on the encoding attribute seen at creation. For the
    // three SVG elements the name alone decides.
    if (entry.elementNamespace == HTMLNamespace::mathML) {
        return entry.tag == annotationXML && entry.htmlIntegrationPoint;
    }
    return entry.elementNamespace == HTMLNamespace::svg && isOneOf(entry.tag, {foreignObject, desc, title});
}

// WHATWG HTML 13.2.4.2 The stack of open elements: the adjusted current node.
const StackOfOpenElements::Entry* HTMLTreeBuilder::adjustedCurrentNode() const {
    // The adjusted current node is simply the current one, as there is no fragment case. The
    // pointer refers to the stack and must not be kept across a push or a pop.
    return stack_.empty() ? nullptr : &stack_.current();
}

// WHATWG HTML 13.2.4.2 The stack of open elements: has an element in the specific scope.
bool HTMLTreeBuilder::hasInScope(HTMLTag tag, Scope scope) const {
    // The cast is valid because internName uses the enumerator value of a known tag as its ID;
    // unknown must not be passed here.
    return stack_.hasInScope(static_cast<std::uint32_t>(tag), scope);
}

// True for an open template anywhere on the stack, without regard to scope.
bool HTMLTreeBuilder::templateOnStack() const { return stack_.containsHTML(static_cast<std::uint32_t>(template_)); }

}  // namespace quiverbed
