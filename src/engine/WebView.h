#pragma once
// Web views (books and videos): a native page placed over the app. Pages
// report to the app by navigating (a fragment change); every navigation comes
// to the listener with its address and type ("other" for an address change
// inside the page, "loaded" when a load has finished).
//
// On the desktop each web view is a host process of our own (a browser engine
// in a window placed over the app's window), spoken to in JSON lines; headless
// runs and tests use a fake that records calls and injects navigations.
// Navigations are delivered in the input phase of a frame, never inside a
// call, so a listener may remove its web view.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/Events.h"
#include "engine/Lifetime.h"

namespace eng {

class Engine;

struct WebNavigation {
  std::string url;
  std::string type;
};

// A frame in content units (left, top, width, height).
struct WebFrame {
  float x = 0, y = 0, width = 0, height = 0;
};

class WebView {
 public:
  explicit WebView(Engine& engine);
  virtual ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // An "http://", "https://" or "file://" address, or a file of the documents
  // folder (a relative path, optionally with a query).
  virtual void open(const std::string& address) = 0;
  virtual void setVisible(bool visible) = 0;
  virtual void setFrame(const WebFrame& frame) = 0;
  // Native properties such as "allowsInlineMediaPlayback".
  virtual void setNativeProperty(const std::string& name, bool value) = 0;

  bool isVisible() const { return visible_; }
  const WebFrame& frame() const { return frame_; }
  // The address last opened, as the page sees it.
  const std::string& address() const { return address_; }

  void setListener(std::function<void(const WebNavigation&)> fn) { listener_ = std::move(fn); }

 protected:
  // Queued; delivered at the next input phase.
  void queue(WebNavigation nav) { queued_.push_back(std::move(nav)); }
  // A key the page's own window took (the app's window did not see it):
  // handed to the app's input at the next input phase, in order with the
  // navigations.
  void queueKey(KeyEvent key) { queued_.push_back(std::move(key)); }
  // Called once per frame before queued navigations are delivered.
  virtual void poll() {}
  std::string resolve(const std::string& address) const;

  Engine& engine_;
  bool visible_ = false;
  WebFrame frame_;
  std::string address_;

 private:
  void deliverQueued();

  std::function<void(const WebNavigation&)> listener_;
  std::deque<std::variant<WebNavigation, KeyEvent>> queued_;
  Lifetime life_;
  int hook_ = 0;
};

// An address as a web view opens it: a relative path (with its query) becomes
// a "file://" address of the documents folder; other addresses stay.
std::string webAddress(const Engine& engine, const std::string& address);

class WebViewFactory {
 public:
  virtual ~WebViewFactory() = default;
  virtual std::unique_ptr<WebView> create(const WebFrame& frame) = 0;
  // A web view is likely soon: whatever it takes to start one may start now,
  // hidden, so the page shows sooner.
  virtual void prepare() {}
};

// The fake: what was asked of each web view, and navigations injected by tests.
class FakeWebView : public WebView {
 public:
  FakeWebView(Engine& engine, class FakeWebViews& owner, const WebFrame& frame);
  ~FakeWebView() override;

  void open(const std::string& address) override;
  void setVisible(bool visible) override { visible_ = visible; }
  void setFrame(const WebFrame& frame) override { frame_ = frame; }
  void setNativeProperty(const std::string& name, bool value) override { properties[name] = value; }

  // As if the page had navigated; delivered at the next frame.
  void navigate(const std::string& url, const std::string& type = "other") { queue({url, type}); }
  // A signal of the page that was opened: its address with "#fragment".
  void signal(const std::string& fragment);

  std::map<std::string, bool> properties;
  std::vector<std::string> opened;

 private:
  FakeWebViews& owner_;
};

class FakeWebViews : public WebViewFactory {
 public:
  std::unique_ptr<WebView> create(const WebFrame& frame) override;
  // The web views that exist now, oldest first.
  void prepare() override { ++prepared; }
  const std::vector<FakeWebView*>& live() const { return live_; }
  FakeWebView* last() const { return live_.empty() ? nullptr : live_.back(); }
  int created() const { return created_; }
  // Headless runs of the app: every page opened says "ready", as ours do.
  bool pagesSayReady = false;
  int prepared = 0;

 private:
  friend class FakeWebView;
  explicit FakeWebViews(Engine& engine) : engine_(engine) {}
  friend std::unique_ptr<WebViewFactory> makeFakeWebViews(Engine& engine);
  Engine& engine_;
  std::vector<FakeWebView*> live_;
  int created_ = 0;
};

std::unique_ptr<WebViewFactory> makeFakeWebViews(Engine& engine);

// The desktop's web views: one host process each, started from `hostProgram`;
// a host whose page is gone is kept, hidden, for the next page. A host that
// cannot start, that dies or that stops reading reports the page's "exit".
// A page loads what it uses only from the documents folder and from the
// servers of `servers` (base addresses; their scheme, host and port count).
std::unique_ptr<WebViewFactory> makeHostWebViews(Engine& engine, std::string hostProgram,
                                                 std::vector<std::string> servers = {});
// The host program beside the running executable.
std::string defaultWebViewHost();

}  // namespace eng
