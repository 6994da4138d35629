#include "actions/diagnosis.h"

#include <cstdio>

#include "text/codepage.h"

namespace tarnwick {
namespace {

// The tool's own texts are code page 936 here; the report is UTF-8, as paths are.
std::string Own(std::string_view text) {
  return AnsiToUtf8(text);
}

std::string TimeText(const std::optional<LocalTime>& time) {
  if (!time) return Own("未知");
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time->year, time->month,
                time->day, time->hour, time->minute, time->second);
  return text;
}

std::string YesNo(bool yes) {
  return Own(yes ? "是" : "否");
}

std::string RoadText(CommandLineRead::Road road) {
  switch (road) {
    case CommandLineRead::Road::kQuery:
      return Own(", 读取方式: NtQueryInformationProcess");
    case CommandLineRead::Road::kMemory:
      return Own(", 读取方式: 进程内存中的参数");
    case CommandLineRead::Road::kUnknown:
      break;
  }
  return {};
}

std::string LockfileText(SourcesSeen::Lockfile seen) {
  switch (seen) {
    case SourcesSeen::Lockfile::kMissing:
      return Own("不存在");
    case SourcesSeen::Lockfile::kUnusable:
      return Own("无法读取或内容无效");
    case SourcesSeen::Lockfile::kOtherProcess:
      return Own("属于另一个进程 (已结束的客户端留下的)");
    case SourcesSeen::Lockfile::kNamesIt:
      return Own("给出了端口和密码");
  }
  return {};
}

std::string UiLineText(const SourcesSeen& seen) {
  const std::string process = Own("进程 ") + std::to_string(seen.uiProcess.processId);
  switch (seen.uiLine) {
    case SourcesSeen::UiLine::kPair:
      return process + Own(" 的命令行给出了端口和密码") + RoadText(seen.road);
    case SourcesSeen::UiLine::kRefused:
      return process + Own(" 拒绝读取命令行 (权限不足)") + RoadText(seen.road);
    case SourcesSeen::UiLine::kWithoutPair:
      return process + Own(" 的命令行没有端口和密码") + RoadText(seen.road);
    case SourcesSeen::UiLine::kUnread:
      return process + Own(" 的命令行未能读取") + RoadText(seen.road);
    case SourcesSeen::UiLine::kNone:
      return Own("没有在它之后启动、属于它的 LeagueClientUx.exe");
    case SourcesSeen::UiLine::kNotAsked:
      break;
  }
  return {};
}

std::string KindText(RequestKind kind) {
  switch (kind) {
    case RequestKind::kProfile:
      return Own("玩家资料");
    case RequestKind::kPracticeLobby:
      return Own("创建多人训练营");
    case RequestKind::kQueueLobby:
      return Own("根据ID创建");
    case RequestKind::kQueueList:
      return Own("队列列表");
    case RequestKind::kEventStream:
      return Own("事件流");
    case RequestKind::kBotList:
      return Own("电脑列表");
    case RequestKind::kBots:
      return Own("添加电脑");
    case RequestKind::kStart:
      return Own("开始游戏");
  }
  return {};
}

std::string FailureText(RequestFailure failure) {
  switch (failure) {
    case RequestFailure::kTimedOut:
      return Own("超时");
    case RequestFailure::kRefused:
      return Own("无法连接");
    case RequestFailure::kSecureChannel:
      return Own("TLS 握手失败");
    case RequestFailure::kConnectionLost:
      return Own("连接中断");
    case RequestFailure::kRedirect:
      return Own("重定向 (不跟随)");
    case RequestFailure::kTooLarge:
      return Own("回复超过 4 MB");
    case RequestFailure::kAborted:
      return Own("已放弃");
    case RequestFailure::kNone:
    case RequestFailure::kOther:
      break;
  }
  return Own("失败");
}

void AppendClient(std::string& text, const DiagnosedClient& client, std::uint32_t followed) {
  text += Own("  进程 ") + std::to_string(client.processId);
  if (client.processId == followed) text += Own(" (正在跟随)");
  text += '\n';
  text +=
      Own("    路径: ") + (client.imagePath.empty() ? Own("无法读取") : client.imagePath) + '\n';
  text += Own("    启动时间: ") + TimeText(client.started) + '\n';
  text += Own("    端口和密码: ");
  switch (client.source) {
    case PairSource::kLockfile:
      text += Own("来自 lockfile ") + client.lockfilePath + '\n';
      return;
    case PairSource::kCommandLine:
      text += Own("来自 UI 进程 ") + std::to_string(client.seen.uiProcess.processId) +
              Own(" 的命令行") + RoadText(client.seen.road) + '\n';
      break;
    case PairSource::kNone:
      text += Own("无") + '\n';
      break;
  }
  text += Own("      lockfile: ") + LockfileText(client.seen.lockfile);
  if (!client.lockfilePath.empty()) text += " (" + client.lockfilePath + ")";
  text += '\n';
  if (client.seen.uiLine != SourcesSeen::UiLine::kNotAsked &&
      client.seen.uiLine != SourcesSeen::UiLine::kPair)
    text += Own("      UI 进程: ") + UiLineText(client.seen) + '\n';
}

void AppendRequest(std::string& text, RequestKind kind, const DiagnosedRequest* request) {
  text += "  " + KindText(kind) + ": ";
  if (!request) {
    text += Own("尚未发出") + '\n';
    return;
  }
  text += request->host + ':' + std::to_string(request->port) + ", ";
  text += request->status != 0 ? "HTTP " + std::to_string(request->status)
                               : FailureText(request->failure);
  text += ", " + std::to_string(request->milliseconds) + " ms, " + TimeText(request->when) + '\n';
}

}  // namespace

std::vector<DiagnosedClient> DiagnoseClients(const ClientsNow& now, const LocalTimeOf& localTime) {
  std::vector<DiagnosedClient> clients;
  for (const FoundClient& found : now.clients) {
    DiagnosedClient client;
    client.processId = found.process.processId;
    client.imagePath = found.imagePath;
    client.lockfilePath = found.lockfilePath;
    if (found.process.startTime != 0) client.started = localTime(found.process.startTime);
    client.source = found.source;
    client.seen = found.seen;
    clients.push_back(std::move(client));
  }
  return clients;
}

std::vector<DiagnosedRequest> DiagnoseRequests(const RequestLog::Last& last,
                                               const LocalTimeOf& localTime) {
  std::vector<DiagnosedRequest> requests;
  for (std::size_t kind = 0; kind < last.size(); ++kind) {
    if (!last[kind]) continue;
    const RequestOutcome& outcome = *last[kind];
    requests.push_back({.kind = static_cast<RequestKind>(kind),
                        .host = outcome.host,
                        .port = outcome.port,
                        .status = outcome.status,
                        .failure = outcome.failure,
                        .milliseconds = outcome.milliseconds,
                        .when = outcome.when != 0 ? localTime(outcome.when) : std::nullopt});
  }
  return requests;
}

std::string DiagnosisText(const Diagnosis& diagnosis) {
  std::string text = Own("Tarnwick 诊断信息") + '\n';
  text += Own("版本: ") + diagnosis.version + '\n';
  text += Own("时间: ") + TimeText(diagnosis.taken) + '\n';
  const WindowsVersion& windows = diagnosis.windows;
  text += "Windows: " + std::to_string(windows.major) + '.' + std::to_string(windows.minor) + '.' +
          std::to_string(windows.build) + Own(windows.system64 ? ", 64 位系统" : ", 32 位系统") +
          Own(", 以管理员身份运行: ") + YesNo(windows.elevated) + '\n';
  text += Own("游戏客户端: ");
  text += diagnosis.clients.empty() ? Own("未运行") + '\n'
                                    : std::to_string(diagnosis.clients.size()) + Own(" 个") + '\n';
  for (const DiagnosedClient& client : diagnosis.clients)
    AppendClient(text, client, diagnosis.followed);
  text += Own("正在跟随: ");
  text += diagnosis.followed != 0 ? Own("进程 ") + std::to_string(diagnosis.followed) : Own("无");
  text += '\n';
  text += Own("最近的请求:") + '\n';
  for (std::size_t kind = 0; kind < kRequestKinds; ++kind) {
    const DiagnosedRequest* last = nullptr;
    for (const DiagnosedRequest& request : diagnosis.requests)
      if (static_cast<std::size_t>(request.kind) == kind) last = &request;
    AppendRequest(text, static_cast<RequestKind>(kind), last);
  }
  return text;
}

}  // namespace tarnwick
