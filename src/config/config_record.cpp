#include "config/config_record.h"

#include "config/protocol_file.h"
#include "platform/console/console.h"

namespace harbelin {
namespace {

static_assert(1 + 3 * PString<50>::kBytes + 51 + PString<50>::kBytes == 256);
static_assert(256 + PString<10>::kBytes + 2 + 2 + 3 + 1 + 1 + 3 + 1 + 1 + 3 == 284);
static_assert(284 + PString<8>::kBytes + 7 + PString<15>::kBytes + 1 + 195 == kConfigRecordSize);

ConfigurationStep first_run_setup = nullptr;
ConfigurationStep directory_check = nullptr;

void ReadConfigFile() {
  std::array<uint8_t, kConfigRecordSize> image{};
  RecordFile file(kConfigRecordSize);
  file.Open(kConfigFileName, Access::kRead);
  file.Read(image);
  file.Close();
  Config() = DecodeConfig(image);
}

}  // namespace

PString<30> DirectoryFileName;

void EncodeConfig(const ConfigRecord& c, std::span<uint8_t, kConfigRecordSize> image) {
  FieldWriter w(image);
  w.U8(c.Reserved0);
  w.Str(c.InitString);
  w.Str(c.UploadDir);
  w.Str(c.DownloadDir);
  w.Bytes(c.Reserved154);
  w.Str(c.EditorPath);
  w.Str(c.DialString);
  w.U16(c.Baud);
  w.U16(c.RedialPause);
  w.U8(c.Port);
  w.U8(c.DataBits);
  w.U8(c.StopBits);
  w.Bool(c.CallWaiting);
  w.U8(c.Reserved275);
  w.Bool(c.StatusLine);
  w.Bool(c.LocalEcho);
  w.Bool(c.AddLineFeeds);
  w.Char(c.Parity);
  w.U8(c.QuoteBorders);
  w.Bool(c.KeepLog);
  w.Bool(c.SoundOn);
  w.Bool(c.CaptureAnsi);
  w.Str(c.DefaultDirectory);
  for (uint8_t color : {c.StatusColor, c.DirectoryColor, c.HiliteColor, c.MarkedColor,
                        c.DialogColor, c.MenuColor, c.MenuBarColor}) {
    w.U8(color);
  }
  w.Str(c.TopString);
  w.Bool(c.UseTopString);
  w.Bytes(c.ReservedTail);
}

ConfigRecord DecodeConfig(std::span<const uint8_t, kConfigRecordSize> image) {
  FieldReader r(image);
  ConfigRecord c;
  c.Reserved0 = r.U8();
  c.InitString = r.Str<50>();
  c.UploadDir = r.Str<50>();
  c.DownloadDir = r.Str<50>();
  c.Reserved154 = r.Bytes<51>();
  c.EditorPath = r.Str<50>();
  c.DialString = r.Str<10>();
  c.Baud = r.U16();
  c.RedialPause = r.U16();
  c.Port = r.U8();
  c.DataBits = r.U8();
  c.StopBits = r.U8();
  c.CallWaiting = r.Bool();
  c.Reserved275 = r.U8();
  c.StatusLine = r.Bool();
  c.LocalEcho = r.Bool();
  c.AddLineFeeds = r.Bool();
  c.Parity = r.Char();
  c.QuoteBorders = r.U8();
  c.KeepLog = r.Bool();
  c.SoundOn = r.Bool();
  c.CaptureAnsi = r.Bool();
  c.DefaultDirectory = r.Str<8>();
  for (uint8_t* color : {&c.StatusColor, &c.DirectoryColor, &c.HiliteColor, &c.MarkedColor,
                         &c.DialogColor, &c.MenuColor, &c.MenuBarColor}) {
    *color = r.U8();
  }
  c.TopString = r.Str<15>();
  c.UseTopString = r.Bool();
  c.ReservedTail = r.Bytes<195>();
  return c;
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

void LoadConfiguration() {
  const bool first_run = !CanOpenForReading(kConfigFileName);
  if (first_run) {
    std::array<uint8_t, kConfigRecordSize> image{};
    EncodeConfig(DefaultConfig(), image);
    RecordFile file(kConfigRecordSize);
    file.Create(kConfigFileName);
    file.Write(image);
    file.Close();
    WriteLine("No config file found.  Going to setup.");
    Delay(1000);
  }
  ReadConfigFile();
  // The setup menu's protocol editor needs the table, so it exists before setup runs.
  if (!CanOpenForReading(kProtocolFileName)) CreateProtocolFile();
  if (first_run && first_run_setup != nullptr) {
    first_run_setup();
    // Whatever the user did in setup, the file decides: a setup that was not saved leaves the
    // defaults in force.
    ReadConfigFile();
  }
  DirectoryFileName = Config().DefaultDirectory.str() + ".DIR";
  if (directory_check != nullptr) directory_check();
}

DosStatus SaveConfiguration() {
  std::array<uint8_t, kConfigRecordSize> image{};
  EncodeConfig(Config(), image);
  RecordFile file(kConfigRecordSize);
  DosStatus status = file.TryOpen(kConfigFileName);
  if (status.ok()) status = file.TryWrite(image);
  if (file.IsOpen()) {
    DosStatus closed = file.TryClose();
    if (status.ok()) status = closed;
  }
  return status;
}

}  // namespace harbelin
