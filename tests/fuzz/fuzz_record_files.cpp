// The record files as a damaged disk or another program could leave them, read by the program's
// own readers: the first byte chooses the file (harbelin.cnf, a dialing directory, harbelin.mac,
// harbelin.exp, BORDERS.DAT), the rest is its content. A file too short for its reader must fail as
// a DOS error, never otherwise; each record read, written back, must come out byte for byte as it
// was stored, except what reading puts right (a length byte above its field's size reads as the
// size, a boolean's non-zero byte as 1).
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/config_record.h"
#include "config/dial_entry.h"
#include "config/macro_file.h"
#include "config/protocol_file.h"
#include "dialing/directory_screen.h"
#include "fuzz_seeds.h"
#include "messages/borders.h"
#include "platform/console/keys.h"
#include "platform/console/memory_console.h"
#include "platform/exit_hooks.h"
#include "ui/text_helpers.h"

namespace {

using namespace harbelin;

void Check(bool condition) {
  if (!condition) std::abort();
}

// Where a record keeps its strings (offset of the length byte, size of the field) and booleans.
struct Field {
  size_t offset, size;
};
struct Layout {
  std::vector<Field> strings;
  std::vector<size_t> booleans;
};

const Layout kConfigLayout = {
    {{1, 50}, {52, 50}, {103, 50}, {205, 50}, {256, 10}, {284, 8}, {300, 15}},
    {274, 276, 277, 278, 281, 282, 283, 316}};
const Layout kEntryLayout = {{{0, 30}, {31, 20}, {52, 15}, {68, 8}, {84, 8}, {102, 7}}, {}};
const Layout kMacroLayout = {{{0, 59}}, {}};
const Layout kProtocolLayout = {{{0, 30}, {31, 30}, {62, 30}}, {}};
const Layout kBorderLayout = {{{0, 3}, {4, 3}, {8, 3}, {12, 3}, {16, 3}, {20, 3}, {24, 3}, {28, 3}},
                              {}};

// The image that writing back what was read must give.
std::vector<uint8_t> Normalised(std::span<const uint8_t> stored, const Layout& layout) {
  std::vector<uint8_t> image(stored.begin(), stored.end());
  for (const Field& f : layout.strings) {
    if (image[f.offset] > f.size) image[f.offset] = static_cast<uint8_t>(f.size);
  }
  for (size_t b : layout.booleans) image[b] = image[b] != 0;
  return image;
}

void CheckWrittenBack(std::span<const uint8_t> stored, std::span<const uint8_t> written,
                      const Layout& layout) {
  const std::vector<uint8_t> want = Normalised(stored, layout);
  Check(std::equal(want.begin(), want.end(), written.begin(), written.end()));
}

// A file that is too short gives a DOS error; anything else it gives is a fault.
void CheckFailure(const DosStatus& status, size_t have, size_t need) {
  Check(status.ok() == (have >= need));
  Check(status.ok() || status.code == dos_error::kDiskReadError);
}

void WriteFile(const std::string& name, std::span<const uint8_t> content) {
  std::ofstream file(name, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(content.data()),
             static_cast<std::streamsize>(content.size()));
  Check(static_cast<bool>(file));
}

MemoryConsole& Console() {
  static MemoryConsole console;
  return console;
}

// Every input runs in a directory of its own, removed at exit.
void EnterScratchDirectory() {
  static bool entered = false;
  if (entered) return;
  entered = true;
  // Memory, where there is such a file system: on a disk the writes would set the pace.
  const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                         ? "/dev/shm"
                                         : std::filesystem::temp_directory_path();
  static std::string dir = base / "harbelin-fuzz-XXXXXX";
  Check(mkdtemp(dir.data()) != nullptr);
  Check(chdir(dir.c_str()) == 0);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  });
  SetConsole(&Console());
  CreateProtocolFile();  // so that loading the configuration writes no other file
}

// The stem of the dialing directory in a configuration image: no path separator, no control
// character.
bool IsFileStem(std::span<const uint8_t> image) {
  constexpr size_t kDefaultDirectory = 284;  // string[8]
  const size_t length = image[kDefaultDirectory];
  if (length > 8) return false;
  const auto stem = image.subspan(kDefaultDirectory + 1, length);
  return std::none_of(stem.begin(), stem.end(),
                      [](uint8_t c) { return c < 0x20 || c == 0x7F || c == '/' || c == '\\'; });
}

void Configuration(std::span<const uint8_t> content) {
  WriteFile(std::string(kConfigFileName), content);
  std::optional<std::string> unusable;
  try {
    unusable = LoadConfiguration();
  } catch (const RunTimeError& error) {
    // Only a short file is refused as damaged.
    Check(error.code == dos_error::kDiskReadError);
    Check(content.size() < kConfigRecordSize);
    return;
  }
  Check(content.size() >= kConfigRecordSize);
  std::vector<uint8_t> expected(content.begin(), content.begin() + kConfigRecordSize);
  // A DefaultDirectory that would name a file outside the working directory, or holds control
  // characters, is reported and replaced by the default stem, in memory only.
  Check(unusable.has_value() == !IsFileStem(expected));
  if (unusable) {
    Check(Config().DefaultDirectory.view() == "harbelin");
    const std::string_view stem = "\x08harbelin";
    std::copy(stem.begin(), stem.end(), expected.begin() + 284);
  }
  std::array<uint8_t, kConfigRecordSize> written{};
  EncodeConfig(Config(), written);
  CheckWrittenBack(expected, written, kConfigLayout);
}

void Directory(std::span<const uint8_t> content) {
  DirectoryFileName = "fuzz.DIR";
  WriteFile("fuzz.dir", content);
  DirectoryTableHold hold;
  const DosStatus status = LoadDirectory();
  CheckFailure(status, content.size(), kDialEntrySize * kDirectoryEntries);
  if (!status.ok()) return;
  for (size_t i = 0; i < kDirectoryEntries; ++i) {
    const DialEntry& entry = (*DirectoryTable())[i];
    std::array<uint8_t, kDialEntrySize> written{};
    EncodeDialEntry(entry, written);
    CheckWrittenBack(content.subspan(i * kDialEntrySize, kDialEntrySize), written, kEntryLayout);
    // The time on line as the directory shows it, and a call added to it.
    const uint64_t seconds = Real48Seconds(entry.TotalTime);
    (void)ElapsedString(static_cast<int32_t>(std::min<uint64_t>(seconds, INT32_MAX)));
    Real48 total = entry.TotalTime;
    AddSeconds(total, 3600);
  }
  // The directory screen on every page, in both of its views, and closed again.
  for (int view = 0; view < 2; ++view) {
    for (size_t page = 0; page < kDirectoryEntries / 10; ++page) Console().Extended(scan::kPgDn);
    Console().Type("O");
  }
  Console().Type("\x1b");
  Check(!RunDialingDirectory());
}

void Macros(std::span<const uint8_t> content) {
  WriteFile(std::string(kMacroFileName), content);
  for (int n = 0; n <= kMacroCount + 1; ++n) {
    MacroText text;
    const DosStatus status = ReadMacro(n, text);
    if (n < 1 || n > kMacroCount) {
      Check(!status.ok());
      continue;
    }
    CheckFailure(status, content.size(), kMacroRecordSize * static_cast<size_t>(n));
    if (!status.ok()) continue;
    std::array<uint8_t, kMacroRecordSize> written{};
    text.EncodeTo(written);
    CheckWrittenBack(content.subspan((n - 1) * kMacroRecordSize, kMacroRecordSize), written,
                     kMacroLayout);
  }
}

void Protocols(std::span<const uint8_t> content) {
  WriteFile(std::string(kProtocolFileName), content);
  ProtocolTable table;
  const DosStatus status = ReadProtocolTable(table);
  // The file is put back for the configuration's next load, which would otherwise create it.
  CreateProtocolFile();
  CheckFailure(status, content.size(), kProtocolEntrySize * kProtocolCount);
  if (!status.ok()) return;
  for (size_t i = 0; i < kProtocolCount; ++i) {
    std::array<uint8_t, kProtocolEntrySize> written{};
    EncodeProtocol(table[i], written);
    CheckWrittenBack(content.subspan(i * kProtocolEntrySize, kProtocolEntrySize), written,
                     kProtocolLayout);
  }
}

void Borders(std::span<const uint8_t> content) {
  WriteFile(std::string(kBorderFileName), content);
  // A damaged file is reported in a box, which waits for a key.
  Console().Key(' ');
  std::vector<BorderRecord> borders;
  Check(LoadBorders(borders, false));
  while (Console().PendingKeys() > 0) (void)Console().ReadKey();
  Check(borders.size() == std::min(content.size() / kBorderRecordSize, kMaxBorders));
  for (size_t i = 0; i < borders.size(); ++i) {
    std::array<uint8_t, kBorderRecordSize> written{};
    EncodeBorder(borders[i], written);
    CheckWrittenBack(content.subspan(i * kBorderRecordSize, kBorderRecordSize), written,
                     kBorderLayout);
  }
  // Drawn as the selection screen draws it; one is enough, since each piece is drawn alike.
  if (!borders.empty()) ShowBorder(borders.back());
}

// A file of the given size for the seeds: zeros with some text in its first field.
std::string Seed(char kind, size_t size, std::string_view text) {
  std::string seed(1 + size, '\0');
  seed[0] = kind;
  seed[1] = static_cast<char>(text.size());
  seed.replace(2, text.size(), text);
  return seed;
}

}  // namespace

std::vector<std::string> FuzzSeeds() {
  return {Seed(0, kConfigRecordSize, "ate1q0v1x3s0=0s11=55m1"),
          Seed(1, kDialEntrySize * kDirectoryEntries, "Some Board"),
          Seed(2, kMacroRecordSize * kMacroCount, "ATDT$BOARD~m"),
          Seed(3, kProtocolEntrySize * kProtocolCount, "Not implemented"),
          Seed(4, kBorderRecordSize * 2, "\xc9")};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  EnterScratchDirectory();
  const std::span<const uint8_t> content(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0:
      Configuration(content);
      break;
    case 1:
      Directory(content);
      break;
    case 2:
      Macros(content);
      break;
    case 3:
      Protocols(content);
      break;
    case 4:
      Borders(content);
      break;
  }
  return 0;
}
