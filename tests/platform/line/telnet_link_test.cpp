#include "platform/line/telnet_link.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/byte_queue.h"

namespace harbelin {
namespace {

std::string Text(const ByteQueue& queue) {
  return {reinterpret_cast<const char*>(queue.data()), queue.size()};
}

void Receive(TelnetLink& link, std::string_view bytes, ByteQueue& to_dte) {
  link.FromBoard(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), to_dte);
}

// The link never agrees to compression (COMPRESS2). A board that starts it anyway must not
// have its stream inflated: 121 bytes of zlib would become 100,000 bytes of data, past every
// bound the modem keeps on the rule that decoding never makes data longer.
TEST(TelnetLinkTest, CompressionThatWasNeverAgreedIsNotInflated) {
  ByteQueue to_board, to_dte;
  TelnetLink link(TelnetLink::Framing::kTelnet, 25, to_board);
  // IAC SB COMPRESS2 IAC SE, then zlib's compression of 100,000 letters A.
  const std::string start = "\xFF\xFA\x56\xFF\xF0";
  const std::string deflated(
      "\x78\x9C\xED\xC1\x31\x01\x00\x00\x00\xC2\xA0\x6C\xEB\x5F\xCA\x1A\x1E\x40\x01\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
      "\xAF\x06\xE2\x0C\x34\x6E",
      121);
  Receive(link, "Welcome" + start + deflated, to_dte);
  ASSERT_EQ(to_dte.size(), 7u);
  EXPECT_EQ(Text(to_dte), "Welcome");

  // The link goes on reading the board's bytes as telnet, uncompressed.
  to_dte.Clear();
  Receive(link, "hello\xFF\xFF", to_dte);
  EXPECT_EQ(Text(to_dte), "hello\xFF");
}

}  // namespace
}  // namespace harbelin
