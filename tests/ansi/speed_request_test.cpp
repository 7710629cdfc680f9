// The speed a finished sequence's text asks for, as the receiver hands each one over.
#include "ansi/speed_request.h"

#include <gtest/gtest.h>

namespace harbelin {
namespace {

// The text runs from the bracket to the final byte, without the ESC. An empty optional means no
// speed was asked for, which differs from 0, itself an answer.
TEST(SpeedRequest, TheVt500TableForWhatTheBoardSendsAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<uint32_t> bps;
  };
  // A first parameter that is empty, 0 or 1 is accepted, and the second picks the speed, so 4
  // gives 2400 and 11 gives 115200. 12 lies past the table, and 99999999999 does not fit in 32
  // bits.
  for (const Case& c : {Case{"[0;4*r", 2400},
                        Case{"[1;11*r", 115200},
                        Case{"[;1*r", 300},
                        Case{"[0;10*r", 76800},
                        Case{"[*r", 0},
                        Case{"[1*r", 0},
                        Case{"[0;0*r", 0},
                        Case{"[00;004*r", 2400},
                        Case{"[2;4*r", {}},
                        Case{"[5;4*r", {}},
                        Case{"[0;12*r", {}},
                        Case{"[0;4;1*r", {}},
                        Case{"[0;4r", {}},
                        Case{"[0;4*q", {}},
                        Case{"[?0;4*r", {}},
                        Case{"[0;4 *r", {}},
                        Case{"[0;99999999999*r", {}},
                        Case{"[0;4*", {}},
                        Case{"0;4*r", {}},
                        Case{"[", {}}}) {
    EXPECT_EQ(RequestedSpeed(c.text), c.bps) << c.text;
  }
}

}  // namespace
}  // namespace harbelin
