// What belongs to the client the tool follows, in one object that ends with it: its process and
// pair, its request lane, its player, its queue list, the lobby made with the tool and what
// 创建状态 says of it. Requests and the event stream hold a session only weakly, and what they
// bring reaches the window through it: once a session has ended, its answers have nowhere to
// go, whatever pair the next client has.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actions/available_bots.h"
#include "actions/queue_list.h"
#include "client/discovery.h"
#include "client/program.h"

namespace tarnwick {

class LiveClient;

class ClientSession {
 public:
  ClientSession(const FoundClient& client, std::uint64_t serial);
  ClientSession(const ClientSession&) = delete;
  ClientSession& operator=(const ClientSession&) = delete;

  const FoundClient& client() const { return client_; }
  const ClientCredentials& pair() const { return *client_.credentials; }
  // The request worker keeps one request object, and with it one kept-alive connection, per
  // lane; a new session's first request ends the requests of the one before.
  const Text& lane() const { return lane_; }

  // The window's thread only.
  // The client's queues, read once per session: the list changes with the client's version,
  // not while it runs.
  std::vector<QueueEntry> queues;
  bool queuesAsked = false;
  bool queuesLoading = false;
  // The bots the client offers for a custom lobby, read once per session, and the difficulties
  // they offer in the client's order: the 电脑 drop-down's items after its first.
  std::vector<BotChampion> bots;
  std::vector<std::string> difficulties;
  bool botsAsked = false;
  bool botsLoading = false;
  // The tool made a lobby with this client: its events say whether it can start, until it goes.
  bool lobbyMade = false;
  // What happened to the last lobby request, in UTF-8, for 创建状态's tooltip.
  std::string lobbyTip;
  // A lobby, bots or start request of the tool is on its way.
  bool requestOut = false;
  // The client's window, whose UI process gave the pair, has closed while the client runs.
  bool windowClosed = false;

 private:
  FoundClient client_;
  Text lane_;
};

using SessionRef = std::weak_ptr<ClientSession>;

// What 创建状态's tooltip adds to a request the client did not answer while its window is
// closed, in UTF-8: why, in a player's words.
std::string WhyNoAnswer(const ClientSession& session);

// The 电脑 drop-down's tooltip, in code page 936: that the bots are still being read, or that
// the client offers none; empty when it offers some.
std::string_view BotsTip(const ClientSession* session);

// Runs `routine` on the window's thread with `session`, unless the session has ended by then.
void Deliver(WindowServices& services, SessionRef session,
             std::function<void(ClientSession& session)> routine);

class Sessions final : public SessionHost {
 public:
  // Reads the player of a session; `done`, when there is one, runs on the worker once the
  // reply is in or the read was given up.
  using PlayerRead =
      std::function<void(Sessions& sessions, SessionRef session, std::function<void()> done)>;

  explicit Sessions(Program& program, PlayerRead readPlayer = {});
  Sessions(const Sessions&) = delete;
  Sessions& operator=(const Sessions&) = delete;

  // Before the first session: the event stream that follows each session once it answers.
  void FollowEventsWith(LiveClient* stream) { stream_ = stream; }

  void BeginSession(const FoundClient& client) override;
  void EndSession() override;
  void ReadPlayerAgain() override;
  void WindowClosed(bool closed) override;

  // The window's thread only: the session of the client followed; null when none is.
  ClientSession* current() const { return current_.get(); }
  SessionRef currentRef() const { return current_; }
  Program& program() const { return program_; }

  // Reads `session`'s player; its answer shows only while the session lasts.
  void ReadPlayer(SessionRef session, std::function<void()> done = {});
  // On the window's thread: the player of `session` answered, so its event stream opens and
  // its queue list is read.
  void Answered(ClientSession& session);
  // Reads the followed client's queue list, once per session.
  void ReadQueues();
  // Reads the bots the followed client offers, once per session unless the read failed.
  void ReadBots();
  // Whether 开始游戏 may be clicked: a lobby made with the tool is open for the followed
  // client, and no start or lobby request of it is on its way.
  void ShowStartButton();

 private:
  Program& program_;
  PlayerRead readPlayer_;
  LiveClient* stream_ = nullptr;
  std::shared_ptr<ClientSession> current_;
  std::uint64_t serial_ = 0;
};

}  // namespace tarnwick
