// One SNMP version 1 GET of one object through the SNMP library.
#include "snmp_get.h"

#include "netsnmp_handle.h"
#include "store/customization_lists.h"

#include <net-snmp/library/large_fd_set.h>

#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

using deviceimpl::Pdu;
using deviceimpl::Session;

// The application switch the tool keeps in the default store: never re-send
// a request without its failing objects.
constexpr int kDontFixPdus = 0;
// At most this many objects per request, as the tool allows.
constexpr int kMaxObjects = 128;
// The longest slice of one select while a request can be cancelled, so that
// Cancel is seen soon even with a long time-out; the library's retransmission
// processing is idempotent, so waking early changes nothing else.
constexpr long kCancelPollMicroseconds = 50000;

bool CancelPressed(const PdeSnmpStatusWord *status) {
  return status != nullptr && status->load(std::memory_order_acquire) == kPdeSnmpCancelPressed;
}

// The session template copied with the print session's defaults: a retry
// count or time-out left at the library's marker comes from the model's
// customization list. The library deep-copies the result when it opens it.
netsnmp_session _sess_copy(const netsnmp_session *tmpl, PMPrintSession session) {
  netsnmp_session copy = *tmpl;
  if (copy.retries == SNMP_DEFAULT_RETRIES) copy.retries = GetSnmpTimeoutCountArgument(session);
  if (copy.timeout == SNMP_DEFAULT_TIMEOUT) copy.timeout = GetSnmpTimeoutArgument(session);
  return copy;
}

void *_sess_open(netsnmp_session *tmpl, PMPrintSession session) {
  netsnmp_session copy = _sess_copy(tmpl, session);
  void *opened = ::snmp_sess_open(&copy);
  // The library reports why in the template, as its own open does.
  if (opened == nullptr) {
    tmpl->s_errno = copy.s_errno;
    tmpl->s_snmp_errno = copy.s_snmp_errno;
  }
  return opened;
}

// The recording callback of the synchronous wait: the answer to our request
// (a copy), a time-out or a failure ends the wait.
int RecordAnswer(int op, netsnmp_session *session, int reqid, netsnmp_pdu *pdu, void *magic) {
  auto *state = static_cast<struct synch_state *>(magic);
  if (reqid != state->reqid && pdu != nullptr && pdu->command != SNMP_MSG_REPORT) return 0;
  state->waiting = 0;
  if (op == NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE && pdu != nullptr) {
    if (pdu->command == SNMP_MSG_REPORT) {
      state->status = STAT_ERROR;
      session->s_snmp_errno = SNMPERR_GENERR;
      state->pdu = nullptr;
    } else {
      state->pdu = snmp_clone_pdu(pdu);
      state->status = state->pdu ? STAT_SUCCESS : STAT_ERROR;
      session->s_snmp_errno = state->pdu ? SNMPERR_SUCCESS : SNMPERR_MALLOC;
    }
  } else if (op == NETSNMP_CALLBACK_OP_TIMED_OUT) {
    state->pdu = nullptr;
    state->status = STAT_TIMEOUT;
    session->s_snmp_errno = SNMPERR_TIMEOUT;
  } else {
    state->pdu = nullptr;
    state->status = STAT_ERROR;
    session->s_snmp_errno = SNMPERR_ABORT;
  }
  return 1;
}

// The answer's value in the caller's form (the type was checked).
void StoreValue(const netsnmp_variable_list *var, MibValueType type, void *out, size_t outSize) {
  auto *bytes = static_cast<char *>(out);
  switch (type) {
    case kMibValueInteger: {
      SInt32 value = static_cast<SInt32>(*var->val.integer);
      std::memcpy(out, &value, sizeof value);
      return;
    }
    case kMibValueOctetString: {
      size_t n = var->val_len < outSize - 1 ? var->val_len : outSize - 1;
      if (n) std::memcpy(bytes, var->val.string, n);
      bytes[n] = '\0';
      return;
    }
    case kMibValueObjectIdentifier: {
      std::string text;
      size_t count = var->val_len / sizeof(oid);
      for (size_t i = 0; i < count; ++i) {
        if (i) text += '.';
        text += std::to_string(static_cast<unsigned long>(var->val.objid[i]));
      }
      // Appended to what the buffer already holds.
      size_t used = strnlen(bytes, outSize);
      if (used == outSize) used = outSize - 1;
      size_t room = outSize - 1 - used;
      size_t n = text.size() < room ? text.size() : room;
      std::memcpy(bytes + used, text.data(), n);
      bytes[used + n] = '\0';
      return;
    }
    default:
      return;
  }
}

// Wipes and frees the community the argument parse allocated for the
// template (never one that points into argv).
class TemplateCommunity {
 public:
  TemplateCommunity(netsnmp_session *tmpl, int argc, char **argv) : tmpl_(tmpl), argc_(argc), argv_(argv) {}
  ~TemplateCommunity() {
    u_char *community = tmpl_->community;
    if (community == nullptr || InsideArgv(community)) return;
    explicit_bzero(community, tmpl_->community_len);
    std::free(community);
    tmpl_->community = nullptr;
  }
  TemplateCommunity(const TemplateCommunity &) = delete;
  TemplateCommunity &operator=(const TemplateCommunity &) = delete;

 private:
  bool InsideArgv(const u_char *p) const {
    for (int i = 0; i < argc_; ++i) {
      const char *a = argv_[i];
      if (a && reinterpret_cast<const char *>(p) >= a && reinterpret_cast<const char *>(p) <= a + std::strlen(a))
        return true;
    }
    return false;
  }
  netsnmp_session *tmpl_;
  int argc_;
  char **argv_;
};

}  // namespace

netsnmp_session *snmp_open(netsnmp_session *tmpl, PMPrintSession session) {
  if (tmpl == nullptr) return nullptr;
  netsnmp_session copy = _sess_copy(tmpl, session);
  netsnmp_session *opened = ::snmp_open(&copy);
  if (opened == nullptr) {
    tmpl->s_errno = copy.s_errno;
    tmpl->s_snmp_errno = copy.s_snmp_errno;
  }
  return opened;
}

void *snmp_sess_open(netsnmp_session *tmpl, PMPrintSession session) {
  if (tmpl == nullptr) return nullptr;
  return _sess_open(tmpl, session);
}

int snmp_synch_response_cb(netsnmp_session *ss, netsnmp_pdu *pdu, netsnmp_pdu **response,
                           PdeSnmpCallback callback, const PdeSnmpStatusWord *status) {
  struct synch_state state = {};
  snmp_callback savedCallback = ss->callback;
  void *savedMagic = ss->callback_magic;
  ss->callback = callback;
  ss->callback_magic = &state;
  *response = nullptr;

  state.reqid = snmp_send(ss, pdu);
  if (state.reqid == 0) {
    snmp_free_pdu(pdu);
    state.status = STAT_ERROR;
    state.waiting = 0;
  } else {
    state.waiting = 1;
  }

  netsnmp_large_fd_set fdset;
  netsnmp_large_fd_set_init(&fdset, FD_SETSIZE);
  while (state.waiting) {
    if (CancelPressed(status)) {
      state.status = STAT_ERROR;
      ss->s_snmp_errno = SNMPERR_ABORT;
      snmp_set_detail("cancelled");
      break;
    }
    int numfds = 0;
    int block = 1;
    struct timeval timeout = {};
    struct timeval *timeoutPointer = &timeout;
    NETSNMP_LARGE_FD_ZERO(&fdset);
    snmp_select_info2(&numfds, &fdset, timeoutPointer, &block);
    if (block == 1) timeoutPointer = nullptr;  // nothing pending: block
    if (status != nullptr &&
        (timeoutPointer == nullptr || timeout.tv_sec > 0 || timeout.tv_usec > kCancelPollMicroseconds)) {
      timeout.tv_sec = 0;
      timeout.tv_usec = kCancelPollMicroseconds;
      timeoutPointer = &timeout;
    }
    int count = netsnmp_large_fd_set_select(numfds, &fdset, nullptr, nullptr, timeoutPointer);
    if (count > 0) {
      snmp_read2(&fdset);
    } else if (count == 0) {
      snmp_timeout();
    } else if (errno != EINTR) {
      ss->s_snmp_errno = SNMPERR_GENERR;
      snmp_set_detail(std::strerror(errno));
      state.status = STAT_ERROR;
      state.waiting = 0;
    }
  }
  netsnmp_large_fd_set_cleanup(&fdset);

  *response = state.pdu;
  ss->callback = savedCallback;
  ss->callback_magic = savedMagic;
  return state.status;
}

int snmp_synch_response(netsnmp_session *ss, netsnmp_pdu *pdu, netsnmp_pdu **response,
                        const PdeSnmpStatusWord *status) {
  return snmp_synch_response_cb(ss, pdu, response, RecordAnswer, status);
}

namespace {

// A folder only this user can enter: made with mode 0700 when missing, and
// refused when it is a link, someone else's or open to others.
bool PrivateFolder(const std::string &path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
         (st.st_mode & 077) == 0;
}

// net-snmp keeps its persistent state (snmpapp.conf, the cert_indexes
// folder) under /var/lib/snmp unless told otherwise, and says "Created
// directory" on standard error when it makes one. The print dialog runs as
// the user, so that state goes into the user's own caches; without a home
// folder into a fresh private folder of the temporary folder.
std::string SnmpStateFolder() {
  const char *home = getenv("HOME");
  if (home && *home == '/') {
    std::string library = std::string(home) + "/Library";
    std::string caches = library + "/Caches";
    std::string folder = caches + "/jp.tessaro.print.snmp";
    mkdir(library.c_str(), 0700);
    mkdir(caches.c_str(), 0700);
    if (PrivateFolder(folder)) return folder;
  }
  static std::string fallback;
  if (fallback.empty() || !PrivateFolder(fallback)) {
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/tessaro-snmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fallback = mkdtemp(name.data()) ? std::string(name.data()) : std::string();
  }
  return fallback;
}

// Asked before every read: the home folder may differ between print dialogs
// of one process.
void KeepSnmpStatePrivate() {
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  std::string folder = SnmpStateFolder();
  if (folder.empty()) {
    // No private folder at all: keep no state.
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_PERSIST_STATE, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
    return;
  }
  // Made here, so that the library finds it and has nothing to announce.
  PrivateFolder(folder + "/cert_indexes");
  netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_PERSISTENT_DIR, folder.c_str());
}

}  // namespace

extern "C" {

void optProc(int argc, char *const *argv, int option) {
  (void)argc;
  (void)argv;
  if (option != 'C' || optarg == nullptr) return;
  for (const char *p = optarg; *p; ++p)
    if (*p == 'f') netsnmp_ds_toggle_boolean(NETSNMP_DS_APPLICATION_ID, kDontFixPdus);
}

void PdeSnmpStoreValue(const netsnmp_variable_list *var, MibValueType type, void *out, size_t outSize) {
  StoreValue(var, type, out, outSize);
}

SnmpQueryResult PdeSnmpGet(SInt32 argc, char **argv, void *out, size_t outSize, MibValueType type,
                           PMPrintSession session, const PdeSnmpStatusWord *status) {
  if (argv == nullptr || argc < 1 || out == nullptr || outSize == 0) return kSnmpQueryBadArgument;
  if (type != kMibValueInteger && type != kMibValueOctetString && type != kMibValueObjectIdentifier)
    return kSnmpQueryBadArgument;
  if (type == kMibValueInteger && outSize < sizeof(SInt32)) return kSnmpQueryBadArgument;

  KeepSnmpStatePrivate();
  netsnmp_session tmpl;
  snmp_sess_init(&tmpl);
  int arg = snmp_parse_args(argc, argv, &tmpl, "C:", optProc);
  // The parse leaves the community in memory of its own that nobody else
  // frees; the opened session keeps a copy.
  TemplateCommunity community(&tmpl, argc, argv);
  if (arg == NETSNMP_PARSE_ARGS_SUCCESS_EXIT) return kSnmpQueryDone;
  if (arg < 0 || arg >= argc) return kSnmpQueryBadArgument;
  // Packet dumps and debug output would show the community in the clear.
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DUMP_PACKET, 0);
  snmp_set_do_debugging(0);

  int objects = argc - arg;
  if (objects > kMaxObjects) objects = kMaxObjects;

  Session ss(snmp_open(&tmpl, session));
  if (!ss) {
    snmp_sess_perror("snmpget", &tmpl);
    return kSnmpQueryNoAnswer;
  }

  Pdu request(snmp_pdu_create(SNMP_MSG_GET));
  if (!request) return kSnmpQueryFailed;
  oid asked[MAX_OID_LEN];
  size_t askedLength = 0;
  int failures = 0;
  for (int i = 0; i < objects; ++i) {
    oid name[MAX_OID_LEN];
    size_t length = MAX_OID_LEN;
    if (!snmp_parse_oid(argv[arg + i], name, &length)) {
      snmp_perror(argv[arg + i]);
      ++failures;
      continue;
    }
    if (askedLength == 0) {
      std::memcpy(asked, name, length * sizeof(oid));
      askedLength = length;
    }
    snmp_add_null_var(request.get(), name, length);
  }
  if (failures) return kSnmpQueryErrorStatus;

  SnmpQueryResult result = kSnmpQueryDone;
  SnmpQueryResult errorResult = kSnmpQueryDone;  // an error status stands over a re-sent request
  for (;;) {
    netsnmp_pdu *raw = nullptr;
    int state = snmp_synch_response(ss.get(), request.release(), &raw, status);
    Pdu response(raw);
    if (state == STAT_SUCCESS && response) {
      if (response->errstat == SNMP_ERR_NOERROR) {
        const netsnmp_variable_list *var = response->variables;
        if (var == nullptr) {
          result = kSnmpQueryFailed;
        } else if (snmp_oid_compare(var->name, var->name_length, asked, askedLength) != 0) {
          // An answer for another object is no answer to this request.
          result = kSnmpQueryErrorStatus;
        } else if (var->type != static_cast<u_char>(type)) {
          result = kSnmpQueryBadArgument;
        } else if (errorResult != kSnmpQueryDone) {
          // The re-sent request lacks a failed object: the read failed, and
          // the caller's buffer keeps what it held.
          result = errorResult;
        } else {
          StoreValue(var, type, out, outSize);
          result = kSnmpQueryDone;
        }
        break;
      }
      result = response->errstat == SNMP_ERR_NOSUCHNAME ? kSnmpQueryNoSuchName : kSnmpQueryErrorStatus;
      errorResult = result;
      if (netsnmp_ds_get_boolean(NETSNMP_DS_APPLICATION_ID, kDontFixPdus)) break;
      request.reset(snmp_fix_pdu(response.get(), SNMP_MSG_GET));
      if (!request) break;
      continue;
    }
    if (state == STAT_TIMEOUT) {
      result = kSnmpQueryNoAnswer;
    } else {
      snmp_sess_perror("snmpget", ss.get());
      result = kSnmpQueryFailed;
    }
    break;
  }
  if (errorResult != kSnmpQueryDone) result = errorResult;
  return result;
}

}  // extern "C"
