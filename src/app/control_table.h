// The main window's controls as data: created in a loop, in this order, which is also the
// tab order. Places and sizes are not data: they follow from the texts the controls must show
// whole, measured in the window's font (app/layout.h).
#pragma once

#include <array>
#include <string_view>

#include "client/window_services.h"

namespace tarnwick {

enum class ControlKind { kLabel, kEdit, kButton, kDropDown };

// One control: its line of the window (from the top), and its column and the number of
// columns it spans within its line's grid.
struct ControlRow {
  Control id;
  ControlKind kind;
  std::string_view name;
  std::string_view text;
  int line, column, span;
};

inline constexpr std::string_view kMainWindowCaption = "Tarnwick";
// The window's top left corner on the screen, in pixels at 96 DPI.
inline constexpr int kMainWindowX = 50, kMainWindowY = 50;

using enum ControlKind;
inline constexpr std::array<ControlRow, 25> kControls{{
    {Control::标签1, kLabel, "标签1", "游戏路径：", 0, 0, 1},
    {Control::编辑框_路径, kEdit, "编辑框_路径",
     "D:\\Wegame游戏\\WeGameApps\\英雄联盟\\LeagueClient\\LeagueClient.exe", 0, 1, 1},
    {Control::按钮_获取路径, kButton, "按钮_获取路径", "获取", 0, 2, 1},
    {Control::按钮_手动选择目录, kButton, "按钮_手动选择目录", "手动选择", 0, 3, 1},
    {Control::标签2, kLabel, "标签2", "名字：", 1, 0, 1},
    {Control::标签_名, kLabel, "标签_名", "未知", 1, 1, 1},
    {Control::标签3, kLabel, "标签3", "等级：", 1, 2, 1},
    {Control::标签_等级, kLabel, "标签_等级", "0000", 1, 3, 1},
    {Control::标签4, kLabel, "标签4", "经验：", 1, 4, 1},
    {Control::标签_经验, kLabel, "标签_经验", "00/00", 1, 5, 1},
    {Control::初始化按钮, kButton, "初始化按钮", "初始化", 1, 6, 1},
    {Control::标签5, kLabel, "标签5", "queueID：", 2, 0, 1},
    {Control::编辑框_queueId, kEdit, "编辑框_queueId", "430", 2, 1, 1},
    {Control::按钮_根据ID创建, kButton, "按钮_根据ID创建", "根据ID创建", 2, 2, 1},
    {Control::标签7, kLabel, "标签7", "房间名：", 2, 3, 1},
    {Control::编辑框_名称, kEdit, "编辑框_名称", "5v5训练营", 2, 4, 2},
    {Control::标签6, kLabel, "标签6", "创建状态：", 3, 0, 1},
    {Control::标签_当前ID, kLabel, "标签_当前ID", "无", 3, 1, 1},
    {Control::按钮_根据ID创建1, kButton, "按钮_根据ID创建1", "ID参照表", 3, 2, 1},
    {Control::标签8, kLabel, "标签8", "几v几：", 3, 3, 1},
    {Control::编辑框_几, kEdit, "编辑框_几", "5", 3, 4, 1},
    {Control::按钮_5V5, kButton, "按钮_5V5", "创建多人训练营", 3, 5, 1},
    {Control::标签9, kLabel, "标签9", "电脑：", 4, 0, 1},
    {Control::下拉框_电脑, kDropDown, "下拉框_电脑", "不加电脑", 4, 1, 1},
    {Control::按钮_开始游戏, kButton, "按钮_开始游戏", "开始游戏", 4, 2, 1},
}};
inline constexpr int kLineCount = 5;

// Lines that share their columns, so that the last two lines read as a form; and the column
// of each grid that takes the room the widest grid leaves over.
struct ControlGrid {
  int firstLine, lastLine, stretchColumn;
};
inline constexpr std::array<ControlGrid, 4> kGrids{{{0, 0, 1}, {1, 1, 5}, {2, 3, 5}, {4, 4, 1}}};

// Besides its start text, the longest texts a control is sized to show whole: the values the
// profile and the lobby actions write, at their realistic longest (a game name of 16
// characters with a 5-character tag, a 4-digit level, experience of 5 digits each side, the
// member's JSON text); the edit boxes for what is usually typed. Whatever still does not fit
// (a path longer than the usual install path, say) shows whole in a tooltip.
struct SizingText {
  Control id;
  std::string_view text;
};
inline constexpr std::array<SizingText, 11> kSizingTexts{{
    {Control::标签_名, "暮光之城的守望者永恒之光的守护者#WWWWW"},
    {Control::标签_等级, "9999"},
    {Control::标签_经验, "99999/99999"},
    {Control::编辑框_queueId, "99999"},
    {Control::标签_当前ID, "true"},
    {Control::标签_当前ID, "false"},
    {Control::标签_当前ID, "null"},
    {Control::标签_当前ID, "\"unavailable\""},
    {Control::编辑框_名称, "5v5训练营 自定义房间"},
    {Control::编辑框_几, "10"},
    {Control::下拉框_电脑, "一般（人机）"},
}};

// The button Enter presses in an edit box: what a user who has just typed the value expects.
struct EnterKey {
  Control box, button;
};
inline constexpr std::array<EnterKey, 3> kEnterKeys{{
    {Control::编辑框_queueId, Control::按钮_根据ID创建},
    {Control::编辑框_名称, Control::按钮_5V5},
    {Control::编辑框_几, Control::按钮_5V5},
}};

// The table row of the control with ID `id`; null for any other ID.
constexpr const ControlRow* FindRow(int id) {
  for (const ControlRow& row : kControls)
    if (static_cast<int>(row.id) == id) return &row;
  return nullptr;
}

// The button Enter presses in the control with ID `id`; null where Enter presses none.
constexpr const ControlRow* EnterButtonOf(int id) {
  for (const EnterKey& key : kEnterKeys)
    if (static_cast<int>(key.box) == id) return FindRow(static_cast<int>(key.button));
  return nullptr;
}

}  // namespace tarnwick
