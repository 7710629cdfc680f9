/*
 * Turns list text into Board records and back, and a Board into dial text and back. Each parser
 * gathers one board at a time and passes it to Take, which stores it or records why it was passed
 * over, so one bad board does not stop the rest. Take's check relies on DialTextOf and
 * BoardOfDialText, so a stored board is one whose dial text leads back to the same host.
 */
#include "dialing/board_list.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "platform/line/dial_target.h"
#include "platform/text_lines.h"

namespace harbelin {
namespace {

// DialKindOf compares lower-cased input with these names, so they must stay in lower case;
// DialKindName writes the same names to CSV.
constexpr std::array<std::pair<DialKind, std::string_view>, 5> kKinds = {{
    {DialKind::kTelnet, "telnet"},
    {DialKind::kTelnets, "telnets"},
    {DialKind::kRlogin, "rlogin"},
    {DialKind::kSsh, "ssh"},
    {DialKind::kRaw, "raw"},
}};
constexpr std::string_view kCsvHeader = "name,host,port,type,user,password";

// The port a board of the kind is called on when none is given; a raw board has none.
std::string UsualPort(DialKind kind) {
  return kind == DialKind::kRaw ? "" : DefaultPort(kind);
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Why the board cannot be dialled, or "" when it can.
std::string Fault(const Board& board) {
  if (board.host.empty()) return "no address";
  if (board.kind == DialKind::kRaw && board.port.empty()) return "a raw board needs a port";
  // The board is written as dial text and parsed again: a host whose characters would be taken for
  // another part of the text comes back different, or not at all, and is refused.
  const std::optional<Board> back = BoardOfDialText(DialTextOf(board));
  if (!back || back->host != board.host) return "not an address and port: " + board.host;
  return "";
}

// Adds the board, or the reason it is passed over.
void Take(BoardList& list, Board board, int line) {
  if (std::string why = Fault(board); !why.empty()) {
    list.skipped.push_back({line, board.name + ": " + why});
    return;
  }
  // Storing the usual port as empty makes a board listed with it equal to one listed without it.
  if (board.port == UsualPort(board.kind)) board.port.clear();
  list.boards.push_back({std::move(board), line});
}

// These are the characters ParseCsvBoardList does not take as plain text outside quotes; the two
// must change together, or a written list would not read back the same.
bool NeedsQuotes(std::string_view field) {
  return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

}  // namespace

std::optional<DialKind> DialKindOf(std::string_view name) {
  const std::string lower = Lower(Trim(name));
  for (const auto& [kind, text] : kKinds) {
    if (lower == text) return kind;
  }
  return std::nullopt;
}

std::string_view DialKindName(DialKind kind) {
  for (const auto& [each, text] : kKinds) {
    if (each == kind) return text;
  }
  return "telnet";
}

BoardList ParseIniBoardList(std::string_view text) {
  BoardList list;
  std::optional<ListedBoard> open;
  std::string kind_named;  // the connection type as written, when it is none dialled
  // Finishes the open board, if there is one. It runs at each new [name] and once after the last
  // line, since nothing else marks a board's end; clearing kind_named keeps one board's undialled
  // type from rejecting the next.
  const auto close = [&] {
    if (!open) return;
    if (kind_named.empty()) {
      Take(list, std::move(open->board), open->line);
    } else {
      list.skipped.push_back(
          {open->line, open->board.name + ": connection type " + kind_named + " is not dialled"});
    }
    open.reset();
    kind_named.clear();
  };
  int number = -1;
  std::string_view raw;
  for (TextLines lines(text); lines.Next(raw);) {
    ++number;
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    // Needing both brackets means at least two characters, so size() - 2 cannot wrap; [] opens a
    // board with an empty name.
    if (line.front() == '[' && line.back() == ']') {
      close();
      open = ListedBoard{{.name = std::string(Trim(line.substr(1, line.size() - 2)))}, number + 1};
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos || !open) {
      list.skipped.push_back(
          {number + 1, open ? "neither [board] nor key=value" : "before any [board]"});
      continue;
    }
    // The first '=' divides, so password=a=b gives the value a=b.
    const std::string key = Lower(Trim(line.substr(0, equals)));
    const std::string value(Trim(line.substr(equals + 1)));
    Board& board = open->board;
    if (key == "connectiontype") {
      if (const std::optional<DialKind> kind = DialKindOf(value)) {
        board.kind = *kind;
      } else {
        kind_named = value;
      }
    } else if (key == "address") {
      board.host = value;
    } else if (key == "port") {
      board.port = value;
    } else if (key == "username") {
      board.user = value;
    } else if (key == "password") {
      board.password = value;
    }
  }
  close();
  return list;
}

BoardList ParseCsvBoardList(std::string_view text) {
  BoardList list;
  // Records of fields; a quoted field may hold commas, doubled quotes and line ends.
  std::vector<std::string> fields(1);
  bool quoted = false, header = true;
  int line = 1, record_line = 1;
  // The header is tested before blankness, so a blank first line is an error, while later blank
  // lines are dropped without a report.
  const auto end_record = [&] {
    const bool blank = fields.size() == 1 && Trim(fields[0]).empty();
    if (header) {
      std::string joined;
      for (const std::string& field : fields)
        joined += (joined.empty() ? "" : ",") + Lower(Trim(field));
      if (joined != kCsvHeader) list.error = "the first line is not " + std::string(kCsvHeader);
      header = false;
    } else if (!blank) {
      const std::optional<DialKind> kind =
          fields.size() == 6 ? DialKindOf(fields[3]) : std::nullopt;
      if (fields.size() != 6) {
        list.skipped.push_back({record_line, std::to_string(fields.size()) + " fields, not 6"});
      } else if (!kind) {
        list.skipped.push_back({record_line, "type " + fields[3] + " is not dialled"});
      } else {
        // The password alone is not trimmed, as blanks at its ends would be lost.
        Take(list,
             {.name = std::string(Trim(fields[0])),
              .host = std::string(Trim(fields[1])),
              .port = std::string(Trim(fields[2])),
              .user = std::string(Trim(fields[4])),
              .password = fields[5],
              .kind = *kind},
             record_line);
      }
    }
    fields.assign(1, "");
    record_line = line;
  };
  for (size_t i = 0; i < text.size() && list.error.empty(); ++i) {
    const char c = text[i];
    if (c == '\n') ++line;
    if (quoted) {
      // Two quotes inside a quoted field stand for one, and the second is jumped over: "a""b"
      // gives a"b.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c == '\n') {
      end_record();
    } else if (c != '\r') {
      fields.back() += c;
    }
  }
  // Catches a last record without a line end. After a final newline one empty field remains and
  // nothing is added, but empty text still has header set and must pass through end_record to get
  // its error.
  if (list.error.empty() && (fields.size() > 1 || !fields[0].empty() || header)) end_record();
  return list;
}

BoardList ParseBoardList(std::string_view text) {
  std::string_view raw;
  for (TextLines lines(text); lines.Next(raw);) {
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    // The whole text is handed on, not the rest, so that line numbers count from the top.
    if (line.front() == '[') return ParseIniBoardList(text);
    break;
  }
  return ParseCsvBoardList(text);
}

std::string WriteCsvBoardList(const std::vector<Board>& boards) {
  std::string out = std::string(kCsvHeader) + "\n";
  for (const Board& board : boards) {
    const std::array<std::string_view, 6> fields = {
        board.name, board.host, board.port, DialKindName(board.kind), board.user, board.password};
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) out += ',';
      if (!NeedsQuotes(fields[i])) {
        out += fields[i];
        continue;
      }
      out += '"';
      for (const char c : fields[i]) out += c == '"' ? std::string("\"\"") : std::string(1, c);
      out += '"';
    }
    out += '\n';
  }
  return out;
}

std::string DialTextOf(const Board& board) {
  // A colon in the host is taken as a sign of an IPv6 address, and the brackets keep its colons
  // apart from the port's: ::1 with port 2323 becomes [::1]:2323.
  const bool v6 = board.host.find(':') != std::string::npos;
  const std::string host = v6 ? "[" + board.host + "]" : board.host;
  const std::string port = board.port.empty() ? "" : ":" + board.port;
  const std::string user = board.user.empty() ? "" : board.user + "@";
  switch (board.kind) {
    case DialKind::kTelnet:
      // A bracketed telnet address without a port gets :23 spelled out: ::1 becomes [::1]:23.
      return v6 && port.empty() ? host + ":23" : host + port;
    case DialKind::kRaw:
      return "raw:" + host + port;
    case DialKind::kSsh:
      return "ssh:" + user + host + port;
    case DialKind::kRlogin:
      return "rlogin:" + user + host + port;
    case DialKind::kTelnets:
      return "telnets:" + host + port;
  }
  return host + port;
}

std::optional<Board> BoardOfDialText(std::string_view text) {
  if (IsPhoneNumber(text)) return Board{.host = std::string(text)};
  const std::optional<DialTarget> parsed = ParseDialTarget(text);
  if (!parsed) return std::nullopt;
  Board board;
  board.kind = parsed->kind;
  board.host = parsed->host;
  board.user = parsed->user;
  // Drops the usual port as Take does; name and password stay empty, since dial text carries
  // neither.
  if (parsed->port != UsualPort(board.kind)) board.port = parsed->port;
  return board;
}

}  // namespace harbelin
