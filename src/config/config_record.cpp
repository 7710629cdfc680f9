#include "config/config_record.h"

#include <algorithm>
#include <optional>
#include <string>

#include "config/protocol_file.h"
#include "platform/console/console.h"
#include "platform/dos/dos_system.h"

namespace harbelin {
namespace {

// The dialing directory is made and written under this stem: one that names another directory,
// or holds characters that are no text, comes from a damaged file, not from setup.
static_assert(1 + 3 * PString<50>::kBytes + 51 + PString<50>::kBytes == 256);
// The running sums pin the offsets at 256, 284 and the full record, so a resized text field stops
// the build instead of shifting what existing files hold.
static_assert(256 + PString<10>::kBytes + 2 + 2 + 3 + 1 + 1 + 3 + 1 + 1 + 3 == 284);
static_assert(284 + PString<8>::kBytes + 7 + PString<15>::kBytes + 1 + 195 == kConfigRecordSize);

constexpr size_t kDefaultDirectoryAt = 284;

// Both stay null until their setters run, and LoadConfiguration skips a step that is null.
ConfigurationStep first_run_setup = nullptr;
ConfigurationStep directory_check = nullptr;

// Loads Config() from the file; false when its DefaultDirectory cannot be used: a length above
// 8 (its text is cut), or no plain stem of this directory.
bool ReadConfigFile() {
  std::array<uint8_t, kConfigRecordSize> image{};
  RecordFile file(kConfigRecordSize);
  file.Open(kConfigFileName, Access::kRead);
  file.Read(image);
  file.Close();
  Config() = DecodeConfig(image);
  return image[kDefaultDirectoryAt] <= PString<8>::kCapacity &&
         IsDirectoryStem(Config().DefaultDirectory.view());
}

}  // namespace

PString<30> DirectoryFileName;

// The order of the calls is the file layout. A field moved here changes the meaning of every
// existing file, and the asserts above would not notice, since the total stays the same.
constexpr auto kConfigFields = [](auto& w, auto& c) {
  w.Field(c.Reserved0);
  w.Field(c.InitString);
  w.Field(c.UploadDir);
  w.Field(c.DownloadDir);
  w.Field(c.Reserved154);
  w.Field(c.EditorPath);
  w.Field(c.DialString);
  w.Field(c.Baud);
  w.Field(c.RedialPause);
  w.Field(c.Port);
  w.Field(c.DataBits);
  w.Field(c.StopBits);
  w.Field(c.CallWaiting);
  w.Field(c.Reserved275);
  w.Field(c.StatusLine);
  w.Field(c.LocalEcho);
  w.Field(c.AddLineFeeds);
  w.Field(c.Parity);
  w.Field(c.QuoteBorders);
  w.Field(c.KeepLog);
  w.Field(c.SoundOn);
  w.Field(c.CaptureAnsi);
  w.Field(c.DefaultDirectory);
  w.Field(c.StatusColor);
  w.Field(c.DirectoryColor);
  w.Field(c.HiliteColor);
  w.Field(c.MarkedColor);
  w.Field(c.DialogColor);
  w.Field(c.MenuColor);
  w.Field(c.MenuBarColor);
  w.Field(c.TopString);
  w.Field(c.UseTopString);
  w.Field(c.ReservedTail);
};

void EncodeConfig(const ConfigRecord& c, std::span<uint8_t, kConfigRecordSize> image) {
  EncodeFields(kConfigFields, c, image);
}

ConfigRecord DecodeConfig(std::span<const uint8_t, kConfigRecordSize> image) {
  return DecodeFields<ConfigRecord>(kConfigFields, image);
}

ConfigRecord DefaultConfig() {
  ConfigRecord c;
  c.InitString = "ate1q0v1x3s0=0s11=55m1";
  c.UploadDir = "\\";
  c.DownloadDir = "\\";
  c.EditorPath = "\\";
  c.DialString = "ATDT";
  c.Baud = 2400;
  c.RedialPause = 5;
  c.Port = 2;
  c.DataBits = 8;
  c.StopBits = 1;
  c.Parity = 'N';
  c.SoundOn = true;
  c.CaptureAnsi = true;
  // Eight characters, which fills PString<8> completely.
  c.DefaultDirectory = "harbelin";
  c.StatusColor = 0x1F;
  c.DirectoryColor = 0x1F;
  c.HiliteColor = 0x0F;
  c.MarkedColor = 0x1E;
  c.DialogColor = 0x1F;
  c.MenuColor = 0x1F;
  c.MenuBarColor = 0x0F;
  c.TopString = ">Vosslett v5.0<";
  c.UseTopString = true;
  return c;
}

bool IsDirectoryStem(std::string_view stem) {
  return std::none_of(stem.begin(), stem.end(), [](char c) {
    // Without the cast, a platform with signed char would see bytes from 0x80 up as negative, thus
    // below 0x20, and refuse them. An empty stem passes.
    const auto byte = static_cast<uint8_t>(c);
    return byte < 0x20 || byte == 0x7F || c == '/' || c == '\\';
  });
}

ConfigRecord& Config() {
  static ConfigRecord config;
  return config;
}

void SetFirstRunSetup(ConfigurationStep setup_menu) {
  first_run_setup = setup_menu;
}

void SetDirectoryCheck(ConfigurationStep check) {
  directory_check = check;
}

std::optional<std::string> LoadConfiguration() {
  const bool first_run = !CanOpenForReading(kConfigFileName);
  if (first_run) {
    std::array<uint8_t, kConfigRecordSize> image{};
    EncodeConfig(DefaultConfig(), image);
    RaiseOnError(CreateRecords(kConfigFileName, kConfigRecordSize, image), kConfigFileName);
    WriteLine("No config file found.  Going to setup.");
    // Once, so that a user who started it from an unexpected directory knows where to look.
    WriteLine("Files are kept in " + GetCurrentDirectory() + ".");
    Delay(1000);
  }
  bool usable = ReadConfigFile();
  // The setup menu's protocol editor needs the table, so it exists before setup runs.
  if (!CanOpenForReading(kProtocolFileName)) CreateProtocolFile();
  if (first_run && first_run_setup != nullptr) {
    first_run_setup();
    // Whatever the user did in setup, the file decides: a setup that was not saved leaves the
    // defaults in force.
    usable = ReadConfigFile();
  }
  std::optional<std::string> unusable;
  if (!usable) {
    // In memory only: the next save from setup repairs the file.
    unusable = Config().DefaultDirectory.str();
    Config().DefaultDirectory = DefaultConfig().DefaultDirectory;
  }
  DirectoryFileName = Config().DefaultDirectory.str() + ".DIR";
  if (directory_check != nullptr) directory_check();
  return unusable;
}

DosStatus SaveConfiguration() {
  std::array<uint8_t, kConfigRecordSize> image{};
  EncodeConfig(Config(), image);
  return WriteRecords(kConfigFileName, kConfigRecordSize, 0, image);
}

}  // namespace harbelin
