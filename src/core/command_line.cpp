/*
 * Sorts the arguments into a CommandLine in one pass from left to right that stops at the first
 * error, then checks which options may stand together. Options with a value can use up the
 * following argument, so the loop index also moves inside ValueOption. Start-up options are only
 * recognised and stored here; acting on them is left to the caller.
 */
#include "core/command_line.h"

#include "ui/text_helpers.h"

namespace harbelin {

StartOption StartOptionOf(std::string_view arg) {
  // Compared before the upper-casing, so this one must match exactly, while "/dial=3" becomes
  // "/DIAL=3" and is taken.
  if (arg == "--line-speed") return StartOption::kLineSpeed;
  const std::string upper = UpperStr(arg);
  if (upper == "/V") return StartOption::kScreenLines;
  if (upper.starts_with("/DIAL=")) return StartOption::kDial;
  if (upper.starts_with("/SCRIPT=")) return StartOption::kScript;
  return StartOption::kNone;
}

namespace {

// An option with a value, "--name VALUE" or "--name=VALUE": true when args[i] is one, with the
// value in *value (i moves past it) or, when it has none, the error "--name needs a what".
bool ValueOption(const std::vector<std::string>& args, size_t& i, std::string_view name,
                 std::string_view what, std::optional<std::string>& value, std::string& error) {
  const std::string& arg = args[i];
  // The character after the name must be '=', so "--directory" does not pass for "--dir".
  const bool joined = arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=';
  if (arg != name && !joined) return false;
  // The next argument becomes the value whatever it looks like. With none left, or for "--dir=",
  // named stays empty and the error is set.
  std::string named = joined ? arg.substr(name.size() + 1) : (i + 1 < args.size() ? args[++i] : "");
  if (named.empty()) {
    error = std::string(name) + " needs " + std::string(what);
  } else {
    value = std::move(named);
  }
  // True even after an error: the argument was recognised, so the caller must not try it as
  // another option.
  return true;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (size_t i = 0; i < args.size() && line.error.empty(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      line.help = true;
    } else if (arg == "--version") {
      line.version = true;
    } else if (ValueOption(args, i, "--dir", "a directory", line.directory, line.error) ||
               ValueOption(args, i, "--import", "a file", line.import_file, line.error) ||
               ValueOption(args, i, "--export", "a file", line.export_file, line.error) ||
               ValueOption(args, i, "--into", "a directory name", line.into, line.error)) {
      // taken with its value, or named in line.error
    } else if (StartOptionOf(arg) != StartOption::kNone) {
      line.start_options.push_back(arg);
    } else if (arg.starts_with('-') || arg.starts_with('/')) {
      line.error = "unknown option: " + arg;
    } else {
      line.error = "unexpected argument: " + arg;
    }
  }
  // The combination checks below assign to error, so they must not run over one found in the loop.
  if (!line.error.empty()) return line;
  if (line.import_file && line.export_file) {
    line.error = "--import and --export cannot be given together";
  } else if (line.into && !line.import_file && !line.export_file) {
    line.error = "--into goes with --import or --export";
  } else if ((line.import_file || line.export_file) && !line.start_options.empty()) {
    line.error = "--import and --export take no start-up option: " + line.start_options.front();
  }
  return line;
}

}  // namespace harbelin
