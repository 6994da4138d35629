// What the end-to-end test files share: the simulated client seen from the Windows side, and
// the fixture that starts every test from a running client with the default scenario.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "app/ui_driver_win32.h"
#include "client/stand_in_win32.h"

namespace tarnwick {

inline constexpr int kPathBox = 1002, kLocate = 1003, kName = 1006, kLevel = 1008,
                     kExperience = 1010, kInit = 1011, kQueueBox = 1013, kQueueButton = 1014,
                     kLobbyNameBox = 1016, kStatus = 1018, kQueueList = 1019, kTeamSizeBox = 1021,
                     kPracticeButton = 1022;
inline constexpr wchar_t kNotRunning[] = L"游戏未运行";
inline constexpr wchar_t kLockfileError[] = L"lockfile文件读取错误";
inline constexpr wchar_t kClientStarting[] =
    L"未能从游戏客户端读取端口和密码，客户端可能仍在启动。请稍后点击初始化。";
// The profile labels' start texts, shown while no player is known.
inline constexpr wchar_t kUnknownName[] = L"未知";
inline constexpr wchar_t kNoLevel[] = L"0000";
inline constexpr wchar_t kNoExperience[] = L"00/00";
inline constexpr char kProfilePath[] = "/lol-summoner/v1/current-summoner";
inline constexpr char kLobbyPath[] = "/lol-lobby/v2/lobby";

inline std::string Utf8(std::u8string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

inline std::wstring WideFromUtf8(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          static_cast<int>(wide.size()))));
  return wide;
}

inline std::string Utf8FromWide(const std::wstring& text) {
  std::string narrow(text.size() * 3, '\0');
  narrow.resize(static_cast<std::size_t>(
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(),
                          static_cast<int>(narrow.size()), nullptr, nullptr)));
  return narrow;
}

// Bytes as the simulator's control file takes them, two lowercase hex digits each.
inline std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

// The bytes of the simulator's logs, which write them as Hex does.
inline std::string FromHex(std::string_view hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return bytes;
}

inline std::optional<std::string> ReadWholeFile(const std::wstring& path) {
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
  if (!file) return std::nullopt;
  std::string content;
  char buffer[16384];
  DWORD got = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
    content.append(buffer, got);
  return content;
}

inline bool WriteWholeFile(const std::wstring& path, const std::string& content) {
  UniqueHandle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD written = 0;
  return file &&
         WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written,
                   nullptr) &&
         written == content.size();
}

inline std::string EncodeBase64(const std::string& bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    unsigned value = 0;
    for (std::size_t k = 0; k < 3; ++k)
      value = value << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kDigits[(value >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

struct LoggedRequest {
  std::string method, target;
  std::vector<std::string> headers;
  std::string body;

  int CountHeader(const std::string& line) const {
    int count = 0;
    for (const std::string& header : headers) count += header == line;
    return count;
  }
};

// The simulated client, seen from the Windows side through its folder.
class Simulator {
 public:
  // The one whose folder the environment variable `dirVariable` names.
  explicit Simulator(const wchar_t* dirVariable = L"TARNWICK_SIM_DIR")
      : dir_(WindowsPathFromEnvironment(dirVariable)) {}
  bool available() const { return !dir_.empty() && ReadWholeFile(dir_ + L"\\sim.pid"); }

  // Applies NAME=VALUE lines and commands; waits until the simulator has applied them.
  bool Control(const std::string& lines) {
    const std::string id = std::to_string(++sequence_) + "-" + std::to_string(GetTickCount64());
    // Once in a long run the write failed at once; it is tried again for a while, and the
    // error is named when it keeps failing.
    const bool written = WaitFor(
        [&] {
          return WriteWholeFile(dir_ + L"\\control.tmp", lines + "\nid=" + id + "\n") &&
                 MoveFileExW((dir_ + L"\\control.tmp").c_str(), (dir_ + L"\\control").c_str(),
                             MOVEFILE_REPLACE_EXISTING);
        },
        5000);
    if (!written) {
      ADD_FAILURE() << "the control file was not written: error " << GetLastError();
      return false;
    }
    return WaitFor([&] { return ReadWholeFile(dir_ + L"\\ack") == id; }, 60000);
  }

  // The client's executable, as the tool should find it.
  std::wstring ClientPath() const {
    std::string hostPath = ReadWholeFile(dir_ + L"\\lockfile-path").value_or("");
    while (!hostPath.empty() && hostPath.back() == '\n') hostPath.pop_back();
    std::wstring path = L"Z:" + WideFromUtf8(hostPath);
    for (wchar_t& c : path)
      if (c == L'/') c = L'\\';
    return path.substr(0, path.rfind(L'\\')) + L"\\LeagueClient.exe";
  }
  std::optional<std::string> Lockfile() const {
    const std::wstring exe = ClientPath();
    return ReadWholeFile(exe.substr(0, exe.rfind(L'\\')) + L"\\lockfile");
  }
  // Member `index` (from 1) of the lockfile.
  std::string LockfileMember(int index) const {
    std::string rest = Lockfile().value_or("");
    for (int i = 1; i < index; ++i) {
      const std::size_t colon = rest.find(':');
      if (colon == std::string::npos) return "";
      rest.erase(0, colon + 1);
    }
    return rest.substr(0, rest.find(':'));
  }

  // The command line the client's UI process was started with, when it names the pair: the
  // value of `option` (such as "--app-port="), quotes and all else stripped.
  std::string UiOption(const std::string& option) const {
    const std::string line = ReadWholeFile(dir_ + L"\\ui-command-line").value_or("");
    const std::size_t at = line.find("\"" + option);
    if (at == std::string::npos) return "";
    const std::size_t start = at + 1 + option.size();
    return line.substr(start, line.find('"', start) - start);
  }
  // Whether anything reached the launcher's port, which the UI process's line names first.
  bool LauncherReached() const { return ReadWholeFile(dir_ + L"\\launcher-port.log").has_value(); }

  // How many event streams have subscribed to the lobby, the second of their subscriptions.
  int StreamsSubscribed() const {
    const std::string log = ReadWholeFile(dir_ + L"\\events.log").value_or("");
    int count = 0;
    for (std::size_t at = 0;
         (at = log.find("subscribe OnJsonApiEvent_lol-lobby_v2_lobby\n", at)) != std::string::npos;
         ++at)
      ++count;
    return count;
  }

  void ClearLog() const {
    DeleteFileW((dir_ + L"\\events.log").c_str());
    DeleteFileW((dir_ + L"\\requests.log").c_str());
    DeleteFileW((dir_ + L"\\lobby.json").c_str());
    DeleteFileW((dir_ + L"\\lobbies.log").c_str());
  }
  // The lobby requests in the order the client answered them: its status and the body.
  std::vector<std::pair<int, std::string>> LobbyAnswers() const {
    std::vector<std::pair<int, std::string>> answers;
    const std::string log = ReadWholeFile(dir_ + L"\\lobbies.log").value_or("");
    for (std::size_t at = 0; at < log.size();) {
      std::size_t end = log.find('\n', at);
      if (end == std::string::npos) end = log.size();
      const std::string line = log.substr(at, end - at);
      at = end + 1;
      const std::size_t space = line.find(' ');
      if (space == std::string::npos) continue;
      answers.emplace_back(std::stoi(line.substr(0, space)),
                           FromHex(std::string_view(line).substr(space + 1)));
    }
    return answers;
  }
  std::vector<LoggedRequest> Requests(const std::string& path = "") const {
    std::vector<LoggedRequest> requests;
    const std::string log = ReadWholeFile(dir_ + L"\\requests.log").value_or("");
    for (std::size_t at = 0; at < log.size();) {
      std::size_t end = log.find('\n', at);
      if (end == std::string::npos) end = log.size();
      const std::string line = log.substr(at, end - at);
      at = end + 1;
      if (line.starts_with("request ")) {
        LoggedRequest request;
        const std::size_t space = line.find(' ', 8);
        request.method = line.substr(8, space - 8);
        request.target = line.substr(space + 1);
        requests.push_back(request);
      } else if (requests.empty()) {
        continue;
      } else if (line.starts_with("header ")) {
        requests.back().headers.push_back(line.substr(7));
      } else if (line.starts_with("body ")) {
        requests.back().body += FromHex(std::string_view(line).substr(5));
      }
    }
    std::erase_if(requests, [&](const LoggedRequest& r) {
      return !path.empty() && r.target.substr(0, r.target.find('?')) != path;
    });
    return requests;
  }
  // The name of the last lobby the client made, in UTF-8.
  std::optional<std::string> LobbyName() const {
    const nlohmann::json lobby =
        nlohmann::json::parse(ReadWholeFile(dir_ + L"\\lobby.json").value_or(""), nullptr, false);
    const nlohmann::json name =
        lobby.is_object()
            ? lobby.value("gameConfig", nlohmann::json()).value("customLobbyName", nlohmann::json())
            : nlohmann::json();
    if (!name.is_string()) return std::nullopt;
    return name.get<std::string>();
  }

 private:
  std::wstring dir_;
  int sequence_ = 0;
};

// The record's game name and tag line, as the tool shows them when the display name is empty.
inline const std::wstring kGameNameAndTag = L"暮光之城的守望者#60123";

class EndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(!WindowsPathFromEnvironment(L"TARNWICK_EXE").empty() && sim_.available())
        << "needs TARNWICK_EXE and a running simulated client in TARNWICK_SIM_DIR";
    wchar_t codePage[16]{};
    if (GetEnvironmentVariableW(L"TARNWICK_EXPECT_ACP", codePage, 16)) {
      ASSERT_EQ(GetACP(), std::wcstoul(codePage, nullptr, 10))
          << "not the ANSI code page asked for";
    }
    // Every test starts from a running client with the default scenario.
    ASSERT_TRUE(sim_.Control(sim_.Lockfile() ? "reset" : "reset\nrestart"));
    sim_.ClearLog();
  }

  // Starts the tool and waits until the profile fetch of its start has filled the name.
  void StartAndWaitForProfile(const std::wstring& name = kGameNameAndTag) {
    ASSERT_NO_FATAL_FAILURE(app_.Start());
    ASSERT_TRUE(WaitFor([&] { return app_.Text(kName) == name; }, 15000))
        << "name label: " << Utf8FromWide(app_.Text(kName));
    // The answer opens the client's event stream, which reads the player once more after it
    // has subscribed: tests start once that has happened.
    if (expectStream_) {
      ASSERT_TRUE(WaitFor(
          [&] { return sim_.StreamsSubscribed() >= 1 && sim_.Requests(kProfilePath).size() >= 2; },
          15000))
          << "no event stream";
    }
  }
  // Clicks `button` and waits for the status label to change from what it shows now.
  std::wstring ClickForStatus(int button, const std::wstring& before) {
    app_.SetText(kStatus, before);
    app_.Click(button);
    WaitFor([&] { return app_.Text(kStatus) != before; }, 15000);
    return app_.Text(kStatus);
  }

  // The tooltip of 创建状态, as it shows when the mouse rests on the label: after half a
  // second's rest, and never for an empty text. Empty when none shows within `milliseconds`.
  std::wstring StatusTip(DWORD milliseconds) {
    const HWND label = app_.Control(kStatus);
    RECT place{};
    GetWindowRect(label, &place);
    SetCursorPos((place.left + place.right) / 2, (place.top + place.bottom) / 2);
    // The window hands its tooltip the mouse's messages as its loop takes them.
    PostMessageW(label, WM_MOUSEMOVE, 0,
                 MAKELPARAM((place.right - place.left) / 2, (place.bottom - place.top) / 2));
    DWORD processId = 0;
    GetWindowThreadProcessId(app_.window(), &processId);
    const HWND tip = WaitFor(
        [&]() -> HWND {
          for (HWND w : TopWindows(processId, L"tooltips_class32"))
            if (!WindowText(w).empty()) return w;
          return nullptr;
        },
        milliseconds);
    const std::wstring text = tip ? WindowText(tip) : L"";
    // The mouse leaves, and the tooltip with it: the next look starts from none.
    SetCursorPos(0, 0);
    if (tip) WaitFor([&] { return !IsWindowVisible(tip); }, 5000);
    return text;
  }
  // Clicks `button`, which opens a menu, and presses `keys` in it.
  bool ChooseFromMenu(int button, std::initializer_list<WPARAM> keys) {
    app_.Click(button);
    const HWND menu = WaitFor(
        [&]() -> HWND {
          DWORD processId = 0;
          GetWindowThreadProcessId(app_.window(), &processId);
          for (HWND w : TopWindows(processId, L"#32768")) return w;
          return nullptr;
        },
        10000);
    if (!menu) return false;
    for (const WPARAM key : keys) PostMessageW(menu, WM_KEYDOWN, key, 0);
    return WaitFor([&] { return !IsWindowVisible(menu); }, 10000);
  }

  Simulator sim_;
  App app_;
  bool expectStream_ = true;
};

}  // namespace tarnwick
