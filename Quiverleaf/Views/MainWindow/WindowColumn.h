// The main window's column beside the sidebar, laid out by one widget: bars above, the page shown (one of several,
// as a stack shows one) with the parts of that page beside it, bars below, and a part beneath the page that is
// mapped yet covered. A screen reader walks every container between a focused row and the window on each move,
// so what boxes in boxes, an overlay and a stack did in five levels is done here in one.
#pragma once

#include <span>
#include <string>
#include <vector>

#include <gtkmm/widget.h>

namespace quiverleaf {

namespace ColumnShares {

struct Request {
    int minimum = 0;
    int natural = 0;
    bool expands = false;
};

// How parts in a line share `available` along it, as a box shares it: each its minimum, then each toward its
// natural size, smallest gaps first, then what is left in equal parts to those that expand.
std::vector<int> share(std::span<const Request> parts, int available);

} // namespace ColumnShares

class WindowColumn : public Gtk::Widget {
public:
    WindowColumn();
    ~WindowColumn() override;
    WindowColumn(const WindowColumn&) = delete;
    WindowColumn& operator=(const WindowColumn&) = delete;

    // Each in order, from the top.
    void addAbove(Gtk::Widget& bar);
    void addBelow(Gtk::Widget& bar);
    // The pages are sized as the largest of them, as a stack's are; the first one added shows until another does.
    void addPage(Gtk::Widget& page, const std::string& name);
    void showPage(const std::string& name);
    std::string shownPageName() const;
    Gtk::Widget* shownPage() const;
    // Whether the widget is a page or within one.
    bool inPage(const Gtk::Widget& widget) const;
    // Right of the page named, each while it is visible, in a row with the page as in a box.
    void addBeside(const std::string& pageName, Gtk::Widget& part);
    // Under the pages' top corner, at the size its alignment gives it, drawn before the pages.
    void setBeneath(Gtk::Widget& part);

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override;
    void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                       int& naturalBaseline) const override;
    void size_allocate_vfunc(int width, int height, int baseline) override;

private:
    struct Page {
        Gtk::Widget* widget;
        std::string name;
        std::vector<Gtk::Widget*> beside;
    };
    enum class Slot { above, beneath, pages, beside, below };

    void place(Gtk::Widget& widget, Slot slot);
    std::vector<Gtk::Widget*> inSlot(Slot slot) const;
    void setPageVisible(const Page& page, bool visible);
    // A page's row: the page and the parts beside it that are visible, and each one's share of `width`.
    static std::vector<Gtk::Widget*> rowOf(const Page& page);
    static std::vector<int> rowWidths(const Page& page, int width);
    static void measureRow(const Page& page, Gtk::Orientation orientation, int forSize, int& minimum, int& natural);
    // The pages measured together, each as large as the largest, with the part beneath them.
    void measurePages(Gtk::Orientation orientation, int forSize, int& minimum, int& natural) const;

    std::vector<Gtk::Widget*> above_;
    std::vector<Gtk::Widget*> below_;
    std::vector<Page> pages_;
    Gtk::Widget* beneath_ = nullptr;
    std::size_t shown_ = 0;
};

} // namespace quiverleaf
