#include "config/protocol_file.h"

#include "platform/console/console.h"

namespace harbelin {
namespace {

static_assert(3 * PString<30>::kBytes == kProtocolEntrySize);

using TableImage = std::array<uint8_t, kProtocolEntrySize * kProtocolCount>;

}  // namespace

void EncodeProtocol(const ProtocolEntry& entry, std::span<uint8_t, kProtocolEntrySize> image) {
  FieldWriter w(image);
  w.Str(entry.Name);
  w.Str(entry.UploadBatch);
  w.Str(entry.DownloadBatch);
}

ProtocolEntry DecodeProtocol(std::span<const uint8_t, kProtocolEntrySize> image) {
  FieldReader r(image);
  ProtocolEntry entry;
  entry.Name = r.Str<30>();
  entry.UploadBatch = r.Str<30>();
  entry.DownloadBatch = r.Str<30>();
  return entry;
}

ProtocolEntry PlaceholderProtocol() {
  ProtocolEntry entry;
  entry.Name = "Not implemented";
  return entry;
}

void CreateProtocolFile() {
  TableImage image{};
  for (size_t i = 0; i < kProtocolCount; ++i) {
    EncodeProtocol(PlaceholderProtocol(),
                   std::span(image).subspan(i * kProtocolEntrySize).first<kProtocolEntrySize>());
  }
  WriteLine("Could not find HARBELIN.EXP --> Creating it.");
  RaiseOnError(CreateRecords(kProtocolFileName, kProtocolEntrySize, image));
}

DosStatus ReadProtocolTable(ProtocolTable& table) {
  TableImage image{};
  DosStatus status = ReadRecords(kProtocolFileName, kProtocolEntrySize, 0, image);
  if (!status.ok()) return status;
  for (size_t i = 0; i < kProtocolCount; ++i) {
    table[i] = DecodeProtocol(std::span<const uint8_t>(image)
                                  .subspan(i * kProtocolEntrySize)
                                  .first<kProtocolEntrySize>());
  }
  return status;
}

DosStatus WriteProtocolEntry(size_t index, const ProtocolEntry& entry) {
  if (index >= kProtocolCount) return {dos_error::kDiskReadError};
  std::array<uint8_t, kProtocolEntrySize> image{};
  EncodeProtocol(entry, image);
  return WriteRecords(kProtocolFileName, kProtocolEntrySize, static_cast<uint32_t>(index), image);
}

}  // namespace harbelin
