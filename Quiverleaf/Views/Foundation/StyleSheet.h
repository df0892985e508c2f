// The application's one style sheet: the paddings, tints and highlights its views draw that GTK's theme has no
// class for. It lives in the application's resources.
#pragma once

namespace quiverleaf {

// Adds the style sheet to the default display, with the toolkit settings the views assume. Once, at start-up,
// after GTK opened the display and before the first window.
void installStyleSheet();

} // namespace quiverleaf
