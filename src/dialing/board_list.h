// The dialing lists of other programs, as text in and out, without touching a file: a BBS list
// in INI form (one [section] per board) and CSV with the header name,host,port,type,user,password.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/line/dial_target.h"

namespace harbelin {

struct Board {
  std::string name{}, host{}, port{}, user{}, password{};  // port empty: the kind's usual one
  DialKind kind = DialKind::kTelnet;
  bool operator==(const Board&) const = default;
};

// A board of a list with the line it begins on, or a line passed over and why.
struct ListedBoard {
  Board board;
  int line = 0;
};
struct SkippedLine {
  int line = 0;
  std::string why;
};

struct BoardList {
  std::vector<ListedBoard> boards;
  std::vector<SkippedLine> skipped;  // bad lines and boards of a kind not dialled, in order
  std::string error;                 // set when the text is no list at all (a CSV without header)
};

// The kind named by a connection type or a CSV type, in any letter case ("Telnet", "RLogin",
// "SSH", "Raw", "TelnetS" for telnet over TLS).
std::optional<DialKind> DialKindOf(std::string_view name);
std::string_view DialKindName(DialKind kind);

// The INI list: [name] opens a board; ConnectionType, Address, Port, Username and Password (keys
// in any case) describe it, other keys are ignored; lines starting with ';' or '#' are comments.
BoardList ParseIniBoardList(std::string_view text);
// CSV with double-quote quoting (RFC 4180); the first line must be the header.
BoardList ParseCsvBoardList(std::string_view text);
// Either of the two, told by the first line that is neither blank nor a comment: '[' starts
// the INI list.
BoardList ParseBoardList(std::string_view text);

std::string WriteCsvBoardList(const std::vector<Board>& boards);

// The text the built-in modem dials for the board: host[:port], raw:host:port,
// ssh:[user@]host[:port], rlogin:[user@]host[:port] or telnets:host[:port]; the kind's usual port
// is left out.
std::string DialTextOf(const Board& board);
// The board a dialled text names (the inverse of DialTextOf), or nullopt for no such text. A
// telephone number is a telnet board whose host is the number.
std::optional<Board> BoardOfDialText(std::string_view text);

}  // namespace harbelin
