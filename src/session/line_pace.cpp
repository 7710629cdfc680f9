/*
 * Paces bytes by a running due time, next_, which Taken moves on and Due and MsToNext compare with
 * the caller's clock.
 */
#include "session/line_pace.h"

#include <algorithm>
#include <limits>

namespace harbelin {

void LinePace::SetSpeed(uint32_t bps, int64_t now_ms) {
  bps_ = bps;
  origin_ms_ = now_ms;
  next_ = 0;
}

size_t LinePace::Due(int64_t now_ms) {
  if (bps_ == 0) return std::numeric_limits<size_t>::max();
  const int64_t now = Now(now_ms);
  // After a long quiet at 2400 bps next_ lies 12000 units back, and with 10000 to a byte two may
  // go.
  next_ = std::max(next_, now - kSlackMs * bps_);
  if (now < next_) return 0;
  return static_cast<size_t>((now - next_) / kByteTime + 1);
}

int LinePace::MsToNext(int64_t now_ms) const {
  if (bps_ == 0) return 0;
  const int64_t ahead = next_ - Now(now_ms);
  if (ahead <= 0) return 0;
  const int64_t ms = (ahead + bps_ - 1) / bps_;
  return static_cast<int>(std::max<int64_t>(ms, kSliceMs));
}

}  // namespace harbelin
