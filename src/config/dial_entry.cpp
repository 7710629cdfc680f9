#include "config/dial_entry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "config/config_record.h"
#include "platform/console/console.h"
#include "platform/fatal.h"

namespace harbelin {
namespace {

static_assert(PString<30>::kBytes + PString<20>::kBytes + PString<15>::kBytes + PString<8>::kBytes +
                  2 + 1 + 1 + 1 + 2 + PString<8>::kBytes + 6 + 3 + PString<7>::kBytes ==
              kDialEntrySize);

constexpr uint64_t kImplied = uint64_t{1} << 39;  // the leading 1 of the mantissa
constexpr int kBias = 129;

using DirectoryImage = std::array<uint8_t, kDialEntrySize * kDirectoryEntries>;

std::unique_ptr<DirectoryEntries> table;
void (*directory_redraw)() = nullptr;

std::span<uint8_t, kDialEntrySize> RecordOf(DirectoryImage& image, size_t position) {
  return std::span(image).subspan(position * kDialEntrySize).first<kDialEntrySize>();
}

DirectoryEntries& RequireTable(const char* user, SourcePlace where = SourcePlace::current()) {
  if (table == nullptr) Fatal(std::string(user) + " needs the directory table", where);
  return *table;
}

void ClearMarks() {
  MarkedList.fill(kEmptyMark);
  MarkedCount = 0;
  DisableCallWaiting = false;
}

}  // namespace

DialEntry CurrentEntry;
uint8_t CurrentRecord = kNoRecord;
std::array<uint16_t, kMarkSlots> MarkedList;
uint8_t MarkedCount = 0;
bool DisableCallWaiting = false;
PString<30> FindText;
DirectoryView ViewMode = DirectoryView::kMain;

Real48 Real48FromDouble(double value) {
  Real48 result;
  if (value == 0 || std::isnan(value)) return result;
  int exponent = 0;
  double fraction = std::frexp(std::fabs(value), &exponent);  // value = fraction * 2^exponent
  // fraction lies in [0.5, 1): as a 40-bit number its top bit is the implied 1.
  auto mantissa = static_cast<uint64_t>(std::llround(std::ldexp(fraction, 40)));
  if (mantissa == kImplied << 1) {  // rounding carried into a new bit
    mantissa = kImplied;
    ++exponent;
  }
  int biased = exponent - 1 + kBias;
  if (biased <= 0) return result;
  if (biased > 255) {
    biased = 255;
    mantissa = (kImplied << 1) - 1;
  }
  uint64_t field = mantissa - kImplied;
  if (value < 0) field |= uint64_t{1} << 39;
  result.bytes[0] = static_cast<uint8_t>(biased);
  for (int i = 0; i < 5; ++i) result.bytes[1 + i] = static_cast<uint8_t>(field >> (8 * i));
  return result;
}

double Real48ToDouble(const Real48& value) {
  if (value.bytes[0] == 0) return 0;
  uint64_t field = 0;
  for (int i = 0; i < 5; ++i) field |= uint64_t{value.bytes[1 + i]} << (8 * i);
  bool negative = (field >> 39) != 0;
  uint64_t mantissa = (field & (kImplied - 1)) | kImplied;
  double magnitude = std::ldexp(static_cast<double>(mantissa), value.bytes[0] - kBias - 39);
  return negative ? -magnitude : magnitude;
}

Real48 Real48FromSeconds(uint64_t seconds) {
  return Real48FromDouble(static_cast<double>(seconds));
}

uint64_t Real48Seconds(const Real48& value) {
  double seconds = std::floor(Real48ToDouble(value));
  if (seconds <= 0) return 0;
  if (seconds >= 18446744073709551615.0) return UINT64_MAX;
  return static_cast<uint64_t>(seconds);
}

void AddSeconds(Real48& total, int64_t seconds) {
  double sum = Real48ToDouble(total) + static_cast<double>(seconds);
  total = Real48FromDouble(sum < 0 ? 0 : sum);
}

void EncodeDialEntry(const DialEntry& e, std::span<uint8_t, kDialEntrySize> image) {
  FieldWriter w(image);
  w.Str(e.Name);
  w.Str(e.Number);
  w.Str(e.Password);
  w.Str(e.Script);
  w.U16(e.Baud);
  w.U8(e.DataBits);
  w.Char(e.Parity);
  w.U8(e.StopBits);
  w.U16(e.TimesOn);
  w.Str(e.LastOn);
  w.Bytes(e.TotalTime.bytes);
  w.Bytes(e.Reserved);
  w.Str(e.SaveMacro);
}

DialEntry DecodeDialEntry(std::span<const uint8_t, kDialEntrySize> image) {
  FieldReader r(image);
  DialEntry e;
  e.Name = r.Str<30>();
  e.Number = r.Str<20>();
  e.Password = r.Str<15>();
  e.Script = r.Str<8>();
  e.Baud = r.U16();
  e.DataBits = r.U8();
  e.Parity = r.Char();
  e.StopBits = r.U8();
  e.TimesOn = r.U16();
  e.LastOn = r.Str<8>();
  e.TotalTime.bytes = r.Bytes<6>();
  e.Reserved = r.Bytes<3>();
  e.SaveMacro = r.Str<7>();
  return e;
}

DialEntry EmptyEntry() {
  DialEntry e;
  e.Password = "None.";
  e.Baud = 2400;
  e.DataBits = 8;
  e.Parity = 'N';
  e.StopBits = 1;
  e.LastOn = "00/00/00";
  e.Reserved = {1, 0, 0};
  return e;
}

DirectoryEntries* DirectoryTable() {
  return table.get();
}

DirectoryTableHold::DirectoryTableHold() : owner_(table == nullptr) {
  if (owner_) {
    table = std::make_unique<DirectoryEntries>();
    table->fill(EmptyEntry());
  }
}

DirectoryTableHold::~DirectoryTableHold() {
  if (owner_) table.reset();
}

void InitDialing() {
  FindText = "";
  ViewMode = DirectoryView::kMain;
  ClearMarks();
  SetDirectoryCheck(CheckDefaultDirectory);
}

void CheckDefaultDirectory() {
  std::string name = Config().DefaultDirectory.str() + ".dir";
  if (CanOpenForReading(name)) return;
  WriteLine("Harbelin.dir not found --> Creating it.");
  DirectoryImage image{};
  for (size_t i = 0; i < kDirectoryEntries; ++i) EncodeDialEntry(EmptyEntry(), RecordOf(image, i));
  RaiseOnError(CreateRecords(name, kDialEntrySize, image, Privacy::kOwnerOnly));
}

void SetDirectoryRedraw(void (*redraw)()) {
  directory_redraw = redraw;
}

DosStatus LoadDirectory() {
  DirectoryEntries& entries = RequireTable("LoadDirectory");
  DirectoryImage image{};
  DosStatus status = ReadRecords(DirectoryFileName.view(), kDialEntrySize, 0, image);
  if (!status.ok()) return status;
  for (size_t i = 0; i < kDirectoryEntries; ++i) entries[i] = DecodeDialEntry(RecordOf(image, i));
  ClearMarks();
  if (directory_redraw != nullptr) directory_redraw();
  return status;
}

DosStatus WriteDirectoryRecord(uint8_t position, const DialEntry& entry) {
  if (position >= kDirectoryEntries) return {dos_error::kDiskReadError};
  std::array<uint8_t, kDialEntrySize> image{};
  EncodeDialEntry(entry, image);
  return WriteRecords(DirectoryFileName.view(), kDialEntrySize, position, image);
}

DosStatus RewriteDirectory() {
  DirectoryEntries& entries = RequireTable("RewriteDirectory");
  DirectoryImage image{};
  for (size_t i = 0; i < kDirectoryEntries; ++i) EncodeDialEntry(entries[i], RecordOf(image, i));
  return WriteRecords(DirectoryFileName.view(), kDialEntrySize, 0, image);
}

bool WriteBackCall(uint8_t position, const DialEntry& entry) {
  if (position >= kDirectoryEntries) return false;
  std::array<uint8_t, kDialEntrySize> image{};
  RaiseOnError(ReadRecords(DirectoryFileName.view(), kDialEntrySize, position, image));
  DialEntry stored = DecodeDialEntry(image);
  if (!(stored.Name == entry.Name) || !(stored.Number == entry.Number)) return false;
  RaiseOnError(WriteDirectoryRecord(position, entry));
  return true;
}

}  // namespace harbelin
