// The main window's test fixture: a real dialog on the display, run on the test's thread
// and driven from a second one, in a folder of its own with the codec library and the
// launcher's log.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>

#include "FixtureServers.h"
#include "LauncherLogLines.h"
#include "TestFolder.h"
#include "delivery/ExtractPackage.h"
#include "delivery/PackageWorker.h"
#include "framework/UiPlatform.h"
#include "resources/MainDialog.h"
#include "ui/MainDlg.h"
#include "util/Logger.h"

// The local channel's package host, and the close button's middle in the window.
inline const std::string kHost = "http://127.0.0.1:18480";
inline constexpr CPoint kClose{1073 + 19, 95 + 19};

// The main dialog, telling the test when it is up and when it has first been painted.
class TestDlg : public MainDlg {
 public:
  using MainDlg::MainDlg;
  std::promise<void> ready;
  std::promise<void> painted;
  std::wstring initialLabel;

 protected:
  bool OnInitDialog() override {
    const bool result = MainDlg::OnInitDialog();
    initialLabel = GetDlgItem(IDC_STATUS_TEXT)->GetWindowText();
    ready.set_value();
    return result;
  }
  void OnFirstPaintDone() override {
    MainDlg::OnFirstPaintDone();
    painted.set_value();
  }
};

struct MainWindow : testing::Test {
  TestFolder folder;
  LaunchOptions options;
  DownloadConfig config{"./kvr/game", kHost + "/package/velmora/kvr.7z", "./kvr/kvr.7z"};
  uintptr_t graphics = 0;
  bool gameInstalled = false;

  void SetUp() override {
    std::filesystem::create_directories("kvr");
    std::filesystem::copy_file(std::filesystem::u8path(KVR_TEST_CODEC_LIBRARY),
                               std::filesystem::path(kCodecLibraryPath));
    ASSERT_TRUE(startQuietLauncherLog());
    g_downloadFinished = false;
    m_ulnow = 0;
    m_ultotal = 0;
    g_installProgress = -1;
    g_transferState = TransferState::Running;
    graphics = startGraphics();
  }
  void TearDown() override {
    // The worker and the progress thread outlive the window: let them end first.
    for (int i = 0; i < 600 && !g_downloadFinished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ILogManager::instance().stop();
    stopGraphics(graphics);
  }

  void installGame() {
    std::filesystem::create_directories("kvr/game");
    writeFile("kvr/game/kvr.exe", "installed game");
    gameInstalled = true;
  }
  static void serve(const std::string& archive) {
    writeFile(std::filesystem::u8path(fixtureFile("channel-kvr.7z")),
              readFile(std::filesystem::u8path(KVR_ARCHIVE_FIXTURES) / archive));
  }

  // Runs the dialog on this thread while `driver` runs on another; the dialog is closed
  // when the driver leaves it open.
  void run(const std::function<void(TestDlg&)>& driver) {
    TestDlg dialog(options, config);
    std::thread driving([&] {
      if (dialog.ready.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // shown and painted
        // The worker's thread finds an installed game a moment after the window is up.
        for (int i = 0; i < 500 && gameInstalled && !g_downloadFinished; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        driver(dialog);
        if (open(dialog)) {
          ADD_FAILURE() << "the driver left the dialog open";
          dialog.GetUiThreadChannel()->runOnUiThread([&] { dialog.DestroyWindow(); });
        }
      } else {
        ADD_FAILURE() << "the dialog did not come up";
      }
    });
    dialog.DoModal();
    driving.join();
  }

  static std::wstring label(TestDlg& dialog) {
    std::wstring text;
    dialog.GetUiThreadChannel()->runOnUiThread([&] { text = dialog.GetDlgItem(IDC_STATUS_TEXT)->GetWindowText(); });
    return text;
  }
  static std::pair<int32_t, int32_t> bar(TestDlg& dialog, int32_t* pos) {
    std::pair<int32_t, int32_t> range;
    dialog.GetUiThreadChannel()->runOnUiThread([&] {
      auto* progress = static_cast<CProgressCtrl*>(dialog.GetDlgItem(IDC_PROGRESS));
      progress->GetRange(range.first, range.second);
      *pos = progress->GetPos();
    });
    return range;
  }
  static bool open(TestDlg& dialog) { return dialog.GetUiThreadChannel()->isOpen(); }
  static bool waitClosed(TestDlg& dialog, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (open(dialog) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !open(dialog);
  }
};
