// Real ANSI art and board captures through the receive step. The corpus is test input kept
// outside the project (HARBELIN_ANSI_CORPUS); the tests that need it skip where it is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ansi/ansi_harness.h"

namespace harbelin {
namespace {

namespace fs = std::filesystem;

fs::path CorpusDir() {
  const char* env = std::getenv("HARBELIN_ANSI_CORPUS");
  return env != nullptr && *env != '\0' ? fs::path(env)
                                        : fs::path(HARBELIN_SOURCE_DIR "/../shared/ansi-corpus");
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(CorpusDir())) {
    // The two notes at the top are about the corpus; every file in a sub-folder is art.
    if (entry.is_regular_file() && entry.path().parent_path() != CorpusDir()) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

#define SKIP_WITHOUT_CORPUS()                         \
  if (!fs::is_directory(CorpusDir()))                 \
  GTEST_SKIP() << "no ANSI corpus at " << CorpusDir() \
               << " (set HARBELIN_ANSI_CORPUS to the folder that holds MANIFEST.tsv)"

// The capture file holds every received byte except the 0 bytes that the wait after an ESC
// skips (the corpus has none inside a sequence).
std::string ExpectedCapture(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    out.push_back(bytes[i]);
    if (bytes[i] == '\x1b') {
      while (i + 1 < bytes.size() && bytes[i + 1] == '\0') ++i;
    }
  }
  return out;
}

TEST(AnsiCorpus, EveryFileIsShownAndCapturedByteForByte) {
  SKIP_WITHOUT_CORPUS();
  const std::vector<fs::path> files = CorpusFiles();
  ASSERT_FALSE(files.empty());
  const std::string known = "ABCDHJKfmsu";
  std::array<int, 256> files_with_final{};
  int files_with_unknown = 0;
  for (const fs::path& path : files) {
    SCOPED_TRACE(path.string());
    const std::string bytes = ReadFile(path);
    Screen screen(25);
    AnsiHarness harness(screen);
    harness.Feed(bytes);
    EXPECT_EQ(harness.capture, ExpectedCapture(bytes));
    EXPECT_GE(screen.WhereX(), 1);
    EXPECT_LE(screen.WhereX(), Screen::kColumns);
    EXPECT_GE(screen.WhereY(), 1);
    EXPECT_LE(screen.WhereY(), 25);
    bool unknown = false;
    for (int b = 0x40; b <= 0x7E; ++b) {
      if (harness.finals_seen[b] && known.find(static_cast<char>(b)) == std::string::npos) {
        ++files_with_final[b];
        unknown = true;
      }
    }
    files_with_unknown += unknown;
  }
  std::ostringstream summary;
  summary << files_with_unknown << " of " << files.size()
          << " files use sequences we do not carry out; files per final byte:";
  for (int b = 0x40; b <= 0x7E; ++b) {
    if (files_with_final[b] > 0)
      summary << ' ' << static_cast<char>(b) << '=' << files_with_final[b];
  }
  RecordProperty("unknown_finals", summary.str());
  std::printf("%s\n", summary.str().c_str());
}

// A screen as a fixture: for each row its text (bytes outside printable ASCII as '.'), then the
// character codes, the foreground colours and the background colours (plus 8 for blink), one
// hex digit or pair of digits per column.
std::string Picture(const Screen& screen) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int row = 1; row <= screen.Rows(); ++row) {
    const std::string label = (row < 10 ? "0" : "") + std::to_string(row);
    std::string text, chars, fg, bg;
    for (int col = 1; col <= Screen::kColumns; ++col) {
      const Cell cell = screen.Get(col, row);
      text.push_back(cell.ch >= 0x20 && cell.ch < 0x7F ? static_cast<char>(cell.ch) : '.');
      chars.push_back(kHex[cell.ch >> 4]);
      chars.push_back(kHex[cell.ch & 15]);
      fg.push_back(kHex[cell.attr & 15]);
      bg.push_back(kHex[cell.attr >> 4]);
    }
    out += label + " t |" + text + "|\n";
    out += label + " c " + chars + "\n";
    out += label + " f " + fg + "\n";
    out += label + " b " + bg + "\n";
  }
  char cursor[64];
  std::snprintf(cursor, sizeof cursor, "cursor %d,%d attr %02X\n", screen.WhereX(), screen.WhereY(),
                screen.attr);
  return out + cursor;
}

// Small real files, each shown on a fresh 80x25 screen. Set HARBELIN_UPDATE_GOLDEN=1 to write
// the fixtures again after a deliberate change, and check the difference by hand.
TEST(AnsiCorpus, SmallFilesMatchTheirGoldenScreens) {
  SKIP_WITHOUT_CORPUS();
  const char* kFiles[][2] = {
      {"x84/callers.ans", "callers.txt"},
      {"iniquity/nodechat.ans", "nodechat.txt"},
      {"x84/xks-bcmp.ans", "xks-bcmp.txt"},
      {"bbs-ansi-adverts/fluph2.ans", "fluph2.txt"},
  };
  const bool update = std::getenv("HARBELIN_UPDATE_GOLDEN") != nullptr;
  for (const auto& [source, golden] : kFiles) {
    SCOPED_TRACE(source);
    const fs::path source_path = CorpusDir() / source;
    ASSERT_TRUE(fs::is_regular_file(source_path));
    Screen screen(25);
    AnsiHarness harness(screen);
    harness.Feed(ReadFile(source_path));
    const std::string picture = Picture(screen);
    const fs::path golden_path = fs::path(HARBELIN_SOURCE_DIR "/tests/ansi/golden") / golden;
    if (update) {
      std::ofstream(golden_path, std::ios::binary) << picture;
      continue;
    }
    EXPECT_EQ(picture, ReadFile(golden_path)) << "golden " << golden_path;
  }
}

}  // namespace
}  // namespace harbelin
