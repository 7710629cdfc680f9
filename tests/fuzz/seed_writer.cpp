// In the libFuzzer build: started with HARBELIN_FUZZ_SEEDS=DIR, a target writes its seeds
// (fuzz_seeds.h) into DIR as one file each and ends, so that run.sh can start a new corpus from
// the inputs the standalone driver mutates.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz_seeds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* dir = std::getenv("HARBELIN_FUZZ_SEEDS");
  if (dir == nullptr) return 0;
  int written = 0;
  if (FuzzSeeds) {
    for (const std::string& seed : FuzzSeeds()) {
      const std::string name = std::string(dir) + "/seed-" + std::to_string(++written);
      std::ofstream file(name, std::ios::binary);
      file.write(seed.data(), static_cast<std::streamsize>(seed.size()));
      if (!file) {
        std::fprintf(stderr, "cannot write %s\n", name.c_str());
        std::exit(1);
      }
    }
  }
  std::printf("%d seeds written to %s\n", written, dir);
  std::exit(0);
}
