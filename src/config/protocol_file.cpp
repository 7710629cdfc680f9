/*
 * Stores the external protocol table through RecordTable, with one field list for both directions
 * and a placeholder entry that fills a newly created file.
 */
#include "config/protocol_file.h"

#include "config/record_table.h"
#include "platform/console/console.h"

namespace harbelin {
namespace {

// Three texts of 31 bytes each make the 93-byte record.
static_assert(3 * PString<30>::kBytes == kProtocolEntrySize);

}  // namespace

// This order is the file layout; swapping the two batch fields would keep the size and still
// exchange upload and download in existing files.
constexpr auto kProtocolFields = [](auto& w, auto& entry) {
  w.Field(entry.Name);
  w.Field(entry.UploadBatch);
  w.Field(entry.DownloadBatch);
};

void EncodeProtocol(const ProtocolEntry& entry, std::span<uint8_t, kProtocolEntrySize> image) {
  EncodeFields(kProtocolFields, entry, image);
}

ProtocolEntry DecodeProtocol(std::span<const uint8_t, kProtocolEntrySize> image) {
  return DecodeFields<ProtocolEntry>(kProtocolFields, image);
}

using ProtocolFile =
    RecordTable<ProtocolEntry, kProtocolEntrySize, kProtocolCount, EncodeProtocol, DecodeProtocol>;

ProtocolEntry PlaceholderProtocol() {
  ProtocolEntry entry;
  entry.Name = "Not implemented";
  return entry;
}

void CreateProtocolFile() {
  WriteLine("Could not find HARBELIN.EXP --> Creating it.");
  RaiseOnError(ProtocolFile::Create(kProtocolFileName, PlaceholderProtocol()), kProtocolFileName);
}

DosStatus ReadProtocolTable(ProtocolTable& table) {
  return ProtocolFile::ReadAll(kProtocolFileName, table);
}

// An index of 10 or more is refused by RecordTable before the file is touched.
DosStatus WriteProtocolEntry(size_t index, const ProtocolEntry& entry) {
  return ProtocolFile::Write(kProtocolFileName, index, entry);
}

}  // namespace harbelin
