// Recording stand-ins for the Finishing panel's main panes and sub-dialogs,
// built with the plug-in into a test copy of the bundle. Every call is
// appended to the print dialog's call log ("PDEHostCallLog") as
// "pane <type> <call>" or "dialog <window> <call>".
#include <stdlib.h>

#include <string>

#include "finishing_plugin.h"

namespace {

// Each CreateData allocates a Probe and hands it to the host through the out pointer, and the
// later callbacks get that pointer back, append one line to the session's log array and return.
// DeleteData logs and then frees the Probe, so it has to be the last call for it. The template
// number only picks the name written in front of each call. The exported query functions at the
// end return the addresses of static tables, one table per number.
struct Probe {
  std::string name;
  // Null when the session holds no array under the log key; the probe then works as usual but
  // records nothing.
  CFMutableArrayRef log;  // retained
  PMPrintSession session;
};

Probe *MakeProbe(const std::string &name, PMPrintSession session) {
  CFTypeRef log = nullptr;
  PMSessionGetDataFromSession(session, CFSTR("PDEHostCallLog"), &log);
  auto *p = new Probe{name, nullptr, session};
  // The retain keeps the array alive until FreeProbe. The type test accepts any CFArray and cannot
  // tell whether it is mutable, so the session must hold a mutable one, because Log appends to it.
  if (log && CFGetTypeID(log) == CFArrayGetTypeID())
    p->log = static_cast<CFMutableArrayRef>(const_cast<void *>(CFRetain(log)));
  return p;
}

// Joins name and call with one space: pane 1M with "OnUpdate 2" logs "pane 1M OnUpdate 2".
void Log(Probe *p, const std::string &call) {
  if (!p || !p->log) return;
  std::string line = p->name + " " + call;
  CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, line.c_str(), kCFStringEncodingUTF8);
  // The array needs retaining callbacks, such as kCFTypeArrayCallBacks, because the local
  // reference is dropped right after the append.
  CFArrayAppendValue(p->log, s);
  CFRelease(s);
}

void FreeProbe(Probe *p) {
  if (p->log) CFRelease(p->log);
  delete p;
}

Probe *P(void *data) { return static_cast<Probe *>(data); }

// ---- Panes --------------------------------------------------------------------------
template <int N>
struct Pane {
  // Every number other than 1 and 2 gives "pane 1P"; Pane<3> relies on that.
  static const char *Name() { return N == 1 ? "pane 1M" : N == 2 ? "pane 2M" : "pane 1P"; }
  static OSStatus CreateData(void **data, PMPrintSession session) {
    // Session data "ProbePaneFail" makes CreateData fail with -50.
    CFTypeRef fail = nullptr;
    // The key's presence is enough, whatever its value. A failed call logs nothing and leaves
    // *data as it was, since no Probe exists yet.
    if (PMSessionGetDataFromSession(session, CFSTR("ProbePaneFail"), &fail) == 0 && fail) return -50;
    Probe *p = MakeProbe(Name(), session);
    Log(p, "CreateData");
    *data = p;
    return 0;
  }
  static void DeleteData(void *data) {
    // Logged first, because Log reads the name that FreeProbe deletes.
    Log(P(data), "DeleteData");
    FreeProbe(P(data));
  }
  static OSStatus OnEmbed(void *data, ControlRef, ControlRef) {
    Log(P(data), "OnEmbed");
    return 0;
  }
  static OSStatus OnOpen(void *data, void *) {
    Log(P(data), "OnOpen");
    return 0;
  }
  static OSStatus OnClose(void *data) {
    Log(P(data), "OnClose");
    return 0;
  }
  static OSStatus OnUpdate(void *data, SInt32 reason) {
    Log(P(data), "OnUpdate " + std::to_string(reason));
    return 0;
  }
  static void OnReset(void *data) { Log(P(data), "OnReset"); }
  static OSStatus SaveData(void *data, CFMutableDictionaryRef dict, SInt32 kind) {
    Log(P(data), "SaveData " + std::to_string(kind));
    // Kind 1 also leaves a mark in the dictionary, which must not be null then; other kinds are
    // just logged.
    if (kind == 1) CFDictionarySetValue(dict, CFSTR("ProbePane"), CFSTR("Saved"));
    return 0;
  }
  static OSStatus LoadData(void *data, CFMutableDictionaryRef, SInt32 kind) {
    Log(P(data), "LoadData " + std::to_string(kind));
    return 0;
  }
  // The title is created here and not released, so the caller takes over the reference.
  static OSStatus GetTitle(void *data, CFStringRef *title) {
    Log(P(data), "GetTitle");
    *title = CFStringCreateWithCString(kCFAllocatorDefault, (std::string("Finishing ") + Name()).c_str(),
                                       kCFStringEncodingUTF8);
    return 0;
  }
  static OSStatus GetSummary(void *data, CFMutableArrayRef titles, CFMutableArrayRef values) {
    Log(P(data), "GetSummary");
    // One entry goes into each array, so titles and values keep matching indexes.
    CFArrayAppendValue(titles, CFSTR("Main pane"));
    CFStringRef v = CFStringCreateWithCString(kCFAllocatorDefault, Name(), kCFStringEncodingUTF8);
    CFArrayAppendValue(values, v);
    CFRelease(v);
    return 0;
  }
  static const PanelCallbackTable table;
};

// The entries are positional and must follow the field order of PanelCallbackTable; a nullptr
// marks a callback that the panes do not supply.
template <int N>
const PanelCallbackTable Pane<N>::table = {
    CreateData, DeleteData, OnEmbed,  OnOpen,   OnClose,  OnUpdate,   nullptr,
    OnReset,    nullptr,    SaveData, LoadData, GetTitle, GetSummary, nullptr,
};

// ---- Sub-dialogs ----------------------------------------------------------------------
template <int N>
struct Dialog {
  static const char *Name() {
    // Numbers 4 to 8 have their own case, and 9 takes the default.
    switch (N) {
      case 4: return "dialog ImageShift1M";
      case 5: return "dialog ImageShift2M";
      case 6: return "dialog ImageShift3M";
      case 7: return "dialog Chapter1M";
      case 8: return "dialog DivideOutput1M";
      default: return "dialog PrintPosition";
    }
  }
  static OSStatus CreateData(void **data, PMPrintSession session) {
    Probe *p = MakeProbe(Name(), session);
    Log(p, "CreateData");
    *data = p;
    return 0;
  }
  static OSStatus DeleteData(void *data) {
    Log(P(data), "DeleteData");
    FreeProbe(P(data));
    return 0;
  }
  static OSStatus SaveData(void *data, WindowRef, CFMutableDictionaryRef, SInt32 kind) {
    Log(P(data), "SaveData " + std::to_string(kind));
    return 0;
  }
  static OSStatus LoadData(void *data, WindowRef, CFMutableDictionaryRef, SInt32 kind) {
    Log(P(data), "LoadData " + std::to_string(kind));
    return 0;
  }
  static const DialogCallbackTable table;
};

// Positional like the pane table, but for DialogCallbackTable, where SaveData and LoadData are the
// ninth and tenth entries.
template <int N>
const DialogCallbackTable Dialog<N>::table = {
    CreateData, DeleteData, nullptr,  nullptr,  nullptr, nullptr, nullptr,
    nullptr,    SaveData,   LoadData, nullptr,  nullptr, nullptr, nullptr,
};

}  // namespace

extern "C" {
// C linkage keeps these names unmangled, so they must match the declarations the plug-in links
// against. Numbers 1 to 3 select panes and 4 to 9 dialogs.
const PanelCallbackTable *FinishingMain1MQueryInterface(void) { return &Pane<1>::table; }
const PanelCallbackTable *FinishingMain2MQueryInterface(void) { return &Pane<2>::table; }
const PanelCallbackTable *FinishingMain1PQueryInterface(void) { return &Pane<3>::table; }
const DialogCallbackTable *ImageShift1MDlgQueryInterface(void) { return &Dialog<4>::table; }
const DialogCallbackTable *ImageShift2MDlgQueryInterface(void) { return &Dialog<5>::table; }
const DialogCallbackTable *ImageShift3MDlgQueryInterface(void) { return &Dialog<6>::table; }
const DialogCallbackTable *Chapter1MDlgQueryInterface(void) { return &Dialog<7>::table; }
const DialogCallbackTable *DivideOutput1MDlgQueryInterface(void) { return &Dialog<8>::table; }
const DialogCallbackTable *PrintPosition1MDlgQueryInterface(void) { return &Dialog<9>::table; }
}
