// The answer of the system's query for another process's command line
// (NtQueryInformationProcess, ProcessCommandLineInformation): a UNICODE_STRING whose text
// follows it in the caller's own buffer. Portable, so that both layouts run in every test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tarnwick {

// The two layouts of the string's header. A 64-bit caller gets its own; a 32-bit caller on
// 64-bit Windows may get either, since whether WOW64 rewrites this class into the 32-bit one
// is not written down:
//   32-bit: USHORT Length, USHORT MaximumLength, ULONG Buffer             (8 bytes)
//   64-bit: USHORT Length, USHORT MaximumLength, 4 bytes, ULONGLONG Buffer (16 bytes)
inline constexpr std::size_t kAnswerHeader32 = 8;
inline constexpr std::size_t kAnswerHeader64 = 16;

// Where the text lies in the answer: `bytes` (even) from `offset`, after the header.
struct AnswerText {
  std::size_t offset = 0;
  std::size_t bytes = 0;
};

// `answer` holds the bytes the query wrote, the caller's buffer starting at `bufferAddress`;
// `callerPointerBytes` is 4 or 8. The text's address must point into the answer past the
// header of the layout it was read from, with the whole text inside the answer; in a 32-bit
// caller's answer the 32-bit layout is tried first, then the 64-bit one. Nothing when neither
// holds.
std::optional<AnswerText> LocateCommandLine(std::span<const unsigned char> answer,
                                            std::uint64_t bufferAddress,
                                            std::size_t callerPointerBytes);

// The UTF-16 line LocateCommandLine finds, as it stands in the answer.
std::optional<std::u16string> CommandLineFromAnswer(std::span<const unsigned char> answer,
                                                    std::uint64_t bufferAddress,
                                                    std::size_t callerPointerBytes);

}  // namespace tarnwick
