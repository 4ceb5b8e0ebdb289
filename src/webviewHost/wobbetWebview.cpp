// wobbet-webview: the desktop's web view host. One page in a browser engine
// window, placed over the app's window (as an X11 child of it when the app
// gives its window id). It reads commands from standard input and writes
// events to standard output, one JSON object a line:
//   in:  {"cmd":"create","parent":XID,"x":..,"y":..,"w":..,"h":..}  (pixels of the parent)
//        {"cmd":"open","url":"..."} {"cmd":"show"} {"cmd":"hide"}
//        {"cmd":"frame","x":..,"y":..,"w":..,"h":..} {"cmd":"property","name":"..","value":true}
//        {"cmd":"quit"}
//   out: {"event":"started"} {"event":"navigation","url":"..","type":"other"|"loaded"}
//        {"event":"blocked","url":".."} {"event":"error","message":".."}
// The page may only move inside the document it was opened with: any other
// navigation is refused. It quits when its input closes.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

namespace {

struct Host {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  unsigned long parent = 0;
  int x = 0, y = 0, w = 1, h = 1;
  std::string opened;    // the page's address without its fragment
  bool loading = false;  // between a load's start and its commit
  std::string line;      // input not yet ended by a newline
};

Host host;

void emit(const nlohmann::json& msg) {
  const std::string s = msg.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::fputs(s.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string withoutFragment(const char* uri) {
  std::string u = uri ? uri : "";
  const auto hash = u.find('#');
  return hash == std::string::npos ? u : u.substr(0, hash);
}

Display* xDisplay() {
  GdkDisplay* d = gdk_display_get_default();
  return d && GDK_IS_X11_DISPLAY(d) ? GDK_DISPLAY_XDISPLAY(d) : nullptr;
}

void placeWindow() {
  if (!host.window) return;
  GdkWindow* gw = gtk_widget_get_window(host.window);
  Display* xd = xDisplay();
  if (host.parent && gw && xd) {
    XMoveResizeWindow(xd, gdk_x11_window_get_xid(gw), host.x, host.y, static_cast<unsigned>(host.w),
                      static_cast<unsigned>(host.h));
    XFlush(xd);
  } else {
    gtk_window_move(GTK_WINDOW(host.window), host.x, host.y);
  }
  gtk_window_resize(GTK_WINDOW(host.window), host.w, host.h);
}

void onUri(WebKitWebView* view, GParamSpec*, gpointer) {
  // Changes inside the page (the page's signals); a new load reports itself when done.
  if (host.loading) return;
  emit({{"event", "navigation"}, {"url", webkit_web_view_get_uri(view) ? webkit_web_view_get_uri(view) : ""},
        {"type", "other"}});
}

void onLoad(WebKitWebView* view, WebKitLoadEvent ev, gpointer) {
  if (ev == WEBKIT_LOAD_STARTED) host.loading = true;
  if (ev == WEBKIT_LOAD_COMMITTED) host.loading = false;
  if (ev == WEBKIT_LOAD_FINISHED) {
    host.loading = false;
    emit({{"event", "navigation"}, {"url", webkit_web_view_get_uri(view) ? webkit_web_view_get_uri(view) : ""},
          {"type", "loaded"}});
  }
}

gboolean onPolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // the default: show what may be shown
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* req = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(req);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && withoutFragment(uri) == host.opened) {
    webkit_policy_decision_use(decision);
  } else {
    emit({{"event", "blocked"}, {"url", uri ? uri : ""}});
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

gboolean noContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) { return TRUE; }

void create(const nlohmann::json& cmd) {
  if (host.window) return;
  host.parent = cmd.value("parent", 0ul);
  host.x = cmd.value("x", 0);
  host.y = cmd.value("y", 0);
  host.w = std::max(1, cmd.value("w", 1));
  host.h = std::max(1, cmd.value("h", 1));

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  host.view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings, "website-policies", policies, nullptr));
  g_object_unref(settings);
  g_object_unref(policies);
  g_signal_connect(host.view, "notify::uri", G_CALLBACK(onUri), nullptr);
  g_signal_connect(host.view, "load-changed", G_CALLBACK(onLoad), nullptr);
  g_signal_connect(host.view, "decide-policy", G_CALLBACK(onPolicy), nullptr);
  g_signal_connect(host.view, "context-menu", G_CALLBACK(noContextMenu), nullptr);

  host.window = gtk_window_new(host.parent ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(host.window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(host.window), host.w, host.h);
  gtk_container_add(GTK_CONTAINER(host.window), GTK_WIDGET(host.view));
  gtk_widget_realize(host.window);
  GdkWindow* gw = gtk_widget_get_window(host.window);
  Display* xd = xDisplay();
  if (host.parent && gw && xd) {
    XReparentWindow(xd, gdk_x11_window_get_xid(gw), host.parent, host.x, host.y);
    XFlush(xd);
  } else if (host.parent) {
    emit({{"event", "error"}, {"message", "the app's window cannot take a child window here"}});
  }
  placeWindow();
}

void handle(const nlohmann::json& cmd) {
  const std::string c = cmd.value("cmd", "");
  if (c == "create") {
    create(cmd);
  } else if (c == "quit") {
    gtk_main_quit();
  } else if (!host.window) {
    emit({{"event", "error"}, {"message", "\"" + c + "\" before \"create\""}});
  } else if (c == "open") {
    const std::string url = cmd.value("url", "");
    host.opened = withoutFragment(url.c_str());
    webkit_web_view_load_uri(host.view, url.c_str());
  } else if (c == "show") {
    gtk_widget_show_all(host.window);
    placeWindow();
  } else if (c == "hide") {
    gtk_widget_hide(host.window);
  } else if (c == "frame") {
    host.x = cmd.value("x", host.x);
    host.y = cmd.value("y", host.y);
    host.w = std::max(1, cmd.value("w", host.w));
    host.h = std::max(1, cmd.value("h", host.h));
    placeWindow();
  } else if (c == "property") {
    // Inline playback is how a desktop browser plays video anyway.
  }
}

gboolean onInput(GIOChannel* ch, GIOCondition cond, gpointer) {
  if (cond & G_IO_IN) {
    char buf[4096];
    gsize n = 0;
    GIOStatus st = g_io_channel_read_chars(ch, buf, sizeof buf, &n, nullptr);
    if (n > 0) {
      host.line.append(buf, n);
      size_t nl;
      while ((nl = host.line.find('\n')) != std::string::npos) {
        auto cmd = nlohmann::json::parse(host.line.substr(0, nl), nullptr, false);
        host.line.erase(0, nl + 1);
        if (cmd.is_object()) handle(cmd);
      }
      if (host.line.size() > (1u << 20)) host.line.clear();
    }
    if (st == G_IO_STATUS_EOF || st == G_IO_STATUS_ERROR) {
      gtk_main_quit();
      return FALSE;
    }
    return TRUE;
  }
  gtk_main_quit();  // the app has gone
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  // The window is placed inside the app's X11 window.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) {
    emit({{"event", "error"}, {"message", "no display for the web view"}});
    return 1;
  }
  GIOChannel* in = g_io_channel_unix_new(0);
  g_io_channel_set_encoding(in, nullptr, nullptr);
  g_io_channel_set_buffered(in, FALSE);
  g_io_add_watch(in, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), onInput, nullptr);
  emit({{"event", "started"}});
  gtk_main();
  if (host.window) gtk_widget_destroy(host.window);
  g_io_channel_unref(in);
  return 0;
}
