// Base64 beside OpenSSL's encoder, and the growth of header normalisation and cookie merging
// with input size.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <random>
#include <string>

#include "web/base64.h"
#include "web/cookies.h"
#include "web/headers.h"

namespace tarnwick {
namespace {

// Times two Base64 encoders on equal input, then fits growth curves for NormalizeHeaderBlock and
// MergeCookies from the N each reports through SetComplexityN. Source data is built before the
// timed loops. The generator's seed is fixed, so both encoders get the same bytes for a given
// size.
Bytes RandomBytes(std::size_t size) {
  std::mt19937 random(7);
  Bytes data(size);
  for (auto& b : data) b = static_cast<std::uint8_t>(random());
  return data;
}

void BM_EncodeBase64(benchmark::State& state) {
  const Bytes data = RandomBytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(EncodeBase64(data));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncodeBase64)->Arg(64)->Arg(4096)->Arg(1 << 20);

// The same output buffer work as EncodeBase64: a fresh string per call.
void BM_OpenSslEncodeBlock(benchmark::State& state) {
  const Bytes data = RandomBytes(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // Four characters for each started group of three bytes, plus the NUL that EVP_EncodeBlock
    // writes: 64 bytes need 22 * 4 + 1 = 89.
    std::string out((data.size() + 2) / 3 * 4 + 1, '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(),
                    static_cast<int>(data.size()));
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenSslEncodeBlock)->Arg(64)->Arg(4096)->Arg(1 << 20);

Text HeaderBlock(std::size_t size) {
  Text block;
  // Only whole rounds are added, so the block can end slightly past size.
  for (int i = 0; block.size() < size; ++i) {
    block.append("x-header-").append(std::to_string(i));
    // Each round holds a value with a second colon, an empty line and a line without a colon.
    block.append(": value with: colon\r\n\r\nno separator\r\n");
  }
  return block;
}

void BM_NormalizeHeaderBlock(benchmark::State& state) {
  const Text block = HeaderBlock(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(NormalizeHeaderBlock(block));
  state.SetBytesProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}
// Runs the bounds and the powers of 8 between them: 1024, 4096, 32768, 262144 and 1048576.
BENCHMARK(BM_NormalizeHeaderBlock)->RangeMultiplier(8)->Range(1 << 10, 1 << 20)->Complexity();

// Half the received names repeat sent ones, so both the override and the carry-over run.
void BM_MergeCookies(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  Text sent;
  Text received;
  for (int i = 0; i < count; ++i) {
    const std::string name = std::to_string(i);
    sent.append("s").append(name).append("=v").append(name).append("; ");
    // With count 10, s0 to s8 (even) repeat sent names and s10 to s18 are new, five of each.
    received.append("s").append(std::to_string(i * 2)).append("=n; ");
  }
  for (auto _ : state) {
    // Fresh copies keep every round's input the same even if the call changes its arguments; the
    // copying is part of the measured time.
    Text oldCookies = sent;
    Text newCookies = received;
    benchmark::DoNotOptimize(MergeCookies(oldCookies, newCookies));
  }
  state.SetComplexityN(count);
}
BENCHMARK(BM_MergeCookies)->RangeMultiplier(10)->Range(10, 10000)->Complexity();

}  // namespace
}  // namespace tarnwick

BENCHMARK_MAIN();
