/*
 * Drives the tokenizer and the tree builder in lockstep over text that is first made valid UTF-8.
 * Control runs both ways: before each token the builder says whether CDATA is allowed, and after
 * it the builder may choose the state the tokenizer goes on in.
 */
#include "QuiverbedCore/HTML/HTMLParser.h"

#include <string>

#include "QuiverbedCore/HTML/HTMLTokenizer.h"
#include "QuiverbedCore/HTML/HTMLTreeBuilder.h"
#include "QuiverbedCore/System/CancellationError.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace quiverbed {

HTMLDocumentTree HTMLParser::parse(std::string_view html, std::int64_t maximumNodes, std::int64_t maximumDepth,
                                   const std::stop_token& stop) {
    if (html.starts_with(kByteOrderMark)) html.remove_prefix(kByteOrderMark.size());
    std::string repaired;
    if (!isValidUTF8(html)) {
        repaired = repairUTF8(html);
        // From here html views repaired, which must therefore live until the loop has ended.
        html = repaired;
    }
    HTMLTreeBuilder builder(maximumNodes, maximumDepth);
    builder.reserveForInput(html.size());
    HTMLTokenizer tokenizer(html);
    const bool stoppable = stop.stop_possible();
    int untilStopCheck = 1;  // a stop requested before the parse ends it before the first token
    while (!builder.finished()) {
        if (stoppable && --untilStopCheck == 0) {
            throwIfStopRequested(stop);
            untilStopCheck = kTokensBetweenStopChecks;
        }
        tokenizer.setAllowCDATA(builder.allowsCDATA());
        const HTMLToken& token = tokenizer.next();
        builder.processToken(token);
        if (auto state = builder.takeTokenizerState()) {
            tokenizer.setLastStartTagName(builder.lastStartTagName());
            tokenizer.switchTo(*state);
        }
        // The break comes after processToken, so the builder is also told of the end of the input.
        if (token.type == HTMLToken::Type::endOfFile) break;
    }
    return builder.takeTree();
}

}  // namespace quiverbed
