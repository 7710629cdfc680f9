// The Miscellaneous sub-screen of setup: nine questions in a fixed order, asked in the prompt
// window that the caller has opened.
#pragma once

namespace harbelin {

// Asks, in order: call waiting, the redial pause, the status line, sound, capturing ANSI
// sequences, quote borders (Y runs the border selection), the call log, line feeds and local
// echo, storing each answer in Config(). Yes/no questions take Y, N or Esc (Esc counts as
// no). The pause is typed as a line: blanks before it are skipped and a line that is no whole
// number gives 0; a number above 65535 or below 0 is refused with a box and asked again.
void MiscSetup();

}  // namespace harbelin
