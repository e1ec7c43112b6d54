/*
 * Implements the window probe over X11 and GTK: each X query or fake input opens its own Xlib
 * connection, while anything that touches GTK widgets (the dialog's native window id, the message
 * boxes) runs on the dialog's UI thread through its channel. Window facts and the window manager's
 * state come from window properties read by `property`, fake mouse and key input goes through
 * XTest, and `sync` lets the server and other clients act before a call returns. Backdrop keeps a
 * connection and an event-pumping thread of its own for as long as it lives. WindowManager starts
 * a listed manager as a child process and waits on X selections and root properties to tell when
 * it has taken over the screen and when it has let go.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <poll.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Process.h"
#include "WindowProbe.h"
#include "framework/CDialogEx.h"
#include "framework/WndNative_linux.h"
#include "util/Utf8.h"

namespace {

// Each call has its own connection: tests run these off the UI thread, beside GTK's own.
struct Connection {
  // Opens the display named by the environment and may be null; callers that go on past a failed
  // open check `display` first.
  Display* display = XOpenDisplay(nullptr);
  ~Connection() {
    if (display != nullptr) XCloseDisplay(display);
  }
};

// GTK may only be touched on the UI thread, so the id is read there and handed back by reference;
// it stays 0 when the dialog has no native widget.
Window xidOf(CDialogEx& dialog) {
  Window xid = 0;
  dialog.GetUiThreadChannel()->runOnUiThread([&] {
    if (GtkWidget* widget = GetNativeWidget(dialog)) xid = gdk_x11_window_get_xid(gtk_widget_get_window(widget));
  });
  return xid;
}

// Reads up to 1 << 20 32-bit units. Xlib hands format-32 data back as an array of long, so one
// unit is sizeof(long) bytes: three atoms on a 64-bit build come back as 24 bytes. The result is
// empty when the call fails or returns no data.
std::vector<unsigned char> property(Display* display, Window window, const char* name, Atom type, int* format) {
  Atom actual = None;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned char> bytes;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 20, False, type, &actual, format,
                         &count, &left, &data) == Success &&
      data != nullptr) {
    const size_t unit = *format == 32 ? sizeof(long) : static_cast<size_t>(*format / 8);
    bytes.assign(data, data + count * unit);
  }
  if (data != nullptr) XFree(data);
  return bytes;
}

// XSync waits until the server has handled every request sent so far; the extra 50 ms gives GTK
// and the window manager time to react to what those requests caused.
void sync(Display* display) {
  XSync(display, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Must run on the UI thread. A box matches when it is a visible GtkMessageDialog whose title and
// "text" property equal the arguments; when several match, the last one in the toplevel list wins.
GtkWidget* findBox(const std::wstring& caption, const std::wstring& text) {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    GtkWidget* widget = GTK_WIDGET(item->data);
    const gchar* title = gtk_window_get_title(GTK_WINDOW(widget));
    if (!GTK_IS_MESSAGE_DIALOG(widget) || !gtk_widget_get_visible(widget) || title == nullptr ||
        fromUtf8(title) != caption)
      continue;
    gchar* message = nullptr;
    g_object_get(widget, "text", &message, nullptr);
    if (message != nullptr && fromUtf8(message) == text) found = widget;
    g_free(message);
  }
  g_list_free(windows);
  return found;
}

}  // namespace

// Reads the id before opening a connection and returns default facts when either is missing. The
// rect is the window's own origin translated to root coordinates, so it excludes any frame: a
// 300x200 window at 100,50 gives {100, 50, 400, 250}.
WindowFacts windowFacts(CDialogEx& dialog) {
  WindowFacts facts;
  const Window xid = xidOf(dialog);
  Connection connection;
  Display* display = connection.display;
  if (xid == 0 || display == nullptr) return facts;
  XWindowAttributes attributes;
  XGetWindowAttributes(display, xid, &attributes);
  int x = 0;
  int y = 0;
  Window child = 0;
  XTranslateCoordinates(display, xid, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  facts.rect = {x, y, x + attributes.width, y + attributes.height};
  int format = 0;
  const std::vector<unsigned char> name =
      property(display, xid, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False), &format);
  // The title is the raw UTF-8 bytes of _NET_WM_NAME, left empty when that property is not set.
  facts.title.assign(name.begin(), name.end());
  // The state atoms are stepped through in sizeof(long) strides because `property` returns
  // format-32 data as longs.
  const std::vector<unsigned char> state = property(display, xid, "_NET_WM_STATE", XA_ATOM, &format);
  const Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
  for (size_t i = 0; i + sizeof(long) <= state.size(); i += sizeof(long))
    if (*reinterpret_cast<const Atom*>(&state[i]) == above) facts.topMost = true;
  // _NET_WM_ICON starts with a width and a height, so more than two longs means at least one icon
  // pixel follows.
  facts.hasIcon = property(display, xid, "_NET_WM_ICON", XA_CARDINAL, &format).size() > 2 * sizeof(long);
  return facts;
}

// Decimal text of the X window id, "0" when the dialog has no native widget.
std::string windowId(CDialogEx& dialog) { return std::to_string(xidOf(dialog)); }

// The pixel value is split as 0xRRGGBB, the same packing the backdrop uses to build its colour;
// all zeros come back when the image cannot be read.
Rgb screenPixel(CPoint point) {
  Connection connection;
  XImage* image =
      XGetImage(connection.display, DefaultRootWindow(connection.display), point.x, point.y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel)};
}

// Reads the whole rect in one request and walks it row by row from the top; the result is empty
// when XGetImage fails.
std::vector<Rgb> screenPixels(const CRect& rect) {
  Connection connection;
  std::vector<Rgb> pixels;
  XImage* image = XGetImage(connection.display, DefaultRootWindow(connection.display), rect.left, rect.top,
                            rect.Width(), rect.Height(), AllPlanes, ZPixmap);
  if (image == nullptr) return pixels;
  for (int y = 0; y < rect.Height(); ++y)
    for (int x = 0; x < rect.Width(); ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      pixels.push_back(
          {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel)});
    }
  XDestroyImage(image);
  return pixels;
}

// Screen -1 makes XTest move the pointer on the current screen; button 1 is the left button. The
// closing sync means the click has reached the server before the test goes on.
void clickAt(CPoint point) {
  Connection connection;
  Display* display = connection.display;
  XTestFakeMotionEvent(display, -1, point.x, point.y, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  sync(display);
}

// The pointer moves in ten steps after the press, each one ending at a fraction of the total
// distance, so step 10 lands exactly on `to`: going from (0,0) to (100,50), step 3 puts it at
// (30,15). Syncing between steps lets the receivers see every movement.
void dragFrom(CPoint from, CPoint to) {
  Connection connection;
  Display* display = connection.display;
  XTestFakeMotionEvent(display, -1, from.x, from.y, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  sync(display);
  for (int step = 1; step <= 10; ++step) {
    XTestFakeMotionEvent(display, -1, from.x + (to.x - from.x) * step / 10, from.y + (to.y - from.y) * step / 10,
                         CurrentTime);
    sync(display);
  }
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  sync(display);
}

void pressKey(CDialogEx& dialog, Key key) {
  const Window xid = xidOf(dialog);
  Connection connection;
  Display* display = connection.display;
  // The focus is moved to the dialog's window first so that the fake key goes to the dialog.
  XSetInputFocus(display, xid, RevertToParent, CurrentTime);
  sync(display);
  // The keysym is turned into whatever keycode this server's keyboard map uses for it.
  const KeyCode code = XKeysymToKeycode(display, key == Key::Escape ? XK_Escape : XK_Return);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  sync(display);
}

// Checks once on the UI thread and then every 50 ms until the deadline; the do-while makes even a
// zero timeout check once.
bool waitForBox(CDialogEx& dialog, const std::wstring& caption, const std::wstring& text,
                std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    bool found = false;
    dialog.GetUiThreadChannel()->runOnUiThread([&] { found = findBox(caption, text) != nullptr; });
    if (found) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

namespace {

// Emits the response on the box as a click on that button would; the result is true as soon as a
// matching box got the response.
bool respond(CDialogEx& dialog, const std::wstring& caption, const std::wstring& text, gint response) {
  bool responded = false;
  dialog.GetUiThreadChannel()->runOnUiThread([&] {
    if (GtkWidget* box = findBox(caption, text)) {
      gtk_dialog_response(GTK_DIALOG(box), response);
      responded = true;
    }
  });
  return responded;
}

}  // namespace

bool dismissBox(CDialogEx& dialog, const std::wstring& caption, const std::wstring& text) {
  return respond(dialog, caption, text, GTK_RESPONSE_OK);
}

bool answerBox(CDialogEx& dialog, const std::wstring& caption, const std::wstring& text, bool yes) {
  return respond(dialog, caption, text, yes ? GTK_RESPONSE_YES : GTK_RESPONSE_NO);
}

// The frame extents include decorations the window manager drew; nothing comes back when there is
// no box or it has no GdkWindow yet.
std::optional<CRect> boxRect(CDialogEx& dialog, const std::wstring& caption, const std::wstring& text) {
  std::optional<CRect> rect;
  dialog.GetUiThreadChannel()->runOnUiThread([&] {
    GtkWidget* box = findBox(caption, text);
    GdkWindow* window = box != nullptr ? gtk_widget_get_window(box) : nullptr;
    if (window == nullptr) return;
    GdkRectangle frame;
    gdk_window_get_frame_extents(window, &frame);
    rect = CRect{frame.x, frame.y, frame.x + frame.width, frame.y + frame.height};
  });
  return rect;
}

// The button is found through its response id; the result is empty when that widget is missing, is
// not a GtkButton, or has no label.
std::wstring boxButtonText(CDialogEx& dialog, const std::wstring& caption, const std::wstring& text, BoxButton button) {
  const gint response = button == BoxButton::Ok    ? GTK_RESPONSE_OK
                        : button == BoxButton::Yes ? GTK_RESPONSE_YES
                                                   : GTK_RESPONSE_NO;
  std::wstring label;
  dialog.GetUiThreadChannel()->runOnUiThread([&] {
    GtkWidget* box = findBox(caption, text);
    GtkWidget* widget = box != nullptr ? gtk_dialog_get_widget_for_response(GTK_DIALOG(box), response) : nullptr;
    const gchar* words =
        widget != nullptr && GTK_IS_BUTTON(widget) ? gtk_button_get_label(GTK_BUTTON(widget)) : nullptr;
    if (words != nullptr) label = fromUtf8(words);
  });
  return label;
}

bool dismissOrphanBox(const std::wstring&, const std::wstring&) {
  return false;  // GTK's boxes belong to the UI thread's loop: they end with the dialog
}

// Uses a display connection of its own because the pump thread reads events from it. `clicks` and
// `stop` are atomic since the test thread reads the count and sets the stop flag.
struct Backdrop::Impl {
  Display* display = XOpenDisplay(nullptr);
  Window window = 0;
  std::atomic<int> clicks{0};
  std::atomic<bool> stop{false};
  std::thread pump;
};

// The colour is packed as a 0xRRGGBB pixel value, matching how screenPixel unpacks it. The window
// covers the whole default screen, listens only for button presses, and is lowered beneath the
// other windows after it is mapped. XSync makes sure it exists before the constructor returns.
Backdrop::Backdrop() : m_impl(std::make_unique<Impl>()) {
  Display* display = m_impl->display;
  const int screen = DefaultScreen(display);
  const unsigned long colour =
      static_cast<unsigned long>(kColour.red) << 16 | static_cast<unsigned long>(kColour.green) << 8 | kColour.blue;
  m_impl->window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                       static_cast<unsigned>(DisplayWidth(display, screen)),
                                       static_cast<unsigned>(DisplayHeight(display, screen)), 0, 0, colour);
  XSelectInput(display, m_impl->window, ButtonPressMask);
  XMapWindow(display, m_impl->window);
  XLowerWindow(display, m_impl->window);
  XSync(display, False);
  // Drains every pending event, counting only presses of button 1, then waits up to 20 ms on the
  // connection's socket, so `stop` is noticed within about that time.
  m_impl->pump = std::thread([impl = m_impl.get()] {
    while (!impl->stop) {
      while (XPending(impl->display) > 0) {
        XEvent event;
        XNextEvent(impl->display, &event);
        if (event.type == ButtonPress && event.xbutton.button == 1) ++impl->clicks;
      }
      pollfd connection{ConnectionNumber(impl->display), POLLIN, 0};
      poll(&connection, 1, 20);
    }
  });
}

// The pump is stopped and joined before the window is destroyed and the display closed, so the
// thread is no longer using the connection by then.
Backdrop::~Backdrop() {
  m_impl->stop = true;
  m_impl->pump.join();
  XDestroyWindow(m_impl->display, m_impl->window);
  XCloseDisplay(m_impl->display);
}

int Backdrop::clicks() const { return m_impl->clicks; }

namespace {

// Debian's own builds, started without a session as a desktop's start-up would start them.
// (metacity also keeps the window whole, but it ends itself on an X error it does not trap
// now and then as a window comes up, which made the test fail for a reason not ours.)
struct ManagerProgram {
  const char* name;
  const char* command;
};
// The constructor matches a manager by its name here, and windowManagers lists these names in the
// same order.
constexpr ManagerProgram kWindowManagers[] = {
    {"openbox", "/usr/bin/openbox --sm-disable"},
};

// The manager of the default screen: the owner of its WM_Sn selection (ICCCM), or None.
Window screenManager(Display* display) {
  const std::string selection = "WM_S" + std::to_string(DefaultScreen(display));
  return XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False));
}

// Waits up to `timeout` for `holds` over a connection of its own.
template <typename Condition>
bool waitOnDisplay(Condition holds, std::chrono::milliseconds timeout) {
  // Checks first and then every 50 ms; false when there is no display or the deadline passes while
  // the condition is still false.
  Connection connection;
  if (connection.display == nullptr) return false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!holds(connection.display)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace

std::vector<std::string> windowManagers() {
  std::vector<std::string> names;
  for (const ManagerProgram& program : kWindowManagers) names.emplace_back(program.name);
  return names;
}

// `running` is set only by the constructor's wait, and `process` owns the manager's child process.
struct WindowManager::Impl {
  std::unique_ptr<ChildProcess> process;
  bool running = false;
};

// An unknown name or a child that fails to start leaves `running` false without any waiting;
// otherwise the constructor waits up to 10 seconds.
WindowManager::WindowManager(const std::string& name) : m_impl(std::make_unique<Impl>()) {
  for (const ManagerProgram& program : kWindowManagers)
    if (program.name == name) m_impl->process = std::make_unique<ChildProcess>(program.command);
  if (!m_impl->process || !m_impl->process->started()) return;
  // Owning the selection comes before the manager's hold on the root window is complete;
  // the supporting window (EWMH) is set once it is.
  m_impl->running = waitOnDisplay(
      [](Display* display) {
        int format = 0;
        return screenManager(display) != None &&
               !property(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &format).empty();
      },
      std::chrono::seconds(10));
}

// The child process is released first; the wait that follows polls for up to 5 seconds until WM_Sn
// no longer has an owner.
WindowManager::~WindowManager() {
  m_impl->process.reset();
  // Gone once the server has let go of its selection. A killed manager leaves its
  // supporting window's id on the root window: cleared, so that the next one is seen
  // only once it has set its own.
  waitOnDisplay(
      [](Display* display) {
        // The root property is deleted only once no manager owns the selection, so a manager that
        // has already taken over keeps its own value.
        if (screenManager(display) != None) return false;
        XDeleteProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False));
        XSync(display, False);
        return true;
      },
      std::chrono::seconds(5));
}

bool WindowManager::running() const { return m_impl->running; }

// WM_STATE is accepted in any type. The result is false when the dialog has no native window or no
// display can be opened.
bool WindowManager::manages(CDialogEx& dialog) const {
  const Window xid = xidOf(dialog);
  Connection connection;
  int format = 0;
  return xid != 0 && connection.display != nullptr &&
         !property(connection.display, xid, "WM_STATE", AnyPropertyType, &format).empty();
}
