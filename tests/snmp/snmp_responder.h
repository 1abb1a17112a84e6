// A small SNMP version 1 agent on a loopback UDP socket, in the test's own
// process, for the answers a real agent does not give: another object than
// the one asked for, any error status, a value of another type, no answer at
// all, or an answer that comes late. It records every request it receives.
//
// Its messages are encoded and decoded here by hand (BER), independent of the
// library under test.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace snmptest {

using Oid = std::vector<uint32_t>;

// "1.3.6.1" -> {1, 3, 6, 1}.
Oid ParseOid(const std::string &text);
std::string OidText(const Oid &oid);

struct SnmpRequest {
  long version = -1;
  std::string community;
  int pduType = -1;  // 0xA0 for GET
  long requestId = 0;
  std::vector<Oid> objects;
};

struct SnmpAnswer {
  bool silent = false;      // no answer at all
  int delayMs = 0;          // the answer leaves this late
  long errorStatus = 0;
  long errorIndex = 0;
  Oid oid;                  // empty: the object asked for
  uint8_t tag = 0x05;       // the value's ASN.1 tag (NULL by default)
  std::string content;      // the value's encoded content

  static SnmpAnswer Integer(long value);
  static SnmpAnswer Octets(const std::string &bytes);
  static SnmpAnswer ObjectId(const Oid &value);
  static SnmpAnswer Counter(uint32_t value);  // Counter32 (0x41)
  static SnmpAnswer Error(long status, long index = 1);
  static SnmpAnswer Silence();
  SnmpAnswer &ForOid(const Oid &other) { oid = other; return *this; }
  SnmpAnswer &After(int ms) { delayMs = ms; return *this; }
};

class SnmpResponder {
 public:
  using Behaviour = std::function<SnmpAnswer(const SnmpRequest &)>;

  // Binds 127.0.0.1:port (0: any free port) and starts answering with
  // behaviour. ok() tells whether the socket could be bound.
  explicit SnmpResponder(Behaviour behaviour, uint16_t port = 0);
  ~SnmpResponder();
  SnmpResponder(const SnmpResponder &) = delete;
  SnmpResponder &operator=(const SnmpResponder &) = delete;

  bool ok() const { return fd_ >= 0; }
  uint16_t port() const { return port_; }
  // "127.0.0.1:<port>"
  std::string address() const;
  std::vector<SnmpRequest> requests() const;
  void SetBehaviour(Behaviour behaviour);

 private:
  void Run();

  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  Behaviour behaviour_;
  std::vector<SnmpRequest> requests_;
  std::thread thread_;
};

}  // namespace snmptest
