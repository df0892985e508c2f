// The tokenizer of the HTML parsing algorithm: WHATWG HTML 13.2.5 Tokenization.
#pragma once

#include "QuiverbedCore/HTML/HTMLToken.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quiverbed {

// The tokenizer of the HTML parsing algorithm, scripting off. Input is decoded, valid UTF-8 text;
// newlines are normalised (CR LF and lone CR become LF) as the input stream is read. The tokenizer reads
// the input in place: it must outlive the tokenizer.
class HTMLTokenizer {
public:
    // The states a tree builder (or a conformance test) may start or switch the tokenizer in.
    enum class State { data, rcdata, rawtext, scriptData, plaintext, cdataSection };

    explicit HTMLTokenizer(std::string_view input);

    // The next token; after endOfFile, endOfFile again. The reference stays valid until the next call.
    const HTMLToken& next();

    // Content-model switches made by the tree builder after a start tag such as <title> or <script>.
    void switchTo(State state);
    // The tag name an end tag must match to close RCDATA, RAWTEXT or script data.
    void setLastStartTagName(std::string_view name);
    // True while the adjusted current node is not an HTML element: "<![CDATA[" then opens a CDATA section.
    void setAllowCDATA(bool allow);

    // Parse errors seen so far (their codes as the HTML standard names them, e.g. "eof-in-tag").
    std::size_t parseErrorCount() const;

private:
    // Every state of the tokenizer, named as the standard names them; `State` lists the ones a caller may
    // start in. The end tag name states of RCDATA, RAWTEXT and script data, the double escape start and end
    // states and the character reference states have no entry: each is one look-ahead over the whole input.
    enum class InnerState : std::uint8_t {
        data,
        rcdata,
        rawtext,
        scriptData,
        plaintext,
        tagOpen,
        endTagOpen,
        tagName,
        rcdataLessThanSign,
        rawtextLessThanSign,
        scriptDataLessThanSign,
        scriptDataEscapeStart,
        scriptDataEscapeStartDash,
        scriptDataEscaped,
        scriptDataEscapedDash,
        scriptDataEscapedDashDash,
        scriptDataEscapedLessThanSign,
        scriptDataDoubleEscapeStart,
        scriptDataDoubleEscaped,
        scriptDataDoubleEscapedDash,
        scriptDataDoubleEscapedDashDash,
        scriptDataDoubleEscapedLessThanSign,
        scriptDataDoubleEscapeEnd,
        beforeAttributeName,
        attributeName,
        afterAttributeName,
        beforeAttributeValue,
        attributeValueDoubleQuoted,
        attributeValueSingleQuoted,
        attributeValueUnquoted,
        afterAttributeValueQuoted,
        selfClosingStartTag,
        bogusComment,
        markupDeclarationOpen,
        commentStart,
        commentStartDash,
        comment,
        commentLessThanSign,
        commentLessThanSignBang,
        commentLessThanSignBangDash,
        commentLessThanSignBangDashDash,
        commentEndDash,
        commentEnd,
        commentEndBang,
        doctype,
        beforeDoctypeName,
        doctypeName,
        afterDoctypeName,
        afterDoctypePublicKeyword,
        beforeDoctypePublicIdentifier,
        doctypePublicIdentifierDoubleQuoted,
        doctypePublicIdentifierSingleQuoted,
        afterDoctypePublicIdentifier,
        betweenDoctypePublicAndSystemIdentifiers,
        afterDoctypeSystemKeyword,
        beforeDoctypeSystemIdentifier,
        doctypeSystemIdentifierDoubleQuoted,
        doctypeSystemIdentifierSingleQuoted,
        afterDoctypeSystemIdentifier,
        bogusDoctype,
        cdataSection,
        cdataSectionBracket,
        cdataSectionEnd,
    };

    void run();
    int current() const;
    void consume();
    void skipWhitespace();
    void appendInput(std::string& out, std::size_t end);
    void appendLowercasedInput(std::string& out, std::size_t end);
    void parseError(std::string_view code);

    void consumeCharacterReference(std::string& out, bool inAttributeValue);
    void consumeNumericCharacterReference(std::string& out);
    void endTagOrText(InnerState textState);
    void scriptDataDoubleEscapeBoundary(InnerState whenScript, InnerState otherwise);

    void resetToken(HTMLToken::Type type);
    void startTag(HTMLToken::Type type);
    void startAttribute();
    void finishAttributeName();
    void dropDuplicateAttribute();
    void indexAttribute(std::size_t index);
    void startComment();
    void startDoctype();
    void emitCurrentToken();
    void emitEndOfFile();

    std::string_view input_;
    std::size_t position_ = 0;
    bool inputHasCarriageReturn_ = false;
    InnerState state_ = InnerState::data;
    bool allowCDATA_ = false;
    bool tokenComplete_ = false;
    bool tokenWaiting_ = false;      // token_ is complete and is handed out after characters_
    bool charactersMustGo_ = false;  // characters_ is handed out on its own before tokenizing on
    bool finished_ = false;          // the end-of-file token was emitted
    HTMLToken characters_;
    HTMLToken token_;
    std::string lastStartTagName_;

    // Attribute storage taken back from earlier tags, so their strings keep their capacity.
    std::vector<HTMLTokenAttribute> spareAttributes_;
    bool currentAttributeIsDuplicate_ = false;
    // Duplicate test on tags with many attributes: open addressing over attribute indexes (index + 1).
    std::vector<std::uint32_t> attributeSlots_;
    std::size_t indexedAttributes_ = 0;

    std::size_t tokenizerErrors_ = 0;
    // Errors of the input stream itself (controls, noncharacters), counted lazily over what was read.
    mutable std::size_t inputStreamErrors_ = 0;
    mutable std::size_t inputStreamErrorsCountedTo_ = 0;
};

} // namespace quiverbed
