// Harbelin: a full-screen communications program for calling bulletin-board systems.
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/startup.h"
#include "platform/console/terminal_console.h"

namespace {

// Printed by main before a console is opened, so it goes out as ordinary text.
constexpr const char* kUsage =
    "Usage: harbelin [/DIAL=n] [/SCRIPT=name] [/V]\n"
    "\n"
    "A full-screen terminal for calling bulletin-board systems through a Hayes modem.\n"
    "It keeps its files (harbelin.cnf, harbelin.mac, harbelin.exp, harbelin.dir,\n"
    "harbelin.log, harbelin.hlp, harbelin.ans) in the current directory.\n"
    "\n"
    "  /DIAL=n        dial entry n of the dialing directory at start\n"
    "  /SCRIPT=name   run the script name.SCR after start\n"
    "  /V             start in 50-line mode\n"
    "  --help         show this text and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Environment: HARBELIN_COM1..HARBELIN_COM4 choose what stands behind each port:\n"
    "unset or 'modem' the built-in modem (ATDT host[:port] dials telnet), a device\n"
    "path such as /dev/ttyUSB0, 'tcp:HOST:PORT' for a raw TCP line, or 'none'.\n"
    "A device uses RTS/CTS flow control; add ',noflow' (/dev/ttyS0,noflow) for a\n"
    "cable without those wires.\n"
    "HARBELIN_PRINTER names the printer (a file, or '|command'); COMSPEC or SHELL\n"
    "the command interpreter. HARBELIN_ANSI=bbs or classic starts in that rendering\n"
    "(F8 switches it).\n";

}  // namespace

// Returns 0 after help or version, 1 when the console cannot be opened, and otherwise the code
// from RunHarbelin.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // The whole list is searched before the terminal is touched, so these options work in any
  // position, and the first one found wins.
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::puts("Harbelin v1.72");
      return 0;
    }
  }
  // The optional lets construction happen inside the try block while the console lives on until
  // main returns.
  std::optional<harbelin::TerminalConsole> opened;
  try {
    opened.emplace();
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "harbelin: %s\n", error.what());
    return 1;
  }
  harbelin::TerminalConsole& console = *opened;
  // Set before the program runs, so that code using the shared console finds one.
  harbelin::SetConsole(&console);
  int code = harbelin::RunHarbelin(args);
  // Closed before the closing lines are printed, so that they go to stderr after the full-screen
  // console is done.
  console.Close();
  for (const std::string& line : harbelin::Epilogue()) std::fprintf(stderr, "%s\n", line.c_str());
  // Clears the shared pointer before the console it points to is destroyed at the return.
  harbelin::SetConsole(nullptr);
  return code;
}
