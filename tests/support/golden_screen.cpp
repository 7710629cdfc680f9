/*
 * Turns a screen into text and holds text against a stored golden file. MatchesGolden renders with
 * GoldenText and passes the result to MatchesGoldenFile, which also takes text made elsewhere.
 * There the environment decides at each call: either the text replaces the file, or the file is
 * read and compared, first line by line for a readable message, then as a whole.
 */
#include "support/golden_screen.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/console/cp437.h"

namespace harbelin {
namespace {

constexpr std::string_view kUpdateVariable = "HARBELIN_UPDATE_GOLDEN";

bool Updating() {
  // data() may go to getenv because the view covers a whole string literal, which ends in a zero
  // byte. A variable set to nothing counts as unset, while "0" turns updating on like any other
  // text.
  const char* value = std::getenv(kUpdateVariable.data());
  return value != nullptr && *value != '\0';
}

std::string RowText(const Screen& screen, int row) {
  std::string bytes;
  for (int col = 1; col <= Screen::kColumns; ++col) {
    bytes.push_back(static_cast<char>(screen.Get(col, row).ch));
  }
  // Zero cells count as blanks, hence the explicit length 2 that keeps the zero byte in the set.
  // For a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased.
  bytes.erase(bytes.find_last_not_of(std::string_view(" \0", 2)) + 1);
  return Cp437ToUtf8(bytes);
}

// The letter of the n-th attribute to appear.
char Letter(size_t n) {
  constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  return n < kLetters.size() ? kLetters[n] : '#';
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Written beside and renamed, so that an interrupted update leaves the old golden whole.
testing::AssertionResult Write(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".new";
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // A failed open is caught here too, and with it a directory that could not be created above.
    if (!out.flush()) return testing::AssertionFailure() << "cannot write " << temporary;
  }
  std::filesystem::rename(temporary, path, error);
  if (error)
    return testing::AssertionFailure() << "cannot write " << path << ": " << error.message();
  return testing::AssertionSuccess() << "wrote " << path;
}

}  // namespace

std::string GoldenText(const Screen& screen) {
  std::string text, attribute_rows;
  for (int row = 1; row <= screen.Rows(); ++row) text += RowText(screen, row) + "\n";
  std::vector<uint8_t> legend;  // the attribute of each letter
  for (int row = 1; row <= screen.Rows(); ++row) {
    for (int col = 1; col <= Screen::kColumns; ++col) {
      const uint8_t attr = screen.Get(col, row).attr;
      // A new attribute gives n == legend.size(), the index it takes when pushed below: cells 07,
      // 1F, 07 become A, B, A.
      const size_t n =
          static_cast<size_t>(std::find(legend.begin(), legend.end(), attr) - legend.begin());
      if (n == legend.size()) legend.push_back(attr);
      attribute_rows.push_back(Letter(n));
    }
    attribute_rows.push_back('\n');
  }
  text += "-- attributes";
  for (size_t i = 0; i < legend.size(); ++i) {
    char name[8];
    std::snprintf(name, sizeof name, " %c=%02X", Letter(i), legend[i]);
    text += name;
  }
  return text + "\n" + attribute_rows;
}

testing::AssertionResult MatchesGoldenFile(const std::string& text, const std::string& name) {
  const std::string path = HARBELIN_SOURCE_DIR "/tests/" + name;
  if (Updating()) return Write(path, text);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return testing::AssertionFailure()
           << path << " is missing; " << kUpdateVariable << "=1 writes it";
  }
  std::ostringstream golden;
  golden << in.rdbuf();
  const std::vector<std::string> expected = Lines(golden.str()), actual = Lines(text);
  // Runs to the longer of the two, so a missing or extra line at the end differs too.
  for (size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
    const std::string want = i < expected.size() ? expected[i] : "(no line)";
    const std::string got = i < actual.size() ? actual[i] : "(no line)";
    if (want == got) continue;
    return testing::AssertionFailure() << path << ":" << i + 1 << ": differs\n"
                                       << "  golden: " << want << "\n"
                                       << "  now:    " << got << "\n"
                                       << kUpdateVariable << "=1 rewrites the golden";
  }
  // Lines() drops the newlines, so "a\nb" and "a\nb\n" pass the loop alike.
  if (golden.str() != text) {
    return testing::AssertionFailure() << path << ": differs only in its line breaks";
  }
  return testing::AssertionSuccess();
}

testing::AssertionResult MatchesGolden(const Screen& screen, const std::string& name) {
  return MatchesGoldenFile(GoldenText(screen), name);
}

}  // namespace harbelin
