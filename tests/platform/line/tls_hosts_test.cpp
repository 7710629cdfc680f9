// The TLS hosts file's lines: which board a line names and whether it holds the fingerprint.
#include "platform/line/tls_hosts.h"

#include <gtest/gtest.h>

#include <string>

namespace harbelin {
namespace {

// Looks up one fixed board and this fingerprint in varying file texts, then checks the helpers
// that write names, fingerprints and lines. A line matching both gives kKnown, even after one that
// differs; lines for the board with only other fingerprints give kChanged; with no usable line the
// result is kNew.
constexpr const char* kKept = "AB:CD:EF";

struct LookUpCase {
  const char* name;
  std::string text;
  CertificateTrust trust;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LookUpCase.
void PrintTo(const LookUpCase& c, std::ostream* out) {
  *out << c.name;
}

class LookUpTest : public ::testing::TestWithParam<LookUpCase> {};

TEST_P(LookUpTest, FindsTheBoardsLinesAndComparesTheFingerprint) {
  EXPECT_EQ(LookUpCertificate(GetParam().text, "bbs.example.org:992", kKept), GetParam().trust);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LookUpTest,
    ::testing::Values(
        LookUpCase{"Empty", "", CertificateTrust::kNew},
        LookUpCase{"Kept", "bbs.example.org:992 AB:CD:EF\n", CertificateTrust::kKnown},
        LookUpCase{"AnyCaseNoNewlineCrLf", "BBS.Example.org:992\tab:cd:ef\r",
                   CertificateTrust::kKnown},
        LookUpCase{"Other", "bbs.example.org:992 AB:CD:00\n", CertificateTrust::kChanged},
        LookUpCase{"OneOfTwo", "bbs.example.org:992 00:00:00\nbbs.example.org:992 AB:CD:EF\n",
                   CertificateTrust::kKnown},
        LookUpCase{"OtherPort", "bbs.example.org:993 00:00:00\n", CertificateTrust::kNew},
        LookUpCase{"LongerName", "bbs.example.org:9920 00:00:00\nxbbs.example.org:992 00\n",
                   CertificateTrust::kNew},
        LookUpCase{"Comment", "# bbs.example.org:992 00:00:00\n\n", CertificateTrust::kNew},
        LookUpCase{"NameOnly", "bbs.example.org:992\n", CertificateTrust::kNew}),
    [](const ::testing::TestParamInfo<LookUpCase>& param_info) {
      // GoogleTest needs these names unique and free of spaces and punctuation.
      return std::string(param_info.param.name);
    });

TEST(TlsHostsTest, NamesAndFingerprintsAsTheFileWritesThem) {
  EXPECT_EQ(TlsHostName("bbs.example.org", "992"), "bbs.example.org:992");
  // The brackets keep the address's own colons apart from the one before the port.
  EXPECT_EQ(TlsHostName("::1", "2323"), "[::1]:2323");
  // 0x00 must give two digits, and 0x9f upper-case ones.
  const uint8_t digest[] = {0x00, 0x9f, 0xa0, 0xff};
  EXPECT_EQ(Fingerprint(digest, sizeof digest), "00:9F:A0:FF");
  const std::string line = TlsHostsLine("[::1]:2323", "00:9F:A0:FF");
  EXPECT_EQ(line, "[::1]:2323 00:9F:A0:FF");
  // The written line has no newline, and must still be found when read back.
  EXPECT_EQ(LookUpCertificate(line, "[::1]:2323", "00:9F:A0:FF"), CertificateTrust::kKnown);
}

}  // namespace
}  // namespace harbelin
