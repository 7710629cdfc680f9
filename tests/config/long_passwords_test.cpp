/*
 * Checks a numbered list of passwords kept in a file of its own. Keep stores a password and
 * returns a marker such as *long:1, Save writes the list, and FullPassword looks a marker up in
 * the file.
 */
#include "config/long_passwords.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/work_dir.h"

namespace harbelin {
namespace {

TEST(LongPasswordsTest, KeptPasswordsComeBackWholeFromAFileOnlyTheOwnerReads) {
  ScopedWorkDir dir;
  LongPasswords passwords;
  ASSERT_TRUE(LongPasswords::Load(passwords).ok());
  EXPECT_EQ(passwords.Keep("a password with blanks  and more"), "*long:1");
  EXPECT_EQ(passwords.Keep(" leading blank and = ,\"quotes\""), "*long:2");
  ASSERT_TRUE(passwords.Save().ok());
  EXPECT_EQ(ReadWholeFile(kLongPasswordsFile),
            "1 a password with blanks  and more\n2  leading blank and = ,\"quotes\"\n");
  struct stat st {};
  ASSERT_EQ(stat(std::string(kLongPasswordsFile).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A second import numbers on after what the file holds, whatever order its lines are in.
  WriteWholeFile(kLongPasswordsFile, "7 seventh\r\n3 third\nnot a line\n");
  // Widened on purpose, so that 0600 afterwards shows that saving sets the mode and does not
  // inherit it.
  ASSERT_EQ(chmod(std::string(kLongPasswordsFile).c_str(), 0644), 0);
  ASSERT_TRUE(LongPasswords::Load(passwords).ok());
  // One more than the highest number, 7, not than the last line's 3.
  EXPECT_EQ(passwords.Keep("eighth"), "*long:8");
  ASSERT_TRUE(passwords.Save().ok());
  ASSERT_EQ(stat(std::string(kLongPasswordsFile).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const struct {
    const char* field;
    const char* sent;
  } kCases[] = {
      {"*long:7", "seventh"},   {"*long:3", "third"},       {"*long:8", "eighth"},
      {"*long:4", "*long:4"},   {"*long:07x", "*long:07x"}, {"*long:", "*long:"},
      {"*long:-3", "*long:-3"}, {"s3cret", "s3cret"},       {"None.", "None."},
  };
  // Fields without a matching number in the file come back unchanged.
  for (const auto& c : kCases) EXPECT_EQ(FullPassword(c.field), c.sent) << c.field;
  std::filesystem::remove(kLongPasswordsFile);
  EXPECT_EQ(FullPassword("*long:7"), "*long:7");
}

}  // namespace
}  // namespace harbelin
