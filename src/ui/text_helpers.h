// Clock strings, string utilities, the file test, the alarm chime and reading text back from
// the screen. Strings hold CP437 bytes; no result is ever longer than 255 characters (a longer
// one is cut there). None of these keeps state or fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace harbelin {

inline constexpr size_t kMaxString = 255;

// The time of day as "hh:mm:ss", hours with a leading blank ("  9:05:03" is " 9:05:03").
std::string TimeString();
// The date as "mm/dd/yy".
std::string DateString();
// A duration as "hh:mm:ss" with a leading blank for hours below 10 (" 0:01:05"); hours of
// three digits or more keep blanks before single-digit minutes and seconds ("100: 1: 5").
std::string ElapsedString(int32_t seconds);

// text repeated count times.
std::string Replicate(std::string_view text, int count);
// A copy with a to z made upper case; every other byte unchanged.
std::string UpperStr(std::string_view text);
// A copy without trailing blanks.
std::string TrimRight(std::string_view text);
// text with filler appended while the result is shorter than length (a filler of several
// characters can overshoot); an empty filler gives text unchanged.
std::string PadRight(std::string_view text, int length, std::string_view filler);
// text with blanks put before it while it is shorter than length: right-aligned.
std::string PadLeft(std::string_view text, int length);
// The last count characters of text (all of it when count is its length or more).
std::string RightStr(std::string_view text, int count);
// Replaces every occurrence of pattern in text by replacement, scanning on from the character
// after each match's start, so that the inserted replacement is itself scanned; the text is
// cut at 255 characters after each replacement. Case matters.
void ReplaceAll(std::string& text, std::string_view pattern, std::string_view replacement);

// text read as a decimal number: digits after any leading blanks, and nothing after them.
// nullopt for anything else (no digits, a sign, trailing text) and for a value above max.
std::optional<uint32_t> DecimalValue(std::string_view text, uint32_t max);

// Whether the file can be opened for reading; the name is matched without regard to letter
// case. Reports nothing when it cannot.
bool FileExists(std::string_view name);

// Up to five cycles of 500 Hz and 1000 Hz for 100 ms each; stops before a cycle when a key is
// waiting (leaving it unread) and silences the speaker at the end.
void AlarmChime();

// The characters of the cells from column first to last of the row.
std::string ScreenText(int first, int last, int row);

}  // namespace harbelin
