// Harbelin: a full-screen communications program for calling bulletin-board systems.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "core/command_line.h"
#include "core/data_directory.h"
#include "core/startup.h"
#include "dialing/board_import.h"
#include "platform/console/terminal_console.h"
#include "ui/text_helpers.h"

namespace {

// Goes to stderr after a command-line error and to stdout at the head of --help, so its forms have
// to keep step with ParseCommandLine.
constexpr const char* kUsage =
    "Usage: harbelin [--dir DIR] [--line-speed] [/DIAL=n] [/SCRIPT=name] [/V]\n"
    "       harbelin [--dir DIR] --import FILE | --export FILE [--into NAME]\n"
    "       harbelin --help | --version\n";

// Printed straight after kUsage, hence the blank line it opens with. Nothing ties this text to the
// parser, so a changed option has to be changed here by hand.
constexpr const char* kHelp =
    "\n"
    "A full-screen terminal for calling bulletin boards (BBSes) through a modem.\n"
    "\n"
    "Options (the /options in any letter case, acted on in their order):\n"
    "  /DIAL=n           dial entry n of the dialing directory at start\n"
    "  /SCRIPT=name      run the script name.SCR after start\n"
    "  /V                start in 50-line mode\n"
    "  --line-speed      show what boards send no faster than the line's speed\n"
    "                    (F9 switches it)\n"
    "  --dir DIR         keep the files in DIR, which must exist\n"
    "  --import FILE     append the boards of FILE (a BBS list in INI form or CSV)\n"
    "                    to the dialing directory, print what was done and exit\n"
    "  --export FILE     write the dialing directory to FILE as CSV and exit\n"
    "  --into NAME       import into or export from NAME.DIR (then NAME2.DIR, ...)\n"
    "                    instead of the directory of the configuration\n"
    "  -h, --help        show this text and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Its files (harbelin.cnf, harbelin.dir, harbelin.mac, harbelin.log, ...) live in\n"
    "the directory it is started from. Started from the home directory, where no\n"
    "harbelin.cnf is, it keeps them in $XDG_DATA_HOME/harbelin (by default\n"
    "~/.local/share/harbelin), made on the first start. --dir or HARBELIN_DIR names\n"
    "the directory outright.\n"
    "\n"
    "Environment:\n"
    "  HARBELIN_COM1..4  the port: modem, DEVICE[,noflow], tcp:HOST:PORT,\n"
    "                    ip232:HOST:PORT or none\n"
    "  HARBELIN_DIR      the directory of the files, unless --dir names one\n"
    "  HARBELIN_ANSI     bbs or classic: the rendering to start in (F8 switches it)\n"
    "  HARBELIN_PRINTER  the printer: a file to append to, or |command\n"
    "  HARBELIN_LINE_SPEED  on: start with line speed emulation (as --line-speed)\n"
    "  COMSPEC, SHELL    the command interpreter, in this order; else /bin/sh\n"
    "  VISUAL, EDITOR    the editor of Alt-U while setup names none; else vi\n"
    "  HOME              the home directory (see above); SSH calls use its .ssh\n"
    "  SSH_AUTH_SOCK     the ssh-agent whose keys SSH calls try first\n"
    "  XDG_DATA_HOME     where the files go when started from home; ~/.local/share\n"
    "  TERM              the terminal\n"
    "  LANG, LC_ALL      the locale; a UTF-8 one shows every character\n"
    "\n"
    "A port that is modem (or unset) is the built-in modem: ATDT host[:port] dials\n"
    "telnet. A DEVICE such as /dev/ttyUSB0 has RTS/CTS flow control; ',noflow' turns\n"
    "it off. tcp:HOST:PORT is a raw TCP line; ip232:HOST:PORT a modem emulator\n"
    "(tcpser) with DTR and carrier carried in-band; none is no port.\n";

// --import and --export, in the directory of the files; the file named is taken from where the
// program was started.
int RunListCommand(const harbelin::CommandLine& line, const harbelin::DataDirectory& directory) {
  std::error_code failed;
  // Made absolute before EnterDataDirectory changes the current directory: started in /tmp with
  // --dir /data, "list.csv" still means /tmp/list.csv. The caller comes here only when one of the
  // two options is set, so the export name can be read without a test when there is no import
  // name.
  const std::string file =
      std::filesystem::absolute(line.import_file ? *line.import_file : *line.export_file, failed);
  std::string stem = line.into.value_or("");
  // A ".DIR" ending in any letter case is dropped, so "boards.dir" (10 characters) becomes
  // "boards" (6). A bare ".dir" is not longer than 4 and goes to the check below uncut, instead of
  // becoming an empty stem.
  if (stem.size() > 4 && harbelin::UpperStr(stem.substr(stem.size() - 4)) == ".DIR") {
    stem.resize(stem.size() - 4);
  }
  // Tests the option and not the stem, because an empty stem is normal when --into was not given.
  // Refusing here, before the directory is entered, means a bad name creates nothing.
  if (line.into && !harbelin::IsDirectoryStem(stem)) {
    std::fprintf(stderr, "harbelin: --into names a directory file here, not %s\n",
                 line.into->c_str());
    return 2;
  }
  if (const std::string why = harbelin::EnterDataDirectory(directory); !why.empty()) {
    std::fprintf(stderr, "harbelin: %s\n", why.c_str());
    return 1;
  }
  // Without --into the stem is still empty at this point. The default is asked for after the
  // change of directory, when the current directory is the one that holds the program's files.
  if (stem.empty()) stem = harbelin::DirectoryStemInUse();
  return line.import_file ? harbelin::ImportBoards(file, stem, stdout, stderr)
                          : harbelin::ExportBoards(file, stem, stdout, stderr);
}

}  // namespace

// Ends with 2 for a command line it cannot accept, 1 when the directory or the terminal fails, and
// otherwise with the result of the import, the export or the session. The steps run from harmless
// to lasting: parse, choose a directory without writing, open the terminal, and only then make and
// enter the directory.
int main(int argc, char** argv) {
  // The two pointers are the ends of a range that is copied into strings, beginning after argv[0],
  // the program's own name.
  const harbelin::CommandLine line = harbelin::ParseCommandLine({argv + 1, argv + argc});
  // Nothing is touched for a command line that is not understood: no file, no terminal.
  if (!line.error.empty()) {
    std::fprintf(stderr, "harbelin: %s\n%sRun 'harbelin --help' for more.\n", line.error.c_str(),
                 kUsage);
    return 2;
  }
  // Answered before a directory is chosen, so --help works even when --dir names one that cannot
  // be used. It also wins over --version when both are given.
  if (line.help) {
    std::fputs(kUsage, stdout);
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (line.version) {
    std::puts("Harbelin v1.72");
    return 0;
  }
  const harbelin::DataDirectory directory = harbelin::ChooseDataDirectory(line.directory);
  if (!directory.error.empty()) {
    std::fprintf(stderr, "harbelin: %s\n", directory.error.c_str());
    return 1;
  }
  // Branches off before the console is constructed, so lists can be imported and exported from a
  // script without a terminal.
  if (line.import_file || line.export_file) return RunListCommand(line, directory);
  // The optional lets the console be constructed inside the try block and still live until main
  // returns.
  std::optional<harbelin::TerminalConsole> opened;
  try {
    opened.emplace();
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "harbelin: %s\n", error.what());
    return 1;
  }
  harbelin::TerminalConsole& console = *opened;
  // Made only once the terminal is known to be there, so that a start that cannot go on leaves
  // nothing behind.
  if (const std::string why = harbelin::EnterDataDirectory(directory); !why.empty()) {
    // Closed before the message is printed, so that the text does not go out while the console
    // still holds the terminal.
    console.Close();
    std::fprintf(stderr, "harbelin: %s\n", why.c_str());
    return 1;
  }
  // Has to come before RunHarbelin, whose code reaches the console through this setting.
  harbelin::SetConsole(&console);
  int code = harbelin::RunHarbelin(line.start_options);
  // The epilogue is printed only after this, on stderr, for the same reason as the failure message
  // above.
  console.Close();
  for (const std::string& said : harbelin::Epilogue()) std::fprintf(stderr, "%s\n", said.c_str());
  // Cleared while the console object still exists, since it is destroyed when main returns.
  harbelin::SetConsole(nullptr);
  return code;
}
