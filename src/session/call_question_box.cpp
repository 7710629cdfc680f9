/*
 * Puts a call's question on the screen and brings back the answer. AnswerInBox sizes a window to
 * the question's lines, asks in the row under them according to the question's kind, and closes
 * the window on its one way out.
 */
#include "session/call_question_box.h"

#include <algorithm>

#include "config/config_record.h"
#include "platform/console/console.h"
#include "ui/line_input.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

// Wide enough for a key's fingerprint; lines beyond the box are cut.
constexpr int kLeft = 3, kRight = 78, kWidth = kRight - kLeft - 3;
constexpr size_t kMostLines = 8;

std::string_view Cut(std::string_view text, size_t width) {
  return text.substr(0, std::min(text.size(), width));
}

}  // namespace

std::optional<std::string> AnswerInBox(const CallQuestion& question) {
  const uint8_t attr = Config().DialogColor;
  const size_t lines = std::min(question.lines.size(), kMostLines);
  // The box is centred about row 12: three lines give top 9 and bottom 14, with the text in rows
  // 10 to 12 and the prompt in row 13.
  const int top = 12 - static_cast<int>(lines + 3) / 2;
  const int bottom = top + static_cast<int>(lines) + 2;
  OpenWindow(kLeft, top, kRight, bottom, attr, 1);
  for (size_t i = 0; i < lines; ++i) {
    WriteAt(kLeft + 2, top + 1 + static_cast<int>(i), attr, Cut(question.lines[i], kWidth));
  }
  GotoXY(2, static_cast<int>(lines) + 1);
  std::optional<std::string> answer;
  switch (question.kind) {
    case CallQuestion::Kind::kYesNo:
      Write(Cut(question.prompt, kWidth - 1));
      // Anything but Y leaves the answer empty, which refuses.
      if (AskYesNo(CallQuestionWithdrawn) == 'Y') answer = "y";
      break;
    case CallQuestion::Kind::kText: {
      // The prompt gets at most 36 of the 72 columns, so that half the width stays for typing.
      const std::string_view prompt = Cut(question.prompt, kWidth / 2);
      Write(prompt);
      answer = InputAnswer(kWidth - static_cast<int>(prompt.size()), question.echo,
                           CallQuestionWithdrawn);
      break;
    }
    case CallQuestion::Kind::kNotice:
      WriteCentered(kLeft, kRight, bottom - 1, attr, "Press any key");
      ReadExtKey();
      break;
  }
  CloseWindow();
  return answer;
}

}  // namespace harbelin
