#include "client/hand_pick.h"

#include "client/discovery.h"

namespace tarnwick {

namespace {

constexpr std::string_view kWrongFile = "请选择正确的文件";

}  // namespace

void ChooseClientManually(Program& program) {
  BrowseRequest request;
  request.title = "选择文件（LeagueClient.exe）";
  request.includeFiles = true;
  request.initialPath = "E:\\英雄联盟\\LeagueClient";
  const std::string chosen = program.browser.BrowseForPath(request);
  // A search by bytes: the path is UTF-8, whose characters never hold an ASCII byte, while
  // reading it as code page 936 could pair a byte of a character with the name's first.
  if (chosen.find(kClientExeName) != std::string::npos) {
    program.services.SetControlUtf8(Control::编辑框_路径, chosen);
  } else {
    program.services.ShowMessage(kWrongFile, MessageIcon::kStop);
  }
}

}  // namespace tarnwick
