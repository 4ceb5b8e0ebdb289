/*
 * Holds what web views share whatever shows the page: the queue of navigations and keys, its
 * delivery and the resolving of addresses, plus an in-memory fake. In each input phase the hook
 * runs poll(), which may queue items, and then deliverQueued(), so whatever poll() finds is
 * delivered in the same frame. The fake puts its navigations into that same queue, so they reach
 * listeners by the same path.
 */
#include "engine/WebView.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "engine/Engine.h"

namespace eng {

namespace {

bool hasScheme(const std::string& a) {
  return a.rfind("http://", 0) == 0 || a.rfind("https://", 0) == 0 || a.rfind("file://", 0) == 0;
}

// Percent-encodes a file path for a file:// address; "/" stays.
std::string encodePath(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Unsigned bytes keep `c >> 4` within 0 to 15 and are valid for isalnum; a space (0x20) becomes
  // "%20".
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

WebView::WebView(Engine& engine) : engine_(engine) {
  // Navigations are handed on in the input phase, outside any call of the
  // listener's owner, so a listener may remove this web view.
  hook_ = engine_.addPhaseHook(FramePhase::Input, [this] {
    poll();
    deliverQueued();
  });
}

WebView::~WebView() {
  // Expires the token held by a deliverQueued() that may still be on the stack, so its loop
  // returns before touching members of the destroyed view.
  life_.end();
  engine_.removePhaseHook(hook_);
}

void WebView::deliverQueued() {
  if (queued_.empty()) return;
  const LifeToken alive = life_.token();
  std::deque<std::variant<WebNavigation, KeyEvent>> batch;
  // Items queued by a listener during delivery land in the emptied `queued_` and wait for the next
  // input phase, so the loop always ends.
  batch.swap(queued_);
  auto listener = listener_;  // the listener may replace itself
  Engine& engine = engine_;   // a key's listener may remove this web view
  for (auto& item : batch) {
    if (alive.expired()) return;
    if (const auto* key = std::get_if<KeyEvent>(&item)) {
      engine.input().key(key->keyName, key->phase);
    } else if (listener) {
      listener(std::get<WebNavigation>(item));
    } else {
      queued_.push_back(std::move(item));  // navigations wait for a listener
    }
  }
}

std::string WebView::resolve(const std::string& address) const { return webAddress(engine_, address); }

std::string webAddress(const Engine& engine, const std::string& address) {
  if (hasScheme(address)) return address;
  std::string path = address, query;
  // The query or fragment is split off so that encodePath does not escape its "?" or "#": "/a
  // b.html?p=1" asks for the documents path of "a b.html" and gets "?p=1" back unencoded.
  const auto q = address.find_first_of("?#");
  if (q != std::string::npos) {
    path = address.substr(0, q);
    query = address.substr(q);
  }
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  return "file://" + encodePath(engine.documentsPath(path)) + query;
}

// The fake.

FakeWebView::FakeWebView(Engine& engine, FakeWebViews& owner, const WebFrame& frame)
    : WebView(engine), owner_(owner) {
  frame_ = frame;
  // The owner holds plain pointers that the destructor takes out again, so it must outlive its
  // fakes.
  owner_.live_.push_back(this);
  ++owner_.created_;
}

FakeWebView::~FakeWebView() {
  auto& v = owner_.live_;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void FakeWebView::open(const std::string& address) {
  address_ = resolve(address);
  opened.push_back(address_);
  // Comes after `address_` is set, because signal() builds on it; the listener hears it in a later
  // input phase, not inside open().
  if (owner_.pagesSayReady) signal("ready");
}

void FakeWebView::signal(const std::string& fragment) {
  // An old fragment is replaced, not extended: "a.html?p=1#top" with "ready" gives
  // "a.html?p=1#ready".
  std::string base = address_;
  const auto hash = base.find('#');
  if (hash != std::string::npos) base.erase(hash);
  navigate(base + "#" + fragment, "other");
}

std::unique_ptr<WebView> FakeWebViews::create(const WebFrame& frame) {
  return std::make_unique<FakeWebView>(engine_, *this, frame);
}

std::unique_ptr<WebViewFactory> makeFakeWebViews(Engine& engine) {
  // The constructor is private and open to this friend function, which make_unique could not use.
  return std::unique_ptr<WebViewFactory>(new FakeWebViews(engine));
}

}  // namespace eng
