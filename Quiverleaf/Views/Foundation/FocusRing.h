// The focus ring stays while the keyboard is in use. GTK 4.8 hides it three seconds after the last key press,
// though the control keeps the focus: a reader who pressed Enter on a button, or waited for a report to load,
// then no longer sees where the keys act. After a click the ring goes as GTK lets it go.
#pragma once

namespace quiverleaf::FocusRing {

// Every window realised from here on keeps its focus ring while the keyboard was used last. Once, before the
// first window.
void keepWhileTyping();

}  // namespace quiverleaf::FocusRing
