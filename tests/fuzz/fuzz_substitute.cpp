// Substitute under any text and any password and board name: the input is the password, the
// name and the text, separated by NUL bytes. The result is never longer than 255, and once the
// values hold no tilde no tilde and letter is left.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_seeds.h"
#include "script/substitute.h"

namespace {

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The next NUL-separated part of input, taken from its front.
std::string_view Take(std::string_view& input) {
  const size_t end = input.find('\0');
  std::string_view part = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return part;
}

}  // namespace

std::vector<std::string> FuzzSeeds() {
  using namespace std::string_literals;
  return {"s3cret\0Harbor Light\0ATDT$BOARD~m$PASSWORD~m"s, "a$Eb\0~a$DATE\0$E[2J~~m$TIME $BAUD"s,
          "x$PASSWORD\0$BOARD\0$PASSWORD $BOARD $EXIT ~A~z~"s};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  harbelin::SubstitutionValues values;
  values.password = Take(input).substr(0, 15);
  values.board = Take(input).substr(0, 30);
  values.date = "05/07/93";
  values.time = " 9:05:03";
  values.baud = "2400";
  const std::string expanded = harbelin::Substitute(input, values);
  if (expanded.size() > 255) std::abort();
  // Tildes go first, so one left before a $-variable meets the variable's first letter.
  if (values.password.find('~') == std::string::npos &&
      values.board.find('~') == std::string::npos && input.find("~$") == std::string_view::npos) {
    for (size_t i = 0; i + 1 < expanded.size(); ++i) {
      if (expanded[i] == '~' && IsLetter(expanded[i + 1])) std::abort();
    }
  }
  return 0;
}
