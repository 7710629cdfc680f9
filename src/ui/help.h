// The quick-reference window of the key commands and the viewer of the help file's numbered
// sections, and the help file that the program carries for a directory that has none.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace harbelin {

inline constexpr std::string_view kHelpFileName = "harbelin.hlp";

// Shows the key reference over the screen; every extended key pressed there shows the help
// section of its scan code, the first ordinary key (consumed) closes the window.
void QuickHelp();

// Shows help section `section` (the lines after "##<section>" up to the next "##" line, at most
// three) in a box until a key is pressed. A file without the section shows nothing; a missing
// or unreadable help file is reported in a box that waits for a key. Returns with
// ExplodeDelay 0 and the screen as it was.
void HelpViewer(uint8_t section);

// The help file built into the program (CP437 text with CR LF line ends).
std::string_view BuiltInHelpText();

// Writes the built-in help file into the current directory when no file of that name (in any
// letter case) is there. Returns false, with *why saying why in words for the user, only when
// it was missing and could not be written; an existing file is never touched.
bool EnsureHelpFile(std::string* why);

}  // namespace harbelin
