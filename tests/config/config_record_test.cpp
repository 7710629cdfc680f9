/*
 * Checks how the 512-byte configuration image is created, loaded, saved and converted to and from
 * the record in memory. The file tests run LoadConfiguration and SaveConfiguration in a working
 * directory of their own and compare the files with an image built offset by offset. Both calls
 * work on the shared Config(), and loading also sets DirectoryFileName. The last test needs no
 * file or console, since it uses the encoder and decoder alone.
 */
#include "config/config_record.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/console/memory_console.h"
#include "support/work_dir.h"

namespace harbelin {
namespace {

namespace fs = std::filesystem;

using Image = std::array<uint8_t, 512>;

class ConfigRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetConsole(&console_);
    // The counter is static and keeps its value from one test to the next, so it starts again
    // here.
    setup_runs = 0;
    SetFirstRunSetup(nullptr);
    SetDirectoryCheck(nullptr);
  }
  // The console and the setup callback are global. console_ is destroyed with the fixture, so the
  // global pointer to it has to be dropped first.
  void TearDown() override {
    SetFirstRunSetup(nullptr);
    SetConsole(nullptr);
  }

  // Static, so that a setup callback without captures can count its runs.
  static inline int setup_runs = 0;
  // A screen row as text, without its trailing blanks.
  std::string Row(int row) const {
    std::string text = console_.RowText(row);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, which leaves the empty
    // string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  ScopedWorkDir work_dir_;
  MemoryConsole console_;
};

// Writes a length byte at offset and the characters behind it: "ATDT" at 256 puts 4 there and the
// letters at 257 to 260. Bytes after the text keep their values, and the caller must see that the
// text fits its field.
void PutText(Image& image, size_t offset, std::string_view text) {
  image[offset] = static_cast<uint8_t>(text.size());
  std::copy(text.begin(), text.end(), image.begin() + offset + 1);
}

// The image a first start writes, offset by offset.
Image DefaultImage() {
  Image want{};
  PutText(want, 1, "ate1q0v1x3s0=0s11=55m1");
  PutText(want, 52, "\\");
  PutText(want, 103, "\\");
  PutText(want, 205, "\\");
  PutText(want, 256, "ATDT");
  // Low byte first: 2400 is 0x0960, so 0x60 comes before 0x09.
  want[267] = 0x60;  // 2400
  want[268] = 0x09;
  want[269] = 5;
  want[271] = 2;
  want[272] = 8;
  want[273] = 1;
  want[279] = 'N';
  want[282] = 1;
  want[283] = 1;
  PutText(want, 284, "harbelin");
  want[293] = 0x1F;
  want[294] = 0x1F;
  want[295] = 0x0F;
  want[296] = 0x1E;
  want[297] = 0x1F;
  want[298] = 0x1F;
  want[299] = 0x0F;
  PutText(want, 300, ">Vosslett v5.0<");
  want[316] = 1;
  return want;
}

std::string AsString(const Image& image) {
  return std::string(image.begin(), image.end());
}

TEST_F(ConfigRecordTest, FirstStartWritesTheDefaultsAndGoesToSetup) {
  SetFirstRunSetup([] {
    ++setup_runs;
    // Setup's protocol editor finds its table; a change that is not saved is dropped.
    EXPECT_EQ(fs::file_size("harbelin.exp"), 930u);
    Config().Port = 4;
  });
  (void)LoadConfiguration();
  EXPECT_EQ(Config().Port, 2);
  // Comparing the whole file also fixes its length at 512 and the unused bytes at zero.
  EXPECT_EQ(ReadWholeFile("harbelin.cnf"), AsString(DefaultImage()));
  EXPECT_EQ(setup_runs, 1);
  EXPECT_EQ(Row(1), "No config file found.  Going to setup.");
  EXPECT_EQ(Row(2), "Files are kept in " + work_dir_.path().string() + ".");
  EXPECT_EQ(Row(3), "Could not find HARBELIN.EXP --> Creating it.");
  EXPECT_EQ(console_.delayed_ms, 1000);
  EXPECT_EQ(fs::file_size("harbelin.exp"), 930u);
  EXPECT_EQ(DirectoryFileName.str(), "harbelin.DIR");
  EXPECT_EQ(Config().Baud, 2400);
  EXPECT_EQ(Config().TopString.str(), ">Vosslett v5.0<");

  // A second start finds both files and neither shows a message nor runs setup.
  console_.SetVideoMode(false);
  (void)LoadConfiguration();
  EXPECT_EQ(setup_runs, 1);
  EXPECT_EQ(Row(1), "");
}

TEST_F(ConfigRecordTest, SetupThatSavesChangesWhatIsLoaded) {
  SetFirstRunSetup([] {
    Config().Port = 1;
    Config().DefaultDirectory = "mybbs";
    EXPECT_TRUE(SaveConfiguration().ok());
  });
  (void)LoadConfiguration();
  EXPECT_EQ(Config().Port, 1);
  EXPECT_EQ(DirectoryFileName.str(), "mybbs.DIR");
  // Offset 271 holds Port, which is 2 in the defaults, so the 1 can only come from the save inside
  // setup.
  EXPECT_EQ(ReadWholeFile("harbelin.cnf")[271], 1);
}

TEST_F(ConfigRecordTest, ALongerFileKeepsItsTailOnSave) {
  std::string tail(88, '\xAA');
  // 512 bytes of record and 88 more make 600. The mixed-case name also has to be found by the load
  // and the save.
  WriteWholeFile("Harbelin.CNF", AsString(DefaultImage()) + tail);
  WriteWholeFile("harbelin.exp", std::string(930, '\0'));
  (void)LoadConfiguration();
  Config().LocalEcho = !Config().LocalEcho;
  Config().Baud = 38400;
  // Written beside and renamed: a program reading the old file meanwhile reads it whole.
  HeldOpen old("Harbelin.CNF");
  ASSERT_TRUE(SaveConfiguration().ok());
  // The handle was opened before the save, so it still reads the replaced file. Writing in place
  // would show the new Baud and LocalEcho here.
  EXPECT_EQ(old.Bytes(), AsString(DefaultImage()) + tail);
  std::string saved = ReadWholeFile("Harbelin.CNF");
  ASSERT_EQ(saved.size(), 600u);
  EXPECT_EQ(saved.substr(512), tail);
  EXPECT_EQ(saved[277], 1);
  EXPECT_EQ(static_cast<uint8_t>(saved[267]), 0x00);  // 38400 = 0x9600, unsigned
  EXPECT_EQ(static_cast<uint8_t>(saved[268]), 0x96);
  EXPECT_EQ(ReadWholeFile("harbelin.exp"), std::string(930, '\0'));  // an existing table is kept
}

TEST_F(ConfigRecordTest, AShortFileEndsStartUpWithRunTimeError100) {
  // Fewer bytes than the record's 512 make the load throw instead of falling back to the defaults.
  // Code 100 is the error for a short read and has nothing to do with the 100 bytes written here.
  WriteWholeFile("harbelin.cnf", std::string(100, '\0'));
  try {
    (void)LoadConfiguration();
    FAIL() << "a short configuration file must not load";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.code, 100);
  }
}

// A DefaultDirectory that cannot be used is handed back and "harbelin" used in its place, in
// memory: the file keeps it until setup saves, which mends it.
TEST_F(ConfigRecordTest, AnUnusableDirectoryStemIsReplacedUntilSetupSaves) {
  ConfigRecord config = DefaultConfig();
  config.DefaultDirectory = "/";
  std::array<uint8_t, kConfigRecordSize> image{};
  EncodeConfig(config, image);
  WriteWholeFile("harbelin.cnf", AsString(image));
  WriteWholeFile("harbelin.exp", std::string(930, '\0'));
  EXPECT_EQ(LoadConfiguration(), std::optional<std::string>("/"));
  EXPECT_EQ(Config().DefaultDirectory.str(), "harbelin");
  EXPECT_EQ(DirectoryFileName.str(), "harbelin.DIR");
  EXPECT_EQ(ReadWholeFile("harbelin.cnf"), AsString(image));
  ASSERT_TRUE(SaveConfiguration().ok());
  // The escape ends before the h, which is no hex digit, so this is the length byte 8 and the
  // eight letters.
  EXPECT_EQ(ReadWholeFile("harbelin.cnf").substr(284, 9), "\x08harbelin");
  EXPECT_EQ(LoadConfiguration(), std::nullopt);
}

// Nothing has been loaded, so no file exists. The save returns code 2, file not found, and must
// not create one.
TEST_F(ConfigRecordTest, SavingWithoutTheFileIsReportedNotFatal) {
  Config() = DefaultConfig();
  DosStatus status = SaveConfiguration();
  EXPECT_EQ(status.code, 2);
  EXPECT_FALSE(fs::exists("harbelin.cnf"));
}

TEST(ConfigImage, ReservedBytesAndTextTailsTravelUnchanged) {
  Image image = DefaultImage();
  // Offsets 154 to 204 belong to no field set in the default image. Each gets a different value,
  // so a byte that is lost or shifted shows up in the comparison.
  for (size_t i = 154; i < 205; ++i) image[i] = static_cast<uint8_t>(i);
  image[275] = 0x77;
  // The product is cut to its low byte: offset 317 gives 951, stored as 183.
  for (size_t i = 317; i < 512; ++i) image[i] = static_cast<uint8_t>(i * 3);
  // The text is 22 characters long and fills offsets 2 to 23, so offset 40 is in the field but
  // past its end.
  image[40] = 'z';  // behind the text of InitString
  ConfigRecord config = DecodeConfig(image);
  EXPECT_EQ(config.InitString.str(), "ate1q0v1x3s0=0s11=55m1");
  Image again{};
  EncodeConfig(config, again);
  EXPECT_EQ(again, image);

  image[277] = 2;  // any byte other than 0 is true
  EXPECT_TRUE(DecodeConfig(image).LocalEcho);
}

}  // namespace
}  // namespace harbelin
