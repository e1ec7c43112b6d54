// Starts a program and measures the time until its window titled TITLE is on the screen
// and painted: the pixel at (X, Y) of the window is bright (the picture's sun). Prints the
// milliseconds and the resident memory (KiB) at that moment of the process that owns the
// window (its _NET_WM_PID, which GTK and Wine both set; -1 when unknown), then ends the
// program with every process of its group (a wrapper's child too, as under Wine).
// With --stalls MS it first watches the window's main loop for MS milliseconds more and
// prints, third, the longest it took to answer a ping (_NET_WM_PING, which the toolkit
// answers from its main loop), one ping every 2 ms. With --close it then asks the window
// to close (WM_DELETE_WINDOW, as the title bar's button does) and prints, last, the
// milliseconds until the program has ended (-1: not within 30 s).
// Exits 1 with the reason on stderr when a window with the title is up before the
// program starts, when the program ends or TIMEOUT_MS passes before the window is
// painted, or when the window stays after the program has been ended.
//   window_watch [--stalls MS] [--close] TITLE X Y TIMEOUT_MS PROGRAM [ARGUMENTS...]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "WindowSearch_linux.h"

extern char** environ;

namespace {

bool painted(Display* display, Window window, int x, int y) {
  int rootX = 0;
  int rootY = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
  XImage* image = XGetImage(display, DefaultRootWindow(display), rootX, rootY, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  const unsigned long pixel = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return ((pixel >> 16) & 0xff) > 200 && ((pixel >> 8) & 0xff) > 150;
}

long residentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

using Clock = std::chrono::steady_clock;

// The longest answer to a ping over `span`, in milliseconds; -1 when one never came.
double longestStall(Display* display, Window window, std::chrono::milliseconds span) {
  const Window root = DefaultRootWindow(display);
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
  // The answer goes to the root window.
  XSelectInput(display, root, SubstructureNotifyMask);
  const auto end = Clock::now() + span;
  double longest = 0;
  for (long sequence = 1; Clock::now() < end; ++sequence) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = sequence;
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    const auto sent = Clock::now();
    bool answered = false;
    while (!answered) {
      if (Clock::now() - sent > std::chrono::seconds(10)) return -1;
      if (XPending(display) == 0) {
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, 1);
        continue;
      }
      XEvent reply;
      XNextEvent(display, &reply);
      answered = reply.type == ClientMessage && reply.xclient.message_type == protocols &&
                 reply.xclient.data.l[0] == static_cast<long>(ping) && reply.xclient.data.l[1] == sequence;
    }
    longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return longest;
}

// Milliseconds from asking `window` to close until the process `pid` has ended; -1
// when it has not within 30 s.
double closeAndWait(Display* display, Window window, pid_t pid) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  const auto sent = Clock::now();
  while (Clock::now() - sent < std::chrono::seconds(30)) {
    if (waitpid(pid, nullptr, WNOHANG) == pid)
      return std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return -1;
}

// The process that made `window` (_NET_WM_PID); 0 when the window does not say.
pid_t windowOwner(Display* display, Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  pid_t owner = 0;
  // Xlib hands 32-bit properties over as longs.
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type,
                         &format, &count, &left, &data) == Success &&
      data != nullptr && format == 32 && count == 1)
    owner = static_cast<pid_t>(*reinterpret_cast<const long*>(data));
  if (data != nullptr) XFree(data);
  return owner;
}

// The titles of the shown top-level windows that have one, quoted: what was on the
// screen instead, for a failure's message.
std::string shownTitles(Display* display) {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::string titles;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) return titles;
  for (unsigned i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable) continue;
    const std::string title = windowTitle(display, children[i]);
    if (!title.empty()) titles += (titles.empty() ? "\"" : ", \"") + title + "\"";
  }
  if (children != nullptr) XFree(children);
  return titles.empty() ? "none" : titles;
}

std::string howEnded(int status) {
  if (WIFSIGNALED(status)) return "was killed by signal " + std::to_string(WTERMSIG(status));
  return "ended with exit code " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

int main(int argc, char** argv) {
  std::chrono::milliseconds stallSpan{0};
  if (argc > 2 && std::string(argv[1]) == "--stalls") {
    stallSpan = std::chrono::milliseconds(std::atol(argv[2]));
    argc -= 2;
    argv += 2;
  }
  const bool close = argc > 1 && std::string(argv[1]) == "--close";
  if (close) {
    --argc;
    ++argv;
  }
  if (argc < 6) {
    std::fprintf(stderr, "usage: window_watch [--stalls MS] [--close] TITLE X Y TIMEOUT_MS PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  const std::string title = argv[1];
  const int x = std::atoi(argv[2]);
  const int y = std::atoi(argv[3]);
  const auto timeout = std::chrono::milliseconds(std::atol(argv[4]));
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "window_watch: cannot open the display\n");
    return 1;
  }
  // A window left by an earlier run would be found at once and timed as this one.
  if (const Window earlier = findShownWindow(display, title); earlier != 0) {
    std::fprintf(stderr, "window_watch: a window titled \"%s\" (process %d) is up before %s starts\n", title.c_str(),
                 static_cast<int>(windowOwner(display, earlier)), argv[5]);
    XCloseDisplay(display);
    return 1;
  }

  const auto start = Clock::now();
  // The program's own output would mix with the measurement. Its group holds whatever it
  // starts (Wine's loader under its wrapper script), all ended together.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[5], &actions, &attributes, argv + 5, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "window_watch: cannot start %s\n", argv[5]);
    XCloseDisplay(display);
    return 1;
  }
  std::string failure;  // why there is no measurement
  bool ended = false;   // reaped already
  for (;;) {
    const Window window = findShownWindow(display, title);
    if (window != 0 && painted(display, window, x, y)) {
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      std::printf("%.1f %ld", ms, residentKiB(windowOwner(display, window)));
      if (stallSpan.count() > 0) std::printf(" %.1f", longestStall(display, window, stallSpan));
      if (close) {
        const double closing = closeAndWait(display, window, pid);
        ended = closing >= 0;
        std::printf(" %.1f", closing);
      }
      std::printf("\n");
      break;
    }
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      failure = howEnded(status) + " before its window was painted";
      break;
    }
    if (Clock::now() - start >= timeout) {
      failure = window != 0 ? "showed its window, but (" + std::to_string(x) + ", " + std::to_string(y) +
                                  ") was not painted within " + std::to_string(timeout.count()) + " ms"
                            : "showed no window titled \"" + title + "\" within " + std::to_string(timeout.count()) +
                                  " ms; shown: " + shownTitles(display);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  kill(-pid, SIGKILL);
  if (!ended) waitpid(pid, nullptr, 0);
  // The next run looks for the same title.
  const auto killed = Clock::now();
  while (failure.empty() && findShownWindow(display, title) != 0) {
    if (Clock::now() - killed > std::chrono::seconds(10)) failure = "left its window up 10 s after it was ended";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  XCloseDisplay(display);
  if (failure.empty()) return 0;
  std::fprintf(stderr, "window_watch: %s %s\n", argv[5], failure.c_str());
  return 1;
}
