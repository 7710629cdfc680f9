#include "session/hooks.h"

namespace harbelin {

SessionHooks Hooks;

}  // namespace harbelin
