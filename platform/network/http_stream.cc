// HTTP read streams on libcurl, and the run loop that delivers their events.
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "curl_handle.h"
#include "network_private.h"
#include "strict.h"

namespace tsnet {

// Shared by the stream object and its transfer thread through a shared_ptr, so it outlives the
// stream when a transfer is still running. The mutex guards the fields here except abort, which is
// atomic because OnProgress reads it without locking.
struct StreamState {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<UInt8> buffer;
  // Counts the bytes accepted over the whole reply. Reading does not lower it, so the size limit
  // applies to the reply and not to what is buffered.
  size_t received = 0;
  bool done = false;
  bool failed = false;
  bool closed = false;
  // Keeps at most one bytes event of a stream in the queue: three chunks that arrive before the
  // loop runs give one event, and the client finds all their bytes in the buffer.
  bool bytesEventPending = false;
  std::atomic<bool> abort{false};
  // Set while the stream exists; the transfer never touches the stream.
  CFReadStreamRef owner = nullptr;
  RunLoop *loop = nullptr;
  CFOptionFlags events = 0;
  CFReadStreamClientCallBack client = nullptr;
  CFStreamClientContext context{};
};

}  // namespace tsnet

using tsnet::StreamState;

namespace {

CFTypeID StreamTypeID() {
  static const CFTypeID id = cfimpl::RegisterType("CFReadStream");
  return id;
}

// Zeroes the context after releasing it, so a second call does nothing. It runs when a client is
// replaced and when the stream is destroyed.
void ReleaseContext(CFStreamClientContext &c) {
  if (c.info && c.release) c.release(c.info);
  c = CFStreamClientContext{};
}

}  // namespace

struct __CFReadStream : cfimpl::Object {
  __CFReadStream() : Object(StreamTypeID()), state(std::make_shared<StreamState>()) {}
  ~__CFReadStream() override {
    tsnet::RunLoop *loop;
    {
      std::lock_guard<std::mutex> l(state->mutex);
      // The transfer thread is not waited for. With abort set, its next OnBody or OnProgress call
      // makes libcurl give up, and the cleared owner makes Deliver drop an event that was already
      // taken off the queue.
      state->abort = true;
      state->owner = nullptr;
      loop = state->loop;
      state->loop = nullptr;
      ReleaseContext(state->context);
    }
    if (loop) tsnet::Unschedule(loop, state.get());
  }
  std::shared_ptr<StreamState> state;
  tsnet::Request request;
  bool opened = false;
  CFStreamStatus status = kCFStreamStatusNotOpen;
};

namespace {

// A failed cast is reported under the public call's name and gives null, which each caller turns
// into its own failure result.
__CFReadStream *Stream(CFReadStreamRef s, const char *call) {
  auto *p = cfimpl::Cast<__CFReadStream>(s, StreamTypeID());
  if (!p) TSStrictViolation(call, "not a read stream");
  return p;
}

// Called with the state's mutex held.
void PostLocked(const std::shared_ptr<StreamState> &st, CFStreamEventType event) {
  // Takes the loop's mutex while the state's is held. That is the lock order of this code, state
  // before loop, so never lock a state while holding a loop's mutex. Events the client did not ask
  // for are not queued.
  if (st->loop && (st->events & event)) tsnet::Post(st->loop, st, event);
}

// Runs on the transfer thread. Returning less than the length offered makes libcurl fail the
// transfer, so an aborted or oversized reply ends as an error and not as a shortened success.
size_t OnBody(char *data, size_t size, size_t n, void *user) {
  auto *holder = static_cast<std::shared_ptr<StreamState> *>(user);
  const std::shared_ptr<StreamState> &st = *holder;
  size_t len = size * n;
  std::lock_guard<std::mutex> l(st->mutex);
  // A reply of exactly the limit passes. One more byte refuses the whole chunk, and nothing of
  // that chunk is stored.
  if (st->abort || st->received + len > tsnet::kReplyLimitBytes) return 0;
  st->buffer.insert(st->buffer.end(), data, data + len);
  st->received += len;
  if (!st->bytesEventPending) {
    st->bytesEventPending = true;
    PostLocked(st, kCFStreamEventHasBytesAvailable);
  }
  // Wakes a CFReadStreamRead that is blocked waiting for bytes, whether or not an event was
  // posted.
  st->changed.notify_all();
  return len;
}

// Marks the end of the reply's head; a reply cut before it is no answer.
size_t OnHeader(char *data, size_t size, size_t n, void *user) {
  // libcurl hands over one complete header line per call, so a line holding nothing but its line
  // ending is the blank line after the headers.
  size_t len = size * n;
  if ((len == 2 && data[0] == '\r' && data[1] == '\n') || (len == 1 && data[0] == '\n'))
    *static_cast<bool *>(user) = true;
  return len;
}

// libcurl calls this also while no data is moving, so an abort is noticed on a silent connection
// where OnBody would not run. A nonzero result cancels the transfer.
int OnProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto *holder = static_cast<std::shared_ptr<StreamState> *>(user);
  return (*holder)->abort ? 1 : 0;
}

// Runs on a detached thread and takes both arguments by value, so it depends on neither the stream
// nor the caller's request staying alive.
void Transfer(std::shared_ptr<StreamState> st, tsnet::Request req) {
  bool ok = false;
  bool headEnded = false;
  tsnet::CurlPtr curl(curl_easy_init());
  tsnet::CurlListPtr fields;
  if (curl) {
    CURL *c = curl.get();
    curl_slist *list = nullptr;
    for (const auto &f : req.fields) {
      // libcurl reads "Name:" with no value as an order to drop that header, and "Name;" as a
      // header with an empty value. A field {"X-Tag", ""} therefore becomes "X-Tag;" and is sent
      // as "X-Tag:".
      std::string line = f.second.empty() ? f.first + ";" : f.first + ": " + f.second;
      list = curl_slist_append(list, line.c_str());
    }
    // Only what the caller set, plus the Host line HTTP/1.1 needs.
    list = curl_slist_append(list, "Expect:");
    list = curl_slist_append(list, "Accept:");
    // libcurl keeps only a pointer to the list, so the owner has to live until curl_easy_perform
    // has returned.
    fields.reset(list);
    curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
    // A redirect is delivered to the reader as an ordinary reply.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // An empty proxy string also overrides proxy settings from the environment, which libcurl
    // would otherwise use.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    // Keeps libcurl from using signals for its timeouts, which would not work reliably off the
    // main thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, tsnet::kConnectLimitMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, tsnet::kExchangeLimitMs);
    // Refuses a reply early when its announced length is over the limit. OnBody enforces the same
    // limit for replies that announce no length.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(tsnet::kReplyLimitBytes));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
    if (req.method == "GET") {
      curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
      // The POST option is what makes libcurl send a body, and CUSTOMREQUEST then replaces only
      // the method word. A PUT with a 3-byte body goes out as PUT with Content-Length 3.
      if (req.method != "POST") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, req.method.c_str());
      curl_easy_setopt(c, CURLOPT_POST, 1L);
      // libcurl does not copy these bytes. They stay valid because req lives until this function
      // returns.
      curl_easy_setopt(c, CURLOPT_POSTFIELDS, reinterpret_cast<const char *>(req.body.data()));
      curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &st);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &headEnded);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &st);
    // Progress calls are off by default, and without this line OnProgress would never run.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    ok = curl_easy_perform(c) == CURLE_OK && headEnded;
  }
  std::lock_guard<std::mutex> l(st->mutex);
  // The outcome is set in the same locked section as done, so a reader never sees a finished
  // transfer without knowing whether it failed.
  st->done = true;
  st->failed = !ok;
  PostLocked(st, ok ? kCFStreamEventEndEncountered : kCFStreamEventErrorOccurred);
  st->changed.notify_all();
}

std::once_flag gCurlInit;

}  // namespace

namespace tsnet {

// The queued shared_ptr keeps the state alive until the event is delivered or dropped, even if the
// stream is destroyed meanwhile.
void Post(RunLoop *loop, const std::shared_ptr<StreamState> &state, CFStreamEventType event) {
  std::lock_guard<std::mutex> l(loop->mutex);
  loop->pending.emplace_back(state, event);
  loop->wake.notify_all();
}

void Unschedule(RunLoop *loop, const StreamState *state) {
  std::lock_guard<std::mutex> l(loop->mutex);
  for (auto it = loop->pending.begin(); it != loop->pending.end();) {
    // Other streams' events keep their order, and erase returns the next position, so no entry is
    // skipped.
    it = it->first.get() == state ? loop->pending.erase(it) : it + 1;
  }
  if (loop->scheduled > 0) --loop->scheduled;
}

// Copies what the call needs under the lock and runs the client without it, because the client may
// call CFReadStreamRead or CFReadStreamClose, which lock the same non-recursive mutex.
void Deliver(const std::shared_ptr<StreamState> &st, CFStreamEventType event) {
  CFReadStreamRef owner;
  CFReadStreamClientCallBack client;
  void *info;
  {
    std::lock_guard<std::mutex> l(st->mutex);
    // Cleared before the client runs, so bytes that arrive during the callback raise a new event.
    if (event == kCFStreamEventHasBytesAvailable) st->bytesEventPending = false;
    if (!st->owner || !st->client || !(st->events & event)) return;
    owner = st->owner;
    client = st->client;
    info = st->context.info;
  }
  // Lets the client release its own reference inside the callback without destroying the stream
  // under it.
  CFRetain(owner);
  client(owner, event, info);
  CFRelease(owner);
}

}  // namespace tsnet

namespace {

// Each thread gets its loop on first use, and the loop ends with the thread. Its address serves as
// the CFRunLoopRef.
tsnet::RunLoop *CurrentLoop() {
  thread_local tsnet::RunLoop loop;
  return &loop;
}

}  // namespace

extern "C" {

const CFStringRef kCFRunLoopDefaultMode = CFSTR("kCFRunLoopDefaultMode");
const CFStringRef kCFRunLoopCommonModes = CFSTR("kCFRunLoopCommonModes");

CFRunLoopRef CFRunLoopGetCurrent(void) { return reinterpret_cast<CFRunLoopRef>(CurrentLoop()); }

// The mode is ignored. A time of 1.5 becomes 1500000 microseconds, and zero or a negative time
// still delivers an event that is already queued.
SInt32 CFRunLoopRunInMode(CFStringRef, CFTimeInterval seconds, Boolean returnAfterSourceHandled) {
  tsnet::RunLoop *loop = CurrentLoop();
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::microseconds(static_cast<long long>(seconds > 0 ? seconds * 1e6 : 0));
  for (;;) {
    std::pair<std::shared_ptr<StreamState>, CFStreamEventType> next;
    {
      std::unique_lock<std::mutex> l(loop->mutex);
      // Checked again after each delivery, so a client that closes the last scheduled stream ends
      // the run, once the queue is empty too.
      if (loop->scheduled == 0 && loop->pending.empty()) return kCFRunLoopRunFinished;
      if (!loop->wake.wait_until(l, deadline, [&] { return !loop->pending.empty(); }))
        return kCFRunLoopRunTimedOut;
      next = std::move(loop->pending.front());
      // The loop's mutex is let go before delivery, since the client may schedule or close
      // streams, which locks it again.
      loop->pending.pop_front();
    }
    tsnet::Deliver(next.first, next.second);
    if (returnAfterSourceHandled) return kCFRunLoopRunHandledSource;
  }
}

CFTypeID CFReadStreamGetTypeID(void) { return StreamTypeID(); }

// Copies the message's parts, so later changes to the message do not reach the stream. The caller
// owns the returned reference.
CFReadStreamRef CFReadStreamCreateForHTTPRequest(CFAllocatorRef, CFHTTPMessageRef request) {
  auto *m = cfimpl::Cast<__CFHTTPMessage>(request, CFHTTPMessageGetTypeID());
  if (!m) {
    TSStrictViolation("CFReadStreamCreateForHTTPRequest", "not an HTTP message");
    return nullptr;
  }
  auto *s = new __CFReadStream;
  s->request.method = m->method;
  s->request.url = m->url;
  s->request.version = m->version;
  s->request.fields = m->fields;
  s->request.body = m->body;
  // A plain pointer without a reference: a retained one would keep the stream alive through its
  // own state. The destructor clears it.
  s->state->owner = s;
  return s;
}

// A null callback removes the client and empties the event mask. The previous context is released
// either way.
Boolean CFReadStreamSetClient(CFReadStreamRef stream, CFOptionFlags streamEvents,
                              CFReadStreamClientCallBack clientCB, CFStreamClientContext *clientContext) {
  __CFReadStream *s = Stream(stream, "CFReadStreamSetClient");
  if (!s) return false;
  std::lock_guard<std::mutex> l(s->state->mutex);
  ReleaseContext(s->state->context);
  s->state->client = clientCB;
  s->state->events = clientCB ? streamEvents : 0;
  if (clientCB && clientContext) {
    s->state->context = *clientContext;
    // Stores what retain returns, since that may be another pointer than the one passed in, and it
    // is the one later given to release.
    if (clientContext->info && clientContext->retain) s->state->context.info = clientContext->retain(clientContext->info);
  }
  return true;
}

void CFReadStreamScheduleWithRunLoop(CFReadStreamRef stream, CFRunLoopRef runLoop, CFStringRef) {
  __CFReadStream *s = Stream(stream, "CFReadStreamScheduleWithRunLoop");
  if (!s || !runLoop) return;
  auto *loop = reinterpret_cast<tsnet::RunLoop *>(runLoop);
  std::lock_guard<std::mutex> l(s->state->mutex);
  // A stream sits on one loop at a time. Scheduling it again is ignored, so it is counted once.
  if (s->state->loop) return;
  s->state->loop = loop;
  std::lock_guard<std::mutex> ll(loop->mutex);
  ++loop->scheduled;
}

void CFReadStreamUnscheduleFromRunLoop(CFReadStreamRef stream, CFRunLoopRef runLoop, CFStringRef) {
  __CFReadStream *s = Stream(stream, "CFReadStreamUnscheduleFromRunLoop");
  if (!s || !runLoop) return;
  tsnet::RunLoop *loop;
  {
    std::lock_guard<std::mutex> l(s->state->mutex);
    loop = s->state->loop;
    if (loop != reinterpret_cast<tsnet::RunLoop *>(runLoop)) return;
    s->state->loop = nullptr;
    // The queued bytes event is about to be dropped. If the flag stayed set, OnBody would post no
    // further one after the stream is scheduled again.
    s->state->bytesEventPending = false;
  }
  tsnet::Unschedule(loop, s->state.get());
}

Boolean CFReadStreamOpen(CFReadStreamRef stream) {
  __CFReadStream *s = Stream(stream, "CFReadStreamOpen");
  if (!s || s->opened) return false;
  // libcurl's global setup has to come before its first handle and runs once per process.
  std::call_once(gCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  // Never reset, so a stream can be opened once, and not again after a close.
  s->opened = true;
  s->status = kCFStreamStatusOpen;
  std::thread(Transfer, s->state, s->request).detach();
  return true;
}

// Blocks until there are bytes, the transfer ends or the stream is closed. The result is the
// number of bytes copied, 0 at the end of the reply, or -1 on failure.
CFIndex CFReadStreamRead(CFReadStreamRef stream, UInt8 *buffer, CFIndex bufferLength) {
  __CFReadStream *s = Stream(stream, "CFReadStreamRead");
  if (!s || !buffer || bufferLength < 0) return -1;
  if (!s->opened) return -1;
  StreamState &st = *s->state;
  std::unique_lock<std::mutex> l(st.mutex);
  st.changed.wait(l, [&] { return st.closed || st.done || !st.buffer.empty(); });
  // Tested before the buffer, so bytes left from a failed or closed transfer are not handed out.
  // After a success the buffer is drained before the end is reported.
  if (st.closed || (st.done && st.failed)) {
    s->status = st.closed ? kCFStreamStatusClosed : kCFStreamStatusError;
    return -1;
  }
  if (st.buffer.empty()) {
    s->status = kCFStreamStatusAtEnd;
    return 0;
  }
  // With 10 bytes buffered and room for 4, successive calls give 4, 4 and 2.
  size_t n = std::min(st.buffer.size(), static_cast<size_t>(bufferLength));
  std::copy(st.buffer.begin(), st.buffer.begin() + static_cast<long>(n), buffer);
  st.buffer.erase(st.buffer.begin(), st.buffer.begin() + static_cast<long>(n));
  s->status = kCFStreamStatusReading;
  return static_cast<CFIndex>(n);
}

// Looks at the shared state first, because the transfer can end without any read updating status.
// A finished reply counts as at its end only once its buffer is empty.
CFStreamStatus CFReadStreamGetStatus(CFReadStreamRef stream) {
  __CFReadStream *s = Stream(stream, "CFReadStreamGetStatus");
  if (!s) return kCFStreamStatusError;
  std::lock_guard<std::mutex> l(s->state->mutex);
  if (s->state->closed) return kCFStreamStatusClosed;
  if (s->state->done && s->state->failed) return kCFStreamStatusError;
  if (s->state->done && s->state->buffer.empty()) return kCFStreamStatusAtEnd;
  return s->status;
}

void CFReadStreamClose(CFReadStreamRef stream) {
  __CFReadStream *s = Stream(stream, "CFReadStreamClose");
  if (!s) return;
  tsnet::RunLoop *loop;
  {
    std::lock_guard<std::mutex> l(s->state->mutex);
    s->state->closed = true;
    s->state->abort = true;
    loop = s->state->loop;
    s->state->loop = nullptr;
    // Wakes a read blocked on another thread, which then returns -1.
    s->state->changed.notify_all();
  }
  // The pointer was cleared above under the lock, so the destructor will not take the stream off
  // the loop a second time.
  if (loop) tsnet::Unschedule(loop, s->state.get());
  s->status = kCFStreamStatusClosed;
}

}  // extern "C"
