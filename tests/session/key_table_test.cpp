// The key table: a folder's registration takes the place its menu item held, pull-downs list
// their items top first, and a key without a command does nothing.
#include "session/key_table.h"

#include <gtest/gtest.h>

#include <string>

namespace harbelin {
namespace {

class KeyTableTest : public testing::Test {
 protected:
  void SetUp() override { ClearKeyCommands(); }
  void TearDown() override { ClearKeyCommands(); }
};

TEST_F(KeyTableTest, ARegistrationTakesTheHeldItemsPlace) {
  std::string ran;
  RegisterKeyCommand(scan::kPgDn, nullptr, {MenuPane::kFile, 2, "Download", 'D'});
  RegisterKeyCommand(scan::kAltR, [&] { ran += "shell "; }, {MenuPane::kFile, 3, "OS Shell", 'O'});
  RunKeyCommand(scan::kPgDn);  // held, no command yet
  RegisterKeyCommand(scan::kPgUp, [&] { ran += "upload "; }, {MenuPane::kFile, 1, "Upload", 'U'});
  RegisterKeyCommand(scan::kPgDn, [&] { ran += "download "; },
                     {MenuPane::kFile, 2, "Download", 'D'});
  RunKeyCommand(scan::kPgDn);
  RunKeyCommand(scan::kPgUp);
  RunKeyCommand(scan::kAltW);  // nothing registered
  EXPECT_EQ(ran, "download upload ");
  std::string order;
  for (const MenuEntry& entry : MenuEntries(MenuPane::kFile))
    order += std::string(entry.item.label) + "=" + std::to_string(entry.scan_code) + " ";
  EXPECT_EQ(order, "Upload=73 Download=81 OS Shell=19 ");
  EXPECT_TRUE(MenuEntries(MenuPane::kModem).empty());
}

TEST_F(KeyTableTest, TwoCommandsForOneKeyStopTheProgram) {
  RegisterKeyCommand(scan::kAltQ, [] {});
  EXPECT_DEATH(RegisterKeyCommand(scan::kAltQ, [] {}), "key_table.cpp:[0-9]+: two commands");
}

}  // namespace
}  // namespace harbelin
