// The paddings, tints and highlights a view draws that GTK's theme has no class for.
#pragma once

namespace quiverleaf {

// Adds the view's style sheet to the default display, once however often it is asked.
void addStyleSheet(const char* css);

} // namespace quiverleaf
