// The front end on Windows: the IDE's main window with the live menu bar (NativeMenu), the
// commands read through PumpedInput. It wires the parts that do the rest: the host's modal UI
// in real windows (Win32Modals, the Ide's NativeModals, whose keys it filters from the input's
// message loop), the commands that need windows (TestAidCommands) and the steps of their
// screenshots (ScreenshotSteps). The main window's procedure hands the parts their timers and
// the cursor, and the menu its loop's messages: a menu about to open (WM_INITMENUPOPUP), the
// loop's end and the release NativeMenu posts after it. The live native menus are capped at
// QZ_NATIVE_MENUS (an environment variable, a number of at least 1) or NativeMenu's default;
// what the menu could not show is reported through the host's output. A WM_COMMAND from the menu
// runs ClickMenuItem, as the click command does; while something modal is open (a message box, a
// form) the menu bar takes no clicks, as a disabled owner window would not, nor while a
// screenshot's menus are open. Closing the main window ends the session's input.
//
// Owns the main window, the menu bar, the pumped input and the parts; borrows the Ide once
// attached, and the input the commands are read from.
#include <windows.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "NativeMenu.h"
#include "PumpedInput.h"
#include "ScreenshotSteps.h"
#include "TestAidCommands.h"
#include "Win32Modals.h"
#include "qzhost/frontend/FrontEnd.h"
#include "qzhost/ide/Ide.h"

namespace qzhost {

namespace win32 {
namespace {

constexpr char kWindowClass[] = "QzHostMainWindow";
constexpr char kTitle[] = "Delphi 4";
// The main window's timers: one for each part that sets one.
constexpr UINT_PTR kShotTimer = 1;   // a screenshot's steps
constexpr UINT_PTR kPopupTimer = 2;  // the open pop-up menu's loop starts
constexpr UINT_PTR kBoxTimer = 3;    // the open message box's loop starts

// The cap on live native menus: QZ_NATIVE_MENUS when it holds a number of at least 1.
std::size_t NativeMenuLimit() {
  char text[32] = {};
  const DWORD length = GetEnvironmentVariableA("QZ_NATIVE_MENUS", text, sizeof text);
  if (length == 0 || length >= sizeof text) return NativeMenu::kDefaultMenuLimit;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (end == text || *end != '\0' || value == 0) return NativeMenu::kDefaultMenuLimit;
  return value;
}

class WindowsFrontEnd final : public FrontEnd {
 public:
  WindowsFrontEnd(HWND window, LineSource& input)
      : window_(window),
        input_(input),
        shots_(window, kShotTimer),
        modals_(window, input_, kBoxTimer, kPopupTimer) {
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  WindowsFrontEnd(const WindowsFrontEnd&) = delete;
  WindowsFrontEnd& operator=(const WindowsFrontEnd&) = delete;
  ~WindowsFrontEnd() override {
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    SetMenu(window_, nullptr);
    menu_.reset();
    DestroyWindow(window_);
  }

  LineSource& Input() override { return input_; }

  void Attach(Ide& ide) override {
    ide_ = &ide;
    modals_.SetIde(ide);
    modals_.SetReport([this](const std::string& message) {
      if (ide_ != nullptr) ide_->output().Error(message);
    });
    ide.SetNativeModals(&modals_);
    input_.SetStop([this] {
      const ModalScope* scope = ide_->interpreter().currentScope();
      return scope != nullptr && scope->Finished();
    });
    input_.SetFilter([this](const MSG& message) { return modals_.Filter(message); });
    menu_ = std::make_unique<NativeMenu>(ide.menu(), NativeMenuLimit(),
                                         [this](const std::string& message) {
                                           if (ide_ != nullptr) ide_->output().Error(message);
                                         });
    if (menu_->bar() != nullptr && !SetMenu(window_, menu_->bar()))
      ide.output().Error("the menu bar could not be shown: " + SystemErrorText(GetLastError()));
    menu_->SetWindow(window_);
    aids_ = std::make_unique<TestAidCommands>(ide, window_, *menu_, modals_, shots_);
    aids_->Add();
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
  }

  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_COMMAND:
        if (HIWORD(wParam) == 0 && lParam == 0) MenuCommand(LOWORD(wParam));
        return 0;
      case WM_INITMENUPOPUP:
        if (HIWORD(lParam) == 0 && Live() &&
            menu_->Opening(reinterpret_cast<HMENU>(wParam), LOWORD(lParam)))
          return 0;
        break;
      case WM_EXITMENULOOP:
        if (Live()) menu_->LoopEnded();
        return 0;
      case NativeMenu::kReleaseMessage:
        if (Live()) menu_->Release(wParam);
        return 0;
      case NativeMenu::kReportMessage:
        if (Live()) menu_->Flush();
        return 0;
      case WM_TIMER:
        if (shots_.HandleTimer(wParam) || modals_.HandleTimer(wParam)) return 0;
        break;
      case WM_SETCURSOR:
        if (modals_.HandleSetCursor()) return TRUE;
        break;
      case WM_CLOSE:
        // The IDE closes: the session's input ends, and the host ends as at the end of input.
        input_.Close();
        return 0;
      default:
        break;
    }
    return DefWindowProcA(window_, message, wParam, lParam);
  }

 private:
  bool Live() const { return ide_ != nullptr && menu_ != nullptr && menu_->attached(); }

  void MenuCommand(UINT id) {
    if (!Live() || shots_.busy()) return;
    MenuNode* node = menu_->ItemOfCommand(id);
    if (node == nullptr) return;
    if (ide_->interpreter().currentScope() != nullptr) {
      MessageBeep(MB_OK);
      return;
    }
    try {
      ClickMenuItem(*ide_, node);
    } catch (const std::exception& error) {
      ide_->output().Error(std::string("click: ") + error.what());
    }
  }

  HWND window_;
  PumpedInput input_;
  Ide* ide_ = nullptr;
  std::unique_ptr<NativeMenu> menu_;
  ScreenshotSteps shots_;
  Win32Modals modals_;
  std::unique_ptr<TestAidCommands> aids_;
};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* frontEnd = reinterpret_cast<WindowsFrontEnd*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (frontEnd != nullptr) return frontEnd->Handle(message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace
}  // namespace win32

std::unique_ptr<FrontEnd> MakeFrontEnd(const Options& options, LineSource& input) {
  if (options.headless) return MakeHeadlessFrontEnd(input);
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = win32::WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = win32::kWindowClass;
  RegisterClassExA(&windowClass);  // fails harmlessly when registered already
  // The IDE's main window: a strip across the top of the screen, as the IDE has it.
  const int width = GetSystemMetrics(SM_CXSCREEN) > 0 ? GetSystemMetrics(SM_CXSCREEN) : 1024;
  HWND window =
      CreateWindowExA(0, win32::kWindowClass, win32::kTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                      0, 0, width, 120, nullptr, nullptr, instance, nullptr);
  // No window (no display, e.g. a service or Wine without X): headless, as without windows.
  if (window == nullptr) return MakeHeadlessFrontEnd(input);
  return std::make_unique<win32::WindowsFrontEnd>(window, input);
}

}  // namespace qzhost
