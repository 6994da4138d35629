// The main window's controls as data: created in a loop, in this order, which is also the
// tab order. Places and sizes are pixels of the client area at 96 DPI.
#pragma once

#include <array>
#include <string_view>

#include "client/window_services.h"

namespace tarnwick {

enum class ControlKind { kLabel, kEdit, kButton };

struct ControlSpec {
  Control id;
  ControlKind kind;
  std::string_view name;
  std::string_view text;
  int x, y, width, height;
};

inline constexpr std::string_view kMainWindowCaption = "Tarnwick";
inline constexpr int kMainWindowX = 50, kMainWindowY = 50;
inline constexpr int kMainWindowWidth = 372, kMainWindowHeight = 143;

using enum ControlKind;
inline constexpr std::array<ControlSpec, 22> kControls{{
    {Control::标签1, kLabel, "标签1", "游戏路径：", 0, 8, 56, 24},
    {Control::编辑框_路径, kEdit, "编辑框_路径",
     "D:\\Wegame游戏\\WeGameApps\\英雄联盟\\LeagueClient\\LeagueClient.exe", 56, 8, 200, 24},
    {Control::按钮_获取路径, kButton, "按钮_获取路径", "获取", 256, 8, 40, 24},
    {Control::按钮_手动选择目录, kButton, "按钮_手动选择目录", "手动选择", 296, 8, 64, 24},
    {Control::标签2, kLabel, "标签2", "名字：", 0, 32, 40, 24},
    {Control::标签_名, kLabel, "标签_名", "未知", 40, 32, 80, 24},
    {Control::标签3, kLabel, "标签3", "等级：", 124, 32, 32, 24},
    {Control::标签_等级, kLabel, "标签_等级", "0000", 155, 32, 40, 24},
    {Control::标签4, kLabel, "标签4", "经验：", 200, 32, 32, 24},
    {Control::标签_经验, kLabel, "标签_经验", "00/00", 240, 32, 40, 24},
    {Control::初始化按钮, kButton, "初始化按钮", "初始化", 288, 32, 72, 24},
    {Control::标签5, kLabel, "标签5", "queueID：", 0, 56, 48, 24},
    {Control::编辑框_queueId, kEdit, "编辑框_queueId", "430", 48, 56, 48, 24},
    {Control::按钮_根据ID创建, kButton, "按钮_根据ID创建", "根据ID创建", 99, 55, 72, 24},
    {Control::标签7, kLabel, "标签7", "房间名：", 176, 56, 48, 24},
    {Control::编辑框_名称, kEdit, "编辑框_名称", "5v5训练营", 224, 56, 136, 24},
    {Control::标签6, kLabel, "标签6", "创建状态：", 8, 80, 48, 24},
    {Control::标签_当前ID, kLabel, "标签_当前ID", "无", 56, 80, 48, 24},
    {Control::按钮_根据ID创建1, kButton, "按钮_根据ID创建1", "ID参照表", 99, 81, 72, 24},
    {Control::标签8, kLabel, "标签8", "几v几：", 176, 80, 48, 24},
    {Control::编辑框_几, kEdit, "编辑框_几", "5", 224, 80, 40, 24},
    {Control::按钮_5V5, kButton, "按钮_5V5", "创建多人训练营", 264, 80, 96, 24},
}};

}  // namespace tarnwick
