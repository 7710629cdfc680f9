/*
 * Gives each distinct pair of colours and attribute a small number that cells carry instead of the
 * colours. InkNumber looks a pair up by its packed key and adds it if new, first rebuilding a full
 * table from the screen; InkOf goes back from a cell to its pair. Both work on the one table in
 * TheTable.
 */
#include "platform/console/ink_table.h"

#include <unordered_map>
#include <vector>

namespace harbelin {
namespace {

// Packs without overlap: the attribute in bits 0-7, the background in 8-32, the foreground in
// 33-57. The 25th bit of a colour tells black from a colour that is off.
uint64_t Key(const Ink& ink) {
  auto colour = [](TrueColour c) {
    return c.on ? (uint64_t{1} << 24 | uint64_t{c.red} << 16 | uint64_t{c.green} << 8 | c.blue) : 0;
  };
  return colour(ink.fg) << 33 | colour(ink.bg) << 8 | ink.attr;
}

// Number n is inks[n - 1].
struct Table {
  std::vector<Ink> inks;
  std::unordered_map<uint64_t, uint16_t> numbers;

  uint16_t Add(const Ink& ink) {
    // Numbers start at 1, since 0 in a cell means no pair; a pair already present keeps its
    // number.
    const auto [at, added] = numbers.try_emplace(Key(ink), static_cast<uint16_t>(inks.size() + 1));
    if (added) inks.push_back(ink);
    return at->second;
  }
};

Table& TheTable() {
  static Table table;
  return table;
}

// Starts the table again with the pairs of the screen's cells, which get their new numbers.
void StartAgain(Screen& screen) {
  Table& old = TheTable();
  // Built apart from the old table, because InkOf still reads the old one while the cells are
  // renumbered.
  Table fresh;
  for (int row = 1; row <= screen.Rows(); ++row) {
    Cell* cells = screen.MutableRow(row);
    for (int col = 0; col < Screen::kColumns; ++col) {
      Cell& cell = cells[col];
      if (const Ink* ink = InkOf(cell)) {
        cell.ink = fresh.Add(*ink);
      } else {
        cell.ink = 0;
      }
    }
  }
  old = std::move(fresh);
}

}  // namespace

uint16_t InkNumber(const Ink& ink, Screen& screen) {
  if (!ink.fg.on && !ink.bg.on) return 0;
  Table& table = TheTable();
  if (const auto found = table.numbers.find(Key(ink)); found != table.numbers.end()) {
    return found->second;
  }
  if (table.inks.size() >= kMostInks) StartAgain(screen);
  return table.Add(ink);
}

// The pointer leads into the table's vector, so it must not be kept across an InkNumber call,
// which may add a pair or replace the table.
const Ink* InkOf(Cell cell) {
  const Table& table = TheTable();
  if (cell.ink == 0 || cell.ink > table.inks.size()) return nullptr;
  const Ink& ink = table.inks[cell.ink - 1];
  return ink.attr == cell.attr ? &ink : nullptr;
}

}  // namespace harbelin
