// The device peer (device-peer) as a test starts it: on loopback in the
// private network namespace, serving the fixture folder's replies and
// logging each request; and the SOAP reply envelope its fixtures use.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace ws_test {

constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 8443;

inline std::string Reply(const std::string &root, const std::string &inner) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><SOAP-ENV:Envelope "
         "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body><m:" + root +
         " xmlns:m=\"http://www.tessaro.example/service/LinkAPI-3-1\">" + inner + "</m:" + root +
         "></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// The requests the peer logged in order ("DeviceDescription", "AppReqLogin", ...).
inline std::vector<std::string> LoggedRequests(const std::string &log) {
  std::vector<std::string> names;
  for (auto &e : std::filesystem::directory_iterator(log)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  for (auto &n : names) n = n.substr(4, n.size() - 8);
  return names;
}

// The exact bytes of the first logged request of the action ("" when none).
inline std::string LoggedRequest(const std::string &log, const std::string &action) {
  for (auto &e : std::filesystem::directory_iterator(log))
    if (e.path().filename().string().find(action + ".req") != std::string::npos) {
      std::ifstream in(e.path(), std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
  return std::string();
}

class Peer {
 public:
  // cert: the name of a certificate made by make-certs in certs ("" for HTTP only).
  Peer(const std::string &fixtures, const std::string &log, const std::string &certs = "",
       const std::string &cert = "") {
    namespace fs = std::filesystem;
    std::string ready = log + "/../ready";
    fs::remove(ready);
    std::vector<std::string> args = {TESSARO_WS_PEER, "--fixtures", fixtures, "--log", log, "--ready", ready,
                                     "--http-port", std::to_string(kHttpPort)};
    if (!cert.empty()) {
      for (std::string a : {std::string("--https-port"), std::to_string(kHttpsPort), std::string("--cert"),
                            certs + "/" + cert + ".pem", std::string("--key"), certs + "/" + cert + ".key"})
        args.push_back(a);
    }
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, TESSARO_WS_PEER, nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    for (int i = 0; i < 200 && !fs::exists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ok_ = fs::exists(ready);
  }
  ~Peer() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Peer(const Peer &) = delete;
  Peer &operator=(const Peer &) = delete;
  bool ok() const { return ok_; }

 private:
  pid_t pid_ = -1;
  bool ok_ = false;
};

}  // namespace ws_test
