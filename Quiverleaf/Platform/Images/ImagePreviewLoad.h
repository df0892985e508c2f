// One view's load of an image: the payload of its source through the image client, then a bitmap from the
// preparation queue. Cancelling, or starting again, ends the old load's waits and silences it:
// nothing of a cancelled load reaches its callbacks, and a cancellation is never reported as a failure.
// Main loop only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Quiverleaf/Model/Images/ImagePreviewSource.h"
#include "Quiverleaf/Platform/Images/ImageResourceDecoder.h"
#include "Quiverleaf/Platform/Images/ImageServices.h"

namespace quiverleaf {

class ImagePreviewLoad {
public:
    struct Callbacks {
        std::function<void(const ImagePreviewPayload&)> payload;  // optional
        std::function<void(Bitmap)> image;
        std::function<void(std::string message)> failed;
    };

    // The services must outlive the load.
    explicit ImagePreviewLoad(ImageServices& services) : services_(services) {}
    ~ImagePreviewLoad() { cancel(); }
    ImagePreviewLoad(const ImagePreviewLoad&) = delete;
    ImagePreviewLoad& operator=(const ImagePreviewLoad&) = delete;

    // Callbacks may run before start() returns (inline SVG, a cached image, a refused URL).
    void start(const ImagePreviewSource& source, int maxPixelSize, Callbacks callbacks);
    void cancel();

    // The message a view shows for a failure; empty for a cancellation, which is never shown.
    static std::string failureMessage(const std::exception_ptr& error);

private:
    void decode(const ImagePreviewPayload& payload, int maxPixelSize, std::uint64_t generation);
    // The load an answer belongs to, unless it is gone or was started again since.
    static ImagePreviewLoad* current(const std::weak_ptr<ImagePreviewLoad*>& load, std::uint64_t generation);
    // Reports the failure, unless it is a cancellation; true when the outcome was a failure.
    template <class Outcome>
    bool failed(const Outcome& outcome);
    bool current(std::uint64_t generation) const { return generation == generation_; }

    ImageServices& services_;
    std::uint64_t generation_ = 0;
    Callbacks callbacks_;
    ImageResourceClient::Subscription subscription_;
    ImagePreparationQueue::Ticket ticket_;
    // Lets a late answer find out that this load is gone.
    std::shared_ptr<ImagePreviewLoad*> self_ = std::make_shared<ImagePreviewLoad*>(this);
};

}  // namespace quiverleaf
