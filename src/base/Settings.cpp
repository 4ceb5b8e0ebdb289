/*
 * Turns the settings file, the command line and the timed-input file into typed values, and
 * answers bad input with messages instead of failing. Settings start from their defaults, and a
 * Reader copies over them just the members it accepts. The command line is parsed once to find the
 * input file, then again with the options from that file's header put in front. The parsing
 * functions collect their messages in lists; the two functions that load a file by path print
 * them. A refused member, option or input line does not stop the rest from being read.
 */
#include "base/Settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "lib/jsonInput.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The wording carries its article so that it fits behind "must be ..., not". The three number
// kinds of the JSON library share one name, as the difference means nothing to whoever edits the
// file.
const char* typeName(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::string:
      return "a text";
    case json::value_t::array:
      return "a list";
    case json::value_t::object:
      return "an object";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return "a number";
    default:
      return "an unsupported value";
  }
}

// "HOST:PORT:TO-HOST:TO-PORT" with plain host names or IPv4 addresses.
bool isConnectTo(const std::string& entry) {
  std::vector<std::string> parts;
  size_t from = 0;
  // Each turn stores the piece before a colon, and the piece after the last colon follows below.
  // "a:443:b:8443" gives four parts; an IPv6 address has more colons and fails the count. Empty
  // pieces are kept, so "a::b:1" also has four parts but is refused for the empty one.
  for (size_t colon; (colon = entry.find(':', from)) != std::string::npos; from = colon + 1)
    parts.push_back(entry.substr(from, colon - from));
  parts.push_back(entry.substr(from));
  if (parts.size() != 4) return false;
  for (size_t i = 0; i < 4; ++i) {
    const std::string& p = parts[i];
    // 253 characters is the longest a written DNS name can be.
    if (p.empty() || p.size() > 253) return false;
    // Parts 0 and 2 are hosts, parts 1 and 3 are ports.
    if (i % 2 == 0) {
      if (!std::all_of(p.begin(), p.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '-'; }))
        return false;
    } else {
      int port = 0;
      auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), port);
      // from_chars stops at the first character that is no digit, so the end has to be compared
      // too: "80x" reads as 80 but stops before the x. A minus sign is read and then fails the
      // range.
      if (ec != std::errc() || end != p.data() + p.size() || port < 1 || port > 65535) return false;
    }
  }
  return true;
}

// Reads members of one object, leaving the target as it was when a member is
// missing or refused. Messages name the member, never its value.
class Reader {
 public:
  // The message list is held by reference and must outlive the Reader.
  Reader(std::string source, std::vector<std::string>& messages)
      : source_(std::move(source)), msgs_(messages) {}

  // This just records the message. The caller must leave its target untouched, or the words about
  // the default would be untrue.
  void problem(const std::string& member, const std::string& what) {
    msgs_.push_back(source_ + ": \"" + member + "\" " + what + "; the default is used");
  }

  // Marks a member as understood, for the unknown-member check.
  const json* find(const json& obj, const std::string& key, const std::string& path) {
    // Noted before the lookup, whatever the member turns out to hold, so a member refused for its
    // kind is not reported a second time as unknown.
    seen_.push_back(path);
    auto it = obj.find(key);
    if (it == obj.end()) return nullptr;
    return &*it;
  }

  // The result tells whether the target was written; it is false both for a missing member and for
  // a refused one, and just the latter leaves a message.
  bool text(const json& obj, const std::string& key, const std::string& path, std::string& out) {
    const json* v = find(obj, key, path);
    if (!v) return false;
    if (!v->is_string()) {
      problem(path, std::string("must be a text, not ") + typeName(*v));
      return false;
    }
    out = v->get<std::string>();
    return true;
  }

  void address(const json& obj, const std::string& key, const std::string& path, std::string& out) {
    // Read into a local first, because text() writes its target as soon as the kind fits, before
    // the address itself has been checked.
    std::string s;
    if (!text(obj, key, path, s)) return;
    if (!(s.starts_with("http://") || s.starts_with("https://")) ||
        s.find_first_of(" \t\r\n") != std::string::npos) {
      problem(path, "must be an http:// or https:// address without spaces");
      return;
    }
    out = withTrailingSlash(std::move(s));
  }

  void choice(const json& obj, const std::string& key, const std::string& path, std::string& out,
              std::initializer_list<const char*> allowed) {
    std::string s;
    if (!text(obj, key, path, s)) return;
    // The comparison is exact, so "WiFi" does not match "wifi".
    for (const char* a : allowed)
      if (s == a) {
        out = s;
        return;
      }
    std::string list;
    for (const char* a : allowed) list += (list.empty() ? "" : ", ") + std::string("\"") + a + "\"";
    problem(path, "must be one of " + list);
  }

  bool number(const json& obj, const std::string& key, const std::string& path, double lo, double hi,
              bool whole, double& out) {
    const json* v = find(obj, key, path);
    if (!v) return false;
    if (!v->is_number()) {
      problem(path, std::string("must be a number, not ") + typeName(*v));
      return false;
    }
    const double d = v->get<double>();
    // Both ends of the range are allowed. A whole number may be written with a fraction of zero:
    // 3.0 passes where 3.5 is refused.
    if (!std::isfinite(d) || d < lo || d > hi || (whole && std::floor(d) != d)) {
      std::ostringstream range;
      range << (whole ? "must be a whole number from " : "must be a number from ") << lo << " to " << hi;
      problem(path, range.str());
      return false;
    }
    out = d;
    return true;
  }

  void integer(const json& obj, const std::string& key, const std::string& path, int lo, int hi, int& out) {
    double d = 0;
    // The accepted value lies between two ints and has no fraction, so the cast neither overflows
    // nor rounds.
    if (number(obj, key, path, lo, hi, true, d)) out = static_cast<int>(d);
  }

  // Null stands for both a missing and a refused section; callers then skip it, and its members
  // keep their defaults.
  const json* object(const json& obj, const std::string& key, const std::string& path) {
    const json* v = find(obj, key, path);
    if (!v) return nullptr;
    if (!v->is_object()) {
      problem(path, std::string("must be an object, not ") + typeName(*v));
      return nullptr;
    }
    return v;
  }

  // Notes members nobody reads (usually a misspelt name).
  void unknownMembers(const json& obj, const std::string& prefix) {
    // Call this after the members of the object have been read, since anything not yet looked up
    // counts as unknown. Full paths are compared because one list serves all sections: having read
    // "storeLinks.google" does not excuse a stray "google" at the top level.
    for (auto it = obj.begin(); it != obj.end(); ++it) {
      const std::string path = prefix.empty() ? it.key() : prefix + "." + it.key();
      if (std::find(seen_.begin(), seen_.end(), path) == seen_.end())
        msgs_.push_back(source_ + ": unknown member \"" + path + "\" is ignored");
    }
  }

 private:
  std::string source_;
  std::vector<std::string>& msgs_;
  std::vector<std::string> seen_;
};

void readAnalytics(Reader& r, const json& obj, const std::string& path, AnalyticsIdentity& out) {
  // The key is the last part of the path: "analytics.free" is looked up as "free" in the object
  // passed in.
  const json* e = r.object(obj, path.substr(path.rfind('.') + 1), path);
  if (!e) return;
  r.text(*e, "displayName", path + ".displayName", out.displayName);
  r.text(*e, "trackingId", path + ".trackingId", out.trackingId);
  r.unknownMembers(*e, path);
}

void readDevice(Reader& r, const json& d, eng::DeviceInfo& dev) {
  r.choice(d, "platform", "device.platform", dev.platform, {"android", "ios", "desktop"});
  r.choice(d, "targetStore", "device.targetStore", dev.targetStore, {"google", "apple", "none"});
  r.text(d, "appName", "device.appName", dev.appName);
  r.text(d, "appVersion", "device.appVersion", dev.appVersion);
  r.text(d, "architecture", "device.architecture", dev.architecture);
  r.text(d, "model", "device.model", dev.model);
  r.integer(d, "pixelWidth", "device.pixelWidth", 1, 100000, dev.pixelWidth);
  r.integer(d, "pixelHeight", "device.pixelHeight", 1, 100000, dev.pixelHeight);
  r.integer(d, "apiLevel", "device.apiLevel", 0, 1000, dev.apiLevel);
  r.text(d, "timeZone", "device.timeZone", dev.timeZone);
  if (const json* k = r.find(d, "onScreenKeyboard", "device.onScreenKeyboard")) {
    if (k->is_boolean())
      dev.onScreenKeyboard = k->get<bool>();
    else
      r.problem("device.onScreenKeyboard", std::string("must be true or false, not ") + typeName(*k));
  }
  r.integer(d, "keyboardHeight", "device.keyboardHeight", 0, 640, dev.keyboardHeight);
  r.choice(d, "connection", "device.connection", dev.connection, {"wifi", "mobile"});

  // Either the diagonal, split along the pixel sides, or both sides.
  double diagonal = 0;
  // The pixel sides must have been read by now, since their ratio splits the diagonal. With 800 x
  // 600 pixels and 10 inches, hyp is 1000 and the sides become 8 and 6 inches.
  if (r.number(d, "displayInches", "device.displayInches", 0, 1000, false, diagonal)) {
    const double hyp = std::hypot(double(dev.pixelWidth), double(dev.pixelHeight));
    dev.displayWidthInches = diagonal * dev.pixelWidth / hyp;
    dev.displayHeightInches = diagonal * dev.pixelHeight / hyp;
  }
  // Read after the diagonal, so a side given outright replaces the derived one. If just one side
  // is given, the other keeps the value from the diagonal.
  r.number(d, "displayWidthInches", "device.displayWidthInches", 0, 1000, false, dev.displayWidthInches);
  r.number(d, "displayHeightInches", "device.displayHeightInches", 0, 1000, false, dev.displayHeightInches);

  if (const json* p = r.find(d, "deniedPermissions", "device.deniedPermissions")) {
    // One entry of another kind refuses the whole list. An empty list passes and replaces the
    // default with no entries.
    const bool allText =
        p->is_array() && std::all_of(p->begin(), p->end(), [](const json& e) { return e.is_string(); });
    if (allText)
      dev.deniedPermissions = p->get<std::vector<std::string>>();
    else
      r.problem("device.deniedPermissions", "must be a list of texts");
  }
  r.unknownMembers(d, "device");
}

void readLimits(Reader& r, const json& d, DownloadLimits& l) {
  // In megabytes; a cap of 0 would refuse everything, so 1 is the least.
  auto mb = [&](const char* key, uint64_t& out) {
    // The upper limit of 1 << 20 megabytes is 2^40 bytes, far inside 64 bits, so the
    // multiplication cannot overflow. A value of 10 becomes 10485760 bytes.
    double v = 0;
    if (r.number(d, key, std::string("downloadLimits.") + key, 1, 1 << 20, true, v))
      out = static_cast<uint64_t>(v) * DownloadLimits::MB;
  };
  mb("pictureMB", l.picture);
  mb("soundMB", l.sound);
  mb("answerMB", l.answer);
  mb("contentDatabaseMB", l.contentDatabase);
  mb("assetPackMB", l.assetPack);
  mb("videoMB", l.video);
  double keep = 0;
  // Here 0 is accepted, unlike for the caps, because it is an amount to leave free and refuses
  // nothing by itself.
  if (r.number(d, "keepFreeMB", "downloadLimits.keepFreeMB", 0, 1 << 20, true, keep))
    l.keepFree = static_cast<uint64_t>(keep) * DownloadLimits::MB;
  r.unknownMembers(d, "downloadLimits");
}

bool readWhole(const std::string& path, std::string& out) {
  std::error_code ec;
  // On Linux a directory can be opened like a file and fails just at the read, so it is turned
  // away beforehand.
  if (fs::is_directory(path, ec)) return false;
  // Binary mode keeps the bytes as they are on every platform, line ends included.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

std::string withTrailingSlash(std::string address) {
  // The empty text is tested first because back() needs at least one character; it becomes "/".
  if (address.empty() || address.back() != '/') address += '/';
  return address;
}

// A fault in the file as a whole returns at once with untouched defaults and one message. Past
// those checks each member stands alone, so one bad value costs just that member.
SettingsParse parseSettings(std::string_view jsonText, const std::string& sourceName) {
  SettingsParse out;
  json root;
  bool tooDeep = false;
  // parse_error derives from json::exception, so its handler has to come first; the other way
  // round the byte position would be lost.
  try {
    root = json::parse(jsonText.begin(), jsonText.end(), jsonInput::depthGuard(tooDeep),
                       /*allow_exceptions=*/true,
                       /*ignore_comments=*/true);
  } catch (const json::parse_error& e) {
    // Say where, without quoting the content (it may hold secrets).
    out.messages.push_back(sourceName + ": not valid JSON (at byte " + std::to_string(e.byte) +
                           "); all defaults are used");
    return out;
  } catch (const json::exception&) {
    out.messages.push_back(sourceName + ": not valid JSON (a number out of range); all defaults are used");
    return out;
  }
  // The depth guard reports through this flag and not by an exception, so it has to be tested
  // before root is used.
  if (tooDeep) {
    out.messages.push_back(sourceName + ": nested deeper than " + std::to_string(jsonInput::maxDepth) +
                           " levels; all defaults are used");
    return out;
  }
  if (!root.is_object()) {
    out.messages.push_back(sourceName + ": the top level must be an object, not " +
                           std::string(typeName(root)) + "; all defaults are used");
    return out;
  }

  // The Reader and the reference below both work directly on the result, so nothing has to be
  // copied back at the end.
  Reader r(sourceName, out.messages);
  Settings& s = out.settings;
  r.address(root, "apiURL", "apiURL", s.apiURL);
  r.address(root, "assetServer", "assetServer", s.assetServer);
  r.address(root, "spriteServer", "spriteServer", s.spriteServer);
  r.address(root, "videoServer", "videoServer", s.videoServer);
  r.address(root, "bookStorageServer", "bookStorageServer", s.bookStorageServer);
  r.address(root, "bookService", "bookService", s.bookService);
  r.text(root, "trustedCertificates", "trustedCertificates", s.trustedCertificates);
  if (const json* c = r.find(root, "connectTo", "connectTo")) {
    // Collected apart from the settings, so that one bad entry leaves the default list whole
    // instead of half replaced. An empty list is accepted.
    std::vector<std::string> entries;
    bool ok = c->is_array();
    for (size_t i = 0; ok && i < c->size(); ++i) {
      // The kind is tested first because get<std::string>() throws on anything but a text.
      ok = (*c)[i].is_string() && isConnectTo((*c)[i].get<std::string>());
      if (ok) entries.push_back((*c)[i].get<std::string>());
    }
    if (ok)
      s.connectTo = std::move(entries);
    else
      r.problem("connectTo", "must be a list of \"HOST:PORT:TO-HOST:TO-PORT\" texts");
  }

  if (const json* links = r.object(root, "storeLinks", "storeLinks")) {
    // The result is kept because the fallback below applies just when this file names a google
    // link. Without one, the "none" link keeps its own default instead of taking the google
    // default.
    const bool google = r.text(*links, "google", "storeLinks.google", s.storeLinks.google);
    r.text(*links, "apple", "storeLinks.apple", s.storeLinks.apple);
    if (!r.text(*links, "none", "storeLinks.none", s.storeLinks.none) && google)
      s.storeLinks.none = s.storeLinks.google;
    r.unknownMembers(*links, "storeLinks");
  }
  if (const json* a = r.object(root, "analytics", "analytics")) {
    readAnalytics(r, *a, "analytics.free", s.analytics.free);
    readAnalytics(r, *a, "analytics.pro", s.analytics.pro);
    r.unknownMembers(*a, "analytics");
  }
  // Taken over whole as JSON: beyond being an object, nothing in it is checked here, and its
  // members are not reported as unknown.
  if (const json* ads = r.object(root, "ads", "ads")) s.ads = *ads;
  if (const json* k = r.find(root, "devMode", "devMode")) {
    if (k->is_boolean())
      s.devMode = k->get<bool>();
    else
      r.problem("devMode", std::string("must be true or false, not ") + typeName(*k));
  }
  if (const json* k = r.find(root, "tracingMakerKey", "tracingMakerKey")) {
    if (k->is_string() && !k->get<std::string>().empty())
      s.tracingMakerKey = k->get<std::string>();
    else
      r.problem("tracingMakerKey", std::string("must be a letter key such as \"a\", not ") + typeName(*k));
  }
  if (const json* d = r.object(root, "device", "device")) readDevice(r, *d, s.device);
  if (const json* d = r.object(root, "downloadLimits", "downloadLimits")) readLimits(r, *d, s.downloadLimits);
  // Has to stay the last read, since every top-level name must be noted by then. The empty prefix
  // makes a member's name its whole path.
  r.unknownMembers(root, "");
  return out;
}

Settings loadSettingsFile(const std::string& path) {
  std::error_code ec;
  // A missing file is a normal way to run and goes to the standard output; a file that exists but
  // cannot be read is reported as an error. Both give the defaults.
  if (!fs::exists(path, ec)) {
    std::cout << "[settings] no settings file at " << path << ": the defaults are used\n";
    return {};
  }
  std::string content;
  if (!readWhole(path, content)) {
    std::cerr << "[settings] " << path << " cannot be read: the defaults are used\n";
    return {};
  }
  // The path serves as the source name, so each message starts with the file it is about.
  SettingsParse p = parseSettings(content, path);
  for (const auto& m : p.messages) std::cerr << "[settings] " << m << "\n";
  // A certificate file named relative to the settings file lies beside it.
  std::string& certs = p.settings.trustedCertificates;
  // "conf/app.json" naming "ca.pem" gives "conf/ca.pem", whatever the working directory is. An
  // empty name must stay empty, or it would turn into the folder itself.
  if (!certs.empty() && fs::path(certs).is_relative()) certs = (fs::path(path).parent_path() / certs).string();
  // A member of a local is not moved by a plain return, so without std::move the settings would be
  // copied.
  return std::move(p.settings);
}

// Command line.

namespace {

// Accepts the text just when all of it is one finite number; from_chars also reads "inf" and
// "nan", hence the last test. The target may be changed even on failure ("12x" leaves 12 in it),
// so use it just when the result is true.
bool parseDouble(std::string_view s, double& out) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end && std::isfinite(out);
}

// The type sets the range: a value too large for it is refused, and for an unsigned type so is a
// minus sign. A leading plus is refused for both.
template <class I>
bool parseInt(std::string_view s, I& out) {
  if (s.empty()) return false;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && p == end;
}

// The line of `text` that starts at `pos`, without its '\n'; `pos` moves past it.
std::string_view takeLine(std::string_view text, size_t& pos) {
  // A last line without a line break runs to the end of the text. pos then lands one past the
  // size, which ends the callers' loops.
  size_t nl = text.find('\n', pos);
  if (nl == std::string_view::npos) nl = text.size();
  const std::string_view line = text.substr(pos, nl - pos);
  pos = nl + 1;
  return line;
}

// Works on the path as text, so the folder need not exist: "a/../b/" becomes "b" under the working
// directory. Slashes at the end are dropped because paths are built by adding "/" and a name, but
// a lone "/" stays.
std::string absoluteDir(const std::string& dir) {
  std::error_code ec;
  fs::path p = fs::absolute(fs::path(dir), ec);
  if (ec) p = fs::path(dir);
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

std::string commandLineUsage() {
  // Written by hand and not read by parseArgs, so a change to the options has to be made in both
  // places.
  return "options:\n"
         "  --documents DIR    documents folder (default $XDG_DATA_HOME/wobbet or ~/.local/share/wobbet)\n"
         "  --resources DIR    resource folder\n"
         "  --settings FILE    settings file (JSON)\n"
         "  --headless         no window; virtual clock\n"
         "  --run-for MS       stop after that much app time\n"
         "  --screenshot FILE  PNG of the last frame\n"
         "  --seed N           seed of the random source\n"
         "  --window WxH       window size in pixels\n"
         "  --input FILE       timed input for a headless run\n"
         "  --dev-mode         the developer menu behind the main menu's banner\n";
}

namespace {
// Goes on after a bad option, so one run reports all the problems. When an option is repeated the
// later value replaces the earlier, which parseCommandLine relies on to let the command line win
// over the input file.
CommandLineParse parseArgs(const std::vector<std::string>& args) {
  CommandLineParse out;
  CommandLine& cl = out.commandLine;
  auto& msgs = out.messages;
  bool documentsGiven = false;

  for (size_t i = 0; i < args.size(); ++i) {
    std::string opt = args[i];
    std::optional<std::string> inlineValue;
    // Splits at the first "=", so "--settings=a=b" gives the value "a=b". Arguments without the
    // leading "--" are left whole.
    if (const size_t eq = opt.find('='); opt.starts_with("--") && eq != std::string::npos) {
      inlineValue = opt.substr(eq + 1);
      opt = opt.substr(0, eq);
    }
    // Takes the inline value or else the next argument, stepping i past it, so it may run just
    // once per option. The next argument is taken as it stands, even if it begins with "--".
    auto value = [&](std::string& v) -> bool {
      if (inlineValue) {
        v = *inlineValue;
      } else if (i + 1 < args.size()) {
        v = args[++i];
      } else {
        msgs.push_back(opt + " needs a value");
        return false;
      }
      if (v.empty()) {
        msgs.push_back(opt + " needs a non-empty value");
        return false;
      }
      return true;
    };
    std::string v;
    if (opt == "--headless" || opt == "--help" || opt == "-h" || opt == "--dev-mode") {
      // A flag is refused with any inline value, so "--headless=false" gives a message instead of
      // switching headless on.
      if (inlineValue) {
        msgs.push_back(opt + " takes no value");
        continue;
      }
      (opt == "--headless" ? cl.headless : opt == "--dev-mode" ? cl.devMode : cl.help) = true;
    } else if (opt == "--documents") {
      if (value(v)) {
        cl.documentsDir = absoluteDir(v);
        documentsGiven = true;
      }
    } else if (opt == "--resources") {
      if (value(v)) cl.resourceDir = absoluteDir(v);
    } else if (opt == "--settings") {
      // This name, like the screenshot and input names, is kept as typed, so a relative one
      // depends on the working directory at the time of use; the folders above are made absolute
      // at once.
      if (value(v)) cl.settingsFile = v;
    } else if (opt == "--screenshot") {
      if (value(v)) cl.screenshotFile = v;
    } else if (opt == "--input") {
      if (value(v)) cl.inputFile = v;
    } else if (opt == "--run-for") {
      double ms = 0;
      if (value(v)) {
        if (parseDouble(v, ms) && ms >= 0)
          cl.runForMs = ms;
        else
          msgs.push_back("--run-for needs a number of milliseconds, 0 or more");
      }
    } else if (opt == "--seed") {
      uint64_t seed = 0;
      if (value(v)) {
        if (parseInt(v, seed))
          cl.seed = seed;
        else
          msgs.push_back("--seed needs a whole number, 0 or more");
      }
    } else if (opt == "--window") {
      if (value(v)) {
        // "960x640" splits at position 3 into 960 and 640. In "960x640x2" the second part is
        // "640x2", which parseInt refuses.
        const size_t x = v.find_first_of("xX");
        int w = 0, h = 0;
        if (x != std::string::npos && parseInt(std::string_view(v).substr(0, x), w) &&
            parseInt(std::string_view(v).substr(x + 1), h) && w > 0 && h > 0 && w <= 16384 && h <= 16384)
          cl.window = std::make_pair(w, h);
        else
          msgs.push_back("--window needs WIDTHxHEIGHT in pixels, such as 960x640");
      }
    } else {
      // Nothing is known about a value here, so in "--foo 3" the 3 is reported as an unknown
      // option as well.
      msgs.push_back("unknown option " + opt);
    }
  }
  // Looked up at the end, so the environment is not consulted when a folder was given. A refused
  // --documents value also ends up here.
  if (!documentsGiven) cl.documentsDir = defaultDocumentsDir();
  return out;
}
}  // namespace

CommandLineParse parseCommandLine(const std::vector<std::string>& args) {
  CommandLineParse out = parseArgs(args);
  // The first pass serves to find the input file. With no such file, or with mistakes on the
  // command line, its result stands.
  if (out.commandLine.inputFile.empty() || !out.ok()) return out;
  // The input file's own "# run:" line, so a walk's command cannot go stale;
  // what the command line says comes later and wins.
  std::string content;
  // No message here, as loadInputScript reports an unreadable file when it is loaded.
  if (!readWhole(out.commandLine.inputFile, content)) return out;
  const InputScriptHeader header = parseInputScriptHeader(content);
  std::vector<std::string> fileArgs;
  for (size_t i = 0; i < header.runArgs.size(); ++i) {
    // Both spellings, "--input FILE" and "--input=FILE", are dropped from the header's options, so
    // a file cannot redirect to another one.
    if (header.runArgs[i] == "--input") {
      ++i;  // one input file at a time
      continue;
    }
    if (header.runArgs[i].starts_with("--input=")) continue;
    fileArgs.push_back(header.runArgs[i]);
  }
  // Parsed alone first, so that its mistakes can be labelled with the file they come from. If
  // there are any, the result is the command line by itself plus those messages.
  CommandLineParse fromFile = parseArgs(fileArgs);
  if (!fromFile.ok()) {
    for (const auto& m : fromFile.messages)
      out.messages.push_back(out.commandLine.inputFile + " \"# run:\" line: " + m);
    return out;
  }
  // With "--seed 1 --headless" in the file and "--seed 7" on the command line, the seed becomes 7.
  // Headless stays on, since no option switches a flag off.
  fileArgs.insert(fileArgs.end(), args.begin(), args.end());
  CommandLineParse merged = parseArgs(fileArgs);
  // The edition comes from the header and not from an option, so parseArgs cannot have set it.
  merged.commandLine.inputEdition = header.edition;
  return merged;
}

CommandLineParse parseCommandLine(int argc, char** argv) {
  std::vector<std::string> args;
  // Starts at 1 because argv[0] is the program's own name.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return parseCommandLine(args);
}

std::string defaultDocumentsDir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A variable counts just when it holds an absolute path; unset, empty or relative, it passes the
  // choice on to HOME and then to a folder under the working directory.
  if (xdg && xdg[0] == '/') return absoluteDir(std::string(xdg) + "/wobbet");
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return absoluteDir(std::string(home) + "/.local/share/wobbet");
  return absoluteDir(".wobbet-data");
}

// Timed input.

std::vector<eng::ScriptedInput> parseInputScript(std::string_view text, std::vector<std::string>& messages,
                                                 const std::string& sourceName) {
  using Kind = eng::ScriptedInput::Kind;
  std::vector<eng::ScriptedInput> out;
  size_t lineNo = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    std::string_view line = takeLine(text, pos);
    ++lineNo;
    // Files with Windows line ends leave a '\r' here, which would otherwise become part of a typed
    // text or a key name.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    // This just records the message; each use must be followed by continue to really skip the
    // line.
    auto bad = [&](const std::string& why) {
      messages.push_back(sourceName + " line " + std::to_string(lineNo) + ": " + why +
                         "; the line is skipped");
    };
    // Words split at spaces and tabs; "text" keeps the rest of the line as typed.
    std::vector<std::string_view> words;
    // Runs in step with words and gives each one's offset in the line, which a text event needs to
    // recover its original spacing.
    std::vector<size_t> starts;
    for (size_t i = 0; i < line.size();) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      if (i >= line.size()) break;
      size_t j = i;
      while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
      words.push_back(line.substr(i, j - i));
      starts.push_back(i);
      i = j;
    }
    // A "#" starts a comment just as the first thing on a line. Behind a tap it counts as extra
    // words and the line is refused.
    if (words.empty() || words[0].starts_with("#")) continue;

    eng::ScriptedInput ev;
    if (!parseDouble(words[0], ev.atMs) || ev.atMs < 0) {
      bad("the line must start with the time in milliseconds, 0 or more");
      continue;
    }
    if (words.size() < 2) {
      bad("an event (tap, drag, key or text) must follow the time");
      continue;
    }
    const std::string_view kind = words[1];
    auto numbers = [&](size_t count, std::initializer_list<float*> targets) -> bool {
      // The count must match exactly, so surplus words are an error too. It also has to equal the
      // number of targets, as the loop below takes one word for each.
      if (words.size() != 2 + count) return false;
      size_t k = 2;
      for (float* t : targets) {
        double d = 0;
        if (!parseDouble(words[k++], d)) return false;
        *t = static_cast<float>(d);
      }
      return true;
    };
    if (kind == "tap") {
      ev.kind = Kind::Tap;
      if (!numbers(2, {&ev.x1, &ev.y1})) {
        bad("tap needs X Y");
        continue;
      }
      // A tap ends where it starts, so both pairs of coordinates hold the same point.
      ev.x2 = ev.x1;
      ev.y2 = ev.y1;
    } else if (kind == "drag") {
      ev.kind = Kind::Drag;
      // Read as a float because numbers() fills floats, then stored as the duration once it is
      // known not to be negative.
      float ms = 0;
      if (!numbers(5, {&ev.x1, &ev.y1, &ev.x2, &ev.y2, &ms}) || ms < 0) {
        bad("drag needs X1 Y1 X2 Y2 MS (MS 0 or more)");
        continue;
      }
      ev.durationMs = ms;
    } else if (kind == "key") {
      ev.kind = Kind::Key;
      // A single word is required, but whether it names a real key is not checked here.
      if (words.size() != 3) {
        bad("key needs one key name");
        continue;
      }
      ev.text = std::string(words[2]);
    } else if (kind == "text") {
      ev.kind = Kind::Text;
      if (words.size() < 3) {
        bad("text needs the text to type");
        continue;
      }
      // Cut from the line and not joined from the words, so inner and trailing blanks survive. In
      // "500 text  a  b" the third word starts at offset 10, which gives "a  b" with both spaces.
      ev.text = std::string(line.substr(starts[2]));
    } else {
      bad("unknown event \"" + std::string(kind) + "\" (tap, drag, key or text)");
      continue;
    }
    out.push_back(std::move(ev));
  }
  // Lines may stand in any order in the file. The sort is stable, so events with the same time
  // keep the order they were written in.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.atMs < b.atMs; });
  return out;
}

// Looks through the whole text and not just its top. The words of several "run:" lines are joined
// in order, while a later "edition:" line with a word replaces an earlier one.
InputScriptHeader parseInputScriptHeader(std::string_view text) {
  InputScriptHeader header;
  size_t pos = 0;
  while (pos < text.size()) {
    std::string_view line = takeLine(text, pos);
    // Blanks are allowed before and after the "#", so "#run:" and "  # run:" are both recognised.
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line[start] != '#') continue;
    line.remove_prefix(start + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    // Splits at white space without any quoting, so a value with a space in it cannot be given in
    // the header. isspace also covers the '\r' that takeLine leaves on Windows line ends.
    auto words = [](std::string_view rest) {
      std::vector<std::string> out;
      size_t i = 0;
      while (i < rest.size()) {
        while (i < rest.size() && std::isspace(static_cast<unsigned char>(rest[i]))) ++i;
        size_t j = i;
        while (j < rest.size() && !std::isspace(static_cast<unsigned char>(rest[j]))) ++j;
        if (j > i) out.emplace_back(rest.substr(i, j - i));
        i = j;
      }
      return out;
    };
    if (line.starts_with("run:")) {
      // 4 is the length of "run:", as 8 below is that of "edition:".
      auto w = words(line.substr(4));
      header.runArgs.insert(header.runArgs.end(), w.begin(), w.end());
    } else if (line.starts_with("edition:")) {
      auto w = words(line.substr(8));
      if (!w.empty()) header.edition = w.front();
    }
  }
  return header;
}

std::vector<eng::ScriptedInput> loadInputScript(const std::string& path) {
  std::string content;
  // An unreadable file gives an empty list, the same as a file without events; the message on the
  // error stream tells them apart.
  if (!readWhole(path, content)) {
    std::cerr << "[input] " << path << " cannot be read: no timed input\n";
    return {};
  }
  std::vector<std::string> messages;
  auto events = parseInputScript(content, messages, path);
  for (const auto& m : messages) std::cerr << "[input] " << m << "\n";
  return events;
}
