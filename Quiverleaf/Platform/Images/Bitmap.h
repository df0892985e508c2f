// A drawn image as the helper hands it over: non-premultiplied RGB(A), 8 bits per sample.
#pragma once

#include <memory>

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace quiverleaf {

using Bitmap = std::shared_ptr<GdkPixbuf>;

}  // namespace quiverleaf
