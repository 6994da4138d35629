// The shell's browse dialog as the client logic sees it. BrowseForPath in browse_win32.cpp
// is the Windows implementation; tests put a fake in its place.
#pragma once

#include <string>

#include "text/text.h"

namespace tarnwick {

struct BrowseRequest {
  Text title =
      "\xC7\xEB\xD1\xA1\xD4\xF1\xD2\xBB\xB8\xF6\xCE\xC4\xBC\xFE\xBC\xD0";  // 请选择一个文件夹
  bool includeFiles = false;
  Text initialPath;
  bool editBox = false;
  bool newStyle = true;
  void* ownerWindow = nullptr;
};

class FolderBrowser {
 public:
  virtual ~FolderBrowser() = default;
  // The chosen item's file-system path in UTF-8, whole in any script, without surrounding
  // spaces; empty on cancel. The request's texts are the tool's own, in code page 936.
  virtual std::string BrowseForPath(const BrowseRequest& request) = 0;
};

}  // namespace tarnwick
