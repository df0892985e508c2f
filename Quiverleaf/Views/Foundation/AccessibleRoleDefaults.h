// How the toolkit's own widgets read when no call of ours names them.
#pragma once

namespace quiverleaf::Accessibility {

// GTK reads a widget that has neither a role nor a name of its own by its type's name ("gtkmm__GtkWidget",
// "GtkRange"): our containers that only lay their children out, and the parts GTK builds inside its own widgets
// (a scroll bar's trough, a check box's indicator, a divider's handle), where no call of ours reaches before GTK
// settles how they read. From here on every such widget of the toolkit reads as a plain group as it is realised,
// keeping any name it has, and so does a box no one named (GTK 4.8 makes every box a group); a scroll bar that no one named reads its direction; and a menu the toolkit opens by
// itself (a text field's) reads the name of what opened it. Once, before the first window.
void installRoleDefaults();

}  // namespace quiverleaf::Accessibility
