// Real ANSI art and board captures through the receive step, in the classic and the ANSI-BBS
// rendering. The corpus is test input kept outside the project (ansi_corpus.h); the tests that
// need it skip where it is absent.
#include "ansi/ansi_corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ansi/ansi_harness.h"
#include "support/golden_screen.h"

namespace harbelin {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  return ReadCorpusFile(path);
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

// Every file in both renderings: nothing crashes, the cursor stays in the window, and the
// capture holds every byte. The summary names the final bytes that each interpreter leaves
// undone, file by file.
TEST(AnsiCorpus, EveryFileIsShownAndCapturedByteForByteInBothModes) {
  SKIP_WITHOUT_CORPUS();
  const std::vector<fs::path> files = CorpusFiles();
  ASSERT_FALSE(files.empty());
  struct Mode {
    AnsiMode mode;
    const char* name;
    std::string known;  // the final bytes it carries out
  } modes[] = {{AnsiMode::kClassic, "classic", "ABCDHJKfmsu"},
               {AnsiMode::kBbs, "bbs", "ABCDHJKfmsuSTLMPX@nthl"}};
  for (const Mode& mode : modes) {
    std::array<int, 256> files_with_final{};
    int files_with_unknown = 0;
    for (const fs::path& path : files) {
      SCOPED_TRACE(std::string(mode.name) + " " + path.string());
      const std::string bytes = ReadFile(path);
      Screen screen(25);
      AnsiHarness harness(screen, /*keep_capture=*/true, mode.mode);
      harness.Feed(bytes);
      EXPECT_EQ(harness.capture, ExpectedCapture(bytes));
      // Plain text taken in runs, as the terminal takes it, ends the same.
      Screen screen_by_runs(25);
      AnsiHarness by_runs(screen_by_runs, /*keep_capture=*/true, mode.mode);
      by_runs.FeedRuns(bytes, 256);
      EXPECT_EQ(Picture(screen_by_runs), Picture(screen));
      EXPECT_TRUE(by_runs.capture == harness.capture);
      EXPECT_GE(screen.WhereX(), 1);
      EXPECT_LE(screen.WhereX(), Screen::kColumns);
      EXPECT_GE(screen.WhereY(), 1);
      EXPECT_LE(screen.WhereY(), 25);
      bool unknown = false;
      for (int b = 0x40; b <= 0x7E; ++b) {
        if (harness.finals_seen[b] && mode.known.find(static_cast<char>(b)) == std::string::npos) {
          ++files_with_final[b];
          unknown = true;
        }
      }
      files_with_unknown += unknown;
    }
    std::ostringstream summary;
    summary << mode.name << ": " << files_with_unknown << " of " << files.size()
            << " files use sequences we do not carry out; files per final byte:";
    for (int b = 0x40; b <= 0x7E; ++b) {
      if (files_with_final[b] > 0)
        summary << ' ' << static_cast<char>(b) << '=' << files_with_final[b];
    }
    RecordProperty(std::string("unknown_finals_") + mode.name, summary.str());
    std::printf("%s\n", summary.str().c_str());
  }
}

// The screen that a file leaves on a fresh 80x25 screen; with `stop`, what it shows just
// before the first occurrence of those bytes.
std::string Shown(const char* source, AnsiMode mode, Screen& screen, const char* stop = nullptr) {
  std::string bytes = ReadFile(CorpusDir() / source);
  if (stop != nullptr) bytes = bytes.substr(0, bytes.find(stop));
  AnsiHarness harness(screen, /*keep_capture=*/true, mode);
  harness.Feed(bytes);
  return bytes;
}

// Compares the screen of a file (Shown) with its fixture (HARBELIN_UPDATE_GOLDEN=1 writes it, see
// golden_screen.h).
void ExpectGolden(const char* source, const char* golden, AnsiMode mode,
                  const char* stop = nullptr) {
  SCOPED_TRACE(source);
  ASSERT_TRUE(fs::is_regular_file(CorpusDir() / source));
  Screen screen(25);
  Shown(source, mode, screen, stop);
  std::string picture = Picture(screen);
  if (mode == AnsiMode::kBbs) {
    picture +=
        std::string("bright backgrounds ") + (screen.BrightBackgrounds() ? "on" : "off") + "\n";
  }
  EXPECT_TRUE(MatchesGoldenFile(picture, std::string("ansi/golden/") + golden));
}

// Small real files in the classic rendering.
TEST(AnsiCorpus, SmallFilesMatchTheirGoldenScreens) {
  SKIP_WITHOUT_CORPUS();
  const char* kFiles[][2] = {
      {"x84/callers.ans", "callers.txt"},
      {"iniquity/nodechat.ans", "nodechat.txt"},
      {"x84/xks-bcmp.ans", "xks-bcmp.txt"},
      {"bbs-ansi-adverts/fluph2.ans", "fluph2.txt"},
  };
  for (const auto& [source, golden] : kFiles) ExpectGolden(source, golden, AnsiMode::kClassic);
}

// Art that the classic rules draw out of place, in the ANSI-BBS rendering.
TEST(AnsiCorpus, ArtMatchesItsGoldenScreensInTheBbsRendering) {
  SKIP_WITHOUT_CORPUS();
  struct File {
    const char* source;
    const char* golden;
    const char* stop;
  } files[] = {
      // TABs: the text at its top, which the art clears away.
      {"x84/config.ans", "bbs-config.txt", "\x1b[2J"},
      {"icy_tools/x-news_bug.ans", "bbs-x-news_bug.txt", nullptr},   // moves of 100 and more
      {"iniquity/5m-matrix-1b2.ans", "bbs-5m-matrix.txt", nullptr},  // PabloDraw's 24-bit t
      {"phmajerus-ansi-art/TestPattern_24-bit.ans", "bbs-testpattern.txt", nullptr},  // 38;2
      {"x84/plant-256.ans", "bbs-plant-256.txt", nullptr},                            // 38;5
      {"enigma-bbs/test.ans", "bbs-enigma-test.txt", nullptr},                        // iCE
  };
  for (const File& f : files) ExpectGolden(f.source, f.golden, AnsiMode::kBbs, f.stop);
}

// Cells of those screens worked out by hand from the bytes and the rules, so that the fixtures
// are known right and not merely unchanged: the attribute, and the 24-bit colours the cell keeps.
TEST(AnsiCorpus, CellsOfTheBbsGoldensWorkedOutByHand) {
  SKIP_WITHOUT_CORPUS();
  struct Case {
    const char* source;
    const char* stop;
    int column, row;
    ShownCell cell;
    const char* why;
  } cases[] = {
      {"x84/config.ans", "\x1b[2J", 73, 3, {'2', 0x07}, "TAB after column 68 goes to 73"},
      {"x84/config.ans", "\x1b[2J", 80, 3, {'.', 0x07}, "the date reaches column 80"},
      {"x84/config.ans", "\x1b[2J", 1, 4, {'0', 0x07}, "and goes on at column 1 of the next row"},
      {"x84/config.ans", "\x1b[2J", 17, 4, {'a', 0x07}, "TAB at column 13 goes to 17"},
      {"icy_tools/x-news_bug.ans", nullptr, 18, 3, {'N', 0x0F}, "3;0f, 255D to 1, 17C to 18"},
      {"icy_tools/x-news_bug.ans", nullptr, 26, 5, {'S', 0x09}, "1;34m, 255D, 25C"},
      {"icy_tools/x-news_bug.ans", nullptr, 74, 1, {'(', 0x1F}, "1;74f, 44m, 1;37m"},
      {"iniquity/5m-matrix-1b2.ans",
       nullptr,
       32,
       2,
       {0xDD, 0x08, {15, 89, 96, true}},
       "1;15;89;96t: dark grey"},
      {"iniquity/5m-matrix-1b2.ans", nullptr, 19, 2, {0xDD, 0x03}, "36m: cyan"},
      {"phmajerus-ansi-art/TestPattern_24-bit.ans",
       nullptr,
       30,
       5,
       {0xDF, 0x7E, {251, 255, 90, true}, {244, 255, 99, true}},
       "38;2;251;255;90 yellow on 48;2;244;255;99 light grey, of the 8 without iCE"},
      {"phmajerus-ansi-art/TestPattern_24-bit.ans",
       nullptr,
       62,
       21,
       {'a', 0x77, {192, 192, 192, true}, {128, 128, 128, true}},
       "after a hyperlink that is not shown: 192 grey on 128 grey, both nearest light grey"},
      {"phmajerus-ansi-art/TestPattern_24-bit.ans",
       nullptr,
       1,
       25,
       {0xDE, 0x0F, {255, 255, 255, true}, {0, 0, 0, true}},
       "48;2;0;0;0;38;2;255;255;255: bright white on black"},
      {"x84/plant-256.ans",
       nullptr,
       22,
       1,
       {0xDC, 0x0A, {95, 255, 95, true}},
       "38;5;83 (95,255,95): light green"},
      {"x84/plant-256.ans",
       nullptr,
       72,
       4,
       {0xB0, 0x03, {0, 255, 135, true}},
       "38;5;48 (0,255,135): cyan"},
      {"x84/plant-256.ans",
       nullptr,
       75,
       20,
       {'e', 0x0E, {215, 215, 0, true}},
       "38;5;184 (215,215,0): yellow"},
      {"enigma-bbs/test.ans", nullptr, 8, 8, {0xB1, 0x80}, "5;30;40m under ?33h"},
      {"enigma-bbs/test.ans", nullptr, 15, 8, {0xB0, 0xA0}, "5;30;42m: bright green ground"},
      {"enigma-bbs/test.ans", nullptr, 22, 8, {0xDB, 0xE0}, "5;30;43m: yellow ground"},
  };
  for (const Case& c : cases) {
    Screen screen(25);
    Shown(c.source, AnsiMode::kBbs, screen, c.stop);
    EXPECT_EQ(ShownAt(screen, c.column, c.row), c.cell)
        << c.source << " column " << c.column << " row " << c.row << ": " << c.why;
  }
}

}  // namespace
}  // namespace harbelin
