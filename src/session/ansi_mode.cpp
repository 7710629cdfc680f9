/*
 * Settles the ANSI mode a session starts in, and saves the user's choice. StartAnsiMode begins
 * with classic, lets the file's first line replace it and then the environment variable, both read
 * by ModeNamed; text it cannot use is collected for the message and the start goes on.
 * TrySaveAnsiMode writes ModeName's word, which ModeNamed reads back.
 */
#include "session/ansi_mode.h"

#include <optional>
#include <vector>

#include "platform/dos/dos_system.h"

namespace harbelin {
namespace {

constexpr std::string_view kVariable = "HARBELIN_ANSI";

// "bbs" or "classic" in any letter case, blanks around it allowed.
std::optional<AnsiMode> ModeNamed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "bbs") return AnsiMode::kBbs;
  if (lower == "classic") return AnsiMode::kClassic;
  return std::nullopt;
}

std::string_view ModeName(AnsiMode mode) {
  return mode == AnsiMode::kBbs ? "bbs" : "classic";
}

}  // namespace

AnsiMode StartAnsiMode(std::string* why) {
  AnsiMode mode = AnsiMode::kClassic;
  std::string problem;
  const std::string file = ResolveFileName(kAnsiModeFileName);
  std::vector<std::string> lines;
  // A file that cannot be opened is passed over in silence; one with no lines counts as empty
  // text, which names no mode, and is reported.
  if (CanOpenForReading(file)) {
    if (DosStatus read = ReadTextLines(file, lines, 80); !read.ok()) {
      problem = file + " cannot be read (" + std::string(read.message()) + ")";
    } else if (std::optional<AnsiMode> named = ModeNamed(lines.empty() ? "" : lines[0])) {
      mode = *named;
    } else {
      problem = file + " holds neither bbs nor classic";
    }
  }
  // An empty variable counts as unset.
  if (const std::string variable = GetEnv(kVariable); !variable.empty()) {
    if (std::optional<AnsiMode> named = ModeNamed(variable)) {
      mode = *named;
    } else {
      // The file's problem stays in front, so that both are told in one message, parted by a
      // semicolon.
      problem += (problem.empty() ? "" : "; ") + std::string(kVariable) + "=" + variable +
                 " is neither bbs nor classic";
    }
  }
  *why = problem.empty() ? "" : problem + ": " + std::string(ModeName(mode)) + " ANSI used.";
  return mode;
}

DosStatus TrySaveAnsiMode(AnsiMode mode) {
  const std::string line = std::string(ModeName(mode)) + "\r\n";
  return TryWriteWholeFile(kAnsiModeFileName,
                           {reinterpret_cast<const uint8_t*>(line.data()), line.size()});
}

}  // namespace harbelin
