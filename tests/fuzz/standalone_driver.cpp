// Runs a libFuzzer target without libFuzzer, so that the normal build tests it too: every file
// named on the command line is one input; without any, a few thousand deterministic inputs are
// made, random bytes and mutations of the target's seeds (fuzz_seeds.h) and of earlier inputs.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_seeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr int kInputs = 10000;
constexpr size_t kMaxLength = 1024;

// xorshift64*: the same inputs on every run and every machine.
class Random {
 public:
  uint64_t Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1DULL;
  }
  size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }

 private:
  uint64_t state_ = 0x9E3779B97F4A7C15ULL;
};

void Run(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

std::string Mutate(std::string s, const std::vector<std::string>& pool, Random& random) {
  const int edits = 1 + static_cast<int>(random.Below(8));
  for (int e = 0; e < edits; ++e) {
    const size_t at = random.Below(s.size() + 1);
    switch (random.Below(5)) {
      case 0:  // flip a bit
        if (!s.empty()) s[random.Below(s.size())] ^= static_cast<char>(1u << random.Below(8));
        break;
      case 1:  // insert a random byte
        s.insert(at, 1, static_cast<char>(random.Next()));
        break;
      case 2:  // erase a run
        s.erase(at, random.Below(16));
        break;
      case 3: {  // splice in a piece of another input
        const std::string& other = pool[random.Below(pool.size())];
        const size_t from = random.Below(other.size() + 1);
        s.insert(at, other, from, random.Below(64));
        break;
      }
      default:  // repeat a run
        s.insert(at, s.substr(at, random.Below(16)));
        break;
    }
  }
  if (s.size() > kMaxLength) s.resize(kMaxLength);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    for (int i = 1; i < argc; ++i) {
      std::ifstream file(argv[i], std::ios::binary);
      if (!file) {
        std::fprintf(stderr, "cannot read %s\n", argv[i]);
        return 1;
      }
      Run(std::string(std::istreambuf_iterator<char>(file), {}));
    }
    return 0;
  }
  std::vector<std::string> pool = {""};
  if (FuzzSeeds) {
    for (const std::string& seed : FuzzSeeds()) pool.push_back(seed);
  }
  for (const std::string& seed : pool) Run(seed);
  const size_t seeds = pool.size();
  Random random;
  for (int i = 0; i < kInputs; ++i) {
    std::string input;
    if (random.Below(4) == 0) {
      input.resize(random.Below(kMaxLength));
      for (char& c : input) c = static_cast<char>(random.Next());
    } else {
      input = Mutate(pool[random.Below(pool.size())], pool, random);
    }
    Run(input);
    if (pool.size() < 256)
      pool.push_back(input);
    else
      pool[random.Below(pool.size())] = input;
  }
  std::printf("%zu seeds and %d generated inputs ran\n", seeds, kInputs);
  return 0;
}
