// A part of a view that is built only once it is needed: at once when the view of its nearest vertical scroller
// shows it, else in a later frame than the one that first lays it out. A report row taller than the view then
// draws its first frame without laying out the text below the view's edge, which took most of that frame; the
// rest comes a frame after. Outside a scroller the part is built as it is mapped.
#pragma once

#include <functional>

#include <gtkmm/widget.h>

#include "Quiverleaf/Views/Foundation/FrameLayoutWork.h"

namespace quiverleaf {

class DeferredPart final : public Gtk::Widget {
public:
    using Build = std::function<Gtk::Widget*()>;

    // The function makes the part's one child, a managed widget, once.
    explicit DeferredPart(Build build);
    ~DeferredPart() override;
    DeferredPart(const DeferredPart&) = delete;
    DeferredPart& operator=(const DeferredPart&) = delete;

    bool isBuilt() const { return child_ != nullptr; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;
    void on_map() override;
    void on_unmap() override;

private:
    void build();
    // Whether the part's top lies above the bottom of its scroller's view. A part above the view is wanted too:
    // built later it would push what the view shows down.
    bool reachedByTheView() const;
    void destroyChild();

    Build build_;
    Gtk::Widget* child_ = nullptr;
    FrameLayoutWork work_{[this] { build(); }};
};

}  // namespace quiverleaf
