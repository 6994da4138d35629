/*
 * Turns the reason a client gave no port and password into a message, or into silence.
 * TellWhyNoPair chooses by that reason and by whether the player clicked; a refused command line
 * goes on to TellClientElevated, which may offer a restart. Whether that offer was already made
 * for a process id is remembered in the program's state, not here.
 */
#include "client/client_messages.h"

namespace tarnwick {

namespace {

constexpr std::string_view kNotRunning = "游戏未运行";
constexpr std::string_view kLockfileError = "lockfile文件读取错误";
constexpr std::string_view kStarting =
    "未能从游戏客户端读取端口和密码，客户端可能仍在启动。请稍后点击初始化。";
constexpr std::string_view kElevatedQuestion =
    "游戏客户端以管理员身份运行，本工具无法读取它的端口和密码。是否以管理员身份重新启动本工具？";
constexpr std::string_view kElevatedHint =
    "游戏客户端以管理员身份运行，本工具无法读取它的端口和密码。请以管理员身份运行本工具。";

}  // namespace

void TellClientNotRunning(Program& program) {
  program.services.ShowMessage(kNotRunning, MessageIcon::kNone);
}

void TellLockfileUnreadable(Program& program) {
  program.services.ShowMessage(kLockfileError, MessageIcon::kNone);
}

void TellClientStarting(Program& program) {
  program.services.ShowMessage(kStarting, MessageIcon::kNone);
}

void TellClientElevated(Program& program, std::uint32_t processId, bool mayTellAgain) {
  // Asked before any return because the call also records the id, so a later look at the same
  // client stays silent.
  const bool first = program.state.FirstElevationQuestion(processId);
  if (!first && !mayTellAgain) return;
  if (program.processes.RunsElevated()) {
    // Even an administrator is refused: a protected client, which this program cannot help.
    if (mayTellAgain) TellLockfileUnreadable(program);
    return;
  }
  if (!first) return program.services.ShowMessage(kElevatedHint, MessageIcon::kNone);
  // A no skips the restart, and the window closes only when RestartElevated gives true.
  if (program.services.AskYesNo(kElevatedQuestion) && program.services.RestartElevated())
    program.services.CloseMainWindow();
}

void TellWhyNoPair(Program& program, const FoundClient& client, bool clicked) {
  switch (client.noPair) {
    case NoPair::kNone:
      return;
    case NoPair::kStarting:
      if (clicked) TellClientStarting(program);
      return;
    case NoPair::kLockfileStale:
      if (clicked) TellLockfileUnreadable(program);
      return;
    case NoPair::kLockfileUnusable:
      return TellLockfileUnreadable(program);
    case NoPair::kRefused:
      return TellClientElevated(program, client.process.processId, clicked);
  }
}

}  // namespace tarnwick
