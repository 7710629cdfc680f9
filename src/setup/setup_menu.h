// The setup program: a full-screen menu over a summary of the main settings, leading to the
// sub-screens that edit Config() in place, and the question whether to save on leaving.
#pragma once

namespace harbelin {

// The whole setup program, over a cleared screen that it gives back as it was. On leaving
// (eXit or Esc) it asks "Save these changes? (Y/n) "; any key but N writes Config() to
// "harbelin.cnf", and a file that cannot be written is reported in a box. The settings in
// memory stay as edited either way. When the status line was switched on or off, the terminal
// window gives its last row to the status line or takes it back.
void SetupMenu();

// The summary lines, white on cyan, inside the full-screen window that SetupMenu opens.
void SettingsSummary();

}  // namespace harbelin
