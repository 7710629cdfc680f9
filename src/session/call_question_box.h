// The boxes in which the user answers what a call of the built-in modem asks: whether to trust a
// board's host key, the prompts of its login, and the notices it gives (a changed host key).
// Start-up installs AnswerInBox as the modem's answerer (platform/line/call_questions.h).
#pragma once

#include <optional>
#include <string>

#include "platform/line/call_questions.h"

namespace harbelin {

// Shows the question in a box in the dialog colour, its lines above the prompt, and returns the
// answer: "y" for Y to a yes-or-no question (N or Esc refuse); the text typed for a prompt,
// hidden unless the question echoes (Esc cancels); nothing for a notice, shown until a key.
// A question that the call withdraws meanwhile (its board hung up) closes its box at once. The
// screen is as it was afterwards.
std::optional<std::string> AnswerInBox(const CallQuestion& question);

}  // namespace harbelin
