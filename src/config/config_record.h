// The settings record, its one live instance and its file "harbelin.cnf": a packed 512-byte
// little-endian image, read at start-up and written back only when the setup menu saves.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos/dos_files.h"
#include "platform/pstring.h"

namespace harbelin {

inline constexpr size_t kConfigRecordSize = 512;
inline constexpr std::string_view kConfigFileName = "harbelin.cnf";

struct ConfigRecord {
  uint8_t Reserved0 = 0;                    // offset 0
  PString<50> InitString;                   // 1
  PString<50> UploadDir;                    // 52
  PString<50> DownloadDir;                  // 103
  std::array<uint8_t, 51> Reserved154{};    // 154
  PString<50> EditorPath;                   // 205
  PString<10> DialString;                   // 256
  uint16_t Baud = 0;                        // 267
  uint16_t RedialPause = 0;                 // 269
  uint8_t Port = 0;                         // 271
  uint8_t DataBits = 0;                     // 272
  uint8_t StopBits = 0;                     // 273
  bool CallWaiting = false;                 // 274
  uint8_t Reserved275 = 0;                  // 275
  bool StatusLine = false;                  // 276
  bool LocalEcho = false;                   // 277
  bool AddLineFeeds = false;                // 278
  char Parity = 0;                          // 279: 'N', 'E' or 'O'
  uint8_t QuoteBorders = 0;                 // 280: border record number, 0 for none
  bool KeepLog = false;                     // 281
  bool SoundOn = false;                     // 282
  bool CaptureAnsi = false;                 // 283
  PString<8> DefaultDirectory;              // 284
  uint8_t StatusColor = 0;                  // 293
  uint8_t DirectoryColor = 0;               // 294
  uint8_t HiliteColor = 0;                  // 295
  uint8_t MarkedColor = 0;                  // 296
  uint8_t DialogColor = 0;                  // 297
  uint8_t MenuColor = 0;                    // 298
  uint8_t MenuBarColor = 0;                 // 299
  PString<15> TopString;                    // 300
  bool UseTopString = false;                // 316
  std::array<uint8_t, 195> ReservedTail{};  // 317
};

// The record image and back. Booleans are written as 1 and 0 and read as true when not 0;
// reserved bytes and the bytes behind each text travel unchanged.
void EncodeConfig(const ConfigRecord& config, std::span<uint8_t, kConfigRecordSize> image);
ConfigRecord DecodeConfig(std::span<const uint8_t, kConfigRecordSize> image);

// The settings of a new configuration file; what has no default is 0.
ConfigRecord DefaultConfig();

// Whether a DefaultDirectory stem names a file in the working directory: no path separator (/ or \)
// and no control character in it.
bool IsDirectoryStem(std::string_view stem);

// The live settings, read and changed in place by every part of the program.
ConfigRecord& Config();

// The dialing directory file in use: DefaultDirectory followed by ".DIR" from start-up on.
extern PString<30> DirectoryFileName;

// Steps of LoadConfiguration that belong to other units, which plug them in before it runs.
// The setup menu is shown on a first run (until one is plugged in, the first run goes on with
// the defaults); the directory check makes sure the default dialing directory exists (plugged
// in by InitDialing).
using ConfigurationStep = void (*)();
void SetFirstRunSetup(ConfigurationStep setup_menu);
void SetDirectoryCheck(ConfigurationStep directory_check);

// Loads Config() from "harbelin.cnf", creating the file with the defaults first when it cannot
// be opened; creates "harbelin.exp" when it is missing; on a first run then shows the setup
// menu and loads the file again (so an unsaved first setup leaves the defaults); last sets
// DirectoryFileName and runs the directory check. A file that cannot be read whole (shorter
// than 512 bytes) or created raises the run-time error. A DefaultDirectory that cannot be used
// (a path separator or a control character in it, or a length above 8) is replaced in memory
// by the default "harbelin" before the directory check, and returned for start-up to report;
// nothing is returned when it could be used.
[[nodiscard]] std::optional<std::string> LoadConfiguration();

// Writes Config() over the first 512 bytes of the existing "harbelin.cnf"; the rest of a longer
// file stays as it is. The file is written beside and renamed into place, so that a failure
// leaves it as it was; the failure (2 when the file has gone) is returned for the setup menu to
// show in a box, and the settings in memory stay in force either way.
[[nodiscard]] DosStatus SaveConfiguration();

}  // namespace harbelin
