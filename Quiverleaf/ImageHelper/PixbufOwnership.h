#pragma once

#include <memory>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "Quiverleaf/Platform/Images/Bitmap.h"

namespace quiverleaf {

struct ObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
template <class T>
using GObjectPointer = std::unique_ptr<T, ObjectUnref>;

// A bitmap that owns the pixbuf it is handed.
inline Bitmap adopt(GdkPixbuf* pixbuf) {
    return Bitmap(pixbuf, [](GdkPixbuf* owned) { g_object_unref(owned); });
}

}  // namespace quiverleaf
