/*
 * Chains two steps that may answer later: start() asks the source for its payload, and decode()
 * turns that payload into a bitmap. Both steps carry the generation start() took, and each answer
 * passes current() and then failed() before a result is handed on. cancel() moves the generation
 * on, which makes earlier answers stale.
 */
#include "Quiverleaf/Platform/Images/ImagePreviewLoad.h"

#include "QuiverbedCore/Net/HTTPFetcher.h"

namespace quiverleaf {

std::string ImagePreviewLoad::failureMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const quiverbed::CancellationError&) {
        return {};
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "Unknown error";
    }
}

ImagePreviewLoad* ImagePreviewLoad::current(const std::weak_ptr<ImagePreviewLoad*>& load, std::uint64_t generation) {
    auto self = load.lock();
    return self && (*self)->current(generation) ? *self : nullptr;
}

template <class Outcome>
bool ImagePreviewLoad::failed(const Outcome& outcome) {
    const auto* error = std::get_if<std::exception_ptr>(&outcome);
    if (!error) return false;
    auto message = failureMessage(*error);
    // A cancellation gives an empty message: nothing is reported, yet the outcome still counts as
    // failed, so the caller stops.
    if (!message.empty() && callbacks_.failed) callbacks_.failed(message);
    return true;
}

void ImagePreviewLoad::start(const ImagePreviewSource& source, int maxPixelSize, Callbacks callbacks) {
    cancel();
    callbacks_ = std::move(callbacks);
    // Read after cancel() has raised it: a first start takes 1, a second takes 2, and an answer
    // carrying 1 is then dropped.
    const auto generation = generation_;
    std::weak_ptr<ImagePreviewLoad*> weak = self_;
    subscription_ = source.payload(
        ImagePreviewSource::clientLoader(services_.client()),
        [weak, generation, maxPixelSize](ImagePreviewSource::Outcome outcome) {
            auto* load = current(weak, generation);
            if (!load || load->failed(outcome)) return;
            const auto& payload = std::get<ImagePreviewPayload>(outcome);
            if (load->callbacks_.payload) load->callbacks_.payload(payload);
            // Checked again because the payload callback may itself have called cancel() or
            // start().
            if (load->current(generation)) load->decode(payload, maxPixelSize, generation);
        });
}

void ImagePreviewLoad::decode(const ImagePreviewPayload& payload, int maxPixelSize, std::uint64_t generation) {
    std::weak_ptr<ImagePreviewLoad*> weak = self_;
    // The bytes are copied into shared ownership, so the decoding does not depend on the payload's
    // lifetime.
    ticket_ = ImageResourceDecoder::image(
        services_.preparation(), std::make_shared<const Bytes>(payload.data), payload.mimeType, maxPixelSize,
        [weak, generation](ImagePreparationQueue::Outcome<Bitmap> outcome) {
            auto* load = current(weak, generation);
            if (!load || load->failed(outcome)) return;
            if (load->callbacks_.image) load->callbacks_.image(std::get<Bitmap>(outcome));
        });
}

void ImagePreviewLoad::cancel() {
    // Raised first, so an answer delivered during the cancelling below is already stale.
    ++generation_;
    subscription_.cancel();
    ticket_.cancel();
    subscription_ = {};
    ticket_ = {};
}

}  // namespace quiverleaf
