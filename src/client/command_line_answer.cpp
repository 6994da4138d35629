#include "client/command_line_answer.h"

#include <cstring>

namespace tarnwick {
namespace {

template <typename Integer>
Integer Load(std::span<const unsigned char> bytes, std::size_t offset) {
  Integer value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// The text of the layout whose header is `header` bytes and whose pointer is `pointer`.
std::optional<AnswerText> TextAt(std::span<const unsigned char> answer, std::size_t header,
                                 std::uint64_t pointer, std::uint64_t bufferAddress) {
  if (answer.size() < header || pointer < bufferAddress) return std::nullopt;
  const std::uint64_t offset = pointer - bufferAddress;
  // The length is the first field in both layouts. MaximumLength is not asked about: nothing
  // is read by it, and no documentation says what this class puts there.
  const std::size_t length = Load<std::uint16_t>(answer, 0);
  // A text that overlaps the header is a layout misread, not a line.
  if (offset < header || offset > answer.size() || length % 2 != 0 ||
      length > answer.size() - offset)
    return std::nullopt;
  return AnswerText{static_cast<std::size_t>(offset), length};
}

}  // namespace

std::optional<AnswerText> LocateCommandLine(std::span<const unsigned char> answer,
                                            std::uint64_t bufferAddress,
                                            std::size_t callerPointerBytes) {
  if (callerPointerBytes == 4 && answer.size() >= kAnswerHeader32) {
    if (const auto text =
            TextAt(answer, kAnswerHeader32, Load<std::uint32_t>(answer, 4), bufferAddress))
      return text;
  }
  if (answer.size() >= kAnswerHeader64)
    return TextAt(answer, kAnswerHeader64, Load<std::uint64_t>(answer, 8), bufferAddress);
  return std::nullopt;
}

std::optional<std::u16string> CommandLineFromAnswer(std::span<const unsigned char> answer,
                                                    std::uint64_t bufferAddress,
                                                    std::size_t callerPointerBytes) {
  const std::optional<AnswerText> text =
      LocateCommandLine(answer, bufferAddress, callerPointerBytes);
  if (!text) return std::nullopt;
  std::u16string line(text->bytes / 2, u'\0');
  if (text->bytes > 0) std::memcpy(line.data(), answer.data() + text->offset, text->bytes);
  return line;
}

}  // namespace tarnwick
