// How the feature folders reach each other: a folder that offers a service fills its slot when
// the program starts, and another calls it through here, so that neither includes the other.
// Every slot is empty until set; a caller checks it first and does without when it is empty.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace harbelin {

struct SessionHooks {
  // Filled by script/: starts the script of this stem (".SCR" appended), as a board's script
  // once a call made from the directory screen is connected (dialing/ calls it).
  std::function<void(const std::string& script_name)> StartScript;
  // Filled by dialing/: dials the dialing directory's entry of this number (1 to 100; another
  // number is reported in a box) through the redialer; true when the call was connected (a
  // script's #DIAL calls it).
  std::function<bool(int entry_number)> DialDirectoryEntry;
  // Filled by core/: takes bytes that came from the line, ahead of what the receive ring holds,
  // as the terminal's receive step takes the ring's (screen, printer, capture, RecentText and
  // the download triggers); transfer/ gives it what a transfer program left unread.
  std::function<void(std::string_view bytes)> ShowReceived;
};
extern SessionHooks Hooks;

}  // namespace harbelin
