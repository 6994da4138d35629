#include "app/main_window_win32.h"

#include <commctrl.h>
#include <shellapi.h>

#include "actions/actions.h"
#include "app/diagnosis_win32.h"
#include "base/com_scope.h"
#include "client/credentials.h"
#include "text/wide_win32.h"

namespace tarnwick {

namespace {

constexpr wchar_t kWindowClass[] = L"TarnwickMainWindow";
constexpr int kIconResource = 1;
// Posted once the window exists, so the created event runs with the window complete.
constexpr UINT kCreatedMessage = WM_APP + 1;
// Posted by RunOnWindowThread.
constexpr UINT kRunRoutinesMessage = WM_APP + 2;
// The watch's tick on the window's thread, for what it does while a client is followed; it
// runs only then, as every tick wakes the window's thread.
constexpr UINT_PTR kClientWatchTimer = 1;
constexpr UINT kClientWatchMilliseconds = 500;
// While no client is followed, the watch looks for one on a thread of its own this often, so
// that a client is followed within a second of writing its lockfile even when a look takes a
// while. Each look costs the process list of the whole system, so not more often.
constexpr int kClientSearchMilliseconds = 750;
// Timers that grey a disabled control have the control's ID.
constexpr UINT kGreyAfterMilliseconds = 100;
// Sent before a change of DPI to a per-monitor (v2) window, to ask its size at the new DPI;
// Windows 10 1703 and later.
constexpr UINT kGetDpiScaledSizeMessage = 0x02E4;  // WM_GETDPISCALEDSIZE
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;

// A tooltip shows at most this many UTF-16 units of its text, and cuts the rest without a mark.
constexpr std::size_t kMaxTipUnits = 1023;

// Words longer than a tooltip shows end at their last whole line that fits, with an ellipsis
// on a line of its own, rather than in the middle of a character or a word.
std::wstring FitTip(std::wstring text) {
  if (text.size() <= kMaxTipUnits) return text;
  constexpr wchar_t kCut[] = {L'\r', L'\n', wchar_t{0x2026}, L'\0'};
  constexpr std::size_t kCutUnits = std::size(kCut) - 1;
  const std::size_t line = text.rfind(L"\r\n", kMaxTipUnits - kCutUnits);
  std::size_t keep = line == std::wstring::npos ? kMaxTipUnits - kCutUnits : line;
  if (keep > 0 && IS_HIGH_SURROGATE(text[keep - 1])) --keep;
  text.resize(keep);
  text += kCut;
  return text;
}

// Every lobby click fetches the profile again, mostly to the same texts: a label that would
// not change is not redrawn.
void SetTextIfChanged(HWND item, const std::wstring& text) {
  std::wstring shown(static_cast<std::size_t>(GetWindowTextLengthW(item)) + 1, L'\0');
  shown.resize(static_cast<std::size_t>(GetWindowTextW(item, shown.data(), int(shown.size()))));
  if (shown != text) SetWindowTextW(item, text.c_str());
}

}  // namespace

bool MainWindow::Create(Program& program, Sessions& sessions) {
  program_ = &program;
  sessions_ = &sessions;
  watch_ = std::make_unique<ClientWatch>(program);
  watch_->SearchInBackground(kClientSearchMilliseconds);
  program.chooser = watch_.get();
  INITCOMMONCONTROLSEX common{sizeof common, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&common);

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance_;
  windowClass.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(kIconResource));
  windowClass.hIconSm = static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(kIconResource),
                                                      IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                      GetSystemMetrics(SM_CYSMICON), 0));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kWindowClass;
  if (!RegisterClassExW(&windowClass)) return false;

  // The place is the system DPI's; the size follows once the window knows its monitor's.
  const int systemDpi = ScreenDpi();
  const int x = MulDiv(kMainWindowX, systemDpi, 96), y = MulDiv(kMainWindowY, systemDpi, 96);
  HWND window = CreateWindowExW(kExStyle, kWindowClass, WideFromText(kMainWindowCaption).c_str(),
                                kStyle, x, y, 0, 0, nullptr, nullptr, instance_, this);
  if (!window) return false;
  AddDiagnosisMenuItem(window);
  dpi_ = WindowDpi(window);
  font_ = CreateWindowFont(dpi_);
  const WindowLayout layout = MeasureWindowLayout(font_.get(), dpi_);
  FitWindow(layout, x, y);
  controls_ = CreateControls(window, instance_, font_.get(), layout);
  // 开始游戏 waits for a lobby made with the tool.
  disabled_.insert(Control::按钮_开始游戏);
  EnableWindow(Item(Control::按钮_开始游戏), FALSE);
  PostMessageW(window, kCreatedMessage, 0, 0);
  return true;
}

void MainWindow::RunMessageLoop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // The tooltip sees the mouse here rather than by subclassing the controls: under Wine a
    // subclassed control asks the window server for its subclass on every message it gets,
    // and reading or showing a text is several messages.
    if (message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST && window_) {
      // Made at the mouse's first move over the window rather than before it shows: a few
      // milliseconds of the start under Wine, for a tip no one sees before pointing at a text.
      if (!tipsMade_) {
        tipsMade_ = true;
        tips_ = CreateTips(window_, instance_, controls_);
      }
      if (tips_) SendMessageW(tips_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&message));
    }
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN && PressForEnter(message.hwnd))
      continue;
    // Tab and Shift+Tab move between the controls.
    if (window_ && IsDialogMessageW(window_, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

bool MainWindow::PressForEnter(HWND box) {
  const ControlRow* row =
      window_ && GetParent(box) == window_ ? FindRow(GetDlgCtrlID(box)) : nullptr;
  const ControlRow* button = row ? EnterButtonOf(static_cast<int>(row->id)) : nullptr;
  if (!button || Item(row->id) != box) return false;
  if (IsControlEnabled(button->id)) OnClick(button->id);
  return true;
}

void MainWindow::FitWindow(const WindowLayout& layout, int x, int y) {
  const SIZE size = WindowSizeFor(layout, kStyle, kExStyle, dpi_);
  SetWindowPos(window_, nullptr, x, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  // Where the frame is not drawn at the window's DPI (Windows 8.1 and 10 before 1703, whose
  // per-monitor windows keep the system's frame; Wine), that size misses the layout by the
  // frame's difference, which the client area shows.
  RECT client{};
  GetClientRect(window_, &client);
  const int wider = layout.clientWidth - client.right, taller = layout.clientHeight - client.bottom;
  if (wider != 0 || taller != 0)
    SetWindowPos(window_, nullptr, 0, 0, size.cx + wider, size.cy + taller,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::OnDpiChanged(int dpi, const RECT& suggested) {
  UniqueFont font = CreateWindowFont(dpi);
  if (!font) {
    // Left in the old font and layout, the window still goes where Windows moved it.
    SetWindowPos(window_, nullptr, suggested.left, suggested.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  const WindowLayout layout = MeasureWindowLayout(font.get(), dpi);
  PlaceControls(controls_, font.get(), layout);
  // The old font goes once no control uses it.
  font_ = std::move(font);
  dpi_ = dpi;
  // The place Windows suggests keeps the window on the monitor it was moved to; its size is
  // the one this window gave for the DPI (kGetDpiScaledSizeMessage), which older Windows
  // versions, asking nothing, replace by a plain scaling of the old size.
  FitWindow(layout, suggested.left, suggested.top);
  RedrawWindow(window_, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

LRESULT CALLBACK MainWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    std::lock_guard lock(self->mutex_);
    self->window_ = window;
    self->windowThread_ = GetCurrentThreadId();
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    std::lock_guard lock(self->mutex_);
    self->window_ = nullptr;
    self->pendingRoutines_.clear();
    return DefWindowProcW(window, message, wParam, lParam);
  }
  return self->HandleMessage(window, message, wParam, lParam);
}

LRESULT MainWindow::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kCreatedMessage:
      // The watch's search runs while a message box of the first look is up, so a client
      // that writes its lockfile meanwhile is loaded without waiting for the box.
      OnMainWindowCreated(*program_, *watch_);
      TickWhileFollowing();
      return 0;
    case WM_NOTIFY:
      if (reinterpret_cast<const NMHDR*>(lParam)->code == TTN_GETDISPINFOW) {
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
        const auto control = reinterpret_cast<HWND>(info->hdr.idFrom);
        FitTipToMonitor(tips_, control);
        // An empty text shows no tip: only a text that does not fit gets one.
        tipText_ = TipFor(control);
        info->lpszText = tipText_.data();
        return 0;
      }
      break;
    case kGetDpiScaledSizeMessage: {
      const int dpi = LOWORD(wParam);
      const UniqueFont font = CreateWindowFont(dpi);
      if (!font) break;
      *reinterpret_cast<SIZE*>(lParam) =
          WindowSizeFor(MeasureWindowLayout(font.get(), dpi), kStyle, kExStyle, dpi);
      return TRUE;
    }
    case WM_DPICHANGED:
      OnDpiChanged(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case kRunRoutinesMessage:
      RunPendingRoutines();
      TickWhileFollowing();
      return 0;
    case WM_TIMER:
      if (wParam == kClientWatchTimer) {
        watch_->Tick();
        TickWhileFollowing();
      } else {
        GreyIfStillDisabled(static_cast<Control>(wParam));
      }
      return 0;
    case WM_COMMAND:
      // Labels notify too (STN_CLICKED has BN_CLICKED's value); only buttons act.
      if (const ControlRow* row = FindRow(LOWORD(wParam));
          HIWORD(wParam) == BN_CLICKED && lParam != 0 && row && row->kind == ControlKind::kButton)
        OnClick(row->id);
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == kCopyDiagnosisCommand) {
        CopyDiagnosis(window, *program_, watch_->followed());
        return 0;
      }
      break;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void MainWindow::OnClick(Control control) {
  Program& program = *program_;
  switch (control) {
    case Control::按钮_获取路径:
      LocateClient(program);
      break;
    case Control::初始化按钮:
      LoadClientCredentials(program);
      break;
    case Control::按钮_手动选择目录:
      ChooseClientManually(program);
      break;
    case Control::按钮_根据ID创建:
      CreateLobbyByQueue(program, *sessions_);
      break;
    case Control::按钮_根据ID创建1:
      OpenQueueReference(program, *sessions_);
      break;
    case Control::按钮_5V5:
      CreatePracticeLobby(program, *sessions_);
      break;
    case Control::按钮_开始游戏:
      StartChampSelect(program, *sessions_);
      break;
    default:
      break;
  }
  TickWhileFollowing();
}

// The queue box names the queue whose ID it holds, when the client's list has it; the
// 创建状态 label says what happened to the last lobby request sent to the client followed.
std::wstring MainWindow::TipFor(HWND control) {
  if (control == Item(Control::编辑框_queueId)) {
    const std::string name =
        QueueNameOf(*sessions_, Utf8FromWide(ItemText(Control::编辑框_queueId)));
    if (!name.empty()) return WideFromUtf8(name);
  }
  if (control == Item(Control::下拉框_电脑)) {
    const std::string_view tip = BotsTip(sessions_->current());
    if (!tip.empty()) return WideFromText(tip);
  }
  if (const ClientSession* session = sessions_->current();
      session && control == Item(Control::标签_当前ID) && !session->lobbyTip.empty())
    return FitTip(WideFromUtf8(session->lobbyTip));
  return WholeTextTip(control);
}

HWND MainWindow::Item(Control control) const {
  const ControlRow* row = FindRow(static_cast<int>(control));
  return row ? controls_.items[static_cast<std::size_t>(row - kControls.data())] : nullptr;
}

std::wstring MainWindow::ItemText(Control control) const {
  HWND item = window_ ? Item(control) : nullptr;
  if (!item) return {};
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(item)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(item, text.data(), int(text.size()))));
  return text;
}

Text MainWindow::GetControlText(Control control) {
  return TextFromWide(ItemText(control));
}

std::string MainWindow::GetControlUtf8(Control control) {
  return Utf8FromWide(ItemText(control));
}

MainWindow::Caller MainWindow::WhoCalls() {
  const std::lock_guard lock(mutex_);
  if (!window_) return Caller::kNoWindow;
  return GetCurrentThreadId() == windowThread_ ? Caller::kWindowThread : Caller::kOtherThread;
}

// From another thread, never a sent message: the window's thread may be blocked for a while,
// and what changes is applied when it next reads its queue.
void MainWindow::SetItemText(Control control, std::wstring text) {
  switch (WhoCalls()) {
    case Caller::kNoWindow:
      return;
    case Caller::kOtherThread:
      return RunOnWindowThread([this, control, text = std::move(text)]() mutable {
        SetItemText(control, std::move(text));
      });
    case Caller::kWindowThread:
      break;
  }
  if (HWND item = Item(control)) SetTextIfChanged(item, text);
}

void MainWindow::SetControlText(Control control, std::string_view newText) {
  SetItemText(control, WideFromText(newText));
}

void MainWindow::SetControlUtf8(Control control, std::string_view utf8) {
  SetItemText(control, WideFromUtf8(utf8));
}

void MainWindow::ShowStartText(Control control) {
  const ControlRow* row = FindRow(static_cast<int>(control));
  if (!row) return;
  if (row->kind == ControlKind::kDropDown)
    return SetItemChoices(control, {WideFromText(row->text)});
  SetControlText(control, row->text);
}

void MainWindow::SetChoices(Control control, const std::vector<std::string>& items) {
  std::vector<std::wstring> wide;
  wide.reserve(items.size());
  for (const std::string& item : items) wide.push_back(WideFromUtf8(item));
  SetItemChoices(control, std::move(wide));
}

void MainWindow::SetItemChoices(Control control, std::vector<std::wstring> items) {
  switch (WhoCalls()) {
    case Caller::kNoWindow:
      return;
    case Caller::kOtherThread:
      return RunOnWindowThread([this, control, items = std::move(items)]() mutable {
        SetItemChoices(control, std::move(items));
      });
    case Caller::kWindowThread:
      break;
  }
  HWND item = Item(control);
  if (!item) return;
  // Every client's end puts the drop-down back: one that holds its start text already is left
  // as it is, unredrawn.
  if (SendMessageW(item, CB_GETCOUNT, 0, 0) == static_cast<LRESULT>(items.size()) &&
      SendMessageW(item, CB_GETCURSEL, 0, 0) == 0) {
    bool same = true;
    for (std::size_t i = 0; same && i < items.size(); ++i) {
      const LRESULT length = SendMessageW(item, CB_GETLBTEXTLEN, i, 0);
      std::wstring shown(length > 0 ? static_cast<std::size_t>(length) : 0, L'\0');
      if (length > 0) SendMessageW(item, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(shown.data()));
      same = length != CB_ERR && shown == items[i];
    }
    if (same) return;
  }
  SendMessageW(item, CB_RESETCONTENT, 0, 0);
  for (const std::wstring& text : items)
    SendMessageW(item, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageW(item, CB_SETCURSEL, 0, 0);
}

int MainWindow::ChosenIndex(Control control) {
  HWND item = Item(control);
  if (!item) return -1;
  const LRESULT chosen = SendMessageW(item, CB_GETCURSEL, 0, 0);
  return chosen == CB_ERR ? -1 : static_cast<int>(chosen);
}

// A control is disabled for the logic at once, and greyed only when it stays disabled for
// a moment: a lobby request to the local client mostly ends within milliseconds, and
// redrawing the button twice for it would flicker and slow the answer down. Enabling leaves
// the timer to end itself, so that showing an answer asks nothing of the window server.
void MainWindow::EnableControl(Control control, bool enabled) {
  HWND item = Item(control);
  if (enabled) {
    disabled_.erase(control);
    if (item && !IsWindowEnabled(item)) EnableWindow(item, TRUE);
  } else if (disabled_.insert(control).second) {
    SetTimer(window_, static_cast<UINT_PTR>(control), kGreyAfterMilliseconds, nullptr);
  }
}

void MainWindow::GreyIfStillDisabled(Control control) {
  KillTimer(window_, static_cast<UINT_PTR>(control));
  if (disabled_.contains(control)) EnableWindow(Item(control), FALSE);
}

bool MainWindow::IsControlEnabled(Control control) {
  HWND item = Item(control);
  return !disabled_.contains(control) && item && IsWindowEnabled(item) != FALSE;
}

void MainWindow::TickWhileFollowing() {
  const bool following = watch_->NeedsTicks();
  if (following == watchTicks_) return;
  watchTicks_ = following;
  if (following) {
    SetTimer(window_, kClientWatchTimer, kClientWatchMilliseconds, nullptr);
  } else {
    KillTimer(window_, kClientWatchTimer);
  }
}

void MainWindow::RunOnWindowThread(std::function<void()> routine) {
  const std::lock_guard lock(mutex_);
  if (!window_) return;
  pendingRoutines_.push_back(std::move(routine));
  PostMessageW(window_, kRunRoutinesMessage, 0, 0);
}

void MainWindow::RunPendingRoutines() {
  std::deque<std::function<void()>> routines;
  {
    const std::lock_guard lock(mutex_);
    routines.swap(pendingRoutines_);
  }
  for (const auto& routine : routines) routine();
}

void MainWindow::ShowMainWindow() {
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
}

void MainWindow::ShowMessage(std::string_view message, MessageIcon icon) {
  const UINT iconFlag = icon == MessageIcon::kStop ? MB_ICONSTOP : 0;
  MessageBoxW(nullptr, WideFromText(message).c_str(), WideFromText("信息：").c_str(),
              MB_OK | MB_TASKMODAL | iconFlag);
}

bool MainWindow::AskYesNo(std::string_view question) {
  return MessageBoxW(nullptr, WideFromText(question).c_str(), WideFromText("信息：").c_str(),
                     MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL) == IDYES;
}

bool MainWindow::RestartElevated() {
  std::vector<wchar_t> path(32768);
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return false;
  const ComScope components = BeginCom();
  SHELLEXECUTEINFOW start{};
  start.cbSize = sizeof start;
  start.hwnd = window_;
  start.lpVerb = L"runas";
  start.lpFile = path.data();
  start.nShow = SW_SHOWNORMAL;
  // Fails when the user refuses the consent prompt.
  return ShellExecuteExW(&start) != FALSE;
}

void MainWindow::CloseMainWindow() {
  PostMessageW(window_, WM_CLOSE, 0, 0);
}

int MainWindow::ShowPopupMenu(Control anchor, const std::vector<std::string>& items,
                              bool lastApart) {
  using UniqueMenu = UniqueNullable<HMENU, DestroyMenu>;
  UniqueMenu menu(CreatePopupMenu());
  HWND item = Item(anchor);
  if (!menu || !item) return -1;
  // Item IDs start at 1: TrackPopupMenu answers 0 when nothing was chosen.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (lastApart && i + 1 == items.size() && i > 0)
      AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu.get(), MF_STRING, i + 1, WideFromUtf8(items[i]).c_str());
  }
  RECT place{};
  GetWindowRect(item, &place);
  // The menu's own loop runs until a choice; the window must be in front for it to end when
  // the user clicks elsewhere.
  SetForegroundWindow(window_);
  const int chosen = TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN,
                                    place.left, place.bottom, 0, window_, nullptr);
  PostMessageW(window_, WM_NULL, 0, 0);
  return chosen - 1;
}

void MainWindow::OpenDocument(std::string_view address) {
  // The shell may hand the address to an extension it reaches through COM.
  const ComScope components = BeginCom();
  ShellExecuteW(nullptr, L"open", WideFromText(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace tarnwick
