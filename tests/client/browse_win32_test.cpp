#include "client/browse_win32.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "client/credentials.h"
#include "client/fakes.h"
#include "text/wide_win32.h"

namespace tarnwick {
namespace {

TEST(BrowseFlags, EachOption) {
  struct {
    bool includeFiles, editBox, newStyle;
    unsigned flags;
  } const cases[] = {
      {false, false, true, 0x40},
      {true, true, false, 0x4010},
      {false, true, true, 0x50},
  };
  for (const auto& c : cases) {
    BrowseRequest request;
    request.includeFiles = c.includeFiles;
    request.editBox = c.editBox;
    request.newStyle = c.newStyle;
    EXPECT_EQ(BrowseFlags(request), c.flags);
  }
}

// What the stand-in dialog picks; the shell's functions take no state of the caller's.
struct Pick {
  bool cancelled = false;
  // Picked as the shell's own item for this folder, when there is one.
  std::wstring folder = {};
  // Otherwise the path the stand-in conversion gives for the item picked.
  std::wstring path = {};
  unsigned flags = 0;
};
Pick pick;

PIDLIST_ABSOLUTE WINAPI StandInDialog(LPBROWSEINFOW info) {
  pick.flags = info->ulFlags;
  if (pick.cancelled) return nullptr;
  if (!pick.folder.empty()) return ILCreateFromPathW(pick.folder.c_str());
  // The desktop's empty item list, as the shell allocates it; the conversion names the item.
  auto* list = static_cast<PIDLIST_ABSOLUTE>(CoTaskMemAlloc(sizeof(USHORT)));
  if (list) list->mkid.cb = 0;
  return list;
}

// As the shell answers for an item whose path is `pick.path`: the whole path when the buffer
// holds it and its terminator, nothing otherwise.
BOOL WINAPI StandInPathOfItem(PCIDLIST_ABSOLUTE, PWSTR buffer, DWORD size, GPFIDL_FLAGS) {
  if (pick.path.size() >= size) return FALSE;
  std::copy(pick.path.begin(), pick.path.end(), buffer);
  buffer[pick.path.size()] = L'\0';
  return TRUE;
}

TEST(BrowseForPath, AFolderPickedGivesTheShellsOwnPath) {
  wchar_t system[MAX_PATH]{};
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
  pick = {.folder = system};
  ClientState state;
  BrowseRequest request;
  request.includeFiles = true;
  EXPECT_EQ(BrowseForPath(state, request, {.showDialog = StandInDialog}), Utf8FromWide(system));
  EXPECT_EQ(pick.flags, 0x4040u);
}

// A path of `length` characters to the client's executable, through folders with Chinese names.
std::wstring ClientPathOfLength(std::size_t length) {
  const std::wstring tail = L"\\LeagueClient\\LeagueClient.exe";
  const std::wstring folder = L"\\深层的文件夹" + std::wstring(14, L'a');
  std::wstring path = L"E:\\英雄联盟";
  while (path.size() + folder.size() + tail.size() + 2 <= length) path += folder;
  path += L"\\" + std::wstring(length - path.size() - tail.size() - 1, L'x');
  return path + tail;
}

// 手动选择 through the shell's seam: a pick comes to the path box whole, however deep its
// folder; Windows' paths reach 32767 characters.
TEST(ChooseClientManually, APickComesToThePathBoxWhole) {
  const std::string before = "C:\\before\\LeagueClient.exe";
  const std::vector<ShownMessage> wrongFile = {{"请选择正确的文件", MessageIcon::kStop}};
  struct Case {
    const char* name;
    Pick pick;
    std::string pathBoxAfter;  // UTF-8
    std::vector<ShownMessage> messages;
  } const cases[] = {
      {"cancelled", {.cancelled = true}, before, wrongFile},
      {"259 characters",
       {.path = ClientPathOfLength(259)},
       Utf8FromWide(ClientPathOfLength(259)),
       {}},
      {"spaces around the path",
       {.path = L"  E:\\英雄联盟\\LeagueClient\\LeagueClient.exe　"},
       Utf8FromWide(L"E:\\英雄联盟\\LeagueClient\\LeagueClient.exe"),
       {}},
      {"300 characters",
       {.path = ClientPathOfLength(300)},
       Utf8FromWide(ClientPathOfLength(300)),
       {}},
      {"32767 characters",
       {.path = ClientPathOfLength(32767)},
       Utf8FromWide(ClientPathOfLength(32767)),
       {}},
  };
  for (const std::size_t length : {259u, 300u, 32767u})
    ASSERT_EQ(ClientPathOfLength(length).size(), length);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pick = c.pick;
    FakeProgram fake;
    fake.services.utf8Texts[Control::编辑框_路径] = before;
    ShellFolderBrowser browser(fake.state, {StandInDialog, StandInPathOfItem});
    Program program{fake.services, fake.processes, fake.files, browser, fake.state, fake.queue};
    ChooseClientManually(program);
    // Compared whole, reported short: a path may be 32767 characters.
    const std::string& box = fake.services.utf8Texts[Control::编辑框_路径];
    EXPECT_TRUE(box == c.pathBoxAfter)
        << box.size() << " bytes in the box, " << c.pathBoxAfter.size() << " expected; it ends \""
        << box.substr(box.size() - std::min<std::size_t>(box.size(), 40)) << '"';
    EXPECT_EQ(fake.services.messages, c.messages);
  }
}

}  // namespace
}  // namespace tarnwick
