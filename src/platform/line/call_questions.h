// What the built-in modem needs from the program above it while it makes a call: the password of
// the dialing directory entry being dialled, and the user's answers to what the call asks
// (whether to trust a board's host key, the prompts of its login). The modem works on the serial
// layer's service thread and cannot draw; it posts a question here and goes on with its work.
// The foreground answers it the next time it waits on the line (serial/line_wait.h), through
// the answerer that start-up installs, and the answer wakes the modem.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harbelin {

// Hands down the password of the directory entry about to be dialled, for an SSH board that
// asks for one; "" or "None." (an entry without one) is none. The next dial of the built-in
// modem takes it, whatever that dial calls, so a dialer sets it before every dial. It is kept in
// memory only until then, and never shown, logged or written anywhere.
void SetCallPassword(std::string_view password);
// The modem's side: the password set since the last dial (empty for none), which is then gone.
std::string TakeCallPassword();

struct CallQuestion {
  enum class Kind {
    kYesNo,   // answered "y", or refused
    kText,    // answered with a line of text, or cancelled
    kNotice,  // only shown; nothing waits for it
  };
  Kind kind = Kind::kNotice;
  std::vector<std::string> lines;  // what the box says
  std::string prompt;              // the question, or the prompt before the answer
  bool echo = true;                // kText: false keeps what is typed off the screen
};

// Shows a question and returns the answer; nullopt when the user refused or cancelled.
using CallAnswerer = std::function<std::optional<std::string>(const CallQuestion&)>;
// Installs the answerer (at start-up); an empty one, the default, refuses every question.
void SetCallAnswerer(CallAnswerer answerer);

// The foreground's side: answers the questions and shows the notices waiting, in the order they
// came; returns whether there were any. Does nothing when called from within an answer.
bool AnswerCallQuestions();
// Within an answer: whether the call has withdrawn the question being answered (its board hung
// up, or the call was ended); the answerer then stops waiting, and what it returns is dropped.
// The foreground's line wait is woken when that happens.
bool CallQuestionWithdrawn();

// Posts a notice, shown the next time the foreground waits, whatever becomes of the call.
void PostCallNotice(std::vector<std::string> lines);

// The call's side of one question: posted when made (the foreground is woken), withdrawn when
// destroyed unanswered. Only the thread that made it uses it.
class AskedQuestion {
 public:
  explicit AskedQuestion(CallQuestion question);
  ~AskedQuestion();
  AskedQuestion(const AskedQuestion&) = delete;
  AskedQuestion& operator=(const AskedQuestion&) = delete;

  // Becomes readable when the answer has come, for the service thread's poll.
  int fd() const;
  bool answered() const;
  // The answer once answered() (nullopt: refused); taken once.
  std::optional<std::string> TakeAnswer();

  struct Slot;

 private:
  std::shared_ptr<Slot> slot_;
};

}  // namespace harbelin
