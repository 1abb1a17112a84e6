// Reading a tray's media from the printer and matching the device codes to
// PPD choices by score against the model's "KeyTable" rows.
#include <stdio.h>
#include <string.h>

#include <string>

#include "cf_ref.h"
#include "core/pde_core.h"
#include "device/device_address.h"
#include "device/mib_tables.h"
#include "device/snmp_get.h"
#include "tray_media.h"

namespace {

// The reader used when none has been installed. It needs the core context of the session, and
// without one it reports kSnmpQueryNoPrintSession and sends nothing.
SInt32 DeviceRead(PMPrintSession session, SInt32 type, const char *oid, void *out, size_t outSize,
                  const TrayWaitStatus *waitStatus) {
  PDECoreContext *context = PDECoreGetContextArgument(session);
  if (!context) return kSnmpQueryNoPrintSession;
  return PDECoreGetMibValue(context, type, oid, out, outSize, waitStatus);
}

// Null stands for DeviceRead. The pointer is atomic so that it can be replaced while another
// thread is reading.
std::atomic<TrayMibReadProc> gReader{nullptr};

SInt32 Read(PMPrintSession session, SInt32 type, const char *oid, void *out, size_t outSize,
            const TrayWaitStatus *waitStatus) {
  // Loaded once, so the null test and the call see the same pointer even when the reader is
  // replaced in between.
  TrayMibReadProc reader = gReader.load();
  return (reader ? reader : DeviceRead)(session, type, oid, out, outSize, waitStatus);
}

// A choice as the trace shows it.
std::string TraceText(CFStringRef s) {
  if (!s) return "(null)";
  std::string text;
  return tessaro::ToUTF8(s, &text) ? text : "?";
}

// The five values of one record: the loop-back values, or one GET per
// attribute that has an OID. No answer stops at once, and so does a wait
// the person cancelled (the device link's -30870).
SInt32 ReadValues(TrayMediaContext *c, const TrayRecord &record, PMPrintSession session,
                  const TrayWaitStatus *waitStatus, SInt32 values[kTrayDeviceValueCount]) {
  // -1 means "not known". It stays for an attribute without an OID and for one whose read failed
  // with a status other than the two that end the loop.
  for (SInt32 v = 0; v < kTrayDeviceValueCount; ++v) values[v] = -1;
  if (c->loopBack) {
    for (SInt32 v = 0; v < kTrayDeviceValueCount; ++v) values[v] = c->loopBackValues[v];
    return 0;
  }
  for (SInt32 a = kTrayAttrType; a < kTrayAttrCount; ++a) {
    if (!c->specs[a].hasOid || !record.slots[a].oid) continue;
    SInt32 number = 0;
    SInt32 status = Read(session, kMibValueInteger, record.slots[a].oid, &number, sizeof number, waitStatus);
    if (status == kTrayQueryNoAnswer || status == kSnmpQueryFailed) return status;
    // The attributes from kTrayAttrType on map to indexes from 0: type, color, hole, weight and
    // second side. The scoring and the trace depend on this order, so the attribute enum and the
    // value array must change together.
    if (status == 0) values[a - kTrayAttrType] = number;
  }
  return 0;
}

void TraceValues(const TrayMediaContext *c, const SInt32 v[kTrayDeviceValueCount]) {
  if (!c->debugDisplay) return;
  Logging("[Tray-Mib-Debug]MediaType = %d,MediaColor = %d,MediaHole = %d,MediaWeight = %d,SecondSide = %d\n", v[0],
          v[1], v[2], v[3], v[4]);
}

// Removes control characters (C0, DEL and C1) from UTF-8 text.
std::string WithoutControls(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Bytes below 0x20 and 0x7F do not occur inside a multi-byte UTF-8 sequence, so they can be
    // dropped one by one. Tabs and line breaks go too.
    if (c < 0x20 || c == 0x7F) continue;
    // C1 controls are two bytes in UTF-8, C2 80 to C2 9F, and both must go. C2 85 is removed,
    // while C2 A0, the no-break space, is kept.
    if (c == 0xC2 && i + 1 < text.size()) {
      unsigned char d = static_cast<unsigned char>(text[i + 1]);
      if (d >= 0x80 && d <= 0x9F) {
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Length of the valid UTF-8 sequence at text[i], 0 when invalid.
size_t SequenceLength(const UInt8 *text, size_t length, size_t i) {
  UInt8 c = text[i];
  // C0 and C1 could only start overlong forms and F5 upward would lie beyond U+10FFFF, so they get
  // length 0 like a stray continuation byte.
  size_t n = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
  if (n == 0 || i + n > length) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((text[i + k] & 0xC0) != 0x80) return 0;
  // The second byte decides the remaining bad cases: after E0 a value below A0 is overlong, and
  // after ED a value from A0 up is a surrogate. In the four-byte test, F0 guards against overlong
  // forms and F4 against code points past U+10FFFF.
  if (n == 3 && ((c == 0xE0 && text[i + 1] < 0xA0) || (c == 0xED && text[i + 1] >= 0xA0))) return 0;
  if (n == 4 && ((c == 0xF0 && text[i + 1] < 0x90) || (c == 0xF4 && text[i + 1] >= 0x90))) return 0;
  return n;
}

}  // namespace

extern "C" {

// Passing null brings back the device reader.
void TrUtilSetMibReader(TrayMibReadProc reader) { gReader.store(reader); }

// The caller owns the returned string. The result is null for null bytes and also when nothing is
// left after cleaning, so callers can keep an older name. Reading ends at the first zero byte or
// at length.
CFStringRef TrUtilCreateDeviceText(const UInt8 *bytes, size_t length, size_t maxBytes) {
  if (!bytes) return nullptr;
  // Lossy: every invalid byte becomes U+FFFD.
  std::string valid;
  for (size_t i = 0; i < length && bytes[i] != 0;) {
    size_t n = SequenceLength(bytes, length, i);
    if (n == 0) {
      // Only one byte is skipped, so decoding picks up again at the next good character: E3 81 41
      // gives two U+FFFD and then "A". A replacement takes three bytes, so the text can grow, and
      // the limit is applied afterwards.
      valid += "\xEF\xBF\xBD";
      ++i;
    } else {
      valid.append(reinterpret_cast<const char *>(bytes + i), n);
      i += n;
    }
  }
  std::string clean = WithoutControls(valid);
  if (clean.size() > maxBytes) {
    // Moves back to the start of a character so that none is split. With maxBytes 4 and two
    // three-byte characters, index 4 is a continuation byte, the cut moves to 3, and the first
    // character remains whole.
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80) --cut;
    clean.resize(cut);
  }
  if (clean.empty()) return nullptr;
  return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8 *>(clean.data()),
                                 static_cast<CFIndex>(clean.size()), kCFStringEncodingUTF8, false);
}

SInt32 TrUtilGetTrayMIBStatusArgument(TrayMediaContext *c, SInt32 tray, SInt32 *status, PMPrintSession session) {
  if (!c || tray < 0 || tray >= c->trayCount) return kTrayQueryBadIndex;
  const TrayRecord &record = c->trays[tray];
  // A disabled tray counts as success and *status is not written, so the caller must initialize
  // it.
  if (!record.enabled) return 0;
  // For a tray record, the OID in the name slot is that of the status, not of a name.
  if (!record.slots[kTrayAttrName].oid) return kTrayQueryNoStatusOid;
  SInt32 number = 0;
  SInt32 result = Read(session, kMibValueInteger, record.slots[kTrayAttrName].oid, &number, sizeof number, nullptr);
  if (result == 0 && status) *status = number;
  return result;
}

SInt32 TrUtilGetTrayMIBOptionArgument(TrayMediaContext *c, SInt32 tray, PMPrintSession session,
                                      const TrayWaitStatus *waitStatus) {
  if (!c || tray < 0 || tray >= c->trayCount) return kTrayQueryBadIndex;
  if (!c->loopBack) {
    SInt32 status = 0;
    SInt32 result = TrUtilGetTrayMIBStatusArgument(c, tray, &status, session);
    // Only a missing answer ends the query here. A tray without a status OID, or a status read
    // that failed otherwise, still gets its media values read.
    if (result == kTrayQueryNoAnswer) return result;
    if (result == 0 && (status & kTrayStatusUnusableBit)) return kTrayQueryUnusable;
  } else if (c->debugDisplay) {
    Logging("[Tray-Mib-Debug]Debug mode(read from plist data)\n");
  }
  SInt32 values[kTrayDeviceValueCount];
  SInt32 result = ReadValues(c, c->trays[tray], session, waitStatus, values);
  if (result != 0) return result;
  TraceValues(c, values);
  // One known value is enough for a match; with none, the stored choices are left as they were.
  bool any = false;
  for (SInt32 v : values) any = any || v >= 0;
  if (!any) return kTrayQueryNoValue;
  for (SInt32 a = kTrayAttrType; a < kTrayAttrCount; ++a) {
    if (!c->specs[a].present) continue;
    CFStringRef choice = nullptr;
    if (TrUtilFindOptionKey(&c->specs[a], values[0], values[1], values[2], values[3], values[4], &choice,
                            c->debugDisplay) &&
        choice) {
      TrayAttrSlot &slot = c->trays[tray].slots[a];
      // The choice belongs to the key table row, so the slot takes its own reference. Retaining
      // before releasing matters when the slot already holds that same string.
      CFRetain(choice);
      if (slot.value) CFRelease(slot.value);
      slot.value = choice;
    }
  }
  return 0;
}

// A row gains a point for each equal value, loses one for each differing value it asks for, and a
// negative row value that differs costs nothing. For device values 3, 1, -1, -1, -1 the row 3, 2,
// -1, -1, -1 scores 3, while 3, -1, -1, -1, -1 scores 4 and wins. The string handed out is
// borrowed from the row.
Boolean TrUtilFindOptionKey(const TrayAttrSpec *desc, SInt32 mediaType, SInt32 mediaColor, SInt32 mediaHole,
                            SInt32 mediaWeight, SInt32 secondSide, CFStringRef *choiceOut, Boolean trace) {
  if (!desc || !desc->present) return false;
  const SInt32 device[kTrayDeviceValueCount] = {mediaType, mediaColor, mediaHole, mediaWeight, secondSide};
  // Below the worst possible score of -5, so the first row is taken even when it misses on every
  // value.
  SInt32 best = -100;
  Boolean found = false;
  CFStringRef choice = nullptr;
  for (SInt32 r = 0; r < desc->rowCount; ++r) {
    const TrayKeyRow &row = desc->rows[r];
    SInt32 score = 0;
    for (SInt32 v = 0; v < kTrayDeviceValueCount; ++v) {
      if (row.values[v] == device[v])
        ++score;
      else if (row.values[v] >= 0)
        --score;
    }
    // On a tie the earlier row stays, so the order of the rows in the table matters.
    if (score <= best) continue;
    best = score;
    if (row.choice && PPDUIOptionKeyToIndex(desc->option, row.choice) >= 0) {
      choice = row.choice;
      found = true;
    } else {
      // A better row still replaces a weaker one when the PPD lacks its choice. The result can
      // then be true with a null choice, so callers test both.
      choice = nullptr;
    }
    if (trace) Logging("[Tray-Mib-Debug]found %s(MatchNum = %d)\n", TraceText(choice).c_str(), score);
  }
  if (choiceOut) *choiceOut = choice;
  if (trace) Logging("[Tray-Mib-Debug]----------found Option >>>%s<<<----------\n", TraceText(choice).c_str());
  return found;
}

// For a custom keyword ending in "_2nd" the choice gets the same ending, so "Plain" becomes
// "Plain_2nd". The caller owns the result.
CFStringRef CreateSecondSideAddValueStr(CFStringRef customKeyword, CFStringRef choice, const TrayAttrSpec *desc) {
  if (!customKeyword || !choice || !desc) return nullptr;
  CFStringRef value = CFStringHasSuffix(customKeyword, CFSTR("_2nd"))
                          ? CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%@%@"), choice, CFSTR("_2nd"))
                          : CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%@"), choice);
  if (value && PPDUIOptionKeyToIndex(desc->option, value) < 0) {
    CFRelease(value);
    // Retained so that the caller's release balances, just as for a created string.
    value = static_cast<CFStringRef>(CFRetain(CFSTR("NoSetting")));
  }
  return value;
}

SInt32 TrUtilGetCustomPaperMIBOptionArgument(TrayMediaContext *c, SInt32 index, PMPrintSession session,
                                             const TrayWaitStatus *waitStatus) {
  if (!c || index < 0 || index >= c->customCount) return kTrayQueryBadIndex;
  TrayRecord &record = c->customs[index];
  SInt32 result = 0;
  if (record.slots[kTrayAttrMediaName].oid) {
    UInt8 buffer[256] = {};
    result = Read(session, kMibValueOctetString, record.slots[kTrayAttrMediaName].oid, buffer, sizeof buffer,
                  waitStatus);
    if (result == 0) {
      // The last byte of the zeroed buffer is left out of the length. An empty name leaves the old
      // one in place.
      CFStringRef name = TrUtilCreateDeviceText(buffer, sizeof buffer - 1, 255);
      if (name) {
        if (record.slots[kTrayAttrMediaName].value) CFRelease(record.slots[kTrayAttrMediaName].value);
        record.slots[kTrayAttrMediaName].value = name;
      }
    }
  }
  SInt32 values[kTrayDeviceValueCount];
  SInt32 status = ReadValues(c, record, session, waitStatus, values);
  if (status != 0) return status;
  // Custom paper is matched by its media type alone, so without that value there is nothing to
  // look up.
  if (values[0] < 0) return kTrayQueryNoValue;
  for (SInt32 a = kTrayAttrType; a < kTrayAttrCount; ++a) {
    if (!c->specs[a].present) continue;
    CFStringRef choice = nullptr;
    // The four other values are passed as 0: a row gains a point where it has 0 too, loses one
    // where it asks for a positive value, and is unaffected where it is negative.
    if (!TrUtilFindOptionKey(&c->specs[a], values[0], 0, 0, 0, 0, &choice, c->debugDisplay) || !choice) continue;
    CFStringRef value = CreateSecondSideAddValueStr(record.slotKey, choice, &c->specs[a]);
    if (!value) continue;
    if (record.slots[a].value) CFRelease(record.slots[a].value);
    record.slots[a].value = value;
  }
  // This is the status of the name read. It can be non-zero although the media choices above have
  // been stored.
  return result;
}

}  // extern "C"
