// Opens images in windows of their own: a larger preview of up to 4,096 pixels, the texts that describe the
// image, where it comes from, and "Download Image…", which saves the downloaded bytes unchanged.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/picture.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include "Quiverleaf/Model/Foundation/FileDialogs.h"
#include "Quiverleaf/Model/Images/ImageViewerRequest.h"
#include "Quiverleaf/Model/Foundation/UUID.h"
#include "Quiverleaf/Platform/Images/ImagePreviewLoad.h"

namespace quiverleaf {

// The window's content. Loads when shown; removing it from its window cancels the load.
class ImageViewerContent : public Gtk::Box {
public:
    static constexpr int kMaximumPixelSize = 4096;

    ImageViewerContent(FileDialogs& dialogs, ImageServices& images, ImageViewerRequest request);

    const ImageViewerRequest& request() const { return request_; }
    const std::optional<ImagePreviewPayload>& resource() const { return resource_; }
    bool hasImage() const { return image_ != nullptr; }
    const std::optional<std::string>& error() const { return error_; }
    const std::optional<std::string>& saveError() const { return saveError_; }
    bool downloadEnabled() const { return download_.get_sensitive(); }
    sigc::signal<void()>& signalStateChanged() { return stateChanged_; }
    // Where the focus starts: the first text that does not repeat the window's title.
    Gtk::Widget* firstStop() const { return firstStop_; }

    // Asks for a place and writes the bytes there; a cancelled dialog changes nothing.
    void downloadImage();

protected:
    void on_map() override;
    void on_unmap() override;

private:
    void load();
    void update();

    FileDialogs& dialogs_;
    const ImageViewerRequest request_;
    std::optional<ImagePreviewPayload> resource_;
    Bitmap image_;
    std::optional<std::string> error_;
    std::optional<std::string> saveError_;
    ImagePreviewLoad load_;
    std::shared_ptr<ImageViewerContent*> self_ = std::make_shared<ImageViewerContent*>(this);

    Gtk::Box imageArea_{Gtk::Orientation::VERTICAL};
    Gtk::Picture picture_;
    Gtk::Box progress_{Gtk::Orientation::VERTICAL, 8};
    Gtk::Spinner spinner_;
    Gtk::Label errorLabel_;
    Gtk::Button download_;
    Gtk::Label saveErrorLabel_;
    sigc::signal<void()> stateChanged_;
    Gtk::Widget* firstStop_ = nullptr;
};

class ImageViewer {
public:
    static constexpr int kWidth = 860;
    static constexpr int kHeight = 680;
    static constexpr int kMinimumWidth = 460;
    static constexpr int kMinimumHeight = 360;

    // The dialogs and the image services must outlive the viewer.
    ImageViewer(FileDialogs& dialogs, ImageServices& images);
    ~ImageViewer();
    ImageViewer(const ImageViewer&) = delete;
    ImageViewer& operator=(const ImageViewer&) = delete;

    // A new window each time; it lives until the user closes it. Opened from a widget of an application's window,
    // it is a window of that application too, which the application's shortcuts (Quit among them) reach.
    UUID open(ImageViewerRequest request, Gtk::Widget* opener = nullptr);

    std::size_t windowCount() const { return controllers_.size(); }
    Gtk::Window* window(const UUID& id) const;
    ImageViewerContent* content(const UUID& id) const;
    // What the views that open images here load their own previews through.
    ImageServices& images() const { return images_; }

private:
    FileDialogs& dialogs_;
    ImageServices& images_;
    std::map<UUID, std::unique_ptr<Gtk::Window>> controllers_;
    // Lets a late removal find out that the viewer is gone.
    std::shared_ptr<ImageViewer*> self_ = std::make_shared<ImageViewer*>(this);
};

}  // namespace quiverleaf
