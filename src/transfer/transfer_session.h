// What the transfers need of the terminal session, handed to them by the terminal core: the
// file specification shared with the other transfers, the start directory, the call log, the
// text-file sender and the box that reports a failure the user can mend.
#pragma once

#include <string>
#include <string_view>

namespace harbelin {

struct TransferSession {
  std::string& file_name;  // TransferFileName: the specification last entered
  const std::string& start_directory;
  void (*write_log)(std::string_view text);
  bool (*send_text_file)(const std::string& name, bool add_cr);
  void (*show_failure)(std::string_view what, std::string_view why);
};

}  // namespace harbelin
