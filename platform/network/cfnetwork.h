// CFNetwork stand-in: HTTP request messages and HTTP read streams (on
// libcurl), with the small run loop the streams are scheduled on.
//
// Every transfer has the limits of the web-service client: 5 seconds to
// connect, 30 seconds for the whole exchange, replies of at most 8 MiB.
// Redirects are never followed and no proxy is ever used. The stream gives
// the reply body only, whatever the status; "no answer" (the stream fails)
// and "an answer with an empty body" (the stream ends at once) differ.
#pragma once

#include "cf.h"

extern "C" {

// --- run loop (serves the streams scheduled on it; one per thread)
typedef struct __CFRunLoop *CFRunLoopRef;
extern const CFStringRef kCFRunLoopDefaultMode;
extern const CFStringRef kCFRunLoopCommonModes;
enum {
  kCFRunLoopRunFinished = 1,
  kCFRunLoopRunStopped = 2,
  kCFRunLoopRunTimedOut = 3,
  kCFRunLoopRunHandledSource = 4
};
CFRunLoopRef CFRunLoopGetCurrent(void);
// Delivers the stream events of this thread's run loop for at most
// `seconds`. Returns kCFRunLoopRunFinished at once when nothing is
// scheduled.
SInt32 CFRunLoopRunInMode(CFStringRef mode, CFTimeInterval seconds, Boolean returnAfterSourceHandled);

// --- HTTP messages
typedef struct __CFHTTPMessage *CFHTTPMessageRef;
extern const CFStringRef kCFHTTPVersion1_1;
CFTypeID CFHTTPMessageGetTypeID(void);
// NULL for a URL that is not http:// with a host.
CFHTTPMessageRef CFHTTPMessageCreateRequest(CFAllocatorRef alloc, CFStringRef requestMethod,
                                            CFURLRef url, CFStringRef httpVersion);
// A NULL value removes the field. Names keep the case given; a second
// field of the same name, compared without case, replaces the first.
void CFHTTPMessageSetHeaderFieldValue(CFHTTPMessageRef message, CFStringRef headerField,
                                      CFStringRef value);
CFStringRef CFHTTPMessageCopyHeaderFieldValue(CFHTTPMessageRef message, CFStringRef headerField);
void CFHTTPMessageSetBody(CFHTTPMessageRef message, CFDataRef bodyData);
CFDataRef CFHTTPMessageCopyBody(CFHTTPMessageRef message);
CFURLRef CFHTTPMessageCopyRequestURL(CFHTTPMessageRef request);
// "METHOD path HTTP/1.1\r\n", the fields in order, "\r\n", the body.
CFDataRef CFHTTPMessageCopySerializedMessage(CFHTTPMessageRef message);

// --- read streams
typedef struct __CFReadStream *CFReadStreamRef;
typedef CFIndex CFStreamStatus;
enum {
  kCFStreamStatusNotOpen = 0,
  kCFStreamStatusOpening = 1,
  kCFStreamStatusOpen = 2,
  kCFStreamStatusReading = 3,
  kCFStreamStatusWriting = 4,
  kCFStreamStatusAtEnd = 5,
  kCFStreamStatusClosed = 6,
  kCFStreamStatusError = 7
};
typedef CFOptionFlags CFStreamEventType;
enum {
  kCFStreamEventNone = 0,
  kCFStreamEventOpenCompleted = 1,
  kCFStreamEventHasBytesAvailable = 2,
  kCFStreamEventCanAcceptBytes = 4,
  kCFStreamEventErrorOccurred = 8,
  kCFStreamEventEndEncountered = 16
};
typedef struct {
  CFIndex version;
  void *info;
  void *(*retain)(void *info);
  void (*release)(void *info);
  CFStringRef (*copyDescription)(void *info);
} CFStreamClientContext;
typedef void (*CFReadStreamClientCallBack)(CFReadStreamRef stream, CFStreamEventType type,
                                           void *clientCallBackInfo);

CFTypeID CFReadStreamGetTypeID(void);
CFReadStreamRef CFReadStreamCreateForHTTPRequest(CFAllocatorRef alloc, CFHTTPMessageRef request);
Boolean CFReadStreamSetClient(CFReadStreamRef stream, CFOptionFlags streamEvents,
                              CFReadStreamClientCallBack clientCB, CFStreamClientContext *clientContext);
void CFReadStreamScheduleWithRunLoop(CFReadStreamRef stream, CFRunLoopRef runLoop, CFStringRef runLoopMode);
void CFReadStreamUnscheduleFromRunLoop(CFReadStreamRef stream, CFRunLoopRef runLoop,
                                       CFStringRef runLoopMode);
// Starts the transfer. False when the stream was opened before.
Boolean CFReadStreamOpen(CFReadStreamRef stream);
// Waits for body bytes: the count read, 0 at the end, -1 on failure (no
// answer, a limit reached, a cut connection).
CFIndex CFReadStreamRead(CFReadStreamRef stream, UInt8 *buffer, CFIndex bufferLength);
CFStreamStatus CFReadStreamGetStatus(CFReadStreamRef stream);
// Stops the transfer; later reads give -1.
void CFReadStreamClose(CFReadStreamRef stream);

}  // extern "C"

#ifdef __cplusplus
namespace tsnet {
// The limits of every exchange (ruling of the web-service client).
constexpr long kConnectLimitMs = 5000;
constexpr long kExchangeLimitMs = 30000;
constexpr size_t kReplyLimitBytes = 8u << 20;
}  // namespace tsnet
#endif
