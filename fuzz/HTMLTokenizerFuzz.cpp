// Input: any bytes, repaired to UTF-8 and tokenized from each initial state, then once more from the data state
// with the content-model switches and CDATA flag a tree builder would give. Besides not crashing, every token
// must be well-formed: valid UTF-8 throughout, lower-case names, no repeated attribute, the end reached within a
// token count and an output size that the input bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "QuiverbedCore/HTML/HTMLTokenizer.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace {

using namespace quiverbed;
using Type = HTMLToken::Type;

void check(bool condition) {
    if (!condition) std::abort();
}

bool hasASCIIUppercase(std::string_view text) {
    for (const char c : text) {
        if (c >= 'A' && c <= 'Z') return true;
    }
    return false;
}

void checkToken(const HTMLToken& token) {
    check(isValidUTF8(token.name) && isValidUTF8(token.data));
    // Each token carries only its own fields: nothing of an earlier token shows through.
    const bool isTag = token.type == Type::startTag || token.type == Type::endTag;
    const bool isDoctype = token.type == Type::doctype;
    check(isTag || isDoctype || token.name.empty());
    check(isTag || (token.attributes.empty() && !token.selfClosing));
    check(!isTag || token.data.empty());
    check(isDoctype || (!token.doctypeHasName && !token.publicIdentifier && !token.systemIdentifier && !token.forceQuirks));
    switch (token.type) {
        case Type::startTag:
        case Type::endTag: {
            check(!token.name.empty() && !hasASCIIUppercase(token.name));
            std::set<std::string_view> names;
            for (const auto& attribute : token.attributes) {
                check(isValidUTF8(attribute.name) && isValidUTF8(attribute.value));
                check(!attribute.name.empty() && !hasASCIIUppercase(attribute.name));
                check(names.insert(attribute.name).second);
            }
            break;
        }
        case Type::doctype:
            check(!hasASCIIUppercase(token.name) && (token.doctypeHasName || token.name.empty()) && token.data.empty());
            if (token.publicIdentifier) check(isValidUTF8(*token.publicIdentifier));
            if (token.systemIdentifier) check(isValidUTF8(*token.systemIdentifier));
            break;
        case Type::characters: check(!token.data.empty()); break;
        case Type::comment:
        case Type::endOfFile: break;
    }
}

void run(std::string_view html, HTMLTokenizer::State initial, bool likeTreeBuilder) {
    HTMLTokenizer tokenizer(html);
    tokenizer.switchTo(initial);
    // Only a CDATA section hands out two runs of characters in a row.
    const bool mayRepeatCharacters = html.find("<![CDATA[") != std::string_view::npos ||
                                     initial == HTMLTokenizer::State::cdataSection;
    const std::size_t tokenLimit = 2 * html.size() + 2;
    // A reference of n bytes gives at most n + 1 bytes, and U+0000 turns into three.
    const std::size_t outputLimit = 3 * html.size() + 3;
    std::size_t tokens = 0;
    std::size_t output = 0;
    std::size_t errors = 0;
    bool previousWasCharacters = false;
    for (;;) {
        const HTMLToken& token = tokenizer.next();
        check(++tokens <= tokenLimit);
        checkToken(token);
        output += token.data.size();
        for (const auto& attribute : token.attributes) output += attribute.value.size();
        check(output <= outputLimit);
        const std::size_t errorsNow = tokenizer.parseErrorCount();
        check(errorsNow >= errors);
        errors = errorsNow;
        if (token.type == Type::endOfFile) break;
        const bool isCharacters = token.type == Type::characters;
        check(!(isCharacters && previousWasCharacters) || mayRepeatCharacters);
        previousWasCharacters = isCharacters;
        if (!likeTreeBuilder) continue;
        if (token.type == Type::startTag) {
            const std::string& name = token.name;
            if (name == "title" || name == "textarea") tokenizer.switchTo(HTMLTokenizer::State::rcdata);
            if (name == "style" || name == "xmp" || name == "iframe" || name == "noembed" || name == "noframes") {
                tokenizer.switchTo(HTMLTokenizer::State::rawtext);
            }
            if (name == "script") tokenizer.switchTo(HTMLTokenizer::State::scriptData);
            if (name == "plaintext") tokenizer.switchTo(HTMLTokenizer::State::plaintext);
            if (name == "svg" || name == "math") tokenizer.setAllowCDATA(true);
        } else if (token.type == Type::endTag && (token.name == "svg" || token.name == "math")) {
            tokenizer.setAllowCDATA(false);
        }
    }
    check(tokenizer.next().type == Type::endOfFile);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string html = repairUTF8(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto state : {HTMLTokenizer::State::data, HTMLTokenizer::State::rcdata, HTMLTokenizer::State::rawtext,
                             HTMLTokenizer::State::scriptData, HTMLTokenizer::State::plaintext,
                             HTMLTokenizer::State::cdataSection}) {
        run(html, state, false);
    }
    run(html, HTMLTokenizer::State::data, true);
    return 0;
}
