// Quotes: rows taken off the terminal screen into the quote file, and sent back to the board
// word-wrapped, each line behind the quote prefix (the current border's LeftSide), framed by
// the quote border when one is chosen. A quote is sent once: sending deletes the file.
#pragma once

#include <string_view>

#include "session/own_files.h"  // kQuoteFileName

namespace harbelin {

// The Quotes menu (Alt-Q): Get, Send, Choose Border; one choice per call. Sets the quote prefix
// (CurrentBorder's LeftSide) to ">  " first.
void QuoteMenu();

// Numbers the terminal's rows 1 to 24 down the left edge and asks for the first and the last
// row to take; the rows are then written to the quote file as the screen dump writes them,
// replacing an earlier quote (a first row after the last gives an empty file). A row number is
// 1 to 24; anything else is asked again. Esc leaves the quote file as it was. A file that
// cannot be written is reported in a box.
void GetQuote();

// Sends the quote file, when there is one, and deletes it. With QuoteBorders above 0 that
// border is loaded into CurrentBorder and frames the quote: a title edge before and a bottom
// edge after. Each line goes out behind the prefix; a line of 70 characters or more is broken
// at the last blank after the prefix at or before character 70 (at character 70 when there is
// none), and what follows the break is carried into the front of the next line. Nothing is sent,
// and the quote is kept, while the line is off-line or when the border or the quote file cannot
// be read; each is said in a box.
void SendQuote();

}  // namespace harbelin
