/*
 * Passes questions from the thread that runs a call to the foreground and carries the answers
 * back. One mutex guards the queue, the password, the answerer and the outcome in each slot, which
 * the asker and the queue share so that either may let go first. Posting queues a slot and wakes
 * the line wait; AnswerCallQuestions pops it, runs the answerer, then stores the answer and
 * signals the slot's eventfd, which the asker polls.
 */
#include "platform/line/call_questions.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <deque>
#include <mutex>

#include "platform/fd_io.h"
#include "platform/unique_fd.h"
#include "platform/wake.h"

namespace harbelin {

struct AskedQuestion::Slot {
  CallQuestion question;
  UniqueFd event;  // none for a notice
  bool withdrawn = false, answered = false;
  std::optional<std::string> answer;
};

namespace {

std::mutex g_mutex;
std::string g_password;
CallAnswerer g_answerer;
std::deque<std::shared_ptr<AskedQuestion::Slot>> g_waiting;
// The question whose answer runs now; only the foreground uses it.
std::shared_ptr<AskedQuestion::Slot> g_answering;

void Post(std::shared_ptr<AskedQuestion::Slot> slot) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_waiting.push_back(std::move(slot));
  }
  // Called after the lock is released, so that a thread woken by it does not run into the mutex
  // still held here.
  NotifyLineActivity();
}

}  // namespace

void SetCallPassword(std::string_view password) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_password = password == "None." ? std::string_view() : password;
}

std::string TakeCallPassword() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return std::exchange(g_password, {});
}

void SetCallAnswerer(CallAnswerer answerer) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_answerer = std::move(answerer);
}

bool AnswerCallQuestions() {
  thread_local bool answering = false;
  // An answerer that waits on the line itself can come back here; the nested call leaves the queue
  // alone.
  if (answering) return false;
  bool any = false;
  for (;;) {
    std::shared_ptr<AskedQuestion::Slot> slot;
    CallAnswerer answerer;
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      while (!g_waiting.empty() && g_waiting.front()->withdrawn) g_waiting.pop_front();
      if (g_waiting.empty()) return any;
      slot = g_waiting.front();
      g_waiting.pop_front();
      // Copied under the lock, so that SetCallAnswerer can replace the installed one while this
      // copy runs.
      answerer = g_answerer;
    }
    any = true;
    // The box runs without the lock: the call may withdraw its question meanwhile.
    answering = true;
    g_answering = slot;
    std::optional<std::string> answer = answerer ? answerer(slot->question) : std::nullopt;
    g_answering.reset();
    answering = false;
    std::lock_guard<std::mutex> lock(g_mutex);
    if (slot->withdrawn || slot->question.kind == CallQuestion::Kind::kNotice) continue;
    slot->answer = std::move(answer);
    // Set for a refusal too: answered with an empty answer means refused, while not answered means
    // still waiting.
    slot->answered = true;
    if (slot->event) PostEvent(slot->event.get());
  }
}

bool CallQuestionWithdrawn() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_answering && g_answering->withdrawn;
}

void PostCallNotice(std::vector<std::string> lines) {
  auto slot = std::make_shared<AskedQuestion::Slot>();
  slot->question.lines = std::move(lines);
  Post(std::move(slot));
}

AskedQuestion::AskedQuestion(CallQuestion question) : slot_(std::make_shared<Slot>()) {
  slot_->question = std::move(question);
  slot_->event.Reset(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  Post(slot_);
}

AskedQuestion::~AskedQuestion() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Only marks the slot; the queue or the running answer keeps it alive until it sees the mark.
    slot_->withdrawn = true;
  }
  NotifyLineActivity();  // a box that shows it closes
}

int AskedQuestion::fd() const {
  return slot_->event.get();
}

bool AskedQuestion::answered() const {
  std::lock_guard<std::mutex> lock(g_mutex);
  return slot_->answered;
}

std::optional<std::string> AskedQuestion::TakeAnswer() {
  std::lock_guard<std::mutex> lock(g_mutex);
  uint64_t value;
  if (slot_->event) {
    // Reading sets the eventfd's count back to zero, so that poll stops reporting it.
    [[maybe_unused]] ssize_t n = read(slot_->event.get(), &value, sizeof value);
  }
  return std::exchange(slot_->answer, std::nullopt);
}

}  // namespace harbelin
