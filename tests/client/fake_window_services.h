// A WindowServices that records what the logic asks of the window. Routines for the window's
// thread wait, as they do behind the handler that posts them, until RunWindowRoutines.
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
  // What was set or typed in UTF-8, kept apart from the code page 936 texts.
  std::map<Control, std::string> utf8Texts;
  std::vector<ShownMessage> messages;
  std::map<Control, bool> disabled;
  std::vector<std::function<void()>> windowRoutines;
  std::vector<Text> openedDocuments;
  // Every popup menu shown, its items as the window would show them (UTF-8), whether its last
  // item was set apart, and the index the user picks in the next one (-1: none).
  std::vector<std::vector<std::string>> menus;
  std::vector<bool> menusApart;
  int menuChoice = -1;
  int showMainWindowCalls = 0;
  // The questions asked, the answer to each, whether an elevated start succeeds, and what
  // followed.
  std::vector<Text> questions;
  bool answerYes = false;
  bool elevatedStartSucceeds = true;
  int elevatedStarts = 0;
  int closes = 0;
  int controlReads = 0;

  Text GetControlText(Control control) override {
    ++controlReads;
    return texts[control];
  }
  void SetControlText(Control control, std::string_view newText) override {
    texts[control] = Text(newText);
  }
  std::string GetControlUtf8(Control control) override {
    ++controlReads;
    return utf8Texts[control];
  }
  void SetControlUtf8(Control control, std::string_view utf8) override {
    utf8Texts[control] = std::string(utf8);
  }
  // The window's table holds every start text; these are the ones the logic puts back.
  void ShowStartText(Control control) override {
    static const std::map<Control, Text> kStartTexts = {{Control::标签_名, "未知"},
                                                        {Control::标签_等级, "0000"},
                                                        {Control::标签_经验, "00/00"},
                                                        {Control::标签_当前ID, "无"}};
    const auto found = kStartTexts.find(control);
    texts[control] = found == kStartTexts.end() ? Text("(start text)") : found->second;
  }
  void EnableControl(Control control, bool enabled) override { disabled[control] = !enabled; }
  bool IsControlEnabled(Control control) override { return !disabled[control]; }
  void ShowMainWindow() override { ++showMainWindowCalls; }
  void ShowMessage(std::string_view message, MessageIcon icon) override {
    messages.push_back({Text(message), icon});
  }
  bool AskYesNo(std::string_view question) override {
    questions.emplace_back(question);
    return answerYes;
  }
  bool RestartElevated() override {
    ++elevatedStarts;
    return elevatedStartSucceeds;
  }
  void CloseMainWindow() override { ++closes; }
  void RunOnWindowThread(std::function<void()> routine) override {
    windowRoutines.push_back(std::move(routine));
  }
  void RunWindowRoutines() {
    while (!windowRoutines.empty()) {
      const std::function<void()> routine = std::move(windowRoutines.front());
      windowRoutines.erase(windowRoutines.begin());
      routine();
    }
  }
  void OpenDocument(std::string_view address) override { openedDocuments.emplace_back(address); }
  // Each drop-down's items, and the index the player chose in it.
  std::map<Control, std::vector<std::string>> choices;
  std::map<Control, int> chosen;
  void SetChoices(Control control, const std::vector<std::string>& items) override {
    choices[control] = items;
    chosen[control] = 0;
  }
  int ChosenIndex(Control control) override {
    const auto found = chosen.find(control);
    return found == chosen.end() ? 0 : found->second;
  }
  int ShowPopupMenu(Control, const std::vector<std::string>& items, bool lastApart) override {
    menus.push_back(items);
    menusApart.push_back(lastApart);
    return menuChoice;
  }
};

}  // namespace tarnwick
