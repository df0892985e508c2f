/*
 * Shows an image in its own window, with its facts below and a button that saves the received
 * bytes. Mapping the content starts a load, whose callbacks fill resource_, image_ or error_ and
 * then call update(), which sets the widgets from those fields alone. The viewer keeps its windows
 * in a map by id: closing one takes its content out at once and erases the entry later, from an
 * idle callback. Callbacks that may outlast their object hold a weak pointer to its self_, which
 * expires with it.
 */
#include "Quiverleaf/Views/Images/ImageViewer.h"

#include <gdkmm/texture.h>
#include <glibmm/main.h>
#include <gtkmm/application.h>
#include <gtkmm/separator.h>

#include "Quiverleaf/Model/Localization/AppLocalization.h"
#include "Quiverleaf/Model/Foundation/AtomicFileWriter.h"
#include "Quiverleaf/Model/Localization/InterfaceFormat.h"
#include "Quiverleaf/Views/Foundation/ViewStyle.h"
#include "Quiverleaf/Views/Foundation/AccessibleDescriptions.h"
#include "Quiverleaf/Views/Foundation/AccessibleFocus.h"
#include "Quiverleaf/Views/Foundation/AccessibleNames.h"
#include "Quiverleaf/Views/Foundation/AccessibleRoles.h"
#include "Quiverleaf/Views/Foundation/ArrowsReadOn.h"
#include "Quiverleaf/Views/Windows/ClosingShortcuts.h"

namespace quiverleaf {

namespace {

// View texts.
constexpr const char* kLoadingImage = "Loading image…";
constexpr const char* kPreviewNote = "Native preview · up to 4,096 pixels · first frame";
constexpr const char* kDownloadImage = "Download Image…";
constexpr const char* kLabelledFact = "%@: %@";

constexpr int kImageInset = 16;
constexpr int kDetailSpacing = 7;
constexpr int kDetailInset = 16;
constexpr int kDetailLabelWidth = 105;
constexpr int kDetailRowSpacing = 10;

using ViewStyle::LabelStyle;
using ViewStyle::TextRole;

// The row goes into the layout; the value is handed back beside it so that the constructor can
// choose the first focus stop.
struct DetailRowWidgets {
    Gtk::Widget* row;
    Gtk::Label* value;
};

DetailRowWidgets detailRow(const DetailRow& row) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, kDetailRowSpacing);
    box->set_valign(Gtk::Align::START);
    auto* label = ViewStyle::makeLabel(row.label, {.size = ViewStyle::pointSize(TextRole::caption), .secondary = true});
    // The same requested width in each row lines the values up as a second column.
    label->set_size_request(kDetailLabelWidth, -1);
    label->set_hexpand(false);
    label->set_valign(Gtk::Align::START);
    auto* value = ViewStyle::makeLabel(row.value, {.size = ViewStyle::pointSize(TextRole::body), .selectable = true});
    value->set_hexpand(true);
    // The value is the stop, said after its label as a sighted reader pairs them: a selectable text's focus is read
    // by its name, never by a description.
    Accessibility::makeReadingStop(*value, localizedFormat(kLabelledFact, {row.label, row.value}));
    box->append(*label);
    box->append(*value);
    return {box, value};
}

Glib::RefPtr<Gdk::Texture> textureOf(const Bitmap& bitmap) {
    // The true makes the wrapper take a reference of its own, so the bitmap keeps the one it holds
    // and both can be released independently.
    return Gdk::Texture::create_for_pixbuf(Glib::wrap(bitmap.get(), true));
}

}  // namespace

// Builds the whole widget tree once. The picture, the progress box and the error label share the
// image area, and update() decides which of them is visible.
ImageViewerContent::ImageViewerContent(FileDialogs& dialogs, ImageServices& images, ImageViewerRequest request)
    : Gtk::Box(Gtk::Orientation::VERTICAL, 0), dialogs_(dialogs), request_(std::move(request)), load_(images) {
    imageArea_.add_css_class("quiverleaf-under-page");
    imageArea_.set_vexpand(true);
    imageArea_.set_hexpand(true);
    // Without this the picture would ask for the image's full size as its minimum, and a preview
    // 4,096 pixels wide would force the window that wide.
    picture_.set_can_shrink(true);
    picture_.set_content_fit(Gtk::ContentFit::CONTAIN);
    picture_.set_vexpand(true);
    picture_.set_hexpand(true);
    picture_.set_margin(kImageInset);
    picture_.set_alternative_text(request_.imageAccessibilityLabel());
    Accessibility::setName(picture_, request_.imageAccessibilityLabel());
    progress_.set_valign(Gtk::Align::CENTER);
    progress_.set_halign(Gtk::Align::CENTER);
    progress_.set_vexpand(true);
    spinner_.set_spinning(true);
    progress_.append(spinner_);
    auto* loadingLabel = ViewStyle::makeLabel(L10n::string(kLoadingImage),
                                              {.size = ViewStyle::pointSize(TextRole::body), .secondary = true});
    loadingLabel->set_xalign(0.5);
    loadingLabel->set_max_width_chars(-1);
    progress_.append(*loadingLabel);
    ViewStyle::apply(errorLabel_, {.size = ViewStyle::pointSize(TextRole::body), .secondary = true,
                                   .selectable = true});
    errorLabel_.set_xalign(0.5);
    errorLabel_.set_justify(Gtk::Justification::CENTER);
    errorLabel_.set_valign(Gtk::Align::CENTER);
    errorLabel_.set_vexpand(true);
    errorLabel_.set_margin(20);
    imageArea_.append(picture_);
    imageArea_.append(progress_);
    imageArea_.append(errorLabel_);
    append(imageArea_);

    append(*Gtk::make_managed<Gtk::Separator>(Gtk::Orientation::HORIZONTAL));

    auto* details = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, kDetailSpacing);
    details->set_margin(kDetailInset);
    // The first stop is the first text that does not repeat the window's name, which a screen reader has just said.
    const std::string windowTitle = request_.windowTitle();
    for (const auto& row : request_.detailRows()) {
        const auto widgets = detailRow(row);
        details->append(*widgets.row);
        // For a window titled "Harbour" with the values "Harbour" and "A quay at dusk", the second
        // value becomes the stop.
        if (!firstStop_ && row.value != windowTitle) firstStop_ = widgets.value;
    }
    auto* source = ViewStyle::makeLabel(request_.sourceLine(), {.size = ViewStyle::pointSize(TextRole::caption),
                                                                .secondary = true, .selectable = true, .lines = 2});
    // When no row differs from the title, or there are no rows, the source line takes the focus,
    // so firstStop() is not null once the constructor is done.
    if (!firstStop_) firstStop_ = source;
    // Shortening in the middle keeps both the beginning and the end of a long source in view.
    source->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
    details->append(*source);

    auto* footer = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    auto* note = ViewStyle::makeLabel(L10n::string(kPreviewNote),
                                      {.size = ViewStyle::pointSize(TextRole::caption), .secondary = true,
                                       .singleLine = true});
    note->set_hexpand(true);
    note->set_valign(Gtk::Align::CENTER);
    // Read in its turn, after the source, as the arrows and Tab come to it: GTK's keys give a label the focus only
    // while its text can be selected.
    note->set_selectable(true);
    Accessibility::makeReadingStop(*note, L10n::string(kPreviewNote));
    footer->append(*note);
    auto* buttonContent = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    // The size has to be one of kSymbolSizes.
    buttonContent->append(*ViewStyle::makeIcon(Symbol::download, 16));
    buttonContent->append(*Gtk::make_managed<Gtk::Label>(L10n::string(kDownloadImage)));
    download_.set_child(*buttonContent);
    // A button with a composed child has no name of its own.
    Accessibility::setName(download_, L10n::string(kDownloadImage));
    download_.set_valign(Gtk::Align::CENTER);
    download_.signal_clicked().connect(sigc::mem_fun(*this, &ImageViewerContent::downloadImage));
    footer->append(download_);
    details->append(*footer);

    ViewStyle::apply(saveErrorLabel_, {.size = ViewStyle::pointSize(TextRole::caption), .selectable = true});
    saveErrorLabel_.add_css_class("quiverleaf-save-error");
    details->append(saveErrorLabel_);
    append(*details);
    // The note and the button beside it lie on one line: GTK's Down would pass the button by.
    Accessibility::readsOnWithArrows(*this);
    // Nothing is loaded yet, so this shows the progress box, hides both error labels and turns the
    // button off.
    update();
}

// Each mapping loads afresh, so content that is hidden and shown again starts over rather than
// resuming.
void ImageViewerContent::on_map() {
    Gtk::Box::on_map();
    load();
}

void ImageViewerContent::on_unmap() {
    load_.cancel();
    Gtk::Box::on_unmap();
}

// Earlier results are dropped before the new load starts, which turns the button off until a new
// payload arrives. A save error stays, as it tells of a save and not of the load.
void ImageViewerContent::load() {
    resource_.reset();
    image_.reset();
    error_.reset();
    update();
    // The callbacks hold a bare this, so none may run once the content is gone; on_unmap() cancels
    // the load for that reason.
    load_.start(request_.source(), kMaximumPixelSize,
                {[this](const ImagePreviewPayload& payload) {
                     // Saving works from here on, whatever the decoding does.
                     resource_ = payload;
                     update();
                 },
                 [this](Bitmap image) {
                     image_ = std::move(image);
                     update();
                 },
                 [this](std::string message) {
                     error_ = std::move(message);
                     update();
                 }});
}

// An image wins over an error, and with neither the spinner runs. The button depends on the
// payload alone: once the bytes are here but not decoded, it works beside the spinner, and it
// still works when decoding then fails.
void ImageViewerContent::update() {
    picture_.set_visible(image_ != nullptr);
    if (image_) picture_.set_paintable(textureOf(image_));
    errorLabel_.set_visible(!image_ && error_);
    ViewStyle::setText(errorLabel_, error_.value_or(""));
    progress_.set_visible(!image_ && !error_);
    spinner_.set_spinning(!image_ && !error_);
    download_.set_sensitive(resource_.has_value());
    saveErrorLabel_.set_visible(saveError_.has_value());
    ViewStyle::setText(saveErrorLabel_, saveError_.value_or(""));
    // Emitted last, so listeners find the fields and the widgets in agreement.
    stateChanged_.emit();
}

void ImageViewerContent::downloadImage() {
    // The method is public and can be called while the button is off, so it checks for the payload
    // itself.
    if (!resource_) return;
    // The bytes chosen now are the ones written, even should a reload replace them meanwhile.
    auto data = std::make_shared<const Bytes>(resource_->data);
    // The dialog may answer after the window has closed; the pointer is then expired and the
    // answer is dropped.
    std::weak_ptr<ImageViewerContent*> weak = self_;
    dialogs_.chooseSaveLocation(ImageViewerSaving::saveDialogRequest(*resource_),
                                [weak, data](std::optional<std::filesystem::path> path) {
                                    auto self = weak.lock();
                                    // No path means the dialog was cancelled: an earlier save
                                    // error stays on show. Locking keeps only the holder of the
                                    // pointer alive, not the content itself.
                                    if (!self || !path) return;
                                    auto& content = **self;
                                    try {
                                        // The view copies nothing; the shared data captured by the
                                        // callback keeps the bytes alive during the write.
                                        writeFileAtomically(
                                            *path, std::string_view(reinterpret_cast<const char*>(data->data()),
                                                                    data->size()));
                                        // Reached only when the write did not throw, so a success
                                        // clears the message of an earlier failure.
                                        content.saveError_.reset();
                                    } catch (const std::exception& failure) {
                                        content.saveError_ = ImageViewerSaving::saveErrorText(failure.what());
                                    }
                                    content.update();
                                });
}

ImageViewer::ImageViewer(FileDialogs& dialogs, ImageServices& images) : dialogs_(dialogs), images_(images) {}

ImageViewer::~ImageViewer() {
    // Removing the child first unmaps the content, which cancels its load. Destroying the window
    // then makes GTK let go of it before the map frees it.
    for (auto& [id, window] : controllers_) {
        window->unset_child();
        window->destroy();
    }
}

// Builds the window, connects its handlers, enters it in the map and only then presents it. The
// returned id is the key for window() and content().
UUID ImageViewer::open(ImageViewerRequest request, Gtk::Widget* opener) {
    const auto id = UUID::random();
    auto window = std::make_unique<Gtk::Window>();
    // GTK hands a window the application's shortcuts only while it belongs to the application.
    auto* openerWindow = opener ? dynamic_cast<Gtk::Window*>(opener->get_root()) : nullptr;
    // Without an opener, or with one outside any application's window, the new window belongs to
    // no application.
    if (auto application = openerWindow ? openerWindow->get_application() : nullptr) application->add_window(*window);
    // The title is read here because the request is moved into the content further down.
    window->set_title(request.windowTitle());
    window->set_default_size(kWidth, kHeight);
    window->set_hide_on_close(false);
    addClosingShortcuts(*window);
    auto* content = Gtk::make_managed<ImageViewerContent>(dialogs_, images_, std::move(request));
    // The content's size request acts as the window's minimum, so the user cannot shrink it below
    // 460 by 360.
    content->set_size_request(kMinimumWidth, kMinimumHeight);
    window->set_child(*content);
    // Focused as the keyboard would, which selects a text whole instead of showing a caret in it; told again when
    // the window comes to the front, as it maps before it is active.
    window->signal_map().connect(sigc::track_obj(
        [content] { content->firstStop()->child_focus(Gtk::DirectionType::TAB_FORWARD); }, *content));
    Accessibility::tellsAFocusMovedWhileBehind(*window);
    // The handler holds the id and a weak pointer to the viewer, since the idle callback may run
    // after the viewer has gone.
    window->signal_close_request().connect(
        [weak = std::weak_ptr<ImageViewer*>(self_), id, raw = window.get()] {
            // Removing the content cancels its load; the entry goes once the signal has returned.
            raw->unset_child();
            // Erasing the entry here and now would delete the window while it is still emitting
            // this signal.
            Glib::signal_idle().connect_once([weak, id] {
                if (auto self = weak.lock()) (*self)->controllers_.erase(id);
            });
            // False lets the close go on; with hide_on_close off, GTK then destroys the window
            // instead of hiding it.
            return false;
        },
        false);
    // Taken before the move below, which leaves the unique pointer empty.
    auto* raw = window.get();
    controllers_.emplace(id, std::move(window));
    raw->present();
    return id;
}

// The map still owns the window, so the pointer holds only until the entry is erased; an unknown
// id gives null.
Gtk::Window* ImageViewer::window(const UUID& id) const {
    auto entry = controllers_.find(id);
    return entry == controllers_.end() ? nullptr : entry->second.get();
}

// Null for an unknown id, and also between a close and the idle callback, when the entry still
// stands but its child has been removed.
ImageViewerContent* ImageViewer::content(const UUID& id) const {
    auto* window = this->window(id);
    return window ? dynamic_cast<ImageViewerContent*>(window->get_child()) : nullptr;
}

}  // namespace quiverleaf
