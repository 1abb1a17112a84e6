// Wake-on-LAN with the echo test, the SNMP sleep release, and the model check.
#include "wake.h"

#include <cups/ppd.h>
#include <strings.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device_address.h"
#include "snmp_get.h"
#include "store/customization_lists.h"
#include "store/preference_lists.h"
#include "store/ticket_access.h"
#include "util/util.h"
#include "cf_ref.h"

namespace {

// Gets a sleeping printer ready for a device read and confirms that it is the expected model. With
// a session, PDECoreWakeAndCheckDevice takes one of two paths, a magic packet followed by echoes
// or SNMP polls of the model's sleep objects, and runs the model check only if that path succeeds.
// The wait dialog goes down both paths, because its status word carries Cancel and its message
// tells the user what is going on. State that outlives a call is the replaceable echo procedure
// and the ModelCheck setting cached in the context.
constexpr size_t kAnswerSize = 256;
// A dotted IPv4 address: at most 15 characters.
constexpr CFIndex kEchoAddressMax = 15;

// Null stands for the built-in echo test, which PDECoreSendMPAndPing puts in at each call. Atomic
// because the setter and the wake-up step can run on different threads.
std::atomic<PDECoreEchoProc> gEchoProc{nullptr};

void PauseMs(SInt32 ms) {
  if (ms <= 0) return;
  // Splits the time for nanosleep: 1500 ms becomes 1 s and 500000000 ns. Passing ts as the
  // remainder too makes a sleep cut short by a signal go on with only the time left.
  struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

bool Cancelled(const WaitDialog *dialog) { return dialog && WaitDialogIsCancelled(dialog); }

// Hands out the dialog's own status word, not a copy, so that a Cancel pressed during an SNMP read
// is visible to that read.
const PdeSnmpStatusWord *StatusWord(WaitDialog *dialog) { return dialog ? &dialog->status : nullptr; }

// The target of the magic packet: NULL (the limited broadcast) unless the
// environment names another one. New string or NULL.
CFStringRef CopyBroadcastTarget() {
  const char *target = std::getenv(kPDECoreWakeOnLanBroadcastVariable);
  // A variable that is set but empty counts as unset.
  if (target == nullptr || *target == '\0') return nullptr;
  return CFStringCreateWithCString(kCFAllocatorDefault, target, kCFStringEncodingUTF8);
}

void SendMagicPacketFromAdminList(PMPrintSession session) {
  CFMutableDictionaryRef admin = CreateAdminPListDictionaryArgument(session);
  if (admin == nullptr) return;
  // enable and mac are borrowed from admin, so admin must be released only after the packet has
  // been sent.
  CFStringRef enable = static_cast<CFStringRef>(
      CFDictionaryGetValueWithType(admin, kPDEWoLEnableKey, kMyTypeCodeString));
  CFStringRef mac = static_cast<CFStringRef>(
      CFDictionaryGetValueWithType(admin, CFSTR("DestMacAddr"), kMyTypeCodeString));
  if (CFStringEqualTo(enable, CFSTR("True"), false) && mac != nullptr) {
    CFStringRef target = CopyBroadcastTarget();
    SendMagicPacket(target, mac, nullptr);  // whether it left is not looked at
    if (target) CFRelease(target);
  }
  CFRelease(admin);
}

// The printer's resolved dotted address for the echo; false when it has none.
// The cached address may be a host name or carry a port, which the echo test
// does not take.
bool EchoAddress(PDECoreContext *context, char *out, size_t size) {
  if (context == nullptr || context->deviceAddress == nullptr) return false;
  CFStringRef resolved = CopyChangeNetLocationToIPAddress(context->deviceAddress);
  if (resolved == nullptr) return false;
  bool ok = CFStringGetLength(resolved) <= kEchoAddressMax &&
            CFStringGetCString(resolved, out, static_cast<CFIndex>(size), kCFStringEncodingASCII);
  CFRelease(resolved);
  return ok;
}

// The localized text of key in the bundle's table "Core"; NULL when it is not
// localized. Caller releases.
CFStringRef CopyCoreText(CFStringRef key) {
  CFBundleRef bundle = PDECoreGetBundle();
  if (bundle == nullptr) return nullptr;
  CFStringRef text = CFBundleCopyLocalizedString(bundle, key, nullptr, CFSTR("Core"));
  if (text == nullptr) return nullptr;
  // Without a default value the bundle returns the key itself for a missing entry. Such a text
  // must not be posted, or the user would read "WaitMessageWakeUp" in the dialog.
  if (CFStringGetLength(text) == 0 || CFStringCompare(text, key, 0) == kCFCompareEqualTo) {
    CFRelease(text);
    return nullptr;
  }
  return text;
}

// Posts the localized text; true when there was one to post.
bool PostCoreText(WaitDialog *dialog, CFStringRef key) {
  if (dialog == nullptr) return false;
  CFStringRef text = CopyCoreText(key);
  if (text == nullptr) return false;
  WaitDialogUpdateMessageArgument(dialog, text);
  CFRelease(text);
  return true;
}

// One row of the sleep table in C++ strings. The type decides whether value or number is compared
// with the printer's answer; the other is ignored.
struct SleepItem {
  std::string oid;
  MibValueType type;
  std::string value;  // for OCTET STRING and OBJECT IDENTIFIER
  SInt32 number;      // for INTEGER
};

SleepItem ReadSleepItem(const SnmpSleepModeItem *item) {
  SleepItem s;
  s.oid = tessaro::ToUTF8(item->OID);
  // A row with no type, or with one other than STRING and OID, is polled as an INTEGER.
  s.type = kMibValueInteger;
  if (item->ValueType != nullptr) {
    if (CFStringEqualTo(item->ValueType, CFSTR("STRING"), false))
      s.type = kMibValueOctetString;
    else if (CFStringEqualTo(item->ValueType, CFSTR("OID"), false))
      s.type = kMibValueObjectIdentifier;
  }
  s.value = tessaro::ToUTF8(item->Value);
  s.number = item->number;
  return s;
}

bool Asleep(const SleepItem &item, const UInt8 *answer) {
  if (item.type == kMibValueInteger) {
    SInt32 value;
    std::memcpy(&value, answer, sizeof value);
    return value == item.number;
  }
  const char *text = reinterpret_cast<const char *>(answer);
  // An empty answer never means asleep, even if the row's own value is empty. Otherwise case is
  // ignored, so "SLEEP" matches "sleep".
  return text[0] != '\0' && strcasecmp(text, item.value.c_str()) == 0;
}

}  // namespace

extern "C" {

void PDECoreSetEchoProc(PDECoreEchoProc proc) { gEchoProc.store(proc); }

Boolean PDECoreSendMPAndPing(WaitDialog *dialog, PMPrintSession session) {
  SInt32 ms = 1, count = 10;
  GetWakeOnLanTimeoutArgument(session, &ms, &count);
  // Sent once, ahead of the loops; later attempts only look for the printer and do not repeat the
  // packet.
  SendMagicPacketFromAdminList(session);

  PDECoreEchoProc echo = gEchoProc.load();
  if (echo == nullptr) echo = sendEchoAndRecvReply;
  // This loop waits for an address; once one is usable, the inner loop decides the result and
  // control does not come back here. With count 3 and ms 500, an address found at the third check
  // costs two pauses (1 s) and then up to three echoes of 500 ms, about 2.5 s in all.
  for (SInt32 attempt = 0; attempt < count; ++attempt) {
    if (!PDECoreCheckIPAddress(session)) {
      PauseMs(ms);
      if (Cancelled(dialog)) return false;
      continue;
    }
    char address[kEchoAddressMax + 1];
    if (!EchoAddress(PDECoreGetContextArgument(session), address, sizeof address)) continue;
    for (SInt32 e = 0; e < count; ++e) {
      if (echo(address, ms)) return true;
      if (Cancelled(dialog)) return false;
    }
    return false;
  }
  return false;
}

SInt32 PDECoreSleepReleaseByMIB(WaitDialog *dialog, PMPrintSession session) {
  if (GetSnmpSleepModeArgument(session) != 1) return 0;
  SnmpSleepModeStruct *table = CreateSnmpSleepModeStructArgument(session);
  if (table == nullptr) return 0;
  PDECoreContext *context = PDECoreGetContextArgument(session);
  // Even a zero or negative count gives one poll, so each object reached is asked at least once.
  const SInt32 polls = table->polls > 0 ? table->polls : 1;
  SInt32 result = 0;
  bool shown = false;
  // Objects are taken in table order, and the first one still asleep after its polls ends the loop
  // with -1. An empty slot ends the table, while a row without an OID is only skipped.
  for (SInt32 i = 0; i < table->count && i < kSnmpSleepModeMaxItems && result == 0; ++i) {
    if (table->items[i] == nullptr) break;
    SleepItem item = ReadSleepItem(table->items[i]);
    if (item.oid.empty()) continue;
    // The poll count starts again for each object. With polls at 3, three asleep answers cost two
    // pauses and then give -1, with no pause after the last.
    for (SInt32 poll = 1;; ++poll) {
      UInt8 answer[kAnswerSize] = {};
      SnmpQueryResult r =
          PDECoreGetMibValue(context, item.type, item.oid.c_str(), answer, sizeof answer, StatusWord(dialog));
      if (r != kSnmpQueryDone) {
        // This exit bypasses the cleanup at the end, so it must restore the text and free the
        // table itself.
        if (shown) PostCoreText(dialog, CFSTR("WaitMessage"));
        ClearSnmpSleepModeStructArgument(table);
        return r;
      }
      if (!Asleep(item, answer)) break;
      // shown becomes true only if a localized text was really posted, so the normal text is put
      // back only when it was replaced.
      if (!shown) shown = PostCoreText(dialog, CFSTR("WaitMessageWakeUp"));
      if (poll >= polls) {
        result = -1;
        break;
      }
      PauseMs(table->interval);
    }
  }
  if (shown) PostCoreText(dialog, CFSTR("WaitMessage"));
  ClearSnmpSleepModeStructArgument(table);
  return result;
}

Boolean PDECoreCheckMibPrinterModel(PDECoreContext *context) {
  if (context == nullptr) return true;
  PMPrintSession session = context->session;
  // -1 means the setting has not been read yet. A missing list, or a ModelCheck that is not a
  // Boolean, is stored as 0, so it is not looked up again either.
  if (context->modelCheck == -1) {
    SInt32 check = 0;
    CFDictionaryRef info =
        MyPListCreateCustomInfoDictionary(PDECoreGetJobTicketKeyArgument(session), CFSTR("PrinterInfo"));
    if (info != nullptr) {
      CFBooleanRef on = static_cast<CFBooleanRef>(
          CFDictionaryGetValueWithType(info, CFSTR("ModelCheck"), kMyTypeCodeBoolean));
      check = (on != nullptr && CFBooleanGetValue(on)) ? 1 : 0;
      CFRelease(info);
    }
    context->modelCheck = check;
  }
  if (context->modelCheck != 1) return true;
  ppd_file_t *ppd = nullptr;
  GetPPDReference(session, &ppd);
  // Tested before the SNMP read, so a queue without a PPD passes without a request to the printer.
  if (ppd == nullptr) return true;
  UInt8 answer[kAnswerSize] = {};
  if (PDECoreGetMibValue(context, kMibValueOctetString, kPDECoreDeviceDescrOID, answer, sizeof answer,
                         nullptr) != kSnmpQueryDone)
    return false;
  // An open PPD that names no model fails the check, whereas having no PPD at all passes it.
  if (ppd->modelname == nullptr) return false;
  return std::strcmp(reinterpret_cast<const char *>(answer), ppd->modelname) == 0;
}

}  // extern "C"

SInt32 PDECoreWakeAndCheckDevice(WaitDialog *d) {
  if (!d) return -1;
  // With a print session: Wake-on-LAN and echo when the caller allows it and
  // the administrator switched it on, else the SNMP sleep release; then the
  // model check on the session's context.
  if (d->session) {
    // The paths are exclusive: when the echoes go unanswered the step fails, and the SNMP release
    // is not tried as a second chance.
    if (d->tryWakeOnLan && IstWakeOnLanEnable(d->session)) {
      if (!PDECoreSendMPAndPing(d, d->session)) return -1;
    } else {
      SInt32 released = PDECoreSleepReleaseByMIB(d, d->session);
      // Passed on unchanged, so the caller can tell a cancelled or failed SNMP read from a printer
      // that is still asleep (-1).
      if (released != 0) return released;
    }
  }
  if (!PDECoreCheckMibPrinterModel(PDECoreGetContextArgument(d->session))) return -1;
  return 0;
}
