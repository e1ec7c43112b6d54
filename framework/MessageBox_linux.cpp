#include "framework/MessageBox.h"

#include <algorithm>
#include <vector>

#include "framework/FrameworkImpl_linux.h"

namespace {

// Room beside the caption for the title bar's button and margins, which the box itself
// cannot measure: a window manager draws them.
constexpr int kTitleBarExtra = 120;

struct OpenBox {
  GtkWidget* box;
  std::wstring text, caption;
};

// The boxes up now, oldest first. UI thread only.
std::vector<OpenBox>& openBoxes() {
  static std::vector<OpenBox> boxes;
  return boxes;
}

// The box's loop and the player's answer.
struct Answer {
  GMainLoop* loop;
  gint response = GTK_RESPONSE_NONE;
};

void onResponse(GtkDialog*, gint response, gpointer data) {
  Answer& answer = *static_cast<Answer*>(data);
  answer.response = response;
  g_main_loop_quit(answer.loop);
}

// GTK 3 draws no icon for a message type any more: the box gets the theme's sign, as a
// Windows box has its own.
void addIcon(GtkWidget* box, const char* iconName) {
  GtkWidget* row = gtk_widget_get_parent(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box)));
  if (!GTK_IS_BOX(row)) return;
  GtkWidget* icon = gtk_image_new_from_icon_name(iconName, GTK_ICON_SIZE_DIALOG);
  gtk_widget_set_valign(icon, GTK_ALIGN_START);
  // Shown with the box's other parts, so that its size is known before the box is shown.
  gtk_widget_show(icon);
  gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
  gtk_box_reorder_child(GTK_BOX(row), icon, 0);
}

// A box as narrow as its text would have its caption cut by the title bar: it is made wide
// enough for the whole caption. The text wraps inside the box, never cut.
void fitCaption(GtkWidget* box, const std::string& caption) {
  PangoLayout* layout = gtk_widget_create_pango_layout(box, caption.c_str());
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  g_object_unref(layout);
  gtk_window_set_default_size(GTK_WINDOW(box), width + kTitleBarExtra, -1);
}

// The launcher's own button texts, as a Chinese system shows them: on a C or English locale
// the toolkit's would say "OK", "Yes" and "No" beside the Chinese text. A question's
// buttons stand as a Windows box has them, Yes on the left.
void addButtons(GtkWidget* box, GtkMessageType type) {
  if (type == GTK_MESSAGE_QUESTION) {
    gtk_dialog_add_button(GTK_DIALOG(box), "是", GTK_RESPONSE_YES);
    gtk_dialog_add_button(GTK_DIALOG(box), "否", GTK_RESPONSE_NO);
  } else {
    gtk_dialog_add_button(GTK_DIALOG(box), "确定", GTK_RESPONSE_OK);
  }
}

// Over the middle of the launcher's window while it is shown, where the player looks,
// kept inside the screen's work area; else in the middle of the screen, as Windows puts
// an ownerless box. The box has no parent, so the toolkit cannot place it on the window.
void place(GtkWidget* box) {
  GtkWidget* window = modalDialogWidget();
  GdkWindow* shown = window != nullptr && gtk_widget_get_mapped(window) ? gtk_widget_get_window(window) : nullptr;
  if (shown == nullptr || (gdk_window_get_state(shown) & GDK_WINDOW_STATE_ICONIFIED) != 0) {
    gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
    return;
  }
  GdkRectangle frame;
  gdk_window_get_frame_extents(shown, &frame);
  GdkRectangle area;
  gdk_monitor_get_workarea(gdk_display_get_monitor_at_window(gdk_window_get_display(shown), shown), &area);
  // Not yet shown, the box answers the size it will take: all its parts are visible.
  int width = 0, height = 0;
  gtk_window_get_size(GTK_WINDOW(box), &width, &height);
  const int x = std::clamp(frame.x + (frame.width - width) / 2, area.x, std::max(area.x, area.x + area.width - width));
  const int y =
      std::clamp(frame.y + (frame.height - height) / 2, area.y, std::max(area.y, area.y + area.height - height));
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_NONE);
  gtk_window_move(GTK_WINDOW(box), x, y);
}

// Shows a box of `type` (a warning with 确定, a question with 是 and 否) and returns the
// player's response once it is dismissed; GTK_RESPONSE_NONE when the same box was already
// up (it comes forward).
gint runBox(const std::wstring& text, const std::wstring& caption, GtkMessageType type, GtkWidget** shown) {
  if (!ensureToolkit()) return GTK_RESPONSE_NONE;
  // The same box again (close pressed twice) would stack a copy: the one up comes forward.
  for (const OpenBox& open : openBoxes()) {
    if (open.text == text && open.caption == caption) {
      gtk_window_present(GTK_WINDOW(open.box));
      return GTK_RESPONSE_NONE;
    }
  }
  // No parent and not modal: like an ownerless Windows box, it leaves other windows usable;
  // the call returns when it is dismissed, as MessageBoxW does.
  GtkWidget* box =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, type, GTK_BUTTONS_NONE, "%s", utf8(text).c_str());
  const std::string title = utf8(caption);
  gtk_window_set_title(GTK_WINDOW(box), title.c_str());
  addIcon(box, type == GTK_MESSAGE_QUESTION ? "dialog-question" : "dialog-warning");
  addButtons(box, type);
  fitCaption(box, title);
  place(box);
  g_object_ref(box);  // survives a destroy from elsewhere until we are done with it
  Answer answer{g_main_loop_new(nullptr, FALSE)};
  g_signal_connect(box, "response", G_CALLBACK(onResponse), &answer);
  g_signal_connect_swapped(box, "destroy", G_CALLBACK(g_main_loop_quit), answer.loop);
  gtk_widget_show_all(box);
  openBoxes().push_back({box, text, caption});
  if (shown != nullptr) *shown = box;
  g_main_loop_run(answer.loop);
  if (shown != nullptr) *shown = nullptr;
  std::vector<OpenBox>& boxes = openBoxes();
  boxes.erase(std::remove_if(boxes.begin(), boxes.end(), [box](const OpenBox& open) { return open.box == box; }),
              boxes.end());
  g_signal_handlers_disconnect_by_data(box, &answer);
  g_signal_handlers_disconnect_by_data(box, answer.loop);
  gtk_widget_destroy(box);
  g_object_unref(box);
  g_main_loop_unref(answer.loop);
  return answer.response;
}

}  // namespace

void AfxWarningBox(const std::wstring& text, const std::wstring& caption) { runWarningBox(text, caption, nullptr); }

bool AfxQuestionBox(const std::wstring& text, const std::wstring& caption) {
  return runBox(text, caption, GTK_MESSAGE_QUESTION, nullptr) == GTK_RESPONSE_YES;
}

GtkWidget* newestWarningBox() { return openBoxes().empty() ? nullptr : openBoxes().back().box; }

void runWarningBox(const std::wstring& text, const std::wstring& caption, GtkWidget** shown) {
  runBox(text, caption, GTK_MESSAGE_WARNING, shown);
}
