/*
 * Turns a preview source into bytes, a type and a file name: inline markup is wrapped directly,
 * while a URL goes through the injected loader and its result is cut down to those three fields.
 * For inline markup or a missing URL the completion runs before payload() returns, so the caller
 * must be ready for its answer by then.
 */
#include "Quiverleaf/Model/Images/ImagePreviewSource.h"

namespace quiverleaf {

ImagePreviewPayload ImagePreviewPayload::fromResult(const ImageResourceResult& result) {
    return {result.data, result.mimeType, result.filename};
}

ImagePreviewPayload ImagePreviewPayload::fromInlineSVG(const std::string& markup) {
    ImageResourcePolicy::validateSize(static_cast<std::int64_t>(markup.size()));
    return {Bytes(markup.begin(), markup.end()), std::string(kInlineSVGMimeType), std::string(kInlineSVGFilename)};
}

ImagePreviewSource::Loader ImagePreviewSource::clientLoader(ImageResourceClient& client) {
    // The client is captured by reference and must outlive each copy of this loader.
    return [&client](const AbsoluteURL& url, ImageResourceClient::Completion done) {
        return client.resource(url, std::move(done));
    };
}

ImageResourceClient::Subscription ImagePreviewSource::payload(const Loader& loader,
                                                              std::function<void(Outcome)> done) const {
    if (inlineSVG) {
        try {
            done(ImagePreviewPayload::fromInlineSVG(*inlineSVG));
        } catch (...) {
            done(std::current_exception());
        }
        // An empty subscription has no client to lock, so cancelling it does nothing.
        return {};
    }
    if (!url) {
        done(std::make_exception_ptr(ImageResourceError::invalidURL()));
        return {};
    }
    return loader(*url, [done = std::move(done)](ImageResourceClient::Outcome outcome) {
        if (auto* result = std::get_if<ImageResourceResult>(&outcome)) {
            done(ImagePreviewPayload::fromResult(*result));
        } else {
            done(std::get<std::exception_ptr>(outcome));
        }
    });
}

}  // namespace quiverleaf
