// The decoder of the system's command-line answer, on arbitrary bytes: the first byte picks
// the caller's width, the next eight are the buffer's address, the rest is the answer. Its
// property: a line it finds lies inside the answer, past a header, where one layout's pointer
// says and as long as the header's length says, and is those bytes.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "check.h"
#include "client/command_line_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  const std::size_t pointerBytes = (data[0] & 1) != 0 ? 8 : 4;
  std::uint64_t address = 0;
  std::memcpy(&address, data + 1, sizeof address);
  const std::span<const unsigned char> answer(data + 9, size - 9);

  const auto found = tarnwick::LocateCommandLine(answer, address, pointerBytes);
  const auto line = tarnwick::CommandLineFromAnswer(answer, address, pointerBytes);
  Check(found.has_value() == line.has_value());
  if (!found) return 0;
  Check(found->offset >= tarnwick::kAnswerHeader32);
  Check(pointerBytes == 4 || found->offset >= tarnwick::kAnswerHeader64);
  Check(found->offset <= answer.size() && found->bytes <= answer.size() - found->offset);
  Check(found->bytes % 2 == 0);
  std::uint16_t length = 0;
  std::memcpy(&length, answer.data(), sizeof length);
  Check(found->bytes == length);
  // Where one of the layouts' pointers says.
  std::uint32_t pointer32 = 0;
  std::uint64_t pointer64 = 0;
  std::memcpy(&pointer32, answer.data() + 4, sizeof pointer32);
  if (answer.size() >= tarnwick::kAnswerHeader64)
    std::memcpy(&pointer64, answer.data() + 8, sizeof pointer64);
  const std::uint64_t at = address + found->offset;
  Check((pointerBytes == 4 && at == pointer32) || at == pointer64);
  Check(line->size() * 2 == found->bytes);
  Check(line->empty() ||
        std::memcmp(line->data(), answer.data() + found->offset, found->bytes) == 0);
  return 0;
}
