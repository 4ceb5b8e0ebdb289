#pragma once
// The desktop settings file (JSON) and the command line. Parsing works on
// strings and argument lists, so it can be tested without files; the load
// functions add the file reading and print what they found wrong. Values of
// the file are never printed (it holds keys and tracking ids).
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/DownloadLimits.h"
#include "engine/Engine.h"
#include "engine/Platform.h"

struct AnalyticsIdentity {
  std::string displayName;
  std::string trackingId;  // secret: never printed
};

struct Settings {
  // Base addresses, each ending in "/".
  std::string apiURL = "http://127.0.0.1:8089/api/v2/";
  std::string assetServer = "http://127.0.0.1:8089/assets/";
  std::string spriteServer = "http://127.0.0.1:8089/sprites/";
  std::string videoServer = "http://127.0.0.1:8089/videos/";
  std::string bookStorageServer = "http://127.0.0.1:8089/books/";
  std::string bookService = "http://127.0.0.1:8089/book-service/";
  // A PEM file of certificates trusted besides the system's, for a local
  // server with a certificate of its own; empty: the system's only.
  std::string trustedCertificates;
  // "HOST:PORT:TO-HOST:TO-PORT" entries: connections to HOST:PORT go to
  // TO-HOST:TO-PORT instead (a local server on another port than the
  // addresses in the content name).
  std::vector<std::string> connectTo;

  // The paid edition's store page per target store; `none` (the simulator)
  // takes the Google Play page unless the file names its own.
  struct StoreLinks {
    std::string google = "https://play.example.invalid/store/apps/details?id=wobbet.pro";
    std::string apple = "https://apps.example.invalid/app/wobbet-pro";
    std::string none = "https://play.example.invalid/store/apps/details?id=wobbet.pro";
  } storeLinks;

  struct Analytics {
    AnalyticsIdentity free{"Wobbet", ""};
    AnalyticsIdentity pro{"Wobbet Pro", ""};
  } analytics;

  // Ad network ids and keys, free-form; read by the ad service.
  nlohmann::json ads = nlohmann::json::object();

  eng::DeviceInfo device;

  DownloadLimits downloadLimits;

  // The developer menu behind the main menu's banner (also `--dev-mode`).
  bool devMode = false;
  // The letter key the developer menu's tracing maker records ("a", "Au", "7").
  std::string tracingMakerKey = "a";
};

// What parsing found: the result (defaults where the input was refused) and
// one message per problem, each naming the source.
struct SettingsParse {
  Settings settings;
  std::vector<std::string> messages;
  bool ok() const { return messages.empty(); }
};

// `sourceName` names the file in messages. Bad JSON or a top level that is not
// an object: all defaults. A member of the wrong type or an invalid number
// (negative size, out of range): that member keeps its default.
SettingsParse parseSettings(std::string_view jsonText, const std::string& sourceName = "settings");

// Reads and parses the file, printing every message. A missing file gives the
// defaults with a note; the file is never written.
Settings loadSettingsFile(const std::string& path);

struct CommandLine {
  std::string documentsDir;  // absolute, no trailing "/"
  std::string resourceDir;   // absolute, no trailing "/"; empty: not given
  std::string settingsFile;  // empty: not given
  bool headless = false;
  std::optional<double> runForMs;
  std::string screenshotFile;
  std::optional<uint64_t> seed;
  std::optional<std::pair<int, int>> window;  // width, height in pixels
  std::string inputFile;
  std::string inputEdition = "free";  // the input file's "# edition:"
  bool help = false;
  bool devMode = false;  // --dev-mode
};

struct CommandLineParse {
  CommandLine commandLine;
  std::vector<std::string> messages;
  bool ok() const { return messages.empty(); }
};

// `args` without the program name. Refused options leave their default and add a message.
// An input file's "# run: ARGS" line gives defaults that the command line overrides.
CommandLineParse parseCommandLine(const std::vector<std::string>& args);
CommandLineParse parseCommandLine(int argc, char** argv);
std::string commandLineUsage();

// Timed input, one event a line: "AT_MS tap X Y", "AT_MS drag X1 Y1 X2 Y2 MS",
// "AT_MS key NAME", "AT_MS text TEXT". Blank lines and lines starting with "#"
// are skipped; a bad line adds a message with its line number and is skipped.
std::vector<eng::ScriptedInput> parseInputScript(std::string_view text, std::vector<std::string>& messages,
                                                 const std::string& sourceName = "input");
// Reads the file and prints every message.
std::vector<eng::ScriptedInput> loadInputScript(const std::string& path);
// What an input file's comment lines say of its run: "# run: ARGS" split at
// white space, and "# edition: NAME".
struct InputScriptHeader {
  std::vector<std::string> runArgs;
  std::string edition = "free";
};
InputScriptHeader parseInputScriptHeader(std::string_view text);

// $XDG_DATA_HOME/wobbet, else ~/.local/share/wobbet (no trailing "/").
std::string defaultDocumentsDir();
// Adds the trailing "/" a base address must have.
std::string withTrailingSlash(std::string address);
