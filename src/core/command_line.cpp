#include "core/command_line.h"

#include "ui/text_helpers.h"

namespace harbelin {

StartOption StartOptionOf(std::string_view arg) {
  const std::string upper = UpperStr(arg);
  if (upper == "/V") return StartOption::kScreenLines;
  if (upper.starts_with("/DIAL=")) return StartOption::kDial;
  if (upper.starts_with("/SCRIPT=")) return StartOption::kScript;
  return StartOption::kNone;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  constexpr std::string_view kDir = "--dir", kDirIs = "--dir=";
  CommandLine line;
  for (size_t i = 0; i < args.size() && line.error.empty(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (arg == kDir || arg.starts_with(kDirIs)) {
      std::string named =
          arg == kDir ? (i + 1 < args.size() ? args[++i] : "") : arg.substr(kDirIs.size());
      if (named.empty()) {
        line.error = "--dir needs a directory";
      } else {
        line.directory = std::move(named);
      }
    } else if (StartOptionOf(arg) != StartOption::kNone) {
      line.start_options.push_back(arg);
    } else if (arg.starts_with('-') || arg.starts_with('/')) {
      line.error = "unknown option: " + arg;
    } else {
      line.error = "unexpected argument: " + arg;
    }
  }
  return line;
}

}  // namespace harbelin
