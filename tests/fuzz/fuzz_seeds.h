// Seeds for the standalone fuzz driver: a fuzz target may define FuzzSeeds() to give the
// driver typical inputs to mutate. libFuzzer builds ignore it and take a corpus instead.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> FuzzSeeds() __attribute__((weak));
