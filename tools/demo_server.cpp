// The demo server: serves the demo content tree on loopback, standing in for
// the maker's asset, sprite, video and book servers, and answers the API
// paths, appending every request it receives to a file (one JSON object a
// line: time, method, path, query, body).
//   demo_server ROOT [PORT] [RECEIVED_FILE]
// RECEIVED_FILE defaults to "api-received.jsonl" beside ROOT, outside the
// served tree.
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace {
httplib::Server* g_server = nullptr;
void onSignal(int) {
  if (g_server) g_server->stop();
}

constexpr size_t maxBody = 1 << 20;  // a sync payload is a few KB
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: demo_server ROOT [PORT] [RECEIVED_FILE]\n");
    return 2;
  }
  const std::string root = argv[1];
  const int port = argc > 2 ? std::atoi(argv[2]) : 8089;
  std::string received = argc > 3 ? argv[3] : "";
  if (received.empty()) {
    std::string trimmed = root;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    std::error_code ec;
    const auto abs = std::filesystem::absolute(trimmed, ec).lexically_normal();
    received = (abs.parent_path() / "api-received.jsonl").string();
  }
  if (port <= 0 || port > 65535) {
    std::fprintf(stderr, "[demo_server] not a port: %s\n", argv[2]);
    return 2;
  }

  httplib::Server server;
  g_server = &server;
  if (!server.set_mount_point("/", root)) {
    std::fprintf(stderr, "[demo_server] no folder \"%s\"\n", root.c_str());
    return 1;
  }
  server.set_payload_max_length(maxBody);
  // The connectivity check asks for the root with HEAD.
  server.Get("/",
             [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });

  // The API: every method under /api/, stored and answered with 200.
  std::mutex fileLock;
  auto api = [&](const httplib::Request& req, httplib::Response& res) {
    nlohmann::json entry = {
        {"time", static_cast<long long>(std::time(nullptr))}, {"method", req.method}, {"path", req.path}};
    std::string query;
    for (const auto& [k, v] : req.params) query += (query.empty() ? "" : "&") + k + "=" + v;
    entry["query"] = query;
    auto body = nlohmann::json::parse(req.body, nullptr, /*allow_exceptions=*/false);
    if (body.is_discarded())
      entry["bodyText"] = req.body;
    else
      entry["body"] = std::move(body);
    bool stored = false;
    {
      std::lock_guard<std::mutex> lock(fileLock);
      std::ofstream out(received, std::ios::app);
      out << entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
      stored = static_cast<bool>(out);
    }
    if (!stored) {
      res.status = 500;
      res.set_content("{\"error\":\"not stored\"}", "application/json");
      return;
    }
    res.status = 200;
    res.set_content("{\"status\":\"ok\"}", "application/json");
  };
  server.Post(R"(/api/.*)", api);
  server.Put(R"(/api/.*)", api);

  server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    std::printf("[demo_server] %s %s -> %d\n", req.method.c_str(), req.path.c_str(), res.status);
    std::fflush(stdout);
  });
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  // httplib's default also sets SO_REUSEPORT, which lets a second server share
  // a port that is taken; only address reuse is kept, so a taken port fails.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const void*>(&yes), sizeof yes);
  });
  if (!server.bind_to_port("127.0.0.1", port)) {
    std::fprintf(stderr, "[demo_server] port %d is taken or cannot be used; nothing is served\n", port);
    return 1;
  }
  std::printf("[demo_server] serving %s on http://127.0.0.1:%d/; API requests go to %s\n", root.c_str(), port,
              received.c_str());
  std::fflush(stdout);
  if (!server.listen_after_bind()) {
    std::fprintf(stderr, "[demo_server] stopped listening on port %d\n", port);
    return 1;
  }
  return 0;
}
