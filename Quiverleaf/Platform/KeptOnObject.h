// State this program keeps on a toolkit object it does not own (a widget, a window, an icon theme): typed, under one
// key, made on first use and freed with the object. The one way the platform and the views attach state to such
// objects.
#pragma once

#include <memory>
#include <utility>

#include <glib-object.h>
#include <glibmm/object.h>

namespace quiverleaf {

template <typename T>
class KeptOnObject {
public:
    explicit constexpr KeptOnObject(const char* key) : key_(key) {}

    // Null when none is kept.
    T* find(const GObject* object) const {
        return static_cast<T*>(g_object_get_data(const_cast<GObject*>(object), key_));
    }
    T* find(const Glib::ObjectBase& object) const { return find(gobjectOf(object)); }

    // What is kept, made from the arguments when none is.
    template <typename... Arguments>
    T& ensure(GObject* object, Arguments&&... arguments) const {
        if (auto* kept = find(object)) return *kept;
        return set(object, std::make_unique<T>(std::forward<Arguments>(arguments)...));
    }
    template <typename... Arguments>
    T& ensure(Glib::ObjectBase& object, Arguments&&... arguments) const {
        return ensure(gobjectOf(object), std::forward<Arguments>(arguments)...);
    }

    // Replaces what is kept.
    T& set(GObject* object, std::unique_ptr<T> value) const {
        auto* kept = value.release();
        g_object_set_data_full(object, key_, kept, [](gpointer data) { delete static_cast<T*>(data); });
        return *kept;
    }
    T& set(Glib::ObjectBase& object, T value) const {
        return set(gobjectOf(object), std::make_unique<T>(std::move(value)));
    }

    void clear(GObject* object) const { g_object_set_data(object, key_, nullptr); }
    void clear(Glib::ObjectBase& object) const { clear(gobjectOf(object)); }

private:
    static GObject* gobjectOf(const Glib::ObjectBase& object) { return const_cast<GObject*>(object.gobj()); }

    const char* key_;
};

}  // namespace quiverleaf
