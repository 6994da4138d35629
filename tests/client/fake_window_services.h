// A WindowServices that records what the logic asks of the window. Threads are not started:
// their routines wait in `threads` until a test runs them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "client/window_services.h"

namespace tarnwick {

struct ShownMessage {
  Text message;
  MessageIcon icon;
  bool operator==(const ShownMessage&) const = default;
};

class FakeWindowServices : public WindowServices {
 public:
  std::map<Control, Text> texts;
  std::vector<ShownMessage> messages;
  std::vector<std::function<void()>> threads;
  std::vector<Text> openedDocuments;
  int showMainWindowCalls = 0;

  Text GetControlText(Control control) override { return texts[control]; }
  void SetControlText(Control control, std::string_view newText) override {
    texts[control] = Text(newText);
  }
  void ShowMainWindow() override { ++showMainWindowCalls; }
  void ShowMessage(std::string_view message, MessageIcon icon) override {
    messages.push_back({Text(message), icon});
  }
  void StartThread(std::function<void()> routine) override {
    threads.push_back(std::move(routine));
  }
  void OpenDocument(std::string_view address) override { openedDocuments.emplace_back(address); }
};

}  // namespace tarnwick
