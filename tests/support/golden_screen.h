// A whole screen against its golden file, as a capture of the terminal is compared whole.
//
// The file holds the screen's rows as text, each cell its code page 437 glyph in UTF-8 with the
// blanks at the end of the row dropped, then a line "-- attributes" naming each attribute in
// the screen by a letter (in the order they first appear; '#' for any past the 62nd) and the
// rows again, a letter a cell.
// A difference fails the test with the file's first differing line and its number.
//
// To write a golden on purpose (a new screen, or a layout changed on purpose), run the test with
// HARBELIN_UPDATE_GOLDEN=1 in the environment: the file is then written from the screen instead
// of compared, and the test passes; review the file's diff before committing it. The same holds
// for any text compared whole with MatchesGoldenFile (the ANSI corpus' pictures).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/console/screen.h"

namespace harbelin {

// The screen as the golden file holds it.
std::string GoldenText(const Screen& screen);

// Whether text is the golden file's, named by its path under tests/ (written instead, see
// above). A missing file fails, naming the variable that writes it.
testing::AssertionResult MatchesGoldenFile(const std::string& text, const std::string& name);

// Whether the screen, as GoldenText gives it, is the golden file's.
testing::AssertionResult MatchesGolden(const Screen& screen, const std::string& name);

}  // namespace harbelin
