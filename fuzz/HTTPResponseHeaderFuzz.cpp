// Input: a raw HTTP response as a server would send it. The head is fed line by line to the head reader the
// fetcher uses, its headers sorted, the Content-Type read for its media type and charset, and what follows
// the head decoded as the body. Besides not crashing, the invariants below must hold for any input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "QuiverbedCore/Net/BodyDecoding.h"
#include "QuiverbedCore/Net/MediaType.h"
#include "QuiverbedCore/Net/ResponseHead.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace {

using namespace quiverbed;

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);

    ResponseHeadReader reader;
    std::size_t position = 0;
    bool complete = false;
    while (position < input.size() && !complete) {
        auto end = input.find('\n', position);
        auto length = end == std::string_view::npos ? input.size() - position : end - position + 1;
        complete = reader.consume(input.substr(position, length));
        position += length;
    }
    if (complete) check(reader.status.has_value() && *reader.status >= 0 && *reader.status <= 999);

    auto headers = reader.headers;
    for (const auto& header : headers) {
        check(isValidUTF8(header.name) && isValidUTF8(header.value));
        check(!header.name.empty());
    }
    sortHeaders(headers);
    check(headers.size() == reader.headers.size());
    for (std::size_t i = 1; i < headers.size(); ++i) {
        check(!(toLowercase(headers[i].name) < toLowercase(headers[i - 1].name)));
    }
    if (auto length = declaredContentLength(headers)) check(*length >= 0);

    auto contentType = headerValue(headers, "content-type");
    std::optional<std::string> charset;
    if (contentType) {
        if (auto media = parseMediaType(*contentType)) {
            check(media->mimeType.find('/') != std::string::npos);
            check(media->mimeType == toASCIILowercase(media->mimeType));
            if (media->charset) {
                check(!media->charset->empty());
                charset = toLowercase(*media->charset);
            }
        }
    }

    auto body = input.substr(position);
    for (std::string_view name : {"utf-8", "iso-8859-1", "us-ascii"}) {
        auto text = decodeBody(body, name);
        if (text) check(isValidUTF8(*text));
        if (name == "iso-8859-1") check(text.has_value());
    }
    if (auto recorded = recordedEncodingName(charset)) {
        check(*recorded == "utf-8" || *recorded == "iso-8859-1" || *recorded == "us-ascii");
    }
    auto status = parseStatusLine(input.substr(0, input.find('\n')));
    if (status) check(*status >= 0 && *status <= 999);
    check(isValidUTF8(decodeHeaderText(input)));
    return 0;
}
