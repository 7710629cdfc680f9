// Throughput of the receive step's screen path (text, escapes and the ANSI interpreter) and of the
// interpreter alone, in bytes per second of received data, for the classic interpreter and the
// ANSI-BBS one (the *Bbs runs), which should stay within a fifth of the classic rate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../tests/ansi/ansi_corpus.h"
#include "../tests/ansi/ansi_harness.h"

namespace harbelin {
namespace {

// The whole corpus as one stream.
std::string CorpusBytes() {
  std::string bytes;
  for (const std::filesystem::path& path : CorpusFiles()) bytes += ReadCorpusFile(path);
  return bytes;
}

// A board that mostly changes colours and moves the cursor: about 1 MiB of short sequences
// between short runs of text.
std::string GeneratedBytes() {
  std::string bytes;
  unsigned seed = 12345;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) % n;
  };
  while (bytes.size() < (1u << 20)) {
    switch (next(6)) {
      case 0:
        bytes += "\x1b[" + std::to_string(next(2)) + ";3" + std::to_string(next(8)) + ";4" +
                 std::to_string(next(8)) + "m";
        break;
      case 1:
        bytes += "\x1b[3" + std::to_string(next(8)) + "m";
        break;
      case 2:
        bytes += "\x1b[" + std::to_string(1 + next(24)) + ";" + std::to_string(1 + next(80)) + "H";
        break;
      case 3:
        bytes += "\x1b[" + std::to_string(1 + next(20)) + "C";
        break;
      case 4:
        bytes += "\r\n";
        break;
      default:
        bytes.append(1 + next(12), static_cast<char>(0xB0 + next(4)));
        break;
    }
  }
  return bytes;
}

// The bytes one at a time, or (run > 0) plain text in runs of up to run bytes, as the terminal
// takes them from the ring.
void RunHarness(benchmark::State& state, const std::string& bytes, AnsiMode mode, size_t run = 0) {
  if (bytes.empty()) {
    state.SkipWithError("no ANSI corpus (set HARBELIN_ANSI_CORPUS)");
    return;
  }
  Screen screen(25);
  screen.SetWindow(1, 1, 80, 24);
  AnsiHarness harness(screen, /*keep_capture=*/false);
  harness.receiver.SetMode(mode, screen);
  for (auto _ : state) {
    if (run > 0) {
      harness.FeedRuns(bytes, run);
    } else {
      harness.Feed(bytes);
    }
    benchmark::DoNotOptimize(screen.Row(1));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_Corpus(benchmark::State& state) {
  static const std::string bytes = CorpusBytes();
  RunHarness(state, bytes, AnsiMode::kClassic);
}
BENCHMARK(BM_Corpus);

void BM_CorpusBbs(benchmark::State& state) {
  static const std::string bytes = CorpusBytes();
  RunHarness(state, bytes, AnsiMode::kBbs);
}
BENCHMARK(BM_CorpusBbs);

void BM_CorpusInRuns(benchmark::State& state) {
  static const std::string bytes = CorpusBytes();
  RunHarness(state, bytes, AnsiMode::kClassic, 16);
}
BENCHMARK(BM_CorpusInRuns);

void BM_Generated(benchmark::State& state) {
  static const std::string bytes = GeneratedBytes();
  RunHarness(state, bytes, AnsiMode::kClassic);
}
BENCHMARK(BM_Generated);

void BM_GeneratedBbs(benchmark::State& state) {
  static const std::string bytes = GeneratedBytes();
  RunHarness(state, bytes, AnsiMode::kBbs);
}
BENCHMARK(BM_GeneratedBbs);

// The interpreter alone, over the bytes after each ESC "[" of the generated stream.
void BM_ParserOnly(benchmark::State& state) {
  std::string sequences;
  for (int i = 0; sequences.size() < (1u << 20); ++i) {
    sequences += "1;3" + std::to_string(i % 8) + ";4" + std::to_string(i / 8 % 8) + "m";
    sequences += std::to_string(1 + i % 24) + ";" + std::to_string(1 + i % 80) + "H";
    sequences += std::to_string(1 + i % 9) + "C";
  }
  Screen screen(25);
  ClassicInterpreter parser;
  for (auto _ : state) {
    for (char c : sequences) parser.Feed(static_cast<uint8_t>(c), screen);
    benchmark::DoNotOptimize(screen.attr);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sequences.size()));
}
BENCHMARK(BM_ParserOnly);

}  // namespace
}  // namespace harbelin

BENCHMARK_MAIN();
