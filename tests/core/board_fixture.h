// The fixture of the script and macro tests: the terminal core's, with a board on line whose
// name and password the substitutions give.
#pragma once

#include "core/terminal_fixture.h"

namespace harbelin {

class BoardTest : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    CurrentEntry.Name = "Harbor Light";
    CurrentEntry.Password = "s3cret";
  }

  // How many keys were read, and the whole screen as it was when key i was read, every row
  // ended by a newline.
  size_t KeysRead() const { return console_.rows_at_key.size(); }
  std::string ScreenAtKey(size_t i) const {
    std::string screen;
    for (const std::string& row : console_.rows_at_key.at(i)) screen += row + "\n";
    return screen;
  }
};

}  // namespace harbelin
