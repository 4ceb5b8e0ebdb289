// wobbet-webview: the desktop's web view host. One page at a time in a
// browser engine window, placed over the app's window (as an X11 child of it
// when the app gives its window id). It reads commands from standard input
// and writes events to standard output, one JSON object a line:
//   in:  {"cmd":"create","parent":XID,"x":..,"y":..,"w":..,"h":..,"allow":["file:///../","http://host/"]}
//        {"cmd":"open","url":"...","page":N} {"cmd":"show"} {"cmd":"hide"}
//        {"cmd":"frame","x":..,"y":..,"w":..,"h":..} {"cmd":"property","name":"..","value":true}
//        {"cmd":"reset"} (hidden, the page gone, for a later page) {"cmd":"quit"}
//   out: {"event":"started"} {"event":"navigation","url":"..","type":"other"|"loaded","page":N}
//        {"event":"key","name":"back","phase":"down"|"up","page":N}
//        {"event":"blocked","url":".."} {"event":"error","message":".."}
// The page may only move inside the document it was opened with: any other
// navigation is refused. What it loads (scripts, pictures, sounds, requests)
// comes only from the address prefixes of "allow". Escape in its window is
// the app's back key. It quits when its input closes.
#include <gdk/gdkx.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;

struct Host {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  unsigned long parent = 0;
  int x = 0, y = 0, w = 1, h = 1;
  std::string opened;        // the page's address without its fragment
  int64_t page = 0;          // the app's number of the page shown (0: none)
  int64_t opening = 0;       // the number of the page being opened
  bool loading = false;      // between a load's start and its commit
  bool filterReady = false;  // what pages may load is in force
  std::string waitingOpen;   // an address to open once it is
  bool backDown = false;     // Escape is held (no repeats)
  std::string filterFolder;  // the compiled load rules
  std::string line;          // input not yet ended by a newline
};

Host host;

void emit(const json& msg) {
  const std::string s = msg.dump(-1, ' ', false, json::error_handler_t::replace);
  std::fputs(s.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void emitError(const std::string& message) { emit({{"event", "error"}, {"message", message}}); }

// Values of a command, read only when they have the expected type.
int64_t number(const json& cmd, const char* name, int64_t fallback) {
  const auto it = cmd.find(name);
  return it != cmd.end() && it->is_number_integer() ? it->get<int64_t>() : fallback;
}
std::string text(const json& cmd, const char* name) {
  const auto it = cmd.find(name);
  return it != cmd.end() && it->is_string() ? it->get<std::string>() : std::string();
}
int pixels(const json& cmd, const char* name, int fallback) {
  const int64_t v = number(cmd, name, fallback);
  return static_cast<int>(std::max<int64_t>(-100000, std::min<int64_t>(100000, v)));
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

void navigation(WebKitWebView* view, const char* type) {
  const char* uri = webkit_web_view_get_uri(view);
  if (host.page == 0) return;  // blank between pages
  emit({{"event", "navigation"}, {"url", uri ? uri : ""}, {"type", type}, {"page", host.page}});
}

void onUri(WebKitWebView* view, GParamSpec*, gpointer) {
  // Changes inside the page (the page's signals); a new load reports itself when done.
  if (!host.loading) navigation(view, "other");
}

void onLoad(WebKitWebView* view, WebKitLoadEvent ev, gpointer) {
  if (ev == WEBKIT_LOAD_STARTED) host.loading = true;
  if (ev == WEBKIT_LOAD_COMMITTED) host.loading = false;
  if (ev == WEBKIT_LOAD_FINISHED) {
    host.loading = false;
    navigation(view, "loaded");
  }
}

gboolean onPolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // the default: show what may be shown
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* req = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(req);
  // Blank is harmless, and the decision on the blank page a new host starts
  // with may come after the first page was asked for.
  const std::string target = withoutFragment(uri);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (target == host.opened || target == "about:blank")) {
    webkit_policy_decision_use(decision);
  } else {
    emit({{"event", "blocked"}, {"url", uri ? uri : ""}});
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

gboolean noContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) { return TRUE; }

// The window takes the keys while the pointer is over it: Escape (and a
// keyboard's back key) goes to the app as its back key.
gboolean onKey(GtkWidget*, GdkEventKey* ev, gpointer) {
  if (ev->keyval != GDK_KEY_Escape && ev->keyval != GDK_KEY_Back) return FALSE;
  const bool down = ev->type == GDK_KEY_PRESS;
  if (down == host.backDown) return TRUE;  // a repeat
  host.backDown = down;
  emit({{"event", "key"}, {"name", "back"}, {"phase", down ? "down" : "up"}, {"page", host.page}});
  return TRUE;
}

// The page being opened starts with a script of ours (in a script world of
// its own, out of the page's reach) that says its number: from then on what
// the view says is that page's. Until then the page before may still be
// there, and the browser engine's load events do not tell back-to-back
// loads of one address apart.
void onPageStarted(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* v = webkit_javascript_result_get_js_value(result);
  if (v && jsc_value_is_number(v) && host.opening != 0 && jsc_value_to_double(v) == double(host.opening))
    host.page = host.opening;
}

void tagNextPage(int64_t page) {
  webkit_user_content_manager_remove_all_scripts(host.content);
  if (page == 0) return;
  const std::string source = "window.webkit.messageHandlers.page.postMessage(" + std::to_string(page) + ");";
  WebKitUserScript* script = webkit_user_script_new_for_world(
      source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      "wobbet", nullptr, nullptr);
  webkit_user_content_manager_add_script(host.content, script);
  webkit_user_script_unref(script);
}

void load(const std::string& url) {
  host.opened = withoutFragment(url.c_str());
  webkit_web_view_load_uri(host.view, url.c_str());
}

// A prefix as a load rule's pattern: the rules' patterns are regular expressions.
std::string prefixPattern(const std::string& prefix) {
  std::string out = "^";
  for (char c : prefix) {
    if (std::string_view(".*+?^$()[]{}|\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// Everything a page loads is refused unless its address starts with one of
// the prefixes (or is the page's own data: the page's address, data: and
// blob: addresses, about:blank).
std::string loadRules(const json& allow) {
  json rules = json::array();
  rules.push_back({{"trigger", {{"url-filter", ".*"}}}, {"action", {{"type", "block"}}}});
  std::vector<std::string> patterns = {"^data:", "^blob:", "^about:blank"};
  if (allow.is_array())
    for (const auto& a : allow) {
      if (!a.is_string()) continue;
      const std::string prefix = a.get<std::string>();
      bool plain = !prefix.empty();
      for (unsigned char c : prefix) plain = plain && c > 0x20 && c < 0x7f;
      if (plain)
        patterns.push_back(prefixPattern(prefix));
      else
        emitError("a load prefix that is not plain text is left out");
    }
  for (const auto& p : patterns)
    rules.push_back({{"trigger", {{"url-filter", p}, {"url-filter-is-case-sensitive", true}}},
                     {"action", {{"type", "ignore-previous-rules"}}}});
  return rules.dump();
}

void removeFilterFolder() {
  if (host.filterFolder.empty()) return;
  if (GDir* dir = g_dir_open(host.filterFolder.c_str(), 0, nullptr)) {
    while (const char* name = g_dir_read_name(dir)) {
      gchar* path = g_build_filename(host.filterFolder.c_str(), name, nullptr);
      g_remove(path);
      g_free(path);
    }
    g_dir_close(dir);
  }
  g_rmdir(host.filterFolder.c_str());
  host.filterFolder.clear();
}

void onFilterSaved(GObject* store, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error);
  if (!filter) {
    // Without its rules a page could read anything: no page is shown.
    emitError(std::string("the rules for what pages may load cannot be made: ") +
              (error ? error->message : "unknown"));
    if (error) g_error_free(error);
    gtk_main_quit();
    return;
  }
  webkit_user_content_manager_add_filter(host.content, filter);
  webkit_user_content_filter_unref(filter);
  host.filterReady = true;
  if (!host.waitingOpen.empty()) {
    load(host.waitingOpen);
    host.waitingOpen.clear();
  }
}

void startFilter(const json& allow) {
  gchar* folder = g_dir_make_tmp("wobbet-webview-XXXXXX", nullptr);
  if (!folder) {
    emitError("no folder for the rules for what pages may load");
    gtk_main_quit();
    return;
  }
  host.filterFolder = folder;
  g_free(folder);
  WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(host.filterFolder.c_str());
  const std::string rules = loadRules(allow);
  GBytes* source = g_bytes_new(rules.data(), rules.size());
  webkit_user_content_filter_store_save(store, "pages", source, nullptr, onFilterSaved, nullptr);
  g_bytes_unref(source);
  g_object_unref(store);  // the save keeps what it needs
}

void create(const json& cmd) {
  if (host.window) return;
  host.parent = static_cast<unsigned long>(std::max<int64_t>(0, number(cmd, "parent", 0)));
  host.x = pixels(cmd, "x", 0);
  host.y = pixels(cmd, "y", 0);
  host.w = std::max(1, pixels(cmd, "w", 1));
  host.h = std::max(1, pixels(cmd, "h", 1));

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  // A page reads no file by request; its own scripts and pictures still load.
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  host.content = webkit_user_content_manager_new();
  g_signal_connect(host.content, "script-message-received::page", G_CALLBACK(onPageStarted), nullptr);
  webkit_user_content_manager_register_script_message_handler_in_world(host.content, "page", "wobbet");
  host.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings, "website-policies",
                                           policies, "user-content-manager", host.content, nullptr));
  g_object_unref(settings);
  g_object_unref(policies);
  g_signal_connect(host.view, "notify::uri", G_CALLBACK(onUri), nullptr);
  g_signal_connect(host.view, "load-changed", G_CALLBACK(onLoad), nullptr);
  g_signal_connect(host.view, "decide-policy", G_CALLBACK(onPolicy), nullptr);
  g_signal_connect(host.view, "context-menu", G_CALLBACK(noContextMenu), nullptr);
  startFilter(cmd.contains("allow") ? cmd["allow"] : json::array());

  host.window = gtk_window_new(host.parent ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(host.window), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(host.window), host.w, host.h);
  gtk_container_add(GTK_CONTAINER(host.window), GTK_WIDGET(host.view));
  g_signal_connect(host.window, "key-press-event", G_CALLBACK(onKey), nullptr);
  g_signal_connect(host.window, "key-release-event", G_CALLBACK(onKey), nullptr);
  gtk_widget_realize(host.window);
  GdkWindow* gw = gtk_widget_get_window(host.window);
  Display* xd = xDisplay();
  if (host.parent && gw && xd) {
    XReparentWindow(xd, gdk_x11_window_get_xid(gw), host.parent, host.x, host.y);
    XFlush(xd);
  } else if (host.parent) {
    emitError("the app's window cannot take a child window here");
  }
  placeWindow();
  // The page process starts now, not with the first page.
  load("about:blank");
}

void handle(const json& cmd) {
  const std::string c = text(cmd, "cmd");
  if (c == "create") {
    create(cmd);
  } else if (c == "quit") {
    gtk_main_quit();
  } else if (!host.window) {
    emitError("\"" + c + "\" before \"create\"");
  } else if (c == "open") {
    const std::string url = text(cmd, "url");
    host.opening = number(cmd, "page", 0);
    host.backDown = false;
    tagNextPage(host.opening);
    if (host.filterReady) {
      load(url);
    } else {
      host.opened = withoutFragment(url.c_str());
      host.waitingOpen = url;
    }
  } else if (c == "reset") {
    gtk_widget_hide(host.window);
    host.page = host.opening = 0;
    host.loading = false;
    host.waitingOpen.clear();
    tagNextPage(0);
    // The page's process goes with the page: a page left running could still
    // navigate, which cancels the next page's load.
    webkit_web_view_terminate_web_process(host.view);
    load("about:blank");  // a new page process, ready for the next page
  } else if (c == "show") {
    gtk_widget_show_all(host.window);
    placeWindow();
  } else if (c == "hide") {
    gtk_widget_hide(host.window);
  } else if (c == "frame") {
    host.x = pixels(cmd, "x", host.x);
    host.y = pixels(cmd, "y", host.y);
    host.w = std::max(1, pixels(cmd, "w", host.w));
    host.h = std::max(1, pixels(cmd, "h", host.h));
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
        auto cmd = json::parse(host.line.substr(0, nl), nullptr, false);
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
    emitError("no display for the web view");
    return 1;
  }
  GIOChannel* in = g_io_channel_unix_new(0);
  g_io_channel_set_encoding(in, nullptr, nullptr);
  g_io_channel_set_buffered(in, FALSE);
  g_io_add_watch(in, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), onInput, nullptr);
  emit({{"event", "started"}});
  gtk_main();
  if (host.window) gtk_widget_destroy(host.window);
  if (host.content) g_object_unref(host.content);
  removeFilterFolder();
  g_io_channel_unref(in);
  return 0;
}
