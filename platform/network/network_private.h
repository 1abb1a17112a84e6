// Shared between the stand-in's HTTP message, stream and run-loop sources.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cf_internal.h"
#include "cfnetwork.h"

struct __CFHTTPMessage : cfimpl::Object {
  __CFHTTPMessage();
  std::string method;
  std::string url;      // absolute, UTF-8
  std::string version;  // "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> fields;
  std::vector<UInt8> body;
};

namespace tsnet {

// A copy of a request, owned by its transfer.
struct Request {
  std::string method, url, version;
  std::vector<std::pair<std::string, std::string>> fields;
  std::vector<UInt8> body;
};

struct StreamState;

// One per thread; streams post their events to the loop they are
// scheduled on.
struct RunLoop {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::pair<std::shared_ptr<StreamState>, CFStreamEventType>> pending;
  int scheduled = 0;
};

void Post(RunLoop *loop, const std::shared_ptr<StreamState> &state, CFStreamEventType event);
// Drops the events of one stream and its place on the loop.
void Unschedule(RunLoop *loop, const StreamState *state);
// Calls the stream's client for one event (run-loop thread).
void Deliver(const std::shared_ptr<StreamState> &state, CFStreamEventType event);

// The path and query of an absolute http URL ("/" when there is none).
std::string RequestPath(const std::string &url);

}  // namespace tsnet
