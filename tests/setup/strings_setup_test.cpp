#include "setup/strings_setup.h"

#include <gtest/gtest.h>

#include "setup/setup_fixture.h"

namespace harbelin {
namespace {

using StringsSetupTest = SetupTest;

TEST_F(StringsSetupTest, TheModemStringsAreEditedFromTheirValuesAndCutToTheirFields) {
  // Four rub-outs take "ATDT" away; twelve characters fit the 39-wide field, ten are kept.
  console.Type("d\b\b\b\bATDP12345678\r");
  console.Type("i\b\b\bm0\r");
  console.Type("\x1b");
  StringsSetup();
  EXPECT_EQ(Config().DialString.str(), "ATDP123456");
  EXPECT_EQ(Config().InitString.str(), "ate1q0v1x3s0=0s11=5m0");
  // The dial string's field as it waited for its first key: the prompt, then the current
  // value over 39 shaded cells.
  EXPECT_EQ(Cells(console.at_keys[1], 22, 4, 59),
            "Dialing string: ATDT" + std::string(35, '\xB2') + " ");
  EXPECT_EQ(WindowDepth(), 0);
}

TEST_F(StringsSetupTest, TheTopStringIsAskedOnlyWhenItIsUsed) {
  Config().UseTopString = false;
  console.Type("tY");
  console.Type("\b\b\b\b\b\b\b\b\b\b\b\b\b\b\bHello\r");
  console.Type("t\x1b");  // Esc counts as no, and the top string stays as it was
  console.Type("\x1b");
  StringsSetup();
  EXPECT_FALSE(Config().UseTopString);
  EXPECT_EQ(Config().TopString.str(), "Hello");
  // When the text was asked, the yes/no question had gone to the line before.
  EXPECT_EQ(Cells(console.at_keys[2], 22, 4, 39), "Vosslett top string? >Vosslett v5.0<");
}

}  // namespace
}  // namespace harbelin
