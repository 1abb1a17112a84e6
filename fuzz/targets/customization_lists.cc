// Fuzz target: the model's customization lists (PDECustomize.plist and
// PDECustomize.EXT.plist; the input is written as both) through every
// reader of the store. Beyond "no crash": roots and sections are
// dictionaries or nothing; the custom paper list and the sleep-mode record
// hold what their counts say (at most the record's capacity) and clear to
// nothing; text lengths give 0 with the lengths or -50 with both 0; time-outs
// and model functions are read without fault.
#include <string>

#include "cf_ref.h"
#include "customization_lists.h"
#include "fuzz_support.h"
#include "store_context.h"

namespace {

using tessaro::CFRef;

// The lambda runs on the first call only, so all inputs of a process share one session, which is
// not released; what changes from input to input is the two list files.
PMPrintSession Session() {
  static PMPrintSession session = [] {
    // Has to come before the session is made: the first call sets HOME, TESSARO_SYSROOT and TMPDIR
    // to the private folder.
    fuzzsupport::Machine::Get();
    PMPrintSession s = nullptr;
    auto ppd = CFRef<CFStringRef>::Adopt(fuzzsupport::NewString(TESSARO_MODEL_DIR "/TESSARO_veltra_V380.ppd"));
    FUZZ_CHECK(PMSessionCreateForQueue(CFSTR("Fuzz"), ppd.get(), CFSTR("lpd://127.0.0.1/queue"), &s) == 0);
    PDECoreStoreContext *context = PDECoreStoreContextCreate(s, nullptr, CFSTR("Finishing"));
    FUZZ_CHECK(context != nullptr);
    PDECoreStoreContextSetModel(context, CFSTR("V380"), 1, 1, 1);
    return s;
  }();
  return session;
}

// Null is tested first because CFGetTypeID needs a real object.
bool IsDictionaryOrNull(CFTypeRef value) { return value == nullptr || CFGetTypeID(value) == CFDictionaryGetTypeID(); }

void CheckSections(PMPrintSession session) {
  CFStringRef key = CFSTR("V380");
  // The braced list is built before the loop body runs, so all four readers have finished when the
  // first result is checked. Each result is owned here and released once.
  for (CFDictionaryRef root : {MyPListCreateRootDictionary(key), MyPListCreateRootExtensionDictionary(key),
                               MyPListCreateCustomInfoDictionary(key, CFSTR("PrinterInfo")),
                               MyPListCreateExtensionDictionary(key, CFSTR("PrinterInfo"), session)}) {
    FUZZ_CHECK(IsDictionaryOrNull(root));
    if (root != nullptr) CFRelease(root);
  }
  if (CFTypeRef section = MyEntryPListCreateCustomDictionaryArgument(key, session)) CFRelease(section);
  (void)MyEntryPListIsPanelEnabledArgument(key, session);
}

void CheckPaper(PMPrintSession session) {
  // Zeroed so that count and entries are defined for the checks below even when the read gives -1.
  CustomPaperList list = {};
  const OSStatus read = CreateCustomPaperListArgument(session, &list);
  FUZZ_CHECK(read == 0 || read == -1);
  FUZZ_CHECK(list.count >= 0);
  // Entries may be null only with a count of 0; the loop below indexes them without a further
  // test.
  FUZZ_CHECK(list.count == 0 || list.entries != nullptr);
  for (SInt32 i = 0; i < list.count; ++i) {
    CFStringRef name = list.entries[i].name;
    FUZZ_CHECK(name == nullptr || CFGetTypeID(name) == CFStringGetTypeID());
  }
  // Comes after the loop because the names are borrowed from the list, and runs after a read of -1
  // too.
  ClearCustomPaperListArgument(&list);
  FUZZ_CHECK(list.count == 0 && list.entries == nullptr);
}

void CheckSleepMode(PMPrintSession session) {
  SnmpSleepModeStruct *record = CreateSnmpSleepModeStructArgument(session);
  FUZZ_CHECK(record != nullptr);
  // Checked before the count is used as the loop's bound on items.
  FUZZ_CHECK(record->count >= 0 && record->count <= kSnmpSleepModeMaxItems);
  for (SInt32 i = 0; i < record->count; ++i) {
    const SnmpSleepModeItem *item = record->items[i];
    FUZZ_CHECK(item != nullptr);
    for (CFStringRef text : {item->ValueType, item->OID, item->Value})
      FUZZ_CHECK(text == nullptr || CFGetTypeID(text) == CFStringGetTypeID());
  }
  ClearSnmpSleepModeStructArgument(record);
  (void)GetSnmpSleepModeArgument(session);
}

void CheckTextLengths(PMPrintSession session) {
  for (CFStringRef dialog : {CFSTR("Secure"), CFSTR("Finishing"), CFSTR("")}) {
    for (CFStringRef item : {CFSTR("SecureKey"), CFSTR("SecureName"), CFSTR("")}) {
      // Starting at 7 exposes a failed call that leaves its outputs alone: -50 with 7 still in
      // either one ends the run.
      SInt16 minimum = 7, maximum = 7;
      const OSStatus r = GetCustomInfoTextLength(session, dialog, item, &minimum, &maximum);
      FUZZ_CHECK(r == 0 || r == -50);
      if (r == -50) FUZZ_CHECK(minimum == 0 && maximum == 0);
    }
  }
}

void CheckTimeouts(PMPrintSession session) {
  SInt32 ms = 0, count = 0;
  // The status must be 0 whatever the lists hold; the two values themselves are not judged.
  FUZZ_CHECK(GetWakeOnLanTimeoutArgument(session, &ms, &count) == 0);
  (void)GetSleep2TimeoutArgument(session);
  (void)GetSleep2TimeoutCountArgument(session);
  (void)GetSnmpTimeoutArgument(session);
  (void)GetSnmpTimeoutCountArgument(session);
  (void)GetBonjorTimeoutArgument(session);
  (void)isWaitDialogCancelButton(session);
  for (CFStringRef function : {CFSTR("SleepMode"), CFSTR("WakeOnLan")}) {
    CFStringRef value = CopyModelFunctionArgument(session, function, CFSTR("TESSARO veltra V380"));
    FUZZ_CHECK(value == nullptr || CFGetTypeID(value) == CFStringGetTypeID());
    if (value != nullptr) CFRelease(value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  PMPrintSession session = Session();
  // Must precede the checks, which read these files through the session. Both get the same bytes,
  // and an input of size 0 leaves two empty files.
  fuzzsupport::Machine::Get().Replace({"Plist/" kPDECustomizeFileName, "Plist/" kPDECustomizeEXTFileName}, data, size);
  CheckSections(session);
  CheckPaper(session);
  CheckSleepMode(session);
  CheckTextLengths(session);
  CheckTimeouts(session);
  return 0;
}
