/*
 * Keeps borders as fixed-size records of eight short strings in a file that the selector and the
 * designer share. LoadBorders turns the whole records into a vector; SelectBorder browses that
 * vector and stores the chosen number in the configuration. DesignBorder fills CurrentBorder one
 * answer at a time and appends it on request. A border's number is the place of its record counted
 * from 1, with 0 for none, so appending leaves the earlier numbers valid.
 */
#include "messages/borders.h"

#include <string>

#include "config/config_record.h"
#include "platform/console/console.h"
#include "platform/dos/dos_files.h"
#include "ui/failure_box.h"
#include "ui/line_input.h"
#include "ui/text_helpers.h"
#include "ui/windows.h"

namespace harbelin {

BorderRecord CurrentBorder;

namespace {

// The pieces must fill the record exactly, because Damaged finds their length bytes by stepping
// kBytes at a time.
static_assert(8 * PString<3>::kBytes == kBorderRecordSize);

// The eight pieces in record order, for the encoder, the decoder and the designer alike.
constexpr PString<3> BorderRecord::*kPieces[] = {
    &BorderRecord::UpperLeft, &BorderRecord::Top,        &BorderRecord::UpperRight,
    &BorderRecord::RightSide, &BorderRecord::LowerRight, &BorderRecord::Bottom,
    &BorderRecord::LowerLeft, &BorderRecord::LeftSide,
};

void Report(std::string_view what, std::string_view why) {
  ShowFailure(Config().DialogColor, what, why);
}

// Whether the file holds something the designer cannot have written: a partial record at the
// end, or a length byte above 3.
bool Damaged(std::span<const uint8_t> bytes, uint64_t file_size) {
  // The bytes passed in are already cut to whole records, so a partial one shows only in the size
  // of the file.
  if (file_size % kBorderRecordSize != 0) return true;
  for (size_t record = 0; record + kBorderRecordSize <= bytes.size(); record += kBorderRecordSize) {
    for (size_t piece = 0; piece < kBorderRecordSize; piece += PString<3>::kBytes) {
      if (bytes[record + piece] > PString<3>::kCapacity) return true;
    }
  }
  return false;
}

}  // namespace

constexpr auto kBorderFields = [](auto& w, auto& border) {
  for (auto piece : kPieces) w.Field(border.*piece);
};

void EncodeBorder(const BorderRecord& border, std::span<uint8_t, kBorderRecordSize> image) {
  EncodeFields(kBorderFields, border, image);
}

BorderRecord DecodeBorder(std::span<const uint8_t, kBorderRecordSize> image) {
  return DecodeFields<BorderRecord>(kBorderFields, image);
}

bool LoadBorders(std::vector<BorderRecord>& borders, bool missing_ok) {
  borders.clear();
  const std::string name = ResolveFileName(kBorderFileName);
  ByteFile file;
  uint64_t file_size = 0;
  std::vector<uint8_t> bytes;
  DosStatus status = file.TryOpen(name, Access::kRead);
  if (status.ok()) status = file.TryFileSize(file_size);
  if (status.ok()) {
    // Records past the 255th cannot be chosen: they are not read.
    bytes.resize(std::min<uint64_t>(file_size, kMaxBorders * kBorderRecordSize));
    size_t count = 0;
    status = file.TryRead(bytes, count);
    // Drops a partial record at the end: two and a half records read leave two.
    bytes.resize(count - count % kBorderRecordSize);
  }
  (void)file.TryClose();
  if (!status.ok()) {
    // missing_ok only silences the box for a missing file; the result is still false and borders
    // stays empty.
    if (!(missing_ok && status.code == dos_error::kFileNotFound)) {
      Report("Cannot read " + name, status.message());
    }
    return false;
  }
  for (size_t at = 0; at < bytes.size(); at += kBorderRecordSize) {
    borders.push_back(
        DecodeBorder(std::span<const uint8_t>(bytes).subspan(at).first<kBorderRecordSize>()));
  }
  // Damage is reported but is no failure: the decoded records stay in borders and the result is
  // true. Decoding comes first because the message gives their number.
  if (Damaged(bytes, file_size)) {
    Report(name + " is damaged.",
           "Only its first " + std::to_string(borders.size()) + " whole borders are used.");
  }
  return true;
}

void ShowBorder(const BorderRecord& b) {
  WriteLine();
  WriteLine("     " + b.UpperLeft.str() + Replicate(b.Top.view(), 10) + b.UpperRight.str());
  WriteLine("     " + b.LeftSide.str() + std::string(10, ' ') + b.RightSide.str());
  WriteLine("     " + b.LowerLeft.str() + Replicate(b.Bottom.view(), 10) + b.LowerRight.str());
}

void SelectBorder(uint8_t& number, BorderRecord& border) {
  std::vector<BorderRecord> borders;
  LoadBorders(borders, true);
  const int count = static_cast<int>(borders.size());
  // Browsing starts at "No border" whatever number the caller passed. A failed load leaves count
  // at 0, and then nothing else can be chosen.
  number = 0;
  OpenWindow(20, 5, 60, 15, 0x1F, 2);
  for (;;) {
    ClrScr();
    WriteLine("Please select a border.");
    WriteLine("Press PgUp,PgDn to browse.");
    WriteLine("Enter selects.");
    if (number > 0) {
      border = borders[number - 1];
      ShowBorder(border);
    } else {
      WriteLine();
      WriteLine();
      WriteLine();
      Write("No border.");
    }
    const ExtKey key = ReadExtKey();
    if (key.character == 13) break;
    if (key.character != 0) continue;
    // Both keys wrap through 0: with three borders PgDn goes 0, 1, 2, 3, 0, and PgUp from 0 goes
    // to 3. LoadBorders limits count to kMaxBorders, so it fits the uint8_t.
    if (key.scan == scan::kPgDn) number = number < count ? number + 1 : 0;
    if (key.scan == scan::kPgUp) number = static_cast<uint8_t>(number > 0 ? number - 1 : count);
  }
  CloseWindow();
  Config().QuoteBorders = number;
}

void DesignBorder() {
  // The order must be that of kPieces, as answer i is stored in piece i. Top and bottom take one
  // character because ShowBorder repeats each ten times.
  static constexpr struct {
    std::string_view prompt;
    int width;
  } kQuestions[] = {
      {"Enter 3 chars for upper left corner: ", 3},  {"Enter the char for the top: ", 1},
      {"Enter 3 chars for upper right corner: ", 3}, {"Enter 3 chars for right hand side: ", 3},
      {"Enter 3 chars for lower right corner: ", 3}, {"Enter the char for the bottom: ", 1},
      {"Enter 3 chars for lower left corner: ", 3},  {"Enter 3 chars for left hand side: ", 3},
  };
  SaveAndClearScreen();
  const std::string name = ResolveFileName(kBorderFileName);
  std::vector<uint8_t> bytes;
  DosStatus status =
      FileExists(name) ? TryReadWholeFile(name, bytes) : CreateRecords(name, kBorderRecordSize, {});
  if (!status.ok()) {
    // CloseWindow answers the SaveAndClearScreen above; each way out calls it before a box is
    // shown.
    CloseWindow();
    Report("Cannot open " + name, status.message());
    return;
  }
  const auto count = static_cast<uint32_t>(bytes.size() / kBorderRecordSize);
  if (count >= kMaxBorders) {
    CloseWindow();
    Report(name + " holds " + std::to_string(kMaxBorders) + " borders.",
           "No more can be chosen, so no more are designed.");
    return;
  }
  // ShowBorder draws all eight pieces after each answer, so those not asked for yet need blanks in
  // place of an earlier border.
  for (auto piece : kPieces) CurrentBorder.*piece = "   ";
  CurrentBorder.Bottom = " ";
  ClrScr();
  for (size_t i = 0; i < std::size(kPieces); ++i) {
    Write(kQuestions[i].prompt);
    CurrentBorder.*kPieces[i] = InputLine("", kQuestions[i].width);
    ClrScr();
    ShowBorder(CurrentBorder);
  }
  WriteLine();
  Write("Save this border? ");
  if (AskYesNo() == 'Y') {
    std::array<uint8_t, kBorderRecordSize> image{};
    EncodeBorder(CurrentBorder, image);
    // Appended after the last whole record, so that a partial one left at the end goes.
    status = WriteRecords(name, kBorderRecordSize, count, image);
  }
  CloseWindow();
  // When the user declines to save, status is still the success of opening the file, and no box
  // appears.
  if (!status.ok()) Report("Cannot save the border in " + name, status.message());
}

}  // namespace harbelin
