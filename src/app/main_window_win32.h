// The main window and the window and system services on it.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "actions/client_session.h"
#include "app/window_layout_win32.h"
#include "base/unique_handle_win32.h"
#include "client/client_watch.h"
#include "client/program.h"
#include "client/window_services.h"

namespace tarnwick {

class MainWindow final : public WindowServices {
 public:
  explicit MainWindow(HINSTANCE instance) : instance_(instance) {}
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates the window hidden, with its controls; the created event follows as a message.
  bool Create(Program& program, Sessions& sessions);
  // Until the window is gone.
  void RunMessageLoop();

  Text GetControlText(Control control) override;
  void SetControlText(Control control, std::string_view newText) override;
  std::string GetControlUtf8(Control control) override;
  void SetControlUtf8(Control control, std::string_view utf8) override;
  void ShowStartText(Control control) override;
  void EnableControl(Control control, bool enabled) override;
  bool IsControlEnabled(Control control) override;
  void ShowMainWindow() override;
  void ShowMessage(std::string_view message, MessageIcon icon) override;
  bool AskYesNo(std::string_view question) override;
  bool RestartElevated() override;
  void CloseMainWindow() override;
  void RunOnWindowThread(std::function<void()> routine) override;
  void OpenDocument(std::string_view address) override;
  int ShowPopupMenu(Control anchor, const std::vector<std::string>& items, bool lastApart) override;
  void SetChoices(Control control, const std::vector<std::string>& items) override;
  int ChosenIndex(Control control) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void OnClick(Control control);
  // Presses the button Enter stands for in edit box `box`, if it is enabled; false when
  // Enter means nothing there.
  bool PressForEnter(HWND box);
  // Sizes the window for `layout` at the window's DPI, with its top left corner at x, y.
  void FitWindow(const WindowLayout& layout, int x, int y);
  void OnDpiChanged(int dpi, const RECT& suggested);
  void RunPendingRoutines();
  void GreyIfStillDisabled(Control control);
  // Starts the watch's tick when a client has come to be followed, ends it when none is.
  void TickWhileFollowing();
  // The control's window, kept from its creation: GetDlgItem asks the window server for the
  // list of children each time.
  HWND Item(Control control) const;
  std::wstring TipFor(HWND control);
  std::wstring ItemText(Control control) const;
  enum class Caller { kNoWindow, kWindowThread, kOtherThread };
  Caller WhoCalls();
  void SetItemText(Control control, std::wstring text);
  void SetItemChoices(Control control, std::vector<std::wstring> items);

  HINSTANCE instance_;
  Program* program_ = nullptr;
  Sessions* sessions_ = nullptr;
  std::unique_ptr<ClientWatch> watch_;
  std::set<Control> disabled_;  // on the window's thread only
  bool watchTicks_ = false;     // on the window's thread only
  HWND window_ = nullptr;       // written on the window's thread, under mutex_
  ControlWindows controls_{};   // written once, before any other thread reads them
  HWND tips_ = nullptr;         // on the window's thread only
  bool tipsMade_ = false;       // on the window's thread only
  DWORD windowThread_ = 0;
  int dpi_ = 96;
  UniqueFont font_;
  std::mutex mutex_;
  // The text of the tooltip being shown, kept while the tooltip reads it.
  std::wstring tipText_;
  // Routines from other threads, waiting for the window's thread.
  std::deque<std::function<void()>> pendingRoutines_;
};

}  // namespace tarnwick
