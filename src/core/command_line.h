// The command line, read whole before the program touches anything: the start-up options that
// act once the program runs (/DIAL=, /SCRIPT=, /V), the directory of the files, and the options
// that only print (--help, --version), and --import / --export, which run without the terminal.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harbelin {

enum class StartOption { kNone, kDial, kScript, kScreenLines, kLineSpeed };

// Which start-up option an argument is, told from its upper-cased text: "/V" exactly, or an
// argument beginning with "/DIAL=" or "/SCRIPT=" (whatever follows); or "--line-speed" as it is.
StartOption StartOptionOf(std::string_view arg);

struct CommandLine {
  bool help = false, version = false;
  std::optional<std::string> directory;  // --dir DIR or --dir=DIR
  // --import FILE, --export FILE (one of them at most) and the directory stem of --into NAME.
  std::optional<std::string> import_file, export_file, into;
  std::vector<std::string> start_options;  // as typed, in their order
  // What was not understood, in words ("unknown option: -x"); empty when all was. Only the
  // first such argument is named.
  std::string error;
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);

}  // namespace harbelin
