// The demo server: serves the demo content tree on loopback, standing in for
// the maker's asset, sprite, video and book servers, and answers the API
// paths, appending every request it receives to a file (one JSON object a
// line: time, method, path, query, body).
//   demo_server [--tls TLS_PORT] ROOT [PORT] [RECEIVED_FILE]
// RECEIVED_FILE defaults to "api-received.jsonl" beside ROOT, outside the
// served tree. With --tls the same files are also served over HTTPS on
// TLS_PORT (the video stills' addresses are HTTPS), with the certificate and
// key "tls/cert.pem" and "tls/key.pem" beside ROOT.
// Exit status 1: the HTTP port cannot be used; 3: the HTTPS port is taken
// (run.sh then tries the next one).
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
#include <thread>
#include <vector>

namespace {
httplib::Server* g_server = nullptr;
httplib::SSLServer* g_tlsServer = nullptr;
void onSignal(int) {
  if (g_server) g_server->stop();
  if (g_tlsServer) g_tlsServer->stop();
}

// httplib's default also sets SO_REUSEPORT, which lets a second server share
// a port that is taken; only address reuse is kept, so a taken port fails.
void reuseAddressOnly(socket_t sock) {
  int yes = 1;
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const void*>(&yes), sizeof yes);
}

void logRequests(httplib::Server& server) {
  server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    std::printf("[demo_server] %s %s -> %d\n", req.method.c_str(), req.path.c_str(), res.status);
    std::fflush(stdout);
  });
}

constexpr size_t maxBody = 1 << 20;  // a sync payload is a few KB
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  int tlsPort = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--tls" && i + 1 < argc) {
      tlsPort = std::atoi(argv[++i]);
      if (tlsPort <= 0 || tlsPort > 65535) {
        std::fprintf(stderr, "[demo_server] not a port: %s\n", argv[i]);
        return 2;
      }
    } else {
      args.emplace_back(argv[i]);
    }
  }
  if (args.empty()) {
    std::fprintf(stderr, "usage: demo_server [--tls TLS_PORT] ROOT [PORT] [RECEIVED_FILE]\n");
    return 2;
  }
  const std::string root = args[0];
  const int port = args.size() > 1 ? std::atoi(args[1].c_str()) : 8089;
  std::string trimmed = root;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  std::error_code ec;
  const std::filesystem::path besideRoot = std::filesystem::absolute(trimmed, ec).lexically_normal().parent_path();
  std::string received = args.size() > 2 ? args[2] : "";
  if (received.empty()) received = (besideRoot / "api-received.jsonl").string();
  if (port <= 0 || port > 65535) {
    std::fprintf(stderr, "[demo_server] not a port: %s\n", args[1].c_str());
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

  logRequests(server);
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  server.set_socket_options(reuseAddressOnly);
  if (!server.bind_to_port("127.0.0.1", port)) {
    std::fprintf(stderr, "[demo_server] port %d is taken or cannot be used; nothing is served\n", port);
    return 1;
  }

  // The same files over HTTPS: without it only the video stills are missing.
  std::unique_ptr<httplib::SSLServer> tls;
  std::thread tlsThread;
  if (tlsPort) {
    const std::filesystem::path dir = besideRoot / "tls";
    tls = std::make_unique<httplib::SSLServer>((dir / "cert.pem").c_str(), (dir / "key.pem").c_str());
    if (!tls->is_valid() || !tls->set_mount_point("/", root)) {
      std::fprintf(stderr, "[demo_server] no usable certificate in %s: HTTPS is not served\n", dir.c_str());
      tls.reset();
    } else {
      logRequests(*tls);
      tls->set_socket_options(reuseAddressOnly);
      if (!tls->bind_to_port("127.0.0.1", tlsPort)) {
        std::fprintf(stderr, "[demo_server] port %d is taken or cannot be used; nothing is served\n",
                     tlsPort);
        return 3;
      } else {
        g_tlsServer = tls.get();
        tlsThread = std::thread([&tls] { tls->listen_after_bind(); });
        std::printf("[demo_server] also serving on https://127.0.0.1:%d/\n", tlsPort);
      }
    }
  }
  struct StopTls {
    std::unique_ptr<httplib::SSLServer>& server;
    std::thread& thread;
    ~StopTls() {
      if (server) server->stop();
      if (thread.joinable()) thread.join();
    }
  } stopTls{tls, tlsThread};
  std::printf("[demo_server] serving %s on http://127.0.0.1:%d/; API requests go to %s\n", root.c_str(), port,
              received.c_str());
  std::fflush(stdout);
  if (!server.listen_after_bind()) {
    std::fprintf(stderr, "[demo_server] stopped listening on port %d\n", port);
    return 1;
  }
  return 0;
}
