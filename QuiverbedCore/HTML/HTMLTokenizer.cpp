/*
 * Splits HTML text into tokens with a state machine that follows the WHATWG tokenization states. A
 * call of next() runs the machine until a token is complete; text met on the way gathers in a
 * separate characters token, which is handed out first while the finished token waits for the
 * following call. Runs of ordinary input are copied in one piece up to the next byte the state
 * cares about. Between calls the caller can switch the state, name the last start tag and allow
 * CDATA sections. Parse errors are counted and do not stop the machine.
 */
#include "QuiverbedCore/HTML/HTMLTokenizer.h"

#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "QuiverbedCore/HTML/NamedCharacterReferences.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {
namespace {

// Parse error codes, as WHATWG HTML 13.2.2 Parse errors names them.
constexpr std::string_view kAbruptClosingOfEmptyComment = "abrupt-closing-of-empty-comment";
constexpr std::string_view kAbruptDoctypePublicIdentifier = "abrupt-doctype-public-identifier";
constexpr std::string_view kAbruptDoctypeSystemIdentifier = "abrupt-doctype-system-identifier";
constexpr std::string_view kAbsenceOfDigitsInNumericCharacterReference =
    "absence-of-digits-in-numeric-character-reference";
constexpr std::string_view kCDATAInHTMLContent = "cdata-in-html-content";
constexpr std::string_view kCharacterReferenceOutsideUnicodeRange = "character-reference-outside-unicode-range";
constexpr std::string_view kControlCharacterReference = "control-character-reference";
constexpr std::string_view kDuplicateAttribute = "duplicate-attribute";
constexpr std::string_view kEndTagWithAttributes = "end-tag-with-attributes";
constexpr std::string_view kEndTagWithTrailingSolidus = "end-tag-with-trailing-solidus";
constexpr std::string_view kEOFBeforeTagName = "eof-before-tag-name";
constexpr std::string_view kEOFInCDATA = "eof-in-cdata";
constexpr std::string_view kEOFInComment = "eof-in-comment";
constexpr std::string_view kEOFInDoctype = "eof-in-doctype";
constexpr std::string_view kEOFInScriptHTMLCommentLikeText = "eof-in-script-html-comment-like-text";
constexpr std::string_view kEOFInTag = "eof-in-tag";
constexpr std::string_view kIncorrectlyClosedComment = "incorrectly-closed-comment";
constexpr std::string_view kIncorrectlyOpenedComment = "incorrectly-opened-comment";
constexpr std::string_view kInvalidCharacterSequenceAfterDoctypeName = "invalid-character-sequence-after-doctype-name";
constexpr std::string_view kInvalidFirstCharacterOfTagName = "invalid-first-character-of-tag-name";
constexpr std::string_view kMissingAttributeValue = "missing-attribute-value";
constexpr std::string_view kMissingDoctypeName = "missing-doctype-name";
constexpr std::string_view kMissingDoctypePublicIdentifier = "missing-doctype-public-identifier";
constexpr std::string_view kMissingDoctypeSystemIdentifier = "missing-doctype-system-identifier";
constexpr std::string_view kMissingEndTagName = "missing-end-tag-name";
constexpr std::string_view kMissingQuoteBeforeDoctypePublicIdentifier =
    "missing-quote-before-doctype-public-identifier";
constexpr std::string_view kMissingQuoteBeforeDoctypeSystemIdentifier =
    "missing-quote-before-doctype-system-identifier";
constexpr std::string_view kMissingSemicolonAfterCharacterReference = "missing-semicolon-after-character-reference";
constexpr std::string_view kMissingWhitespaceAfterDoctypePublicKeyword =
    "missing-whitespace-after-doctype-public-keyword";
constexpr std::string_view kMissingWhitespaceAfterDoctypeSystemKeyword =
    "missing-whitespace-after-doctype-system-keyword";
constexpr std::string_view kMissingWhitespaceBeforeDoctypeName = "missing-whitespace-before-doctype-name";
constexpr std::string_view kMissingWhitespaceBetweenAttributes = "missing-whitespace-between-attributes";
constexpr std::string_view kMissingWhitespaceBetweenDoctypePublicAndSystemIdentifiers =
    "missing-whitespace-between-doctype-public-and-system-identifiers";
constexpr std::string_view kNestedComment = "nested-comment";
constexpr std::string_view kNoncharacterCharacterReference = "noncharacter-character-reference";
constexpr std::string_view kNullCharacterReference = "null-character-reference";
constexpr std::string_view kSurrogateCharacterReference = "surrogate-character-reference";
constexpr std::string_view kUnexpectedCharacterAfterDoctypeSystemIdentifier =
    "unexpected-character-after-doctype-system-identifier";
constexpr std::string_view kUnexpectedCharacterInAttributeName = "unexpected-character-in-attribute-name";
constexpr std::string_view kUnexpectedCharacterInUnquotedAttributeValue =
    "unexpected-character-in-unquoted-attribute-value";
constexpr std::string_view kUnexpectedEqualsSignBeforeAttributeName = "unexpected-equals-sign-before-attribute-name";
constexpr std::string_view kUnexpectedNullCharacter = "unexpected-null-character";
constexpr std::string_view kUnexpectedQuestionMarkInsteadOfTagName = "unexpected-question-mark-instead-of-tag-name";
constexpr std::string_view kUnexpectedSolidusInTag = "unexpected-solidus-in-tag";
constexpr std::string_view kUnknownNamedCharacterReference = "unknown-named-character-reference";

// Lies outside the range of an unsigned byte, so the end of the input cannot be confused with a
// NUL byte inside it.
constexpr int kEndOfInput = -1;
// Tags with more attributes than this test duplicates through a hash index rather than by a scan.
constexpr std::size_t kLinearDuplicateScanLimit = 16;
// Attribute storage kept for later tags: enough for any ordinary tag, without holding on to a freak one's.
constexpr std::size_t kMostSpareAttributes = 64;

// Takes an int so that kEndOfInput can be passed in and simply fails the test. Bytes of multi-byte
// UTF-8 sequences fail it too, whatever the locale.
bool isASCIIAlpha(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isASCIIDigit(int c) {
    return c >= '0' && c <= '9';
}
bool isASCIIAlphanumeric(int c) {
    return isASCIIAlpha(c) || isASCIIDigit(c);
}
bool isASCIIHexDigit(int c) {
    return isASCIIDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Only "A" to "Z" change, so the bytes of multi-byte characters pass through whole: "A" is 65, and
// 65 + 32 is "a".
char toASCIILower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Index of the first byte at or after `from` that is one of `Stops`, or the size of the input. Runs of ordinary
// text are the bulk of every page, so they are skipped sixteen bytes at a time where the target allows.
template <char... Stops>
std::size_t findFirstOf(std::string_view input, std::size_t from) {
    const char* data = input.data();
    const std::size_t size = input.size();
    std::size_t i = from;
#if defined(__SSE2__)
    // A full chunk must remain, so that the load does not read past the input. The last bytes,
    // fewer than sixteen, go through the plain loop below.
    while (i + 16 <= size) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        __m128i hits = _mm_setzero_si128();
        ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(Stops)))), ...);
        const int mask = _mm_movemask_epi8(hits);
        // The mask has one bit for each byte, the lowest for the first, so its trailing zeros give
        // the offset of the first hit. With i at 32 and the first hit in byte 5 the result is 37.
        // The test for zero must come first, as __builtin_ctz is undefined for it.
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        i += 16;
    }
#endif
    for (; i < size; ++i) {
        const char c = data[i];
        if (((c == Stops) || ...)) return i;
    }
    return size;
}

// WHATWG HTML 13.2.5.80 Numeric character reference end state: its table of replacements.
// Replacements for numeric references to the C1 controls, as the windows-1252 encoding maps those bytes.
char32_t windows1252Replacement(char32_t c) {
    static constexpr char32_t kTable[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    // The index is the distance from 0x80: 0x96 reads entry 22 and gives 0x2013, while 0x81 maps
    // to itself. Code points outside the range come back unchanged, so the caller may pass other
    // controls as well.
    return (c >= 0x80 && c <= 0x9F) ? kTable[c - 0x80] : c;
}

bool isNoncharacter(char32_t c) {
    // Besides the block from FDD0 to FDEF, the last two code points of every plane count. The mask
    // drops the plane and the lowest bit, so 0xFFFE, 0xFFFF, 0x1FFFE and 0x1FFFF all give 0xFFFE.
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

// WHATWG HTML 13.2.3.5 Preprocessing the input stream: the control and noncharacter errors.
// Controls other than ASCII whitespace and NUL, and noncharacters, in valid UTF-8 text.
std::size_t countInputStreamErrors(std::string_view text, std::size_t& position, std::size_t end) {
    // The position is the caller's own variable and is left where counting stopped, which may be
    // past end when a character straddles it. The next call goes on from there, so no character is
    // counted twice.
    std::size_t errors = 0;
    while (position < end) {
        const auto byte = static_cast<unsigned char>(text[position]);
        if (byte < 0x80) {
            if ((byte >= 0x01 && byte <= 0x08) || byte == 0x0B || (byte >= 0x0E && byte <= 0x1F) || byte == 0x7F) {
                ++errors;
            }
            ++position;
            continue;
        }
        // The lead byte alone gives the length of the sequence. A stray continuation byte is
        // stepped over as a single byte; c then stays zero and adds no error.
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        // A sequence cut short by the end of the text would make the reads below run past it.
        if (position + length > text.size()) break;
        char32_t c = 0;
        if (length == 2) {
            // The lead byte's payload goes on top and each continuation byte adds six bits: C2 85
            // gives (2 << 6) | 5, which is 0x85, a C1 control and so an error.
            c = ((byte & 0x1Fu) << 6) | (static_cast<unsigned char>(text[position + 1]) & 0x3Fu);
        } else if (length == 3) {
            c = ((byte & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[position + 1]) & 0x3Fu) << 6) |
                (static_cast<unsigned char>(text[position + 2]) & 0x3Fu);
        } else if (length == 4) {
            c = ((byte & 0x07u) << 18) | ((static_cast<unsigned char>(text[position + 1]) & 0x3Fu) << 12) |
                ((static_cast<unsigned char>(text[position + 2]) & 0x3Fu) << 6) |
                (static_cast<unsigned char>(text[position + 3]) & 0x3Fu);
        }
        if ((c >= 0x80 && c <= 0x9F) || isNoncharacter(c)) ++errors;
        position += length;
    }
    return errors;
}

// This is FNV-1a: each byte is xored in before the multiplication, and unsigned overflow simply
// wraps. The hash only chooses the slot where a probe starts, so finishAttributeName still
// compares the names themselves.
std::size_t hashName(std::string_view name) {
    std::size_t hash = 14695981039346656037ull;
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash;
}

}  // namespace

// The input is searched once for a carriage return, so that appendInput can copy whole slices when
// there is none. Emptiness is tested first because an empty view may hold a null pointer, which
// memchr must not be given.
HTMLTokenizer::HTMLTokenizer(std::string_view input)
    : input_(input),
      inputHasCarriageReturn_(!input.empty() && std::memchr(input.data(), '\r', input.size()) != nullptr) {
    // A second token beside token_, so that text can gather while a tag or comment is being built.
    // Nothing below changes its type; only its data is cleared and refilled.
    characters_.type = HTMLToken::Type::characters;
}

// Hands out one token a call, as a reference to a member that later calls overwrite, so a token
// must be used before the next call. For "a<b>" the first call reads to the end of the tag,
// returns "a" and keeps the tag; the second returns the tag without reading any further.
const HTMLToken& HTMLTokenizer::next() {
    if (tokenWaiting_) {
        tokenWaiting_ = false;
        return token_;
    }
    // After the end of the input token_ still holds the end-of-file token, so further calls go on
    // returning it.
    if (finished_) return token_;
    characters_.data.clear();
    tokenComplete_ = false;
    charactersMustGo_ = false;
    run();
    if (!characters_.data.empty()) {
        // The machine also stops with no finished token when it only needs the text taken away.
        // The flag is therefore copied from tokenComplete_ and not simply set, or a stale token_
        // would be handed out next.
        tokenWaiting_ = tokenComplete_;
        return characters_;
    }
    return token_;
}

// Maps the public states onto the inner ones, so a caller can enter a kind of content but not the
// middle of a tag. The new state counts from the next run of the machine; a token already waiting
// is returned first, unchanged.
void HTMLTokenizer::switchTo(State state) {
    switch (state) {
        case State::data: state_ = InnerState::data; break;
        case State::rcdata: state_ = InnerState::rcdata; break;
        case State::rawtext: state_ = InnerState::rawtext; break;
        case State::scriptData: state_ = InnerState::scriptData; break;
        case State::plaintext: state_ = InnerState::plaintext; break;
        case State::cdataSection: state_ = InnerState::cdataSection; break;
    }
}

// The name is compared with lower-cased input in endTagOrText, so one with capitals would never
// match. Every start tag emitted later replaces it.
void HTMLTokenizer::setLastStartTagName(std::string_view name) {
    lastStartTagName_.assign(name);
}

// The flag is read only where "<![CDATA[" is met, which can be anywhere within a run, so the
// caller has to keep it current before each call of next().
void HTMLTokenizer::setAllowCDATA(bool allow) {
    allowCDATA_ = allow;
}

// Errors in the input stream are counted on demand: only the stretch passed since the last call is
// scanned, and the running sum is kept. The result covers the input consumed so far, not the whole
// document.
std::size_t HTMLTokenizer::parseErrorCount() const {
    if (inputStreamErrorsCountedTo_ < position_) {
        inputStreamErrors_ += countInputStreamErrors(input_, inputStreamErrorsCountedTo_, position_);
    }
    return tokenizerErrors_ + inputStreamErrors_;
}

// --- Reading the input stream ---

int HTMLTokenizer::current() const {
    // Looks without moving. A carriage return is shown as a line feed, so the states test for '\n'
    // alone, while the searches over raw bytes must still list '\r' as a stop. Bytes from 0x80 up
    // come back as 128 to 255 and not as negative numbers.
    if (position_ >= input_.size()) return kEndOfInput;
    const auto c = static_cast<unsigned char>(input_[position_]);
    return c == '\r' ? '\n' : c;
}

void HTMLTokenizer::consume() {
    // The position must be inside the input. CR LF is one newline and goes in one step, which is
    // why states call this where the character may be a newline and use a plain increment where it
    // is known to be something else.
    if (input_[position_] == '\r' && position_ + 1 < input_.size() && input_[position_ + 1] == '\n') {
        position_ += 2;
    } else {
        ++position_;
    }
}

void HTMLTokenizer::skipWhitespace() {
    while (position_ < input_.size() && isHTMLWhitespace(input_[position_])) ++position_;
}

// WHATWG HTML 13.2.3.5 Preprocessing the input stream: newlines normalized.
// Appends input_[position_, end) with CR LF and lone CR turned into LF, and moves past it (and past the LF of a
// CR LF pair that the slice splits).
void HTMLTokenizer::appendInput(std::string& out, std::size_t end) {
    if (!inputHasCarriageReturn_) {
        out.append(input_.data() + position_, end - position_);
        position_ = end;
        return;
    }
    // Each turn copies up to a CR and writes one LF in its place, so the input a, CR, LF, b, CR, c
    // comes out as a, LF, b, LF, c.
    while (position_ < end) {
        const void* found = std::memchr(input_.data() + position_, '\r', end - position_);
        if (found == nullptr) {
            out.append(input_.data() + position_, end - position_);
            position_ = end;
            return;
        }
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - input_.data());
        out.append(input_.data() + position_, at - position_);
        out.push_back('\n');
        position_ = at + 1;
        if (position_ < input_.size() && input_[position_] == '\n') ++position_;
    }
}

// For name runs, which never hold a CR (every name state stops at whitespace).
void HTMLTokenizer::appendLowercasedInput(std::string& out, std::size_t end) {
    // Only the piece appended now needs lowering, from the old size on: a name arrives in several
    // pieces when a NUL or a stray quote splits it.
    const std::size_t start = out.size();
    out.append(input_.data() + position_, end - position_);
    for (std::size_t i = start; i < out.size(); ++i) out[i] = toASCIILower(out[i]);
    position_ = end;
}

// The code passed in names the error at the place of the call and is not kept; only the number of
// errors is.
void HTMLTokenizer::parseError(std::string_view) {
    ++tokenizerErrors_;
}

// --- Tokens ---

// Every token starts from a clean slate, so no field of an earlier token shows through; clearing keeps capacity.
void HTMLTokenizer::resetToken(HTMLToken::Type type) {
    token_.type = type;
    token_.name.clear();
    // The old attributes move to spareAttributes_ so that later tags can reuse the buffers of
    // their strings. Once the spares are full, the rest are destroyed by the clear() below.
    for (auto& attribute : token_.attributes) {
        if (spareAttributes_.size() >= kMostSpareAttributes) break;
        spareAttributes_.push_back(std::move(attribute));
    }
    token_.attributes.clear();
    token_.selfClosing = false;
    token_.data.clear();
    token_.doctypeHasName = false;
    token_.publicIdentifier.reset();
    token_.systemIdentifier.reset();
    token_.forceQuirks = false;
}

// Serves end tags as well, despite its name. The duplicate flag and the hash index describe the
// attributes of a single tag, so they must go when a new one starts; an index left over would
// refer to attributes that are no longer there.
void HTMLTokenizer::startTag(HTMLToken::Type type) {
    resetToken(type);
    currentAttributeIsDuplicate_ = false;
    attributeSlots_.clear();
    indexedAttributes_ = 0;
}

void HTMLTokenizer::startAttribute() {
    // This has to come before the new attribute is added, because the one to drop is found by
    // being last in the list.
    dropDuplicateAttribute();
    if (spareAttributes_.empty()) {
        token_.attributes.emplace_back();
    } else {
        token_.attributes.push_back(std::move(spareAttributes_.back()));
        spareAttributes_.pop_back();
        // A spare still holds the text of the tag it came from, so both strings are emptied before
        // use; their capacity stays.
        token_.attributes.back().name.clear();
        token_.attributes.back().value.clear();
    }
}

// WHATWG HTML 13.2.5.33 Attribute name state: the duplicate-attribute parse error.
// On leaving the attribute name state: an attribute whose name the tag already has is read to its end and then
// dropped, so the first one wins.
void HTMLTokenizer::finishAttributeName() {
    auto& attributes = token_.attributes;
    // The attribute under test is the last one, so its index is also the number of attributes
    // before it.
    const std::size_t current = attributes.size() - 1;
    const std::string& name = attributes[current].name;
    bool duplicate = false;
    // The seventeenth attribute is the first to use the index. It has sixteen before it, which
    // only the scan has seen so far, so the other branch enters those first.
    if (current < kLinearDuplicateScanLimit) {
        for (std::size_t i = 0; i < current && !duplicate; ++i) duplicate = attributes[i].name == name;
    } else {
        while (indexedAttributes_ < current) indexAttribute(indexedAttributes_++);
        // The number of slots is a power of two, so a mask can choose one, and the table is never
        // full, so the probe ends at an empty slot. A slot holds an attribute's index plus one,
        // which leaves zero free to mean empty.
        const std::size_t mask = attributeSlots_.size() - 1;
        for (std::size_t slot = hashName(name) & mask; attributeSlots_[slot] != 0; slot = (slot + 1) & mask) {
            if (attributes[attributeSlots_[slot] - 1].name == name) {
                duplicate = true;
                break;
            }
        }
        // A duplicate is not entered: the next attribute will take over its index once it is
        // dropped, so the table stays in step with the list.
        if (!duplicate) indexAttribute(indexedAttributes_++);
    }
    if (duplicate) {
        parseError(kDuplicateAttribute);
        // The attribute stays in the list for now, so that the value states still have a string to
        // write into.
        currentAttributeIsDuplicate_ = true;
    }
}

// Attributes have to be entered in order and without gaps, because growing the table enters again
// everything below index. The name must be complete by then, since its hash decides the slot.
void HTMLTokenizer::indexAttribute(std::size_t index) {
    // Keep the table at most half full; growing re-inserts what it held.
    if ((index + 1) * 2 > attributeSlots_.size()) {
        // Sizes run 64, 128, 256 and so on, powers of two as the masks need. With 64 slots, index
        // 31 still fits, as (31 + 1) * 2 is 64; index 32 doubles the table.
        const std::size_t size = std::max<std::size_t>(64, attributeSlots_.size() * 2);
        attributeSlots_.assign(size, 0);
        // The slot of a name depends on the table's size, so the earlier names are hashed again.
        // The attribute at index itself is entered after this block, whether or not the table
        // grew.
        for (std::size_t i = 0; i < index; ++i) {
            std::size_t slot = hashName(token_.attributes[i].name) & (size - 1);
            while (attributeSlots_[slot] != 0) slot = (slot + 1) & (size - 1);
            attributeSlots_[slot] = static_cast<std::uint32_t>(i + 1);
        }
    }
    const std::size_t mask = attributeSlots_.size() - 1;
    std::size_t slot = hashName(token_.attributes[index].name) & mask;
    while (attributeSlots_[slot] != 0) slot = (slot + 1) & mask;
    attributeSlots_[slot] = static_cast<std::uint32_t>(index + 1);
}

// Called when the next attribute starts and when the tag is emitted, the two points where the
// duplicate's value is surely finished. The spares need no limit here: the attribute was either
// taken from them or made while there were none.
void HTMLTokenizer::dropDuplicateAttribute() {
    if (!currentAttributeIsDuplicate_) return;
    spareAttributes_.push_back(std::move(token_.attributes.back()));
    token_.attributes.pop_back();
    currentAttributeIsDuplicate_ = false;
}

void HTMLTokenizer::startComment() {
    resetToken(HTMLToken::Type::comment);
}

void HTMLTokenizer::startDoctype() {
    resetToken(HTMLToken::Type::doctype);
}

// Every token but characters and end-of-file leaves the tokenizer in the data state.
void HTMLTokenizer::emitCurrentToken() {
    if (token_.type == HTMLToken::Type::startTag || token_.type == HTMLToken::Type::endTag) {
        // The duplicate must go before the token is seen by anyone, so that the attributes handed
        // out have distinct names.
        dropDuplicateAttribute();
        if (token_.type == HTMLToken::Type::startTag) {
            // Kept for endTagOrText, where text such as a title's ends only at an end tag of the
            // same name.
            lastStartTagName_ = token_.name;
        } else {
            // Attributes and the slash on an end tag are counted as errors but stay on the token.
            if (!token_.attributes.empty()) parseError(kEndTagWithAttributes);
            if (token_.selfClosing) parseError(kEndTagWithTrailingSolidus);
        }
    }
    // The machine does not know which elements hold raw text or script. It stops right after the
    // tag, before any content is read, so the caller can still switch the state for what follows.
    state_ = InnerState::data;
    tokenComplete_ = true;
}

// Resetting token_ throws away a tag cut off by the end of the input: "a<b" gives the text "a" and
// then the end of file. An unfinished comment or doctype is kept instead, because its states emit
// it first and the end is met again in the data state.
void HTMLTokenizer::emitEndOfFile() {
    resetToken(HTMLToken::Type::endOfFile);
    tokenComplete_ = true;
    finished_ = true;
}

// --- Character references ---

// WHATWG HTML 13.2.5.72 Character reference state, 13.2.5.73 Named character reference state
// and 13.2.5.74 Ambiguous ampersand state.
// Entered after the "&"; appends what the reference stands for, or the text as written when it is none.
void HTMLTokenizer::consumeCharacterReference(std::string& out, bool inAttributeValue) {
    const int c = position_ < input_.size() ? static_cast<unsigned char>(input_[position_]) : kEndOfInput;
    if (c == '#') {
        ++position_;
        consumeNumericCharacterReference(out);
        return;
    }
    // The "&" is written first, since every outcome but a recognised reference keeps it. When no
    // letter or digit follows, nothing more is consumed and the calling state goes on at the next
    // character.
    out.push_back('&');
    if (!isASCIIAlphanumeric(c)) return;
    const auto rest = input_.substr(position_);
    if (const auto* reference = longestNamedCharacterReference(rest)) {
        // The name comes without the "&" but with its ";" if it has one, so its size is also the
        // number of input bytes to pass.
        const std::size_t length = reference->name.size();
        const bool terminated = reference->name.back() == ';';
        // In an attribute value, "&copy=1" or "&copyx" stays text: older pages put such text in query strings.
        if (inAttributeValue && !terminated && length < rest.size() &&
            (rest[length] == '=' || isASCIIAlphanumeric(static_cast<unsigned char>(rest[length])))) {
            // Only the matched name is passed over. For "&copy=1" this appends "copy" after the
            // "&", and the value state then reads "=1" itself.
            out.append(rest.substr(0, length));
            position_ += length;
            return;
        }
        if (!terminated) parseError(kMissingSemicolonAfterCharacterReference);
        // Takes back the "&" written above. In text, "&notit;" matches only "not", so the output
        // is the not sign followed by "it;", with one error counted.
        out.pop_back();
        out.append(reference->characters);
        position_ += length;
        return;
    }
    // The ambiguous ampersand state: the alphanumerics stay text; a ";" after them makes it an error.
    std::size_t end = position_;
    while (end < input_.size() && isASCIIAlphanumeric(static_cast<unsigned char>(input_[end]))) ++end;
    out.append(input_.substr(position_, end - position_));
    position_ = end;
    // The ";" is only looked at. It stays in the input, and the calling state reads it as text.
    if (position_ < input_.size() && input_[position_] == ';') parseError(kUnknownNamedCharacterReference);
}

// WHATWG HTML 13.2.5.75 to 13.2.5.80, from the Numeric character reference state to the Numeric
// character reference end state.
// Entered after "&#".
void HTMLTokenizer::consumeNumericCharacterReference(std::string& out) {
    bool hexadecimal = false;
    if (position_ < input_.size() && (input_[position_] == 'x' || input_[position_] == 'X')) hexadecimal = true;
    // The position itself stays on the "x", so that the branch without digits can repeat the
    // letter as it was written, small or capital.
    const std::size_t digitsStart = position_ + (hexadecimal ? 1 : 0);
    std::size_t end = digitsStart;
    // Saturates just past the last code point, so any number of digits stays within 32 bits.
    char32_t code = 0;
    while (end < input_.size()) {
        const auto c = static_cast<unsigned char>(input_[end]);
        unsigned digit = 0;
        if (isASCIIDigit(c)) {
            digit = c - '0';
        } else if (hexadecimal && isASCIIHexDigit(c)) {
            // For "F", lowered to "f", the distance from "a" is 5, and adding 10 gives 15.
            digit = static_cast<unsigned>(toASCIILower(static_cast<char>(c)) - 'a' + 10);
        } else {
            break;
        }
        code = code * (hexadecimal ? 16 : 10) + digit;
        // One more hexadecimal digit after 0x110000 gives at most 0x110000F, which fits before it
        // is cut back again. The value cannot fall below the limit any more, so an overlong number
        // always ends in the out-of-range case.
        if (code > 0x10FFFF) code = 0x110000;
        ++end;
    }
    // Without digits there is no reference, and the characters go back into the output: "&#x;"
    // gives "&#x", and the ";" is left for the calling state.
    if (end == digitsStart) {
        parseError(kAbsenceOfDigitsInNumericCharacterReference);
        out.push_back('&');
        out.push_back('#');
        if (hexadecimal) out.push_back(input_[position_]);
        position_ = digitsStart;
        return;
    }
    position_ = end;
    if (position_ < input_.size() && input_[position_] == ';') {
        ++position_;
    } else {
        parseError(kMissingSemicolonAfterCharacterReference);
    }
    // The numeric character reference end state.
    if (code == 0) {
        parseError(kNullCharacterReference);
        code = 0xFFFD;
    } else if (code > 0x10FFFF) {
        parseError(kCharacterReferenceOutsideUnicodeRange);
        code = 0xFFFD;
    } else if (code >= 0xD800 && code <= 0xDFFF) {
        parseError(kSurrogateCharacterReference);
        code = 0xFFFD;
    } else if (isNoncharacter(code)) {
        // Noncharacters are counted but kept as they are. Only the three cases above, zero, out of
        // range and surrogates, turn into U+FFFD.
        parseError(kNoncharacterCharacterReference);
    } else if (code == 0x0D || (code < 0x20 && code != '\t' && code != '\n' && code != '\f') ||
               (code >= 0x7F && code <= 0x9F)) {
        parseError(kControlCharacterReference);
        // Only 0x80 to 0x9F can change here: "&#128;" gives 0x20AC, the euro sign. Other controls
        // stay, so "&#13;" puts a real CR into the text, where a CR in the input would have become
        // a line feed.
        code = windows1252Replacement(code);
    }
    appendUTF8(out, code);
}

// --- End tags in text, and the script data double escape ---

// WHATWG HTML 13.2.5.10, 13.2.5.11 (RCDATA), 13.2.5.13, 13.2.5.14 (RAWTEXT), 13.2.5.16, 13.2.5.17
// (script data), 13.2.5.24 and 13.2.5.25 (script data escaped): the end tag open and end tag name states.
// Entered after "</" in RCDATA, RAWTEXT or script data (escaped or not). The letters that follow make an end tag
// only when they name the last start tag and end at whitespace, "/" or ">"; otherwise all of it is text and
// tokenizing goes on in `textState` with the character after the letters.
void HTMLTokenizer::endTagOrText(InnerState textState) {
    std::size_t end = position_;
    while (end < input_.size() && isASCIIAlpha(static_cast<unsigned char>(input_[end]))) ++end;
    const auto letters = input_.substr(position_, end - position_);
    // With title as the last start tag, "</TITLE >" passes and "</titles>" fails on its length.
    // Letters that run up to the end of the input fail too, and testing end against the size first
    // keeps input_[end] in range.
    bool appropriate = !letters.empty() && letters.size() == lastStartTagName_.size() && end < input_.size() &&
                       (isHTMLWhitespace(input_[end]) || input_[end] == '/' || input_[end] == '>');
    for (std::size_t i = 0; appropriate && i < letters.size(); ++i) {
        appropriate = toASCIILower(letters[i]) == lastStartTagName_[i];
    }
    if (!appropriate) {
        // The "</" was consumed without being written, so it is put back together with the letters
        // in their original case.
        characters_.data.append("</");
        characters_.data.append(letters);
        position_ = end;
        state_ = textState;
        return;
    }
    // The text before the end tag is still in characters_, as only token_ is reset, so next() will
    // hand it out before the tag.
    startTag(HTMLToken::Type::endTag);
    appendLowercasedInput(token_.name, end);
    // Appending the name has moved the position to the terminator, which was checked above to be
    // whitespace, "/" or ">". The branches do what the tag name state does for these, so
    // attributes on such an end tag are read in the usual way.
    const char terminator = input_[position_];
    if (terminator == '>') {
        ++position_;
        emitCurrentToken();
    } else if (terminator == '/') {
        ++position_;
        state_ = InnerState::selfClosingStartTag;
    } else {
        consume();
        state_ = InnerState::beforeAttributeName;
    }
}

// WHATWG HTML 13.2.5.26 Script data double escape start state and 13.2.5.31 Script data double
// escape end state.
// The double escape start and end states: letters spelling "script" and ending at whitespace, "/" or ">" move
// to `whenScript`; the letters are text either way.
void HTMLTokenizer::scriptDataDoubleEscapeBoundary(InnerState whenScript, InnerState otherwise) {
    static constexpr std::string_view kScript = "script";
    std::size_t end = position_;
    while (end < input_.size() && isASCIIAlpha(static_cast<unsigned char>(input_[end]))) ++end;
    const auto letters = input_.substr(position_, end - position_);
    // The length and the terminator are both tested, so that "<scripts>" and "<script-x>" do not
    // count as script tags.
    bool isScript = letters.size() == kScript.size() && end < input_.size() &&
                    (isHTMLWhitespace(input_[end]) || input_[end] == '/' || input_[end] == '>');
    for (std::size_t i = 0; isScript && i < letters.size(); ++i) isScript = toASCIILower(letters[i]) == kScript[i];
    // The letters keep their case, and the terminator is left unread: both possible next states
    // treat whitespace, "/" and ">" as plain text and will copy it.
    characters_.data.append(letters);
    position_ = end;
    state_ = isScript ? whenScript : otherwise;
}

// --- The state machine ---

// WHATWG HTML 13.2.5 Tokenization: one case per state, numbered as there.
void HTMLTokenizer::run() {
    using S = InnerState;
    // Text gathers here across states, so "a < b &amp; c" comes out as one run although it passes
    // through the tag open state and the reference code.
    std::string& text = characters_.data;
    // Each turn runs one state once, and a state that leaves the position alone hands the same
    // character to its successor. A state must therefore consume input, change the state or finish
    // a token on every path, or this loop would not end.
    while (!tokenComplete_ && !charactersMustGo_) {
        switch (state_) {
            // WHATWG HTML 13.2.5.1 Data state.
            case S::data: {
                // The search ends at one of the three bytes handled below or at the end of the
                // input, so the default branch is reached only at the end.
                appendInput(text, findFirstOf<'<', '&', '\0'>(input_, position_));
                switch (current()) {
                    case '<': ++position_; state_ = S::tagOpen; break;
                    case '&': ++position_; consumeCharacterReference(text, false); break;
                    case '\0':
                        // Kept: the tree builder decides per insertion mode.
                        ++position_;
                        parseError(kUnexpectedNullCharacter);
                        text.push_back('\0');
                        break;
                    default: emitEndOfFile(); break;
                }
                break;
            }
            // WHATWG HTML 13.2.5.2 RCDATA state.
            case S::rcdata: {
                // References are decoded here as in the data state, but a "<" can lead only to an
                // end tag: "<b>" inside a title stays text.
                appendInput(text, findFirstOf<'<', '&', '\0'>(input_, position_));
                switch (current()) {
                    case '<': ++position_; state_ = S::rcdataLessThanSign; break;
                    case '&': ++position_; consumeCharacterReference(text, false); break;
                    case '\0':
                        ++position_;
                        parseError(kUnexpectedNullCharacter);
                        // The data state passes a NUL on; this one replaces it at once, so no NUL
                        // from the input reaches the tree builder from here.
                        text.append(kReplacementCharacter);
                        break;
                    default: emitEndOfFile(); break;
                }
                break;
            }
            // WHATWG HTML 13.2.5.3 RAWTEXT state; 13.2.5.4 Script data state.
            case S::rawtext:
            case S::scriptData: {
                // An "&" is not a stop here, so "&amp;" in a script or style keeps its five
                // characters.
                appendInput(text, findFirstOf<'<', '\0'>(input_, position_));
                switch (current()) {
                    case '<':
                        ++position_;
                        // While the right side is evaluated state_ still names the case that was
                        // entered, which is how the shared body finds the matching successor.
                        state_ = state_ == S::rawtext ? S::rawtextLessThanSign : S::scriptDataLessThanSign;
                        break;
                    case '\0':
                        ++position_;
                        parseError(kUnexpectedNullCharacter);
                        text.append(kReplacementCharacter);
                        break;
                    default: emitEndOfFile(); break;
                }
                break;
            }
            // WHATWG HTML 13.2.5.5 PLAINTEXT state.
            case S::plaintext: {
                // Without a stop for "<" there is no way out of this state: the rest of the input
                // is text unless the caller switches the state.
                appendInput(text, findFirstOf<'\0'>(input_, position_));
                if (current() == kEndOfInput) {
                    emitEndOfFile();
                } else {
                    ++position_;
                    parseError(kUnexpectedNullCharacter);
                    text.append(kReplacementCharacter);
                }
                break;
            }
            // WHATWG HTML 13.2.5.6 Tag open state.
            case S::tagOpen: {
                // The "<" has been consumed but not yet written, so the branches that find no
                // markup must add it to the text themselves.
                const int c = current();
                if (c == '!') {
                    ++position_;
                    state_ = S::markupDeclarationOpen;
                } else if (c == '/') {
                    ++position_;
                    state_ = S::endTagOpen;
                } else if (isASCIIAlpha(c)) {
                    // The letter is not consumed; the tag name state reads the name from its first
                    // letter on.
                    startTag(HTMLToken::Type::startTag);
                    state_ = S::tagName;
                } else if (c == '?') {
                    parseError(kUnexpectedQuestionMarkInsteadOfTagName);
                    // The "?" is left unread and so becomes part of the comment: "<?xml?>" gives a
                    // comment with the text "?xml?".
                    startComment();
                    state_ = S::bogusComment;
                } else if (c == kEndOfInput) {
                    parseError(kEOFBeforeTagName);
                    text.push_back('<');
                    emitEndOfFile();
                } else {
                    parseError(kInvalidFirstCharacterOfTagName);
                    text.push_back('<');
                    // The character after the "<" is read again as data, so "a < b" stays a single
                    // run of text.
                    state_ = S::data;
                }
                break;
            }
            // WHATWG HTML 13.2.5.7 End tag open state.
            case S::endTagOpen: {
                const int c = current();
                if (isASCIIAlpha(c)) {
                    startTag(HTMLToken::Type::endTag);
                    state_ = S::tagName;
                } else if (c == '>') {
                    ++position_;
                    // An empty end tag, "</>", disappears: it adds neither a token nor text.
                    parseError(kMissingEndTagName);
                    state_ = S::data;
                } else if (c == kEndOfInput) {
                    parseError(kEOFBeforeTagName);
                    text.append("</");
                    emitEndOfFile();
                } else {
                    parseError(kInvalidFirstCharacterOfTagName);
                    // Anything else after "</" is kept as a comment, its first character included:
                    // "</ b>" gives a comment with the text " b".
                    startComment();
                    state_ = S::bogusComment;
                }
                break;
            }
            // WHATWG HTML 13.2.5.8 Tag name state.
            case S::tagName: {
                // Only the stops end a name, so "<a=b>" is a tag named "a=b". After a NUL the
                // state is entered again and the rest of the name is added behind the replacement
                // character.
                appendLowercasedInput(token_.name,
                                      findFirstOf<'\t', '\n', '\f', ' ', '\r', '/', '>', '\0'>(input_, position_));
                switch (current()) {
                    case '\t':
                    case '\n':
                    case '\f':
                    case ' ': consume(); state_ = S::beforeAttributeName; break;
                    case '/': ++position_; state_ = S::selfClosingStartTag; break;
                    case '>': ++position_; emitCurrentToken(); break;
                    case '\0':
                        ++position_;
                        parseError(kUnexpectedNullCharacter);
                        token_.name.append(kReplacementCharacter);
                        break;
                    default: parseError(kEOFInTag); emitEndOfFile(); break;
                }
                break;
            }
            // WHATWG HTML 13.2.5.9 RCDATA less-than sign state; 13.2.5.12 RAWTEXT less-than sign state.
            case S::rcdataLessThanSign:
            case S::rawtextLessThanSign: {
                // The fallback state is worked out before anything changes state_, and
                // endTagOrText returns to it when the letters do not name the last start tag.
                const S textState = state_ == S::rcdataLessThanSign ? S::rcdata : S::rawtext;
                if (current() == '/') {
                    ++position_;
                    endTagOrText(textState);
                } else {
                    // The "<" was held back until now, because it belongs to the text only when no
                    // end tag can follow.
                    text.push_back('<');
                    state_ = textState;
                }
                break;
            }
            // WHATWG HTML 13.2.5.15 Script data less-than sign state.
            case S::scriptDataLessThanSign: {
                const int c = current();
                if (c == '/') {
                    ++position_;
                    endTagOrText(S::scriptData);
                } else if (c == '!') {
                    ++position_;
                    // Whether or not dashes follow and begin an escaped stretch, "<!" is script
                    // text, so it is written at once.
                    text.append("<!");
                    state_ = S::scriptDataEscapeStart;
                } else {
                    text.push_back('<');
                    state_ = S::scriptData;
                }
                break;
            }
            // WHATWG HTML 13.2.5.18 Script data escape start state; 13.2.5.19 Script data escape start dash state.
            case S::scriptDataEscapeStart:
            case S::scriptDataEscapeStartDash: {
                if (current() == '-') {
                    ++position_;
                    text.push_back('-');
                    // The second dash leads straight to the dash-dash state and not to the plain
                    // escaped one. In "<!-->" the two dashes thus also serve as the closing ones,
                    // and the ">" returns to script data.
                    state_ = state_ == S::scriptDataEscapeStart ? S::scriptDataEscapeStartDash
                                                                : S::scriptDataEscapedDashDash;
                } else {
                    state_ = S::scriptData;
                }
                break;
            }
            // WHATWG HTML 13.2.5.20 Script data escaped state; 13.2.5.27 Script data double escaped state.
            case S::scriptDataEscaped:
            case S::scriptDataDoubleEscaped: {
                // The two levels differ in what "</script>" does: in the escaped state it ends the
                // element, in the double escaped state it only returns to the escaped one. So in a
                // script holding "<!-- <script></script> -->" the inner end tag is text.
                const bool doubly = state_ == S::scriptDataDoubleEscaped;
                appendInput(text, findFirstOf<'-', '<', '\0'>(input_, position_));
                switch (current()) {
                    case '-':
                        ++position_;
                        text.push_back('-');
                        state_ = doubly ? S::scriptDataDoubleEscapedDash : S::scriptDataEscapedDash;
                        break;
                    case '<':
                        ++position_;
                        // In the double escaped state a "<" is text whatever follows, so it is
                        // written now. In the escaped state it may begin an end tag, and the next
                        // state decides.
                        if (doubly) text.push_back('<');
                        state_ = doubly ? S::scriptDataDoubleEscapedLessThanSign : S::scriptDataEscapedLessThanSign;
                        break;
                    case '\0':
                        ++position_;
                        parseError(kUnexpectedNullCharacter);
                        text.append(kReplacementCharacter);
                        break;
                    default: parseError(kEOFInScriptHTMLCommentLikeText); emitEndOfFile(); break;
                }
                break;
            }
            // WHATWG HTML 13.2.5.21 Script data escaped dash state; 13.2.5.22 Script data escaped dash dash state;
            // 13.2.5.28 Script data double escaped dash state; 13.2.5.29 Script data double escaped dash dash state.
            case S::scriptDataEscapedDash:
            case S::scriptDataEscapedDashDash:
            case S::scriptDataDoubleEscapedDash:
            case S::scriptDataDoubleEscapedDashDash: {
                // One flag is the escape level, which the successors must keep; the other tells
                // whether at least two dashes came just before, the condition for ">" to end the
                // escape.
                const bool doubly = state_ == S::scriptDataDoubleEscapedDash || state_ == S::scriptDataDoubleEscapedDashDash;
                const bool dashDash = state_ == S::scriptDataEscapedDashDash || state_ == S::scriptDataDoubleEscapedDashDash;
                const S escaped = doubly ? S::scriptDataDoubleEscaped : S::scriptDataEscaped;
                switch (current()) {
                    case '-':
                        ++position_;
                        text.push_back('-');
                        // A further dash stays at dash-dash, so "--->" ends the escape just as
                        // "-->" does.
                        state_ = doubly ? S::scriptDataDoubleEscapedDashDash : S::scriptDataEscapedDashDash;
                        break;
                    case '<':
                        ++position_;
                        if (doubly) text.push_back('<');
                        state_ = doubly ? S::scriptDataDoubleEscapedLessThanSign : S::scriptDataEscapedLessThanSign;
                        break;
                    case '>':
                        if (dashDash) {
                            ++position_;
                            text.push_back('>');
                            state_ = S::scriptData;
                        } else {
                            // After a single dash the ">" is plain text. It is left unread, and
                            // the escaped state copies it.
                            state_ = escaped;
                        }
                        break;
                    case '\0':
                        ++position_;
                        parseError(kUnexpectedNullCharacter);
                        text.append(kReplacementCharacter);
                        state_ = escaped;
                        break;
                    case kEndOfInput: parseError(kEOFInScriptHTMLCommentLikeText); emitEndOfFile(); break;
                    // The character breaks the row of dashes and is read again in the escaped
                    // state, which copies it as text.
                    default: state_ = escaped; break;
                }
                break;
            }
            // WHATWG HTML 13.2.5.23 Script data escaped less-than sign state.
            case S::scriptDataEscapedLessThanSign: {
                const int c = current();
                if (c == '/') {
                    ++position_;
                    endTagOrText(S::scriptDataEscaped);
                } else if (isASCIIAlpha(c)) {
                    // The letter may begin the word "script". It is left unread, because
                    // scriptDataDoubleEscapeBoundary has to see the whole word.
                    text.push_back('<');
                    state_ = S::scriptDataDoubleEscapeStart;
                } else {
                    text.push_back('<');
                    state_ = S::scriptDataEscaped;
                }
                break;
            }
            // WHATWG HTML 13.2.5.26 Script data double escape start state.
            case S::scriptDataDoubleEscapeStart:
                scriptDataDoubleEscapeBoundary(S::scriptDataDoubleEscaped, S::scriptDataEscaped);
                break;
            // WHATWG HTML 13.2.5.30 Script data double escaped less-than sign state.
            case S::scriptDataDoubleEscapedLessThanSign: {
                if (current() == '/') {
                    ++position_;
                    text.push_back('/');
                    state_ = S::scriptDataDoubleEscapeEnd;
                } else {
                    // The "<" was written on the way into this state, so nothing has to be put
                    // back, unlike in the escaped less-than sign state.
                    state_ = S::scriptDataDoubleEscaped;
                }
                break;
            }
            // WHATWG HTML 13.2.5.31 Script data double escape end state.
            case S::scriptDataDoubleEscapeEnd:
                // The arguments are swapped against the start state: here the word "script" leaves
                // the double escape, and any other word stays in it.
                scriptDataDoubleEscapeBoundary(S::scriptDataEscaped, S::scriptDataDoubleEscaped);
                break;
            // WHATWG HTML 13.2.5.32 Before attribute name state.
            case S::beforeAttributeName: {
                skipWhitespace();
                const int c = current();
                // None of the three is consumed, as the after attribute name state handles them
                // all. "<a >" therefore closes there without an empty attribute being started.
                if (c == '/' || c == '>' || c == kEndOfInput) {
                    state_ = S::afterAttributeName;
                } else if (c == '=') {
                    // A leading "=" belongs to the name: "<a =b>" has one attribute, named "=b",
                    // with an empty value. It is added by hand because the name state would take
                    // it for the separator.
                    ++position_;
                    parseError(kUnexpectedEqualsSignBeforeAttributeName);
                    startAttribute();
                    token_.attributes.back().name.push_back('=');
                    state_ = S::attributeName;
                } else {
                    startAttribute();
                    state_ = S::attributeName;
                }
                break;
            }
            // WHATWG HTML 13.2.5.33 Attribute name state.
            case S::attributeName: {
                // The reference holds for the whole case, because the list of attributes grows
                // only in startAttribute.
                std::string& name = token_.attributes.back().name;
                appendLowercasedInput(name, findFirstOf<'\t', '\n', '\f', ' ', '\r', '/', '>', '=', '\0', '"', '\'', '<'>(
                                                input_, position_));
                const int c = current();
                switch (c) {
                    case '=':
                        ++position_;
                        // The duplicate test runs on the ways out of the name and not after a NUL
                        // or a stray quote, when the name may still go on.
                        finishAttributeName();
                        state_ = S::beforeAttributeValue;
                        break;
                    case '\0':
                        ++position_;
                        parseError(kUnexpectedNullCharacter);
                        name.append(kReplacementCharacter);
                        break;
                    case '"':
                    case '\'':
                    case '<':
                        ++position_;
                        parseError(kUnexpectedCharacterInAttributeName);
                        // The character is kept and the name continues, so a quote in the middle
                        // of a name does not start a value.
                        name.push_back(static_cast<char>(c));
                        break;
                    default:
                        // Whitespace, "/", ">" or the end: the after attribute name state takes it.
                        finishAttributeName();
                        state_ = S::afterAttributeName;
                        break;
                }
                break;
            }
            // WHATWG HTML 13.2.5.34 After attribute name state.
            case S::afterAttributeName: {
                skipWhitespace();
                const int c = current();
                if (c == '/') {
                    ++position_;
                    state_ = S::selfClosingStartTag;
                } else if (c == '=') {
                    // Spaces may stand around the "=": for "a = b" the name ends at the first
                    // space, the "=" is found here, and the value is "b".
                    ++position_;
                    state_ = S::beforeAttributeValue;
                } else if (c == '>') {
                    ++position_;
                    emitCurrentToken();
                } else if (c == kEndOfInput) {
                    parseError(kEOFInTag);
                    emitEndOfFile();
                } else {
                    // A new name begins, so the attribute before it keeps its empty value, as
                    // checked does in "<input checked disabled>".
                    startAttribute();
                    state_ = S::attributeName;
                }
                break;
            }
            // WHATWG HTML 13.2.5.35 Before attribute value state.
            case S::beforeAttributeValue: {
                skipWhitespace();
                const int c = current();
                if (c == '"') {
                    ++position_;
                    state_ = S::attributeValueDoubleQuoted;
                } else if (c == '\'') {
                    ++position_;
                    state_ = S::attributeValueSingleQuoted;
                } else if (c == '>') {
                    ++position_;
                    // "<a b=>" still ends the tag, and b keeps an empty value.
                    parseError(kMissingAttributeValue);
                    emitCurrentToken();
                } else {
                    // The character is not consumed. The end of the input takes this path as well,
                    // and the unquoted state counts the error for it.
                    state_ = S::attributeValueUnquoted;
                }
                break;
            }
            // WHATWG HTML 13.2.5.36 Attribute value (double-quoted) state; 13.2.5.37 Attribute value (single-quoted)
            // state.
            case S::attributeValueDoubleQuoted:
            case S::attributeValueSingleQuoted: {
                const bool doubleQuoted = state_ == S::attributeValueDoubleQuoted;
                std::string& value = token_.attributes.back().value;
                // Only the quote that opened the value is a stop, so the other kind is copied as
                // text and just one of the two quote cases below can come up. A ">" is no stop
                // either: a value without its closing quote runs on to the next quote of that kind
                // or to the end of the input.
                appendInput(value, doubleQuoted ? findFirstOf<'"', '&', '\0'>(input_, position_)
                                                : findFirstOf<'\'', '&', '\0'>(input_, position_));
                switch (current()) {
                    case '"':
                    case '\'': ++position_; state_ = S::afterAttributeValueQuoted; break;
                    case '&': ++position_; consumeCharacterReference(value, true); break;
                    case '\0':
                        ++position_;
                        parseError(kUnexpectedNullCharacter);
                        value.append(kReplacementCharacter);
                        break;
                    default: parseError(kEOFInTag); emitEndOfFile(); break;
                }
                break;
            }
            // WHATWG HTML 13.2.5.38 Attribute value (unquoted) state.
            case S::attributeValueUnquoted: {
                std::string& value = token_.attributes.back().value;
                // A "/" is not a stop: "<a href=/x/>" has the value "/x/" and is not self-closing.
                appendInput(value, findFirstOf<'\t', '\n', '\f', ' ', '\r', '&', '>', '\0', '"', '\'', '<', '=', '`'>(
                                       input_, position_));
                const int c = current();
                switch (c) {
                    case '\t':
                    case '\n':
                    case '\f':
                    case ' ': consume(); state_ = S::beforeAttributeName; break;
                    case '&': ++position_; consumeCharacterReference(value, true); break;
                    case '>': ++position_; emitCurrentToken(); break;
                    case '\0':
                        ++position_;
                        parseError(kUnexpectedNullCharacter);
                        value.append(kReplacementCharacter);
                        break;
                    case kEndOfInput: parseError(kEOFInTag); emitEndOfFile(); break;
                    // What remains are the quotes, "<", "=" and the backquote. They are errors but
                    // stay in the value, so "a=b=c" gives "b=c".
                    default:
                        ++position_;
                        parseError(kUnexpectedCharacterInUnquotedAttributeValue);
                        value.push_back(static_cast<char>(c));
                        break;
                }
                break;
            }
            // WHATWG HTML 13.2.5.39 After attribute value (quoted) state.
            case S::afterAttributeValueQuoted: {
                const int c = current();
                if (isHTMLWhitespace(c)) {
                    consume();
                    state_ = S::beforeAttributeName;
                } else if (c == '/') {
                    ++position_;
                    state_ = S::selfClosingStartTag;
                } else if (c == '>') {
                    ++position_;
                    emitCurrentToken();
                } else if (c == kEndOfInput) {
                    parseError(kEOFInTag);
                    emitEndOfFile();
                } else {
                    // The character is left unread and starts the next attribute, so in a="1"b="2"
                    // both attributes are kept.
                    parseError(kMissingWhitespaceBetweenAttributes);
                    state_ = S::beforeAttributeName;
                }
                break;
            }
            // WHATWG HTML 13.2.5.40 Self-closing start tag state.
            case S::selfClosingStartTag: {
                const int c = current();
                if (c == '>') {
                    ++position_;
                    // The ">" must follow the slash directly. "<br / >" goes back to the attribute
                    // states at the space and ends without the flag.
                    token_.selfClosing = true;
                    emitCurrentToken();
                } else if (c == kEndOfInput) {
                    parseError(kEOFInTag);
                    emitEndOfFile();
                } else {
                    // The slash is ignored and the character after it is read again, so "<br/x>"
                    // goes on with an attribute named x.
                    parseError(kUnexpectedSolidusInTag);
                    state_ = S::beforeAttributeName;
                }
                break;
            }
            // WHATWG HTML 13.2.5.41 Bogus comment state.
            case S::bogusComment: {
                // Quotes and dashes have no meaning here: the first ">" ends the comment, wherever
                // it stands.
                appendInput(token_.data, findFirstOf<'>', '\0'>(input_, position_));
                switch (current()) {
                    case '>': ++position_; emitCurrentToken(); break;
                    case '\0':
                        ++position_;
                        parseError(kUnexpectedNullCharacter);
                        token_.data.append(kReplacementCharacter);
                        break;
                    default: emitCurrentToken(); break;  // the end of input follows from the data state
                }
                break;
            }
            // WHATWG HTML 13.2.5.42 Markup declaration open state.
            case S::markupDeclarationOpen: {
                // An opener is passed over only when it matches in full. The word doctype may be
                // in any case, while "[CDATA[" has to be in capitals.
                const auto rest = input_.substr(position_);
                if (rest.starts_with("--")) {
                    position_ += 2;
                    startComment();
                    state_ = S::commentStart;
                } else if (rest.size() >= 7 && equalsASCIICaseInsensitive(rest.substr(0, 7), "doctype")) {
                    position_ += 7;
                    startDoctype();
                    state_ = S::doctype;
                } else if (rest.starts_with("[CDATA[")) {
                    // Whether CDATA is allowed depends on the tree builder's current node, which it only knows
                    // for certain once it has taken the text before: hand that out first.
                    if (!text.empty()) {
                        // Nothing is consumed and the state stays, so the next run meets "[CDATA["
                        // again, this time with no text held and with the caller's new answer in
                        // allowCDATA_.
                        charactersMustGo_ = true;
                        break;
                    }
                    position_ += 7;
                    if (allowCDATA_) {
                        // No token marks the section; its content goes into the characters token.
                        // "a<![CDATA[b]]>c" gives the text "a" and then "bc" as one run.
                        state_ = S::cdataSection;
                    } else {
                        parseError(kCDATAInHTMLContent);
                        startComment();
                        // The seven characters have been consumed, so they are put back as the
                        // start of the comment: "<![CDATA[x]]>" becomes a comment with the text
                        // "[CDATA[x]]".
                        token_.data.assign("[CDATA[");
                        state_ = S::bogusComment;
                    }
                } else {
                    parseError(kIncorrectlyOpenedComment);
                    // Nothing after the "!" has been consumed, so "<!x>" gives a comment with the
                    // text "x".
                    startComment();
                    state_ = S::bogusComment;
                }
                break;
            }
            // WHATWG HTML 13.2.5.43 Comment start state.
            case S::commentStart: {
                const int c = current();
                if (c == '-') {
                    ++position_;
                    state_ = S::commentStartDash;
                } else if (c == '>') {
                    ++position_;
                    // Directly after the opener a ">" closes the comment and leaves it empty;
                    // further on, a ">" without two dashes before it is ordinary comment text.
                    parseError(kAbruptClosingOfEmptyComment);
                    emitCurrentToken();
                } else {
                    state_ = S::comment;
                }
                break;
            }
            // WHATWG HTML 13.2.5.44 Comment start dash state.
            case S::commentStartDash: {
                const int c = current();
                if (c == '-') {
                    ++position_;
                    // Two dashes now stand after the opener, so a ">" is enough to end the empty
                    // comment "<!---->".
                    state_ = S::commentEnd;
                } else if (c == '>') {
                    ++position_;
                    parseError(kAbruptClosingOfEmptyComment);
                    emitCurrentToken();
                } else if (c == kEndOfInput) {
                    parseError(kEOFInComment);
                    emitCurrentToken();
                } else {
                    // The dash held back turns out to be text. At the end of the input, above, it
                    // is dropped instead, as part of an unfinished closing mark.
                    token_.data.push_back('-');
                    state_ = S::comment;
                }
                break;
            }
            // WHATWG HTML 13.2.5.45 Comment state.
            case S::comment: {
                // Dashes are not written while they may still belong to the closing "-->"; the
                // state itself records how many are held. A "<" is written at once and watched
                // only so that a comment opened inside this one can be counted as an error.
                appendInput(token_.data, findFirstOf<'<', '-', '\0'>(input_, position_));
                switch (current()) {
                    case '<':
                        ++position_;
                        token_.data.push_back('<');
                        state_ = S::commentLessThanSign;
                        break;
                    case '-': ++position_; state_ = S::commentEndDash; break;
                    case '\0':
                        ++position_;
                        parseError(kUnexpectedNullCharacter);
                        token_.data.append(kReplacementCharacter);
                        break;
                    default: parseError(kEOFInComment); emitCurrentToken(); break;
                }
                break;
            }
            // WHATWG HTML 13.2.5.46 Comment less-than sign state.
            case S::commentLessThanSign: {
                const int c = current();
                if (c == '!') {
                    ++position_;
                    token_.data.push_back('!');
                    state_ = S::commentLessThanSignBang;
                } else if (c == '<') {
                    ++position_;
                    // The state stays the same, so the last of several "<" can still be the start
                    // of "<!--".
                    token_.data.push_back('<');
                } else {
                    state_ = S::comment;
                }
                break;
            }
            // WHATWG HTML 13.2.5.47 Comment less-than sign bang state.
            case S::commentLessThanSignBang: {
                if (current() == '-') {
                    ++position_;
                    // The dash is held back again and not written, because it may begin the
                    // closing mark.
                    state_ = S::commentLessThanSignBangDash;
                } else {
                    state_ = S::comment;
                }
                break;
            }
            // WHATWG HTML 13.2.5.48 Comment less-than sign bang dash state.
            case S::commentLessThanSignBangDash: {
                if (current() == '-') {
                    ++position_;
                    state_ = S::commentLessThanSignBangDashDash;
                } else {
                    // One dash is held, exactly what the comment end dash state expects: it writes
                    // the dash if no second one follows.
                    state_ = S::commentEndDash;
                }
                break;
            }
            // WHATWG HTML 13.2.5.49 Comment less-than sign bang dash dash state.
            case S::commentLessThanSignBangDashDash: {
                const int c = current();
                // "<!--<!-->" is no nested comment: its last two dashes close the outer one, whose
                // text is then "<!". With the end of the input, the next state counts the error.
                if (c != '>' && c != kEndOfInput) parseError(kNestedComment);
                state_ = S::commentEnd;
                break;
            }
            // WHATWG HTML 13.2.5.50 Comment end dash state.
            case S::commentEndDash: {
                const int c = current();
                if (c == '-') {
                    ++position_;
                    state_ = S::commentEnd;
                } else if (c == kEndOfInput) {
                    parseError(kEOFInComment);
                    emitCurrentToken();
                } else {
                    // The single dash was text, and the character after it is read again in the
                    // comment state, where it may be a "<" or a NUL.
                    token_.data.push_back('-');
                    state_ = S::comment;
                }
                break;
            }
            // WHATWG HTML 13.2.5.51 Comment end state.
            case S::commentEnd: {
                const int c = current();
                if (c == '>') {
                    ++position_;
                    emitCurrentToken();
                } else if (c == '!') {
                    ++position_;
                    state_ = S::commentEndBang;
                } else if (c == '-') {
                    ++position_;
                    // One dash becomes text and two remain held, so "<!--a--->" has the text "a-".
                    token_.data.push_back('-');
                } else if (c == kEndOfInput) {
                    parseError(kEOFInComment);
                    emitCurrentToken();
                } else {
                    // The two dashes held were not a closing mark, so they go into the text:
                    // "a--b" keeps both.
                    token_.data.append("--");
                    state_ = S::comment;
                }
                break;
            }
            // WHATWG HTML 13.2.5.52 Comment end bang state.
            case S::commentEndBang: {
                const int c = current();
                if (c == '-') {
                    ++position_;
                    // The three characters held become text, while the new dash is held in its
                    // turn, so "<!--a--!-->" still closes and has the text "a--!".
                    token_.data.append("--!");
                    state_ = S::commentEndDash;
                } else if (c == '>') {
                    ++position_;
                    // "--!>" closes a comment as well, at the price of an error, and none of its
                    // characters reach the text.
                    parseError(kIncorrectlyClosedComment);
                    emitCurrentToken();
                } else if (c == kEndOfInput) {
                    parseError(kEOFInComment);
                    emitCurrentToken();
                } else {
                    token_.data.append("--!");
                    state_ = S::comment;
                }
                break;
            }
            // WHATWG HTML 13.2.5.53 DOCTYPE state.
            case S::doctype: {
                const int c = current();
                if (isHTMLWhitespace(c)) {
                    consume();
                } else if (c == kEndOfInput) {
                    parseError(kEOFInDoctype);
                    // Unlike a tag, a doctype cut off by the end of the input is still handed out,
                    // marked for quirks. Emitting it sets the data state, which then finds the
                    // end.
                    token_.forceQuirks = true;
                    emitCurrentToken();
                    break;
                } else if (c != '>') {
                    // The missing space is only counted. In "<!doctypehtml>" the "h" is left for
                    // the next state, and the name still comes out as "html".
                    parseError(kMissingWhitespaceBeforeDoctypeName);
                }
                state_ = S::beforeDoctypeName;
                break;
            }
            // WHATWG HTML 13.2.5.54 Before DOCTYPE name state.
            case S::beforeDoctypeName: {
                skipWhitespace();
                const int c = current();
                if (c == '\0') {
                    ++position_;
                    parseError(kUnexpectedNullCharacter);
                    token_.doctypeHasName = true;
                    token_.name.assign(kReplacementCharacter);
                    state_ = S::doctypeName;
                } else if (c == '>') {
                    ++position_;
                    parseError(kMissingDoctypeName);
                    // The token is emitted with doctypeHasName still false, which is how a reader
                    // tells a missing name from a real one.
                    token_.forceQuirks = true;
                    emitCurrentToken();
                } else if (c == kEndOfInput) {
                    parseError(kEOFInDoctype);
                    token_.forceQuirks = true;
                    emitCurrentToken();
                } else {
                    ++position_;
                    token_.doctypeHasName = true;
                    // The first character is taken whatever it is, so a doctype marked as having a
                    // name has at least one character in it. A UTF-8 lead byte is kept as it is,
                    // and the name state adds the bytes that follow.
                    token_.name.assign(1, toASCIILower(static_cast<char>(c)));
                    state_ = S::doctypeName;
                }
                break;
            }
            // WHATWG HTML 13.2.5.55 DOCTYPE name state.
            case S::doctypeName: {
                appendLowercasedInput(token_.name,
                                      findFirstOf<'\t', '\n', '\f', ' ', '\r', '>', '\0'>(input_, position_));
                switch (current()) {
                    case '>': ++position_; emitCurrentToken(); break;
                    case '\0':
                        ++position_;
                        parseError(kUnexpectedNullCharacter);
                        token_.name.append(kReplacementCharacter);
                        break;
                    case kEndOfInput:
                        parseError(kEOFInDoctype);
                        token_.forceQuirks = true;
                        emitCurrentToken();
                        break;
                    // Of the stops only whitespace is left for this branch, which is why it can
                    // consume without testing.
                    default: consume(); state_ = S::afterDoctypeName; break;
                }
                break;
            }
            // WHATWG HTML 13.2.5.56 After DOCTYPE name state.
            case S::afterDoctypeName: {
                skipWhitespace();
                const int c = current();
                // Taken after the whitespace is skipped, so that it begins at the same character
                // as c. The keywords need no space behind them; the next states count that error
                // when a quote follows directly.
                const auto rest = input_.substr(position_);
                if (c == '>') {
                    ++position_;
                    emitCurrentToken();
                } else if (c == kEndOfInput) {
                    parseError(kEOFInDoctype);
                    token_.forceQuirks = true;
                    emitCurrentToken();
                } else if (rest.size() >= 6 && equalsASCIICaseInsensitive(rest.substr(0, 6), "public")) {
                    position_ += 6;
                    state_ = S::afterDoctypePublicKeyword;
                } else if (rest.size() >= 6 && equalsASCIICaseInsensitive(rest.substr(0, 6), "system")) {
                    position_ += 6;
                    state_ = S::afterDoctypeSystemKeyword;
                } else {
                    parseError(kInvalidCharacterSequenceAfterDoctypeName);
                    token_.forceQuirks = true;
                    // The name read so far stays on the token, and the rest of the doctype is
                    // skipped without being stored.
                    state_ = S::bogusDoctype;
                }
                break;
            }
            // WHATWG HTML 13.2.5.57 After DOCTYPE public keyword state; 13.2.5.58 Before DOCTYPE public identifier
            // state; 13.2.5.63 After DOCTYPE system keyword state; 13.2.5.64 Before DOCTYPE system identifier state.
            case S::afterDoctypePublicKeyword:
            case S::beforeDoctypePublicIdentifier:
            case S::afterDoctypeSystemKeyword:
            case S::beforeDoctypeSystemIdentifier: {
                // Four states share this body: one flag chooses the identifier and its errors, the
                // other tells that no whitespace has been seen since the keyword.
                const bool isPublic = state_ == S::afterDoctypePublicKeyword || state_ == S::beforeDoctypePublicIdentifier;
                const bool afterKeyword = state_ == S::afterDoctypePublicKeyword || state_ == S::afterDoctypeSystemKeyword;
                int c = current();
                if (afterKeyword && isHTMLWhitespace(c)) {
                    // The whitespace is not consumed here; the before state skips it together with
                    // any that follows.
                    state_ = isPublic ? S::beforeDoctypePublicIdentifier : S::beforeDoctypeSystemIdentifier;
                    break;
                }
                if (!afterKeyword) {
                    skipWhitespace();
                    c = current();
                }
                if (c == '"' || c == '\'') {
                    ++position_;
                    if (afterKeyword) {
                        parseError(isPublic ? kMissingWhitespaceAfterDoctypePublicKeyword
                                            : kMissingWhitespaceAfterDoctypeSystemKeyword);
                    }
                    auto& identifier = isPublic ? token_.publicIdentifier : token_.systemIdentifier;
                    // This makes the identifier present but empty, so a doctype with an empty pair
                    // of quotes differs from one without an identifier. The quoted states rely on
                    // it when they dereference the optional.
                    identifier.emplace();
                    if (isPublic) {
                        state_ = c == '"' ? S::doctypePublicIdentifierDoubleQuoted : S::doctypePublicIdentifierSingleQuoted;
                    } else {
                        state_ = c == '"' ? S::doctypeSystemIdentifierDoubleQuoted : S::doctypeSystemIdentifierSingleQuoted;
                    }
                } else if (c == '>') {
                    ++position_;
                    parseError(isPublic ? kMissingDoctypePublicIdentifier : kMissingDoctypeSystemIdentifier);
                    token_.forceQuirks = true;
                    emitCurrentToken();
                } else if (c == kEndOfInput) {
                    parseError(kEOFInDoctype);
                    token_.forceQuirks = true;
                    emitCurrentToken();
                } else {
                    parseError(isPublic ? kMissingQuoteBeforeDoctypePublicIdentifier
                                        : kMissingQuoteBeforeDoctypeSystemIdentifier);
                    token_.forceQuirks = true;
                    state_ = S::bogusDoctype;
                }
                break;
            }
            // WHATWG HTML 13.2.5.59 DOCTYPE public identifier (double-quoted) state; 13.2.5.60 DOCTYPE public
            // identifier (single-quoted) state; 13.2.5.65 DOCTYPE system identifier (double-quoted) state; 13.2.5.66
            // DOCTYPE system identifier (single-quoted) state.
            case S::doctypePublicIdentifierDoubleQuoted:
            case S::doctypePublicIdentifierSingleQuoted:
            case S::doctypeSystemIdentifierDoubleQuoted:
            case S::doctypeSystemIdentifierSingleQuoted: {
                const bool isPublic =
                    state_ == S::doctypePublicIdentifierDoubleQuoted || state_ == S::doctypePublicIdentifierSingleQuoted;
                const bool doubleQuoted =
                    state_ == S::doctypePublicIdentifierDoubleQuoted || state_ == S::doctypeSystemIdentifierDoubleQuoted;
                // Each way into these four states passes an emplace() of the identifier concerned,
                // so the optional holds a value here.
                std::string& identifier = isPublic ? *token_.publicIdentifier : *token_.systemIdentifier;
                // A ">" is a stop here, unlike in attribute values, so a missing closing quote
                // costs the rest of the doctype and not the rest of the page.
                appendInput(identifier, doubleQuoted ? findFirstOf<'"', '>', '\0'>(input_, position_)
                                                     : findFirstOf<'\'', '>', '\0'>(input_, position_));
                switch (current()) {
                    case '"':
                    case '\'':
                        ++position_;
                        state_ = isPublic ? S::afterDoctypePublicIdentifier : S::afterDoctypeSystemIdentifier;
                        break;
                    case '\0':
                        ++position_;
                        parseError(kUnexpectedNullCharacter);
                        identifier.append(kReplacementCharacter);
                        break;
                    case '>':
                        ++position_;
                        parseError(isPublic ? kAbruptDoctypePublicIdentifier : kAbruptDoctypeSystemIdentifier);
                        token_.forceQuirks = true;
                        emitCurrentToken();
                        break;
                    default:
                        parseError(kEOFInDoctype);
                        token_.forceQuirks = true;
                        emitCurrentToken();
                        break;
                }
                break;
            }
            // WHATWG HTML 13.2.5.61 After DOCTYPE public identifier state; 13.2.5.62 Between DOCTYPE public and system
            // identifiers state.
            case S::afterDoctypePublicIdentifier:
            case S::betweenDoctypePublicAndSystemIdentifiers: {
                const bool after = state_ == S::afterDoctypePublicIdentifier;
                int c = current();
                if (after && isHTMLWhitespace(c)) {
                    // The space is left for the second state to skip. Changing state records that
                    // it was there, so a quote met later is not counted as a missing space.
                    state_ = S::betweenDoctypePublicAndSystemIdentifiers;
                    break;
                }
                if (!after) {
                    skipWhitespace();
                    c = current();
                }
                if (c == '>') {
                    ++position_;
                    // A public identifier may stand alone: the doctype ends without an error, and
                    // the system identifier stays unset.
                    emitCurrentToken();
                } else if (c == '"' || c == '\'') {
                    ++position_;
                    // The missing space is only counted, and the second identifier is read as
                    // usual.
                    if (after) parseError(kMissingWhitespaceBetweenDoctypePublicAndSystemIdentifiers);
                    token_.systemIdentifier.emplace();
                    state_ = c == '"' ? S::doctypeSystemIdentifierDoubleQuoted : S::doctypeSystemIdentifierSingleQuoted;
                } else if (c == kEndOfInput) {
                    parseError(kEOFInDoctype);
                    token_.forceQuirks = true;
                    emitCurrentToken();
                } else {
                    parseError(kMissingQuoteBeforeDoctypeSystemIdentifier);
                    token_.forceQuirks = true;
                    state_ = S::bogusDoctype;
                }
                break;
            }
            // WHATWG HTML 13.2.5.67 After DOCTYPE system identifier state.
            case S::afterDoctypeSystemIdentifier: {
                skipWhitespace();
                const int c = current();
                if (c == '>') {
                    ++position_;
                    emitCurrentToken();
                } else if (c == kEndOfInput) {
                    parseError(kEOFInDoctype);
                    token_.forceQuirks = true;
                    emitCurrentToken();
                } else {
                    parseError(kUnexpectedCharacterAfterDoctypeSystemIdentifier);
                    // Stray text after a complete system identifier is counted and skipped but
                    // does not set forceQuirks, unlike a missing or unquoted identifier.
                    state_ = S::bogusDoctype;
                }
                break;
            }
            // WHATWG HTML 13.2.5.68 Bogus DOCTYPE state.
            case S::bogusDoctype: {
                // Moves the position directly, since none of this text is kept. The token's
                // forceQuirks stays as the state before left it, and the end of the input is not
                // counted as a further error.
                position_ = findFirstOf<'>', '\0'>(input_, position_);
                switch (current()) {
                    case '>': ++position_; emitCurrentToken(); break;
                    case '\0': ++position_; parseError(kUnexpectedNullCharacter); break;
                    default: emitCurrentToken(); break;
                }
                break;
            }
            // WHATWG HTML 13.2.5.69 CDATA section state.
            case S::cdataSection: {
                // Only "]" is looked for, so "<", "&" and NUL go into the text as they stand, and
                // neither tags nor references are recognised.
                appendInput(text, findFirstOf<']'>(input_, position_));
                if (current() == ']') {
                    ++position_;
                    state_ = S::cdataSectionBracket;
                } else {
                    // The text of the unclosed section is not lost: next() hands out the
                    // characters first and the end of file on the following call.
                    parseError(kEOFInCDATA);
                    emitEndOfFile();
                }
                break;
            }
            // WHATWG HTML 13.2.5.70 CDATA section bracket state.
            case S::cdataSectionBracket: {
                if (current() == ']') {
                    ++position_;
                    state_ = S::cdataSectionEnd;
                } else {
                    // The bracket was held back in case it began "]]>". With no second one behind
                    // it, it is text, and the character after it is read again.
                    text.push_back(']');
                    state_ = S::cdataSection;
                }
                break;
            }
            // WHATWG HTML 13.2.5.71 CDATA section end state.
            case S::cdataSectionEnd: {
                const int c = current();
                if (c == ']') {
                    ++position_;
                    // Two brackets stay held and the surplus one becomes text, so a section ending
                    // in "a]]]>" gives "a]".
                    text.push_back(']');
                } else if (c == '>') {
                    ++position_;
                    state_ = S::data;
                } else {
                    // The two brackets held were text, and the character after them is read again
                    // as part of the section.
                    text.append("]]");
                    state_ = S::cdataSection;
                }
                break;
            }
        }
    }
}

}  // namespace quiverbed
