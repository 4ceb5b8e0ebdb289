// The demo server: serves the demo content tree on loopback, standing in for
// the maker's asset, sprite, video and book servers.
//   demo_server ROOT [PORT]
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
httplib::Server* g_server = nullptr;
void onSignal(int) {
  if (g_server) g_server->stop();
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: demo_server ROOT [PORT]\n");
    return 2;
  }
  const std::string root = argv[1];
  const int port = argc > 2 ? std::atoi(argv[2]) : 8089;
  httplib::Server server;
  g_server = &server;
  if (!server.set_mount_point("/", root)) {
    std::fprintf(stderr, "[demo_server] no folder \"%s\"\n", root.c_str());
    return 1;
  }
  // The connectivity check asks for the root with HEAD.
  server.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    std::printf("[demo_server] %s %s -> %d\n", req.method.c_str(), req.path.c_str(), res.status);
  });
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  std::printf("[demo_server] serving on http://127.0.0.1:%d/\n", port);
  std::fflush(stdout);
  if (!server.listen("127.0.0.1", port)) {
    std::fprintf(stderr, "[demo_server] cannot listen on port %d\n", port);
    return 1;
  }
  return 0;
}
