// The window and system services the logic calls, and the main window's controls. The
// application's main window implements them; tests put a fake in its place.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace tarnwick {

// The 25 controls of the main window, in the order of their rows (and of the tab order).
// The values are the control IDs, stable for the UI test driver.
enum class Control : int {
  标签1 = 1001,
  编辑框_路径,
  按钮_获取路径,
  按钮_手动选择目录,
  标签2,
  标签_名,
  标签3,
  标签_等级,
  标签4,
  标签_经验,
  初始化按钮,
  标签5,
  编辑框_queueId,
  按钮_根据ID创建,
  标签7,
  编辑框_名称,
  标签6,
  标签_当前ID,
  按钮_根据ID创建1,
  标签8,
  编辑框_几,
  按钮_5V5,
  标签9,
  下拉框_电脑,
  按钮_开始游戏,
};

enum class MessageIcon { kNone, kStop };

class WindowServices {
 public:
  virtual ~WindowServices() = default;
  // The text an edit box shows now, typed text included.
  virtual Text GetControlText(Control control) = 0;
  // Safe from any thread; does nothing once the window is gone.
  virtual void SetControlText(Control control, std::string_view newText) = 0;
  // The same in UTF-8, for what the client sends and for paths: shown and read whole, in any
  // script, without passing through code page 936.
  virtual std::string GetControlUtf8(Control control) = 0;
  virtual void SetControlUtf8(Control control, std::string_view utf8) = 0;
  // Gives the control the text it showed when the window opened; safe from any thread.
  virtual void ShowStartText(Control control) = 0;
  virtual void EnableControl(Control control, bool enabled) = 0;
  virtual bool IsControlEnabled(Control control) = 0;
  virtual void ShowMainWindow() = 0;
  // Modal box, caption "信息：", one OK button, no owner; returns when it is closed.
  virtual void ShowMessage(std::string_view message, MessageIcon icon) = 0;
  // Modal box, caption "信息：", buttons 是 and 否; true for 是.
  virtual bool AskYesNo(std::string_view /*question*/) { return false; }
  // Starts this program again through the shell's "runas" verb, which asks the user for an
  // administrator's consent; true once that start has succeeded.
  virtual bool RestartElevated() { return false; }
  // Closes the main window, which ends the program.
  virtual void CloseMainWindow() {}
  // Runs `routine` on the window's thread after what is already waiting there; safe from any
  // thread. Once the window is gone the routine is dropped unrun.
  virtual void RunOnWindowThread(std::function<void()> routine) = 0;
  // Opens `address` with the shell's "open" verb.
  virtual void OpenDocument(std::string_view address) = 0;
  // Puts `items` (UTF-8) in drop-down `control`, the first chosen.
  virtual void SetChoices(Control /*control*/, const std::vector<std::string>& /*items*/) {}
  // The index of the item chosen in drop-down `control`; 0 for the first, -1 when none is.
  virtual int ChosenIndex(Control /*control*/) { return -1; }
  // A popup menu of `items` (UTF-8) under `anchor`, the last set apart by a separator when
  // `lastApart`; the index chosen, or -1 when none was.
  virtual int ShowPopupMenu(Control /*anchor*/, const std::vector<std::string>& /*items*/,
                            bool /*lastApart*/) {
    return -1;
  }
};

}  // namespace tarnwick
