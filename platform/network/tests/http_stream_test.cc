// HTTP read streams against a canned loopback server: bodies, empty bodies,
// no answer, the size and time limits, what is sent.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cfnetwork.h"

namespace {

// Accepts one connection at a time and answers it with `serve`.
class CannedServer {
 public:
  // The port is left at 0, so the kernel picks a free one and getsockname reads it back. listen
  // comes before the thread starts: a client that connects straight after construction waits in
  // the queue instead of being refused.
  explicit CannedServer(std::function<void(int fd, const std::string &request)> serve) : serve_(serve) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(fd_, 4);
    thread_ = std::thread([this] { Run(); });
  }
  // The thread sees the flag at its next 50 ms poll, but only once serve_ has returned. A handler
  // that blocks must therefore be released before the server is destroyed, or join waits forever.
  // The socket is closed after the join because Run still uses it until then.
  ~CannedServer() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  int port() const { return port_; }
  // last_ is stored before serve_ is called, so ask for it after the reply has come.
  std::string request() const { return last_; }

 private:
  void Run() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      int c = accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      std::string req;
      char buf[4096];
      // Read the head and as much body as Content-Length says.
      while (true) {
        pollfd q{c, POLLIN, 0};
        // A client that stays quiet for two seconds ends the reading, and serve_ then gets
        // whatever has arrived.
        if (poll(&q, 1, 2000) <= 0) break;
        ssize_t n = recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        req.append(buf, static_cast<size_t>(n));
        size_t head = req.find("\r\n\r\n");
        if (head == std::string::npos) continue;
        size_t cl = req.find("Content-Length: ");
        if (cl == std::string::npos) cl = req.find("CONTENT-LENGTH: ");
        // The field name with its colon and space is 16 characters long, in either spelling.
        // Without the field no body is expected. With a 5000-byte body, reading goes on until the
        // request holds the head, the 4 bytes of the blank line and 5000 more.
        size_t want = cl == std::string::npos ? 0 : std::stoul(req.substr(cl + 16));
        if (req.size() >= head + 4 + want) break;
      }
      last_ = req;
      serve_(c, req);
      close(c);
    }
  }
  std::function<void(int, const std::string &)> serve_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::string last_;
};

// Sends in a loop because send may take only part of the data. A client that refuses a reply
// closes early, and without MSG_NOSIGNAL the next send could raise SIGPIPE and end the whole test
// program. A failed send just gives up.
void SendAll(int fd, const std::string &s) {
  size_t off = 0;
  while (off < s.size()) {
    ssize_t n = send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return;
    off += static_cast<size_t>(n);
  }
}

// Event bits seen in the current exchange, gathered by OnEvent and cleared by Exchange.
std::atomic<int> gEvents{0};
void OnEvent(CFReadStreamRef, CFStreamEventType type, void *) { gEvents |= static_cast<int>(type); }

struct Outcome {
  bool answered = false;  // an event came within the wait
  bool failed = false;    // a read reported -1
  std::string body;
  double seconds = 0;
};

// Sends one request and collects the reply. waitSeconds bounds only the wait for the first event;
// the reads after it last as long as the stream lets them, which is how the stall test measures
// the stream's own limit.
Outcome Exchange(int port, const char *method, const std::string &body, double waitSeconds) {
  auto start = std::chrono::steady_clock::now();
  Outcome out;
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/LinkAPI";
  CFStringRef us = CFStringCreateWithCString(nullptr, url.c_str(), kCFStringEncodingUTF8);
  CFURLRef u = CFURLCreateWithString(nullptr, us, nullptr);
  CFStringRef m = CFStringCreateWithCString(nullptr, method, kCFStringEncodingUTF8);
  CFHTTPMessageRef req = CFHTTPMessageCreateRequest(nullptr, m, u, kCFHTTPVersion1_1);
  EXPECT_TRUE(req);
  CFHTTPMessageSetHeaderFieldValue(req, CFSTR("SOAPACTION"), CFSTR("urn:x#AppReqLogin"));
  CFDataRef d = CFDataCreate(nullptr, reinterpret_cast<const UInt8 *>(body.data()), static_cast<CFIndex>(body.size()));
  CFHTTPMessageSetBody(req, d);
  CFReadStreamRef s = CFReadStreamCreateForHTTPRequest(nullptr, req);
  // Cleared before the stream opens, since bits left from an earlier exchange would end the wait
  // at once.
  gEvents = 0;
  CFStreamClientContext ctx{};
  CFReadStreamSetClient(s, kCFStreamEventHasBytesAvailable | kCFStreamEventEndEncountered | kCFStreamEventErrorOccurred,
                        OnEvent, &ctx);
  // The loop below runs in the default mode, which belongs to the common modes, so the stream's
  // events are delivered there.
  CFReadStreamScheduleWithRunLoop(s, CFRunLoopGetCurrent(), kCFRunLoopCommonModes);
  EXPECT_TRUE(CFReadStreamOpen(s));
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
  while (!gEvents && std::chrono::steady_clock::now() < until) CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.05, true);
  // From here the stream is read directly, without waiting for further events.
  CFReadStreamUnscheduleFromRunLoop(s, CFRunLoopGetCurrent(), kCFRunLoopCommonModes);
  out.answered = gEvents != 0;
  if (out.answered) {
    UInt8 buf[1024];
    for (;;) {
      // Zero is the end of the body and a negative count is a failure. Bytes read before a failure
      // stay in out.body.
      CFIndex n = CFReadStreamRead(s, buf, sizeof buf);
      if (n < 0) out.failed = true;
      if (n <= 0) break;
      out.body.append(reinterpret_cast<char *>(buf), static_cast<size_t>(n));
    }
  }
  CFReadStreamClose(s);
  CFRelease(s);
  CFRelease(d);
  CFRelease(req);
  CFRelease(m);
  CFRelease(u);
  CFRelease(us);
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return out;
}

TEST(HTTPStream, DeliversTheBodyAndTellsNoAnswerFromAnEmptyOne) {
  struct Case {
    const char *name;
    std::string reply;
    bool answered, failed;
    std::string body;
  };
  // Larger than the 1024-byte read buffer in Exchange, so this body needs at least three reads.
  std::string big(3000, 'x');
  const std::vector<Case> cases = {
      {"content length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", true, false, "hello"},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n", true, false,
       "abcde"},
      {"until close", "HTTP/1.1 200 OK\r\n\r\n" + big, true, false, big},
      {"server error keeps its body", "HTTP/1.1 500 Fault\r\nContent-Length: 4\r\n\r\nbusy", true, false, "busy"},
      {"empty body is an answer", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true, false, ""},
      {"redirect not followed", "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.2/\r\nContent-Length: 0\r\n\r\n",
       true, false, ""},
      {"closed mid-header", "HTTP/1.1 200 OK\r\nContent-Le", true, true, ""},
      {"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true, true, "abc"},
      {"garbage", "\x01\x02 not http\r\n\r\n", true, true, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case. It closes the connection when the handler returns, which is what
    // ends the "until close" body and cuts the broken replies short.
    CannedServer server([&](int fd, const std::string &) { SendAll(fd, c.reply); });
    Outcome o = Exchange(server.port(), "POST", "<x/>", 5);
    EXPECT_EQ(o.answered, c.answered);
    EXPECT_EQ(o.failed, c.failed);
    // After a failure the body is not compared; how much of it was delivered first is left open.
    if (!c.failed) EXPECT_EQ(o.body, c.body);
  }
}

TEST(HTTPStream, SendsTheCallersFieldsAndBodyWhole) {
  CannedServer server([](int fd, const std::string &) { SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"); });
  // Longer than the server's 4096-byte buffer, so the request cannot arrive in a single recv.
  std::string body(5000, 'b');
  Outcome o = Exchange(server.port(), "POST", body, 5);
  ASSERT_TRUE(o.answered);
  std::string req = server.request();
  EXPECT_EQ(req.rfind("POST /LinkAPI HTTP/1.1\r\n", 0), 0u) << req;
  EXPECT_NE(req.find("\r\nSOAPACTION: urn:x#AppReqLogin\r\n"), std::string::npos);
  // HTTP libraries may add fields like these on their own; the request must not carry them.
  EXPECT_EQ(req.find("Expect:"), std::string::npos);
  EXPECT_EQ(req.find("Accept:"), std::string::npos);
  EXPECT_EQ(req.substr(req.find("\r\n\r\n") + 4), body);
}

TEST(HTTPStream, ASilentDeviceGivesNoEventAndAStalledOneEndsWithinTheExchangeLimit) {
  // Declared ahead of both servers so that it outlives their threads, which poll it from the
  // handlers.
  std::atomic<bool> release{false};
  {
    CannedServer silent([&](int, const std::string &) {
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    Outcome o = Exchange(silent.port(), "POST", "<x/>", 1.0);
    // One second passes with no reply. The looser bound on the time checks that closing the stream
    // does not go on waiting for the device.
    EXPECT_FALSE(o.answered);
    EXPECT_LT(o.seconds, 3.0);
    // Must be set before the block ends, because the server's destructor joins a thread that is
    // still in the handler.
    release = true;
  }
  // Cleared again, or the second handler would return at once and close the connection instead of
  // stalling.
  release = false;
  CannedServer stall([&](int fd, const std::string &) {
    SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<");
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
  Outcome o = Exchange(stall.port(), "POST", "<x/>", 5);
  release = true;
  EXPECT_TRUE(o.answered);
  EXPECT_TRUE(o.failed);
  // The reply promises 100 bytes and sends one. The first event comes within the 5-second wait, so
  // the remaining time is spent in the reads until the stream gives up.
  EXPECT_GE(o.seconds, 29.0);
  EXPECT_LT(o.seconds, 40.0);
}

TEST(HTTPStream, ARepliesOverTheSizeLimitIsRefused) {
  for (bool announced : {true, false}) {
    SCOPED_TRACE(announced ? "with Content-Length" : "until close");
    CannedServer server([&](int fd, const std::string &) {
      // 20 MiB, or 20971520 bytes, sent as 320 blocks of 65536. Once the client has closed, the
      // remaining sends fail quickly and the loop runs out.
      size_t total = 20u << 20;
      SendAll(fd, announced ? "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(total) + "\r\n\r\n"
                            : std::string("HTTP/1.1 200 OK\r\n\r\n"));
      std::string block(1 << 16, 'z');
      for (size_t sent = 0; sent < total; sent += block.size()) SendAll(fd, block);
    });
    Outcome o = Exchange(server.port(), "POST", "<x/>", 5);
    EXPECT_TRUE(o.failed);
    // Some of the body may be delivered before the refusal, but no more than the limit.
    EXPECT_LE(o.body.size(), tsnet::kReplyLimitBytes);
  }
}

TEST(HTTPMessage, RefusesURLsAndFieldsThatWouldChangeTheRequest) {
  const char *bad[] = {"ftp://127.0.0.1/", "http:///x", "file:///etc/passwd", "127.0.0.1"};
  for (const char *b : bad) {
    SCOPED_TRACE(b);
    CFStringRef s = CFStringCreateWithCString(nullptr, b, kCFStringEncodingUTF8);
    CFURLRef u = CFURLCreateWithString(nullptr, s, nullptr);
    // Either step may refuse: the URL may not parse, or no request is made from it.
    if (u) {
      CFHTTPMessageRef m = CFHTTPMessageCreateRequest(nullptr, CFSTR("POST"), u, kCFHTTPVersion1_1);
      EXPECT_EQ(m, nullptr);
      if (m) CFRelease(m);
      CFRelease(u);
    }
    CFRelease(s);
  }
  CFURLRef u = CFURLCreateWithString(nullptr, CFSTR("http://127.0.0.1:80"), nullptr);
  CFHTTPMessageRef m = CFHTTPMessageCreateRequest(nullptr, CFSTR("POST"), u, kCFHTTPVersion1_1);
  // A line break in the value would start a second header line. The whole field is dropped, so
  // HOST is missing from the text below, while the field set after it is still accepted. The URL
  // has no path and is sent as "/".
  CFHTTPMessageSetHeaderFieldValue(m, CFSTR("HOST"), CFSTR("a\r\nX-Injected: 1"));
  CFHTTPMessageSetHeaderFieldValue(m, CFSTR("CONNECTION"), CFSTR("close"));
  CFDataRef wire = CFHTTPMessageCopySerializedMessage(m);
  std::string text(reinterpret_cast<const char *>(CFDataGetBytePtr(wire)), static_cast<size_t>(CFDataGetLength(wire)));
  EXPECT_EQ(text, "POST / HTTP/1.1\r\nCONNECTION: close\r\n\r\n");
  CFRelease(wire);
  CFRelease(m);
  CFRelease(u);
}

}  // namespace
