// Throughput of the character-stepping primitives beside plain baselines, on mostly-ASCII
// text and on mixed Chinese text, at 1 MiB and 16 MiB (the ratio shows linear growth).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "text/text.h"

namespace {

using namespace tarnwick;

// Each benchmark passes its operation as a lambda to Run, which takes a text from Input and times
// the lambda over it. MakeText builds a text on its first request, and later requests share it, so
// the bodies read it through a const reference. Sizes sets the argument pairs that Run reads back
// as range(0) and range(1).
constexpr std::size_t kMiB = 1 << 20;

// A header-like ASCII line, or the same with Chinese (code page 936) words mixed in.
std::string MakeText(std::size_t size, bool chinese) {
  const std::string ascii = "Set-Cookie: session=abcdef0123456789; Path=/; HttpOnly  \r\n";
  const std::string mixed =
      "\xC3\xFB\xD7\xD6\xA3\xBA\xC0\xB6\xC9\xAB level=30 \xBE\xAD\xD1\xE9 xp:480/1200; ";
  const std::string& unit = chinese ? mixed : ascii;
  std::string text;
  // The loop stops less than one unit past size, so with this slack no append reallocates.
  text.reserve(size + unit.size());
  while (text.size() < size) text += unit;
  // The cut can fall between the two bytes of a Chinese character.
  text.resize(size);
  // End on a whole character.
  std::size_t i = 0;
  while (i < text.size()) i += CharacterWidth(text, i);
  // A two-byte step from the last byte leaves i at size + 1; the lone lead byte is dropped, and
  // the text is size - 1 bytes long.
  if (i > text.size()) text.pop_back();
  return text;
}

const std::string& Input(int mib, bool chinese) {
  // The second index is the MiB count itself, so mib must stay within 0 to 16; a larger size in
  // Sizes needs a wider array.
  static std::string cache[2][17];
  std::string& text = cache[chinese][mib];
  if (text.empty()) text = MakeText(static_cast<std::size_t>(mib) * kMiB, chinese);
  return text;
}

// 15 bytes, never found, so every byte is scanned; its first byte is common in the input.
constexpr char kNeedle[] = "session=NOTHERE";

template <typename Body>
void Run(benchmark::State& state, Body body) {
  // Fetched before the timed loop, so building the text is not measured.
  const std::string& text = Input(static_cast<int>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(body(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetLabel(state.range(1) ? "chinese" : "ascii");
}

void BM_FindText(benchmark::State& s) {
  Run(s, [](const std::string& t) { return FindText(t, kNeedle); });
}
void BM_Baseline_memmem(benchmark::State& s) {
  Run(s, [](const std::string& t) {
    // sizeof counts the closing NUL: 16 - 1 gives the 15 bytes to look for.
    return memmem(t.data(), t.size(), kNeedle, sizeof kNeedle - 1) != nullptr;
  });
}
void BM_ReplaceText(benchmark::State& s) {
  Run(s, [](const std::string& t) { return ReplaceText(t, "; ", ";", std::nullopt, true); });
}
void BM_Baseline_ReplaceLoop(benchmark::State& s) {
  Run(s, [](const std::string& t) {
    std::string out;
    out.reserve(t.size());
    std::size_t from = 0;
    // A byte search is enough for code page 936: its trail bytes start at 0x40, above both ';' and
    // the space. For "a; b", at is 1, "a;" is written, from becomes 3 and the tail "b" follows the
    // loop.
    for (std::size_t at; (at = t.find("; ", from)) != std::string::npos; from = at + 2) {
      out.append(t, from, at - from).append(";");
    }
    return out.append(t, from);
  });
}
void BM_SplitText(benchmark::State& s) {
  Run(s, [](const std::string& t) { return SplitText(t, "; "); });
}
void BM_Baseline_SplitLoop(benchmark::State& s) {
  Run(s, [](const std::string& t) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (std::size_t at; (at = t.find("; ", from)) != std::string::npos; from = at + 2) {
      pieces.emplace_back(t, from, at - from);
    }
    // The rest is a piece even when empty: "a; " gives "a" and "".
    pieces.emplace_back(t, from);
    return pieces;
  });
}
void BM_TrimSpaces(benchmark::State& s) {
  Run(s, [](const std::string& t) { return TrimSpaces(t); });
}
void BM_RemoveSpaces(benchmark::State& s) {
  Run(s, [](const std::string& t) { return RemoveSpaces(t); });
}
void BM_Baseline_RemoveLoop(benchmark::State& s) {
  Run(s, [](const std::string& t) {
    std::string out;
    out.reserve(t.size());
    for (char c : t) {
      if (c != ' ') out += c;
    }
    return out;
  });
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int chinese : {0, 1}) {
    // The order must match Run: size first, then the text kind.
    for (int mib : {1, 16}) b->Args({mib, chinese});
  }
  b->ArgNames({"MiB", "zh"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_FindText)->Apply(Sizes);
BENCHMARK(BM_Baseline_memmem)->Apply(Sizes);
BENCHMARK(BM_ReplaceText)->Apply(Sizes);
BENCHMARK(BM_Baseline_ReplaceLoop)->Apply(Sizes);
BENCHMARK(BM_SplitText)->Apply(Sizes);
BENCHMARK(BM_Baseline_SplitLoop)->Apply(Sizes);
BENCHMARK(BM_TrimSpaces)->Apply(Sizes);
BENCHMARK(BM_RemoveSpaces)->Apply(Sizes);
BENCHMARK(BM_Baseline_RemoveLoop)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
