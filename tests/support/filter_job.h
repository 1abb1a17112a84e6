// The filter run as CUPS runs it, for tests that follow a panel's options to
// the printer's stream: a one-page PostScript job, the queue's PPD and the
// options as one argument, no shell. Also a catcher for the magic packet the
// filter sends before the job (in the private network namespace only).
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace tessaro::testsupport {

// The filter's standard output for the job; the test fails when the filter
// does not end with status 0. tmp holds the job's files; env is set for the
// filter only.
inline std::string RunFilterJob(const std::string &filter, const std::string &ppd, const std::string &options,
                                const std::string &tmp,
                                const std::vector<std::pair<std::string, std::string>> &env = {}) {
  std::string doc = tmp + "/job.ps", out = tmp + "/job.prn";
  std::ofstream(doc) << "%!PS-Adobe-3.0\n%%Pages: 1\n%%EndComments\n%%Page: 1 1\nshowpage\n%%EOF\n";
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    setenv("PPD", ppd.c_str(), 1);
    for (const auto &[name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    execl(filter.c_str(), filter.c_str(), "1", "user", "title", "1", options.c_str(), doc.c_str(), (char *)nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << filter;
  std::ifstream in(out, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A UDP socket on port 9 of all addresses, where a magic packet arrives.
class WakeOnLanReceiver {
 public:
  WakeOnLanReceiver() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(9);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    bound_ = fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
  }
  ~WakeOnLanReceiver() {
    if (fd_ >= 0) close(fd_);
  }
  WakeOnLanReceiver(const WakeOnLanReceiver &) = delete;
  WakeOnLanReceiver &operator=(const WakeOnLanReceiver &) = delete;
  bool bound() const { return bound_; }
  // One datagram, or empty after timeoutMs.
  std::vector<unsigned char> Receive(int timeoutMs) {
    pollfd p = {fd_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) != 1) return {};
    std::vector<unsigned char> buf(2048);
    ssize_t n = recv(fd_, buf.data(), buf.size(), 0);
    buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return buf;
  }

 private:
  int fd_ = -1;
  bool bound_ = false;
};

}  // namespace tessaro::testsupport
