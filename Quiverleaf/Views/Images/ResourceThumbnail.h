// A fixed-size view of one image: its placeholder, a progress indicator while it loads, the image, or the
// failure symbol with the message as tooltip. It loads while it is on screen and stops when it leaves.
#pragma once

#include <optional>
#include <string>

#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/overlay.h>
#include <gtkmm/spinner.h>

#include "Quiverleaf/Model/Images/ImagePreviewSource.h"
#include "Quiverleaf/Model/Images/ResourceThumbnailState.h"
#include "Quiverleaf/Platform/Images/ImagePreviewLoad.h"

namespace quiverleaf {

class ResourceThumbnail : public Gtk::Overlay {
public:
    static constexpr int kMaximumPixelSize = 512;

    struct Configuration {
        std::optional<AbsoluteURL> url = std::nullopt;
        std::optional<std::string> inlineSVG = std::nullopt;
        int width = 120;
        int height = 80;
        bool framed = true;       // a rounded background, with a fitted image 3 points inside it
        bool fillsFrame = false;  // fill and crop instead of fitting
        Symbol placeholderSymbol = Symbol::photo;

        bool operator==(const Configuration&) const = default;
    };

    // The image services must outlive the thumbnail.
    ResourceThumbnail(ImageServices& images, Configuration configuration);

    // Restarts the load only when the URL or inline SVG changed.
    void setConfiguration(Configuration configuration);

    const Configuration& configuration() const { return configuration_; }
    const ResourceThumbnailState& state() const { return state_; }
    sigc::signal<void()>& signalStateChanged() { return stateChanged_; }

protected:
    void on_map() override;
    void on_unmap() override;

private:
    ImagePreviewSource source() const { return {configuration_.url, configuration_.inlineSVG}; }
    void load();
    void setState(ResourceThumbnailState state);
    void applySize();
    void draw(const Cairo::RefPtr<Cairo::Context>& cairo, int width, int height);

    Configuration configuration_;
    ResourceThumbnailState state_;
    Bitmap image_;
    ImagePreviewLoad load_;
    Gtk::DrawingArea canvas_;
    Gtk::Image symbol_;
    Gtk::Spinner spinner_;
    sigc::signal<void()> stateChanged_;
};

}  // namespace quiverleaf
