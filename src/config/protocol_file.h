// The external protocol table "harbelin.exp": ten 93-byte records naming a protocol and the
// batch files that send and receive with it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/dos/dos_files.h"
#include "platform/pstring.h"

namespace harbelin {

inline constexpr size_t kProtocolEntrySize = 93;
inline constexpr size_t kProtocolCount = 10;
inline constexpr std::string_view kProtocolFileName = "harbelin.exp";

struct ProtocolEntry {
  PString<30> Name;
  PString<30> UploadBatch;
  PString<30> DownloadBatch;
};
using ProtocolTable = std::array<ProtocolEntry, kProtocolCount>;

void EncodeProtocol(const ProtocolEntry& entry, std::span<uint8_t, kProtocolEntrySize> image);
ProtocolEntry DecodeProtocol(std::span<const uint8_t, kProtocolEntrySize> image);

// The entry a new file holds ten times: Name "Not implemented", no batch files.
ProtocolEntry PlaceholderProtocol();

// Shows "Could not find HARBELIN.EXP --> Creating it." and creates the file with ten
// placeholders. A file that cannot be created or written raises the run-time error.
void CreateProtocolFile();

// Reads the ten entries in file order (index 0 is the editor's item 1 and the menus' [0]).
// A file with fewer than ten records fails with 100; table is then unchanged.
[[nodiscard]] DosStatus ReadProtocolTable(ProtocolTable& table);

// Writes one entry over record index (0 to 9) of the existing file; the others stay as they are.
[[nodiscard]] DosStatus WriteProtocolEntry(size_t index, const ProtocolEntry& entry);

}  // namespace harbelin
