// The main window where a file can hold up its reader: a named pipe stands for the
// install record on a disk that has not answered yet.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "MainWindow.h"
#include "WindowProbe.h"

using namespace std::chrono_literals;

namespace {

// Lets the reader of the named pipe at `path` go on, with an empty file to read; false
// when nothing opens the pipe for reading within `timeout`.
bool releaseReader(const char* path, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const int fd = ::open(path, O_WRONLY | O_NONBLOCK);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
}

}  // namespace

// The game's files are checked off the window's thread: while the install record cannot
// be read the window still comes up and is painted, the package work counts as under way
// (the close button refuses, the flag the page waits for stays down), and once the record
// has been read the game counts as installed.
TEST_F(MainWindow, FirstPaintDoesNotWaitForTheGamesFiles) {
  installGame();
  ASSERT_EQ(mkfifo("kvr/install.record", 0600), 0);
  const std::wstring caption = L"提示", refused = L"游戏正在下载，请稍后关闭";
  TestDlg dialog(options, config);
  std::thread driving([&] {
    const bool painted = dialog.painted.get_future().wait_for(20s) == std::future_status::ready;
    EXPECT_TRUE(painted) << "the first paint waited for the game's files";
    if (painted) {
      EXPECT_EQ(label(dialog), L"下载中");
      EXPECT_FALSE(g_downloadFinished);
      const CRect rect = windowFacts(dialog).rect;
      clickAt({rect.left + kClose.x, rect.top + kClose.y});
      EXPECT_TRUE(waitForBox(dialog, caption, refused, 5s));
      EXPECT_TRUE(dismissBox(dialog, caption, refused));
      EXPECT_TRUE(open(dialog)) << "the window stays while the plan is unknown";
    }
    EXPECT_TRUE(releaseReader("kvr/install.record", 20s));
    for (int i = 0; i < 500 && !g_downloadFinished; ++i) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(g_downloadFinished);
    EXPECT_EQ(label(dialog), L"下载完成");
    int32_t pos = 0;
    EXPECT_EQ(bar(dialog, &pos), std::make_pair(0, 100));
    EXPECT_EQ(pos, 100);
    const CRect rect = windowFacts(dialog).rect;
    clickAt({rect.left + kClose.x, rect.top + kClose.y});
    EXPECT_TRUE(waitClosed(dialog, 3s)) << "the game is there: close closes";
  });
  dialog.DoModal();
  driving.join();
  EXPECT_TRUE(stopAndReadLines().empty()) << "no worker, no progress thread";
}
