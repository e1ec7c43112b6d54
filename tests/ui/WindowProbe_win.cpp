/*
 * Implements the window probe with Win32: the dialog is reached through its native HWND, and
 * message boxes are found by enumerating visible top-level windows of class "#32770" whose title
 * and first non-empty static control text match. Mouse input goes through SetCursorPos and
 * SendInput and keys are posted to a control, with short pauses so that the receiving loops can
 * run. Screen pixels are read through GDI, and the backdrop window lives on a thread with its own
 * message loop. The window manager side does nothing, because the system manages every top-level
 * window itself.
 */
#include "framework/WndNative_win.h"

#include <atomic>
#include <future>
#include <thread>

#include "WindowProbe.h"
#include "framework/CDialogEx.h"
#include "util/Utf8.h"

namespace {

// Called by EnumChildWindows for each child. It skips children that are not "Static" or have no
// text, and on the first match it stores the text and returns FALSE to end the enumeration; text
// longer than 255 characters is cut short.
BOOL CALLBACK takeStaticText(HWND child, LPARAM data) {
  wchar_t className[32] = {};
  GetClassNameW(child, className, 32);
  wchar_t buffer[256] = {};
  GetWindowTextW(child, buffer, 256);
  if (_wcsicmp(className, L"Static") != 0 || buffer[0] == 0) return TRUE;
  *reinterpret_cast<std::wstring*>(data) = buffer;
  return FALSE;
}

// The box's message: its static control that holds text.
std::wstring boxText(HWND box) {
  std::wstring text;
  EnumChildWindows(box, takeStaticText, reinterpret_cast<LPARAM>(&text));
  return text;
}

// Carries the criteria into matchBox. `dialog` is left out of the search so the probed dialog
// never matches itself, and `found` stays null when nothing matches.
struct BoxSearch {
  HWND dialog;
  const std::wstring* caption;
  const std::wstring* text;
  HWND found;
};

// Titles are compared on at most 63 characters. The first match ends the enumeration.
BOOL CALLBACK matchBox(HWND hWnd, LPARAM data) {
  auto* search = reinterpret_cast<BoxSearch*>(data);
  wchar_t className[64] = {};
  wchar_t title[64] = {};
  GetClassNameW(hWnd, className, 64);
  GetWindowTextW(hWnd, title, 64);
  if (hWnd == search->dialog || !IsWindowVisible(hWnd) || std::wstring(className) != L"#32770" ||
      *search->caption != title || boxText(hWnd) != *search->text)
    return TRUE;
  search->found = hWnd;
  return FALSE;
}

// A null `dialog` excludes nothing, since no enumerated window has a null handle.
HWND findBox(HWND dialog, const std::wstring& caption, const std::wstring& text) {
  BoxSearch search{dialog, &caption, &text, nullptr};
  EnumWindows(matchBox, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Sends a single button event with no coordinates, so it acts wherever the cursor currently is.
void mouseButton(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  SendInput(1, &input, sizeof input);
}

void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(50)); }

}  // namespace

// GetWindowRect includes the frame, and the title is read up to 127 characters. `hasIcon` needs
// both the big and the small icon to be set.
WindowFacts windowFacts(CDialogEx& dialog) {
  WindowFacts facts;
  const HWND hWnd = GetNativeWindow(dialog);
  RECT rect{};
  GetWindowRect(hWnd, &rect);
  facts.rect = {rect.left, rect.top, rect.right, rect.bottom};
  wchar_t title[128] = {};
  GetWindowTextW(hWnd, title, 128);
  facts.title = toUtf8(title);
  facts.topMost = (GetWindowLongW(hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  facts.hasIcon =
      SendMessageW(hWnd, WM_GETICON, ICON_BIG, 0) != 0 && SendMessageW(hWnd, WM_GETICON, ICON_SMALL, 0) != 0;
  return facts;
}

// The HWND printed as a decimal integer.
std::string windowId(CDialogEx& dialog) { return std::to_string(reinterpret_cast<INT_PTR>(GetNativeWindow(dialog))); }

Rgb screenPixel(CPoint point) {
  const HDC screen = GetDC(nullptr);
  const COLORREF colour = GetPixel(screen, point.x, point.y);
  ReleaseDC(nullptr, screen);
  return {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
}

// The negative height makes the DIB top-down. Each 32-bit pixel is stored as blue, green, red and
// then a spare byte, so pixel i starts at byte i * 4. GdiFlush makes sure the BitBlt has finished
// writing before the bits are read, and the result is empty when any step fails.
std::vector<Rgb> screenPixels(const CRect& rect) {
  std::vector<Rgb> pixels;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = rect.Width();
  info.bmiHeader.biHeight = -rect.Height();  // rows from the top
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (memory != nullptr && bitmap != nullptr) {
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    if (BitBlt(memory, 0, 0, rect.Width(), rect.Height(), screen, rect.left, rect.top, SRCCOPY)) {
      GdiFlush();
      const auto* bgra = static_cast<const uint8_t*>(bits);
      for (int i = 0; i < rect.Width() * rect.Height(); ++i)
        pixels.push_back({bgra[i * 4 + 2], bgra[i * 4 + 1], bgra[i * 4]});
    }
    SelectObject(memory, previous);
  }
  if (bitmap != nullptr) DeleteObject(bitmap);
  if (memory != nullptr) DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// The first pause lets the cursor move take effect before the button goes down; the second lets
// the click be handled before the call returns.
void clickAt(CPoint point) {
  SetCursorPos(point.x, point.y);
  pause();
  mouseButton(MOUSEEVENTF_LEFTDOWN);
  mouseButton(MOUSEEVENTF_LEFTUP);
  pause();
}

// After the press, the cursor moves in ten relative steps of a tenth of the distance each, so
// going from x 0 to x 100 moves it 10 pixels per step.
void dragFrom(CPoint from, CPoint to) {
  SetCursorPos(from.x, from.y);
  pause();
  mouseButton(MOUSEEVENTF_LEFTDOWN);
  pause();
  for (int step = 1; step <= 10; ++step) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = (to.x - from.x) / 10;
    input.mi.dy = (to.y - from.y) / 10;
    input.mi.dwFlags = MOUSEEVENTF_MOVE;
    SendInput(1, &input, sizeof input);
    pause();
  }
  mouseButton(MOUSEEVENTF_LEFTUP);
  pause();
}

void pressKey(CDialogEx& dialog, Key key) {
  // The key as the dialog's loop receives it while one of its controls has the focus.
  const HWND control = GetDlgItem(GetNativeWindow(dialog), 1004);
  // Posted rather than sent, so the keys are queued and pass through the dialog's message loop;
  // the pause gives that loop time to run.
  const WPARAM virtualKey = key == Key::Escape ? VK_ESCAPE : VK_RETURN;
  PostMessageW(control, WM_KEYDOWN, virtualKey, 1);
  PostMessageW(control, WM_KEYUP, virtualKey, 0xC0000001);
  pause();
}

// Checks once and then every 50 ms until the deadline, always at least once.
bool waitForBox(CDialogEx& dialog, const std::wstring& caption, const std::wstring& text,
                std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    if (findBox(GetNativeWindow(dialog), caption, text) != nullptr) return true;
    pause();
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

namespace {

// Posts the button's id as WM_COMMAND, as a click on it would, then waits up to 100 pauses (about
// 5 seconds) for the box to close. The result is true once the message is posted, whether or not
// the box has closed; it is false only when no box was found.
bool dismiss(HWND box, WPARAM button = IDOK) {
  if (box == nullptr) return false;
  PostMessageW(box, WM_COMMAND, button, 0);
  for (int i = 0; i < 100 && IsWindow(box); ++i) pause();
  return true;
}

}  // namespace

bool dismissBox(CDialogEx& dialog, const std::wstring& caption, const std::wstring& text) {
  return dismiss(findBox(GetNativeWindow(dialog), caption, text));
}

bool answerBox(CDialogEx& dialog, const std::wstring& caption, const std::wstring& text, bool yes) {
  return dismiss(findBox(GetNativeWindow(dialog), caption, text), yes ? IDYES : IDNO);
}

// The rect includes the box's frame; nothing comes back when there is no box or GetWindowRect
// fails.
std::optional<CRect> boxRect(CDialogEx& dialog, const std::wstring& caption, const std::wstring& text) {
  const HWND box = findBox(GetNativeWindow(dialog), caption, text);
  RECT rect{};
  if (box == nullptr || !GetWindowRect(box, &rect)) return std::nullopt;
  return CRect{rect.left, rect.top, rect.right, rect.bottom};
}

// The button is looked up by its command id; the text is empty when there is no box, no such
// button, or the label is empty, and it is cut to 63 characters.
std::wstring boxButtonText(CDialogEx& dialog, const std::wstring& caption, const std::wstring& text, BoxButton button) {
  const int id = button == BoxButton::Ok ? IDOK : button == BoxButton::Yes ? IDYES : IDNO;
  const HWND box = findBox(GetNativeWindow(dialog), caption, text);
  wchar_t words[64] = {};
  if (box == nullptr || GetDlgItemTextW(box, id, words, 64) == 0) return {};
  return words;
}

// Passing a null dialog lets a matching box be found anywhere, whoever owns it.
bool dismissOrphanBox(const std::wstring& caption, const std::wstring& text) {
  return dismiss(findBox(nullptr, caption, text));
}

// `threadId` is where the destructor posts WM_QUIT; `clicks` is atomic because the window's thread
// increments it while tests read it.
struct Backdrop::Impl {
  std::thread thread;
  DWORD threadId = 0;
  std::atomic<int> clicks{0};
};

namespace {

// The window procedure has no pointer to its Backdrop, so clicks reach it through this; it is set
// by the constructor and cleared only after the window's thread has ended.
Backdrop::Impl* g_backdrop = nullptr;

LRESULT CALLBACK backdropProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN && g_backdrop != nullptr) ++g_backdrop->clicks;
  return DefWindowProcW(hWnd, message, wParam, lParam);
}

}  // namespace

// The window is created on its own thread so that its messages are pumped while the test thread
// blocks. The promise holds the constructor until the window is shown, which also keeps `shown`,
// captured by reference, alive for as long as the thread uses it. WS_EX_NOACTIVATE and HWND_BOTTOM
// keep the window from taking activation and put it beneath the others.
Backdrop::Backdrop() : m_impl(std::make_unique<Impl>()) {
  g_backdrop = m_impl.get();
  std::promise<void> shown;
  m_impl->thread = std::thread([&shown, impl = m_impl.get()] {
    impl->threadId = GetCurrentThreadId();
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = backdropProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"KvrTestBackdrop";
    windowClass.hbrBackground = CreateSolidBrush(RGB(kColour.red, kColour.green, kColour.blue));
    RegisterClassW(&windowClass);
    const HWND hWnd = CreateWindowExW(WS_EX_NOACTIVATE, windowClass.lpszClassName, L"backdrop", WS_POPUP | WS_VISIBLE,
                                      0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr,
                                      nullptr, windowClass.hInstance, nullptr);
    SetWindowPos(hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    UpdateWindow(hWnd);
    shown.set_value();
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    DestroyWindow(hWnd);
    UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
  });
  shown.get_future().wait();
}

// WM_QUIT makes GetMessageW return 0, after which the thread destroys the window and unregisters
// its class; the global is cleared only after the join.
Backdrop::~Backdrop() {
  PostThreadMessageW(m_impl->threadId, WM_QUIT, 0, 0);
  m_impl->thread.join();
  g_backdrop = nullptr;
}

int Backdrop::clicks() const { return m_impl->clicks; }

std::vector<std::string> windowManagers() { return {"Windows"}; }

// The system manages every top-level window itself: nothing to start or end.
struct WindowManager::Impl {};

WindowManager::WindowManager(const std::string&) : m_impl(std::make_unique<Impl>()) {}

WindowManager::~WindowManager() = default;

// Always true, since there is nothing to start.
bool WindowManager::running() const { return true; }

bool WindowManager::manages(CDialogEx&) const { return true; }
