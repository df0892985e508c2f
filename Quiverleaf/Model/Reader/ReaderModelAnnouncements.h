// How views follow the reader model: one signal per group of fields, so that typing in the find field does not
// redraw the report. Every assignment of a published field announces its group, also of an unchanged value. A new
// page sets many fields at once: inside a batch they are announced together after the last is set, each group
// once, and a view that follows several groups hears one change through signalChanges.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <initializer_list>

#include <sigc++/signal.h>

namespace quiverleaf {

// The groups views follow; each has its own signal.
enum class ReaderModelGroup {
    address,          // address
    report,           // snapshot, parsedDocument, renderCache, reviewIssues, schemaPresentation, reportArrival
    original,         // originalSnapshot
    mode,             // browserMode, javaScriptEnabled
    loading,          // loading, preparingCapture, preparingExport
    error,            // error
    history,          // history
    pane,             // pane
    reportNavigation, // navigation: its request, focus token and scroll target
    selection,        // selection
    inspector,        // inspector
    mainOnly,         // mainOnly
    search,           // search
    finding,          // finding
    promptCopied,     // promptCopied
    focus,            // addressFocusToken, findFocusToken
    browser,          // any change of the browser controller, forwarded
};

class ReaderModelAnnouncements {
public:
    using Group = ReaderModelGroup;
    static constexpr std::size_t kGroupCount = static_cast<std::size_t>(Group::browser) + 1;
    using Changed = sigc::signal<void()>;
    using Groups = std::bitset<kGroupCount>;
    using ChangedGroups = sigc::signal<void(const Groups&)>;

    static Groups groups(std::initializer_list<Group> list) {
        Groups result;
        for (auto group : list) result.set(static_cast<std::size_t>(group));
        return result;
    }

    Changed& signal(Group group) { return signals_[static_cast<std::size_t>(group)]; }
    // Every announcement, once per change: one group, or all the groups of a batch, after the groups' own signals.
    ChangedGroups& signalChanges() { return changes_; }

    // Now, or at the end of the batch under way.
    void announce(Group group);

    // Holds announcements back until its end, then makes each group's once.
    class Batch {
    public:
        explicit Batch(ReaderModelAnnouncements& announcements) : announcements_(announcements) {
            ++announcements_.batchDepth_;
        }
        ~Batch() { announcements_.endBatch(); }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        ReaderModelAnnouncements& announcements_;
    };

private:
    void endBatch();

    std::array<Changed, kGroupCount> signals_;
    ChangedGroups changes_;
    int batchDepth_ = 0;
    Groups pendingGroups_;
};

// What a view that follows some of the model's groups needs of it: their signals.
class ReaderModelSignals {
public:
    virtual ~ReaderModelSignals() = default;
    virtual ReaderModelAnnouncements::Changed& signal(ReaderModelGroup group) = 0;
};

} // namespace quiverleaf
