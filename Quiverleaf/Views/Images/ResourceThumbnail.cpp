/*
 * Shows one image as a stack: a canvas that paints the frame and bitmap, with a symbol and a
 * spinner laid over it. Mapping the widget starts a load and unmapping cancels it; a changed
 * source restarts it only while mapped. Each outcome goes through setState, which stores the
 * state, updates the overlays, queues a redraw and then emits the change signal. The bitmap is
 * kept apart from the state, and draw paints whatever bitmap is held.
 */
#include "Quiverleaf/Views/Images/ResourceThumbnail.h"

#include <algorithm>

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"

namespace quiverleaf {

namespace {

constexpr double kFrameCornerRadius = 6;
// Taken off each side, so a framed 120 by 80 thumbnail leaves 114 by 74 for a fitted image.
constexpr double kFittedInset = 3;
// The fourth level of the foreground colour, as a fill behind the image.
constexpr double kFrameFillAlpha = 0.08;

// Adds the path clockwise from the top right corner; cairo joins the four arcs with straight
// edges. The new sub-path keeps a line from being drawn from an earlier current point to the first
// arc.
void roundedRectangle(const Cairo::RefPtr<Cairo::Context>& cairo, double width, double height, double radius) {
    cairo->begin_new_sub_path();
    cairo->arc(width - radius, radius, radius, -M_PI / 2, 0);
    cairo->arc(width - radius, height - radius, radius, 0, M_PI / 2);
    cairo->arc(radius, height - radius, radius, M_PI / 2, M_PI);
    cairo->arc(radius, radius, radius, M_PI, 3 * M_PI / 2);
    cairo->close_path();
}

}  // namespace

ResourceThumbnail::ResourceThumbnail(ImageServices& images, Configuration configuration)
    : configuration_(std::move(configuration)), load_(images) {
    canvas_.set_draw_func(sigc::mem_fun(*this, &ResourceThumbnail::draw));
    set_child(canvas_);
    symbol_.set_halign(Gtk::Align::CENTER);
    symbol_.set_valign(Gtk::Align::CENTER);
    symbol_.add_css_class("dim-label");
    // The thumbnail's own name says what the symbol stands for.
    Accessibility::makeDecorative(symbol_);
    spinner_.set_halign(Gtk::Align::CENTER);
    spinner_.set_valign(Gtk::Align::CENTER);
    add_overlay(symbol_);
    add_overlay(spinner_);
    set_halign(Gtk::Align::START);
    set_valign(Gtk::Align::START);
    applySize();
    setState({});
}

void ResourceThumbnail::applySize() {
    canvas_.set_content_width(configuration_.width);
    canvas_.set_content_height(configuration_.height);
    canvas_.set_size_request(configuration_.width, configuration_.height);
    // Half the shorter side is the limit given for the symbol: 40 for 120 by 80.
    symbol_.set_pixel_size(ViewStyle::symbolSizeWithin(std::min(configuration_.width, configuration_.height) / 2));
}

void ResourceThumbnail::setConfiguration(Configuration configuration) {
    // Compared before the move below replaces the old configuration.
    const bool sourceChanged = configuration.url != configuration_.url ||
                               configuration.inlineSVG != configuration_.inlineSVG;
    configuration_ = std::move(configuration);
    applySize();
    // The state is unchanged, but symbol, tooltip and drawing also depend on the configuration.
    // This emits the change signal too.
    setState(state_);
    // Off screen nothing is started, because on_map loads whatever source is then configured.
    if (sourceChanged && get_mapped()) load();
}

void ResourceThumbnail::on_map() {
    Gtk::Overlay::on_map();
    load();
}

void ResourceThumbnail::on_unmap() {
    // Whatever arrives after this is dropped; coming back on screen starts over.
    load_.cancel();
    Gtk::Overlay::on_unmap();
}

void ResourceThumbnail::load() {
    // Dropped first, so the previous source's image is not painted during the new load or after a
    // failure.
    image_.reset();
    const auto source = this->source();
    setState({false, std::nullopt, source.url || source.inlineSVG});
    if (!state_.loading) {
        // Without a source no new load replaces a running one, so it is stopped here.
        load_.cancel();
        return;
    }
    load_.start(source, kMaximumPixelSize,
                {nullptr,
                 [this](Bitmap image) {
                     image_ = std::move(image);
                     setState({true, std::nullopt, false});
                 },
                 [this](std::string message) { setState({false, std::move(message), false}); }});
}

void ResourceThumbnail::setState(ResourceThumbnailState state) {
    // Stored before the signal is emitted, so handlers that call state() read the new one.
    state_ = std::move(state);
    const auto layer = state_.layer();
    symbol_.set_visible(layer == ResourceThumbnailState::Layer::symbol);
    symbol_.set_from_icon_name(ViewStyle::iconName(state_.symbol(configuration_.placeholderSymbol)));
    spinner_.set_visible(layer == ResourceThumbnailState::Layer::progress);
    spinner_.set_spinning(layer == ResourceThumbnailState::Layer::progress);
    ViewStyle::setTooltip(*this, state_.helpText(configuration_.inlineSVG.has_value()));
    const auto label = state_.accessibilityLabel();
    Accessibility::setName(*this, label);
    canvas_.queue_draw();
    stateChanged_.emit();
}

void ResourceThumbnail::draw(const Cairo::RefPtr<Cairo::Context>& cairo, int width, int height) {
    if (configuration_.framed) {
        const auto colour = get_style_context()->get_color();
        // The theme's text colour is used with a fixed opacity, so the frame follows light and
        // dark themes.
        cairo->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), kFrameFillAlpha);
        roundedRectangle(cairo, width, height, kFrameCornerRadius);
        cairo->fill();
    }
    if (!image_) return;
    const double imageWidth = gdk_pixbuf_get_width(image_.get());
    const double imageHeight = gdk_pixbuf_get_height(image_.get());
    if (imageWidth <= 0 || imageHeight <= 0) return;
    double left = 0, top = 0, boxWidth = width, boxHeight = height;
    if (!configuration_.fillsFrame && configuration_.framed) {
        left = top = kFittedInset;
        boxWidth -= 2 * kFittedInset;
        boxHeight -= 2 * kFittedInset;
    }
    if (boxWidth <= 0 || boxHeight <= 0) return;
    // Filling takes the larger ratio and fitting the smaller. A 400 by 200 image in a framed 120
    // by 80 view fits at 0.285 as 114 by 57, or fills at 0.4 as 160 by 80 with 20 cut from each
    // side.
    const double scale = configuration_.fillsFrame ? std::max(boxWidth / imageWidth, boxHeight / imageHeight)
                                                   : std::min(boxWidth / imageWidth, boxHeight / imageHeight);
    cairo->save();
    cairo->rectangle(left, top, boxWidth, boxHeight);
    cairo->clip();
    // Centres the scaled image; when filling, the offset can be negative and the clip cuts the
    // overhang. It must precede the scaling, since it is in widget units.
    cairo->translate(left + (boxWidth - imageWidth * scale) / 2, top + (boxHeight - imageHeight * scale) / 2);
    cairo->scale(scale, scale);
    gdk_cairo_set_source_pixbuf(cairo->cobj(), image_.get(), 0, 0);
    // The filter belongs to the current source pattern, so it is set after the pixbuf becomes the
    // source.
    cairo_pattern_set_filter(cairo_get_source(cairo->cobj()), CAIRO_FILTER_GOOD);
    cairo->paint();
    cairo->restore();
}

}  // namespace quiverleaf
