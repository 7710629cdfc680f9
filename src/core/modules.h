// The module starts, in their fixed order: each module's run-wide state, exit hooks, and the key
// commands each folder registers. The program runs them once before start-up; the tests'
// fixtures run the same list.
#pragma once

namespace harbelin {

void StartModules();

}  // namespace harbelin
