// The print dialog: one queue's session and dialog window, one panel bundle
// loaded through its factory and driven through the dialog-extension steps.
#include "pde_host.h"
#include "cf_ref.h"

#include <cups/cups.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace pdehost {

namespace {

// Builds a headless print dialog around a print session, loads a CFPlugIn panel into it and calls
// the panel's function table step by step. Create makes the session, the log and the window;
// LoadPanel obtains the interface, Prologue the context that the later steps pass back, and Run
// strings the steps together in a chosen order. Steps called out of turn are refused with
// kPDEHostBadState before the panel is reached. Step outcomes go through Step into one log array
// shared with the session, so the array must outlive the panel. The ticket and CUPS readers take
// their data from the session, not from the panel.
CFStringRef NewString(const std::string &utf8) {
  return CFStringCreateWithCString(kCFAllocatorDefault, utf8.c_str(), kCFStringEncodingUTF8);
}

// The function name "CFPlugInFactories" gives for the factory ("" when none).
std::string FactoryFunctionName(CFBundleRef bundle, CFUUIDRef factory) {
  CFTypeRef factories = CFBundleGetValueForInfoDictionaryKey(bundle, kCFPlugInFactoriesKey);
  // A property list can hold any type under this key, so the type is checked before the cast; a
  // missing or odd entry counts as no name.
  if (!factories || CFGetTypeID(factories) != CFDictionaryGetTypeID()) return "";
  CFDictionaryRef dict = static_cast<CFDictionaryRef>(factories);
  CFIndex n = CFDictionaryGetCount(dict);
  std::vector<const void *> keys(n), values(n);
  CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
  for (CFIndex i = 0; i < n; ++i) {
    if (!keys[i] || CFGetTypeID(keys[i]) != CFStringGetTypeID()) continue;
    // The keys are UUIDs in text form. Parsing them and comparing UUID objects makes the match
    // independent of letter case, which comparing strings would not.
    CFUUIDRef id = CFUUIDCreateFromString(kCFAllocatorDefault, static_cast<CFStringRef>(keys[i]));
    bool same = id && CFEqual(id, factory);
    if (id) CFRelease(id);
    if (same) return tessaro::ToUTF8(values[i]);
  }
  return "";
}

}  // namespace

// Takes the bytes from the highest down, whatever the machine's byte order: 0x54534678 gives 0x54,
// 0x53, 0x46, 0x78, which is "TSFx".
std::string FourCharText(OSType code) {
  if (!code) return "";
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) text += static_cast<char>((code >> shift) & 0xFF);
  return text;
}

// On any failure *out stays empty, because it is reset first and filled only after the whole
// window is built.
OSStatus PrintDialog::Create(const Queue &queue, std::unique_ptr<PrintDialog> *out) {
  if (!out) return kPDEHostBadState;
  out->reset();
  CFStringRef name = NewString(queue.name);
  // An empty path or URI is passed as a null reference, not as an empty string, to say that the
  // queue has none.
  CFStringRef ppd = queue.ppdPath.empty() ? nullptr : NewString(queue.ppdPath);
  CFStringRef uri = queue.deviceURI.empty() ? nullptr : NewString(queue.deviceURI);
  PMPrintSession session = nullptr;
  OSStatus status = PMSessionCreateForQueue(name, ppd, uri, &session);
  // CFRelease crashes on null, and both the optional strings and a failed conversion can leave
  // null here.
  if (name) CFRelease(name);
  if (ppd) CFRelease(ppd);
  if (uri) CFRelease(uri);
  if (status != 0) return status;

  // From here the dialog object owns the session, so each early return below runs the destructor,
  // which gives back whatever has been made so far. The constructor is private, hence the plain
  // new.
  std::unique_ptr<PrintDialog> dialog(new PrintDialog);
  dialog->session_ = session;
  dialog->log_ = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
  // The session gets the same array that Record appends to, not a copy made here, which is how a
  // panel's own lines can fall between the dialog's.
  if (dialog->log_) PMSessionSetDataInSession(session, kPDEHostCallLogKey, dialog->log_);

  // The dialog window: the extension's pane, and Print and Cancel below it.
  const Rect bounds = {60, 200, 560, 760};
  status = CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute, &bounds,
                           &dialog->window_);
  if (status != 0) return status;
  const Rect paneBounds = {20, 37, 430, 523};  // 486 x 410, the most a panel may ask
  status = CreateUserPaneControl(dialog->window_, &paneBounds, 0, &dialog->pane_);
  if (status != 0) return status;
  const ControlID paneID = {TESSARO_FOURCC('p', 'd', 'l', 'g'), 3};
  SetControlID(dialog->pane_, &paneID);
  const Rect printBounds = {450, 440, 470, 540};
  const Rect cancelBounds = {450, 330, 470, 430};
  CreatePushButtonControl(dialog->window_, &printBounds, CFSTR("Print"), &dialog->print_);
  CreatePushButtonControl(dialog->window_, &cancelBounds, CFSTR("Cancel"), &dialog->cancel_);
  // The two creation calls' statuses are not looked at; a control still null is what shows that
  // one failed.
  if (!dialog->print_ || !dialog->cancel_) return kPDEHostBadState;
  const ControlID printID = {TESSARO_FOURCC('p', 'd', 'l', 'g'), 1};
  const ControlID cancelID = {TESSARO_FOURCC('p', 'd', 'l', 'g'), 2};
  SetControlID(dialog->print_, &printID);
  SetControlID(dialog->cancel_, &cancelID);
  SetControlCommandID(dialog->print_, kHICommandOK);
  SetControlCommandID(dialog->cancel_, kHICommandCancel);
  SetWindowDefaultButton(dialog->window_, dialog->print_);
  SetWindowCancelButton(dialog->window_, dialog->cancel_);
  ShowWindow(dialog->window_);
  *out = std::move(dialog);
  return 0;
}

// The order matters: the panel is terminated while its code, pane and session still exist, then
// unloaded, and only then do the window and session go. The log goes last because Terminate still
// records into it, and it is taken out of the session before the session is released.
PrintDialog::~PrintDialog() {
  if (context_ || prologueDone_) Terminate();
  Unload();
  if (window_) DisposeWindow(window_);
  if (session_) {
    PMSessionSetDataInSession(session_, kPDEHostCallLogKey, nullptr);
    PMRelease(session_);
  }
  if (log_) CFRelease(log_);
}

void PrintDialog::Record(const std::string &line) {
  if (!log_) return;
  // The array's callbacks retain the string, so the local reference is released right after the
  // append.
  CFStringRef s = NewString(line);
  if (s) {
    CFArrayAppendValue(log_, s);
    CFRelease(s);
  }
}

// Logs a line such as "Open -> 0" and hands the status back unchanged, so a step can record and
// return in one expression.
OSStatus PrintDialog::Step(const char *name, OSStatus status) {
  Record(std::string(name) + " -> " + std::to_string(status));
  return status;
}

// Releases in the reverse order of loading: the interface, the instance, then the plug-in that
// holds their code. Each pointer is cleared, so a second call does nothing, and a new LoadPanel is
// accepted afterwards.
void PrintDialog::Unload() {
  if (interface_) {
    // Release takes the address of a pointer, so it gets a local copy and not the member.
    PMPlugInHeaderInterface *header = reinterpret_cast<PMPlugInHeaderInterface *>(interface_);
    interface_->vtable->plugInHeader.Release(&header);
    interface_ = nullptr;
  }
  if (unknown_) {
    (*unknown_)->Release(unknown_);
    unknown_ = nullptr;
  }
  if (plugIn_) {
    CFRelease(plugIn_);
    plugIn_ = nullptr;
  }
}

OSStatus PrintDialog::LoadPanel(const std::string &bundlePath) {
  if (plugIn_ || interface_) return Step("LoadPanel", kPDEHostBadState);
  CFURLRef url = CFURLCreateFromFileSystemRepresentation(
      kCFAllocatorDefault, reinterpret_cast<const UInt8 *>(bundlePath.c_str()),
      static_cast<CFIndex>(bundlePath.size()), true);
  CFPlugInRef plugIn = url ? CFPlugInCreate(kCFAllocatorDefault, url) : nullptr;
  if (url) CFRelease(url);
  // CFBundle can make an object for a plain folder without an Info.plist, so a non-null plug-in
  // proves little; an empty info dictionary is treated as no bundle too.
  if (!plugIn || !CFBundleGetInfoDictionary(CFPlugInGetBundle(plugIn)) ||
      CFDictionaryGetCount(CFBundleGetInfoDictionary(CFPlugInGetBundle(plugIn))) == 0) {
    if (plugIn) CFRelease(plugIn);
    return Step("LoadPanel", kPDEHostNoBundle);
  }

  CFUUIDRef type = CFUUIDCreateFromString(kCFAllocatorDefault, CFSTR(kPMPDEPlugInTypeIDStr));
  CFArrayRef factories = CFPlugInFindFactoriesForPlugInTypeInPlugIn(type, plugIn);
  // The factory is borrowed from the array, which therefore has to stay alive until the last use
  // of the factory, in the failure diagnosis below.
  CFUUIDRef factory = (factories && CFArrayGetCount(factories) > 0)
                          ? static_cast<CFUUIDRef>(CFArrayGetValueAtIndex(factories, 0))
                          : nullptr;
  OSStatus status = 0;
  void *instance = factory ? CFPlugInInstanceCreate(kCFAllocatorDefault, factory, type) : nullptr;
  if (!factory) {
    status = kPDEHostNoFactory;
  } else if (!instance) {
    // Tell the person why: no executable, no factory function, or a factory
    // that refused.
    CFBundleRef bundle = CFPlugInGetBundle(plugIn);
    if (!CFBundleLoadExecutable(bundle)) {
      status = kPDEHostNoExecutable;
    } else {
      std::string name = FactoryFunctionName(bundle, factory);
      // A factory missing from the table gives an empty name, which is looked up like any other.
      // If the function is found, the code was reachable and the factory itself returned nothing,
      // so the status is kPDEHostNoFactory.
      CFStringRef fn = NewString(name);
      bool exported = fn && CFBundleGetFunctionPointerForName(bundle, fn);
      if (fn) CFRelease(fn);
      status = exported ? kPDEHostNoFactory : kPDEHostNoFactorySymbol;
    }
  }
  if (factories) CFRelease(factories);
  if (status != 0) {
    CFRelease(type);
    CFRelease(plugIn);
    return Step("LoadPanel", status);
  }
  // The members own the plug-in and the instance from here on, so later failures clean up through
  // Unload and not by single releases.
  plugIn_ = plugIn;
  unknown_ = static_cast<IUnknownVTbl **>(instance);
  Step("LoadPanel", 0);

  CFUUIDRef interfaceID = CFUUIDCreateFromString(kCFAllocatorDefault, CFSTR(kPMPDEInterfaceIDStr));
  LPVOID object = nullptr;
  HRESULT result = (*unknown_)->QueryInterface(unknown_, CFUUIDGetUUIDBytes(interfaceID), &object);
  CFRelease(interfaceID);
  CFRelease(type);
  Step("QueryInterface", result);
  // The caller gets kPDEHostNoFactory whatever the panel answered; the panel's own result is found
  // only in the log line above.
  if (result != S_OK || !object) {
    Unload();
    return kPDEHostNoFactory;
  }
  interface_ = static_cast<PlugInIntf *>(object);

  // The dialog holds the interface object for the dialog's life; a Retain
  // and Release pair shows the count works before anything else is asked.
  PMPlugInHeaderInterface *header = reinterpret_cast<PMPlugInHeaderInterface *>(interface_);
  const PMPlugInHeader &calls = interface_->vtable->plugInHeader;
  Step("Retain", calls.Retain(header));
  // Release may change the pointer it is given, so it works on a second variable and header stays
  // usable for GetAPIVersion.
  PMPlugInHeaderInterface *extra = header;
  Step("Release", calls.Release(&extra));
  PMPlugInAPIVersion version = {};
  status = Step("GetAPIVersion", calls.GetAPIVersion(header, &version));
  Record("API version " + std::to_string(version.buildVersionMajor) + "." +
         std::to_string(version.buildVersionMinor) + " base " +
         std::to_string(version.baseVersionMajor) + "." + std::to_string(version.baseVersionMinor));
  // Only the major base version has to match; a different minor version or build version is
  // accepted and just logged.
  if (status != 0 || version.baseVersionMajor != kPMPDEAPIVersionMajor) {
    Unload();
    // Both values are locals, so they are still valid after Unload; calls is not, since it refers
    // into the panel's function table.
    return status != 0 ? status : kPDEHostNoFactory;
  }
  return 0;
}

OSStatus PrintDialog::Prologue() {
  if (!interface_ || prologueDone_) return Step("Prologue", kPDEHostBadState);
  CFStringRef kind = nullptr;
  // The panel fills all of these. The title is kept as the panel's live string, so later changes
  // to it show in title(), while the kind is copied to UTF-8 once.
  OSStatus status = interface_->vtable->Prologue(&context_, &creator_, &kind, &title_, &maxWidth_,
                                                 &maxHeight_);
  if (status == 0) {
    prologueDone_ = true;
    kind_ = tessaro::ToUTF8(kind);
  } else {
    // A refused panel may have written to these before failing. Clearing them keeps the destructor
    // and title() from using them.
    context_ = nullptr;
    title_ = nullptr;
  }
  return Step("Prologue", status);
}

OSStatus PrintDialog::Initialize() {
  if (!prologueDone_) return Step("Initialize", kPDEHostBadState);
  PMPDEFlags flags = 0;
  // The dialog passes itself as the panel's opaque reference, so the object must stay at the same
  // address while the panel is in use.
  OSStatus status = interface_->vtable->Initialize(
      context_, &flags, reinterpret_cast<PMPDERef>(this), pane_, session_);
  return Step("Initialize", status);
}

OSStatus PrintDialog::Sync(bool reinitialize) {
  if (!prologueDone_) return Step(reinitialize ? "Sync true" : "Sync false", kPDEHostBadState);
  // As Run uses it, true makes the panel take its settings from the ticket and false makes it
  // write them there.
  OSStatus status = interface_->vtable->Sync(context_, session_, reinitialize);
  return Step(reinitialize ? "Sync true" : "Sync false", status);
}

OSStatus PrintDialog::Open() {
  if (!prologueDone_) return Step("Open", kPDEHostBadState);
  return Step("Open", interface_->vtable->Open(context_));
}

OSStatus PrintDialog::GetSummaryText(std::vector<std::pair<std::string, std::string>> *summary) {
  if (!prologueDone_) return Step("GetSummaryText", kPDEHostBadState);
  CFArrayRef titles = nullptr, values = nullptr;
  OSStatus status = interface_->vtable->GetSummaryText(context_, &titles, &values);
  // Cleared before the status is looked at, so a failed call leaves an empty summary and not the
  // previous one.
  summary_.clear();
  if (status == 0 && titles && values) {
    // Arrays of unequal length are cut to the shorter: three titles and two values give two pairs.
    CFIndex n = std::min(CFArrayGetCount(titles), CFArrayGetCount(values));
    for (CFIndex i = 0; i < n; ++i)
      summary_.emplace_back(tessaro::ToUTF8(CFArrayGetValueAtIndex(titles, i)),
                            tessaro::ToUTF8(CFArrayGetValueAtIndex(values, i)));
  }
  // The arrays are the dialog's now.
  if (titles) CFRelease(titles);
  if (values) CFRelease(values);
  if (summary) *summary = summary_;
  return Step("GetSummaryText", status);
}

OSStatus PrintDialog::Close() {
  if (!prologueDone_) return Step("Close", kPDEHostBadState);
  return Step("Close", interface_->vtable->Close(context_));
}

OSStatus PrintDialog::Terminate(OSStatus dialogStatus) {
  // The dialog's status becomes part of the logged name: userCanceledErr, which is -128, gives
  // "Terminate -128 -> 0" when the panel answers 0.
  std::string name = dialogStatus ? "Terminate " + std::to_string(dialogStatus) : "Terminate";
  if (!prologueDone_) return Step(name.c_str(), kPDEHostBadState);
  // The title is the panel's string and may be gone after the call, so its text is copied first.
  lastTitle_ = tessaro::ToUTF8(title_);
  OSStatus status = interface_->vtable->Terminate(context_, dialogStatus);
  // The context is dropped even when the panel reports an error, so the destructor does not
  // terminate it a second time.
  context_ = nullptr;
  title_ = nullptr;
  prologueDone_ = false;
  return Step(name.c_str(), status);
}

// Matches the whole name, case included; *out is left untouched when nothing matches.
bool OrderFromName(const std::string &name, Order *out) {
  static const std::pair<const char *, Order> kOrders[] = {{"standard", Order::kStandard},
                                                           {"reopen", Order::kReopen},
                                                           {"summary-first", Order::kSummaryFirst},
                                                           {"preset-sync", Order::kPresetSync},
                                                           {"cancel", Order::kCancel}};
  for (const auto &[text, order] : kOrders)
    if (name == text) {
      *out = order;
      return true;
    }
  return false;
}

OSStatus PrintDialog::ApplyPreset() {
  CFTypeRef number = nullptr;
  SInt32 handle = 0;
  CFMutableDictionaryRef dict = nullptr;
  // The session stores the ticket as a CFNumber holding a 32-bit handle. The tests run in this
  // order because each relies on the one before: present, a number, readable, then a ticket with a
  // PPD dictionary.
  if (PMSessionGetDataFromSession(session_, kPMPrintSettingsTicketKey, &number) != 0 || !number ||
      CFGetTypeID(number) != CFNumberGetTypeID() ||
      !CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt32Type, &handle) ||
      PMTicketGetPPDDict(PMTicketFromHandle(handle), &dict) != 0 || !dict)
    return Step("Preset", kPDEHostBadState);
  for (const auto &[key, value] : preset_) {
    CFStringRef k = NewString(key), v = NewString(value);
    // Setting replaces an existing choice for the keyword, so when the preset lists one twice the
    // later entry wins.
    if (k && v) CFDictionarySetValue(dict, k, v);
    if (k) CFRelease(k);
    if (v) CFRelease(v);
    Record("Preset " + key + "=" + value);
  }
  return 0;
}

OSStatus PrintDialog::Snapshot(const std::string &path) const {
  OSStatus status = TessaroWriteWindowPNG(window_, path.c_str());
  if (status != 0)
    std::fprintf(stderr, "pdehost: cannot write the snapshot \"%s\": status %d\n", path.c_str(),
                 static_cast<int>(status));
  return status;
}

OSStatus PrintDialog::Run(const std::function<void(PrintDialog &)> &user, Order order) {
  OSStatus status = Prologue();
  if (status != 0) return status;
  status = Initialize();
  // Prologue has already made a context, so it is given back through Terminate, but the caller
  // receives the status of Initialize.
  if (status != 0) {
    Terminate();
    return status;
  }
  OSStatus first = 0;
  // Later steps still run after a failure, so the panel is closed and terminated in any case. If
  // Open gives -50 and Sync then gives -1, the result is -50.
  auto keep = [&first](OSStatus s) {
    if (first == 0) first = s;
  };
  if (order == Order::kSummaryFirst) keep(GetSummaryText(nullptr));
  keep(Open());
  if (user) user(*this);
  switch (order) {
    case Order::kReopen:
      keep(Close());
      keep(Open());
      break;
    case Order::kPresetSync:
      // The preset has to be in the ticket before Sync(true) reads it; the common ending then
      // writes the panel's state back with Sync(false).
      keep(ApplyPreset());
      keep(Sync(true));
      break;
    default:
      break;
  }
  // Leaves before the summary and Sync(false), so the person's choices are not written to the
  // ticket.
  if (order == Order::kCancel) {
    keep(Close());
    keep(Terminate(userCanceledErr));
    return first;
  }
  keep(GetSummaryText(nullptr));
  keep(Sync(false));
  keep(Close());
  keep(Terminate());
  return first;
}

// title_ is null before Prologue and after Terminate; the fallback is then empty or the text saved
// by Terminate.
std::string PrintDialog::title() const { return title_ ? tessaro::ToUTF8(title_) : lastTitle_; }

std::vector<std::string> PrintDialog::CallLog() const {
  std::vector<std::string> lines;
  if (!log_) return lines;
  for (CFIndex i = 0; i < CFArrayGetCount(log_); ++i)
    lines.push_back(tessaro::ToUTF8(CFArrayGetValueAtIndex(log_, i)));
  return lines;
}

std::vector<std::string> PrintDialog::TicketEntries() const {
  std::vector<std::string> lines;
  CFTypeRef number = nullptr;
  SInt32 handle = 0;
  // Uses the same lookup as ApplyPreset, but a missing ticket gives an empty list and nothing is
  // logged, as this is a const query.
  if (PMSessionGetDataFromSession(session_, kPMPrintSettingsTicketKey, &number) != 0 || !number ||
      CFGetTypeID(number) != CFNumberGetTypeID() ||
      !CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt32Type, &handle))
    return lines;
  CFMutableDictionaryRef dict = nullptr;
  if (PMTicketGetPPDDict(PMTicketFromHandle(handle), &dict) != 0 || !dict) return lines;
  CFIndex n = CFDictionaryGetCount(dict);
  std::vector<const void *> keys(n), values(n);
  CFDictionaryGetKeysAndValues(dict, keys.data(), values.data());
  for (CFIndex i = 0; i < n; ++i) {
    std::string value;
    if (values[i] && CFGetTypeID(values[i]) == CFStringGetTypeID()) {
      value = tessaro::ToUTF8(values[i]);
    } else if (values[i]) {
      // CFCopyDescription returns a string the caller owns, unlike the borrowed values in the
      // dictionary.
      CFStringRef d = CFCopyDescription(values[i]);
      value = tessaro::ToUTF8(d);
      if (d) CFRelease(d);
    }
    lines.push_back(tessaro::ToUTF8(keys[i]) + "=" + value);
  }
  // CFDictionary promises no order, so sorting keeps the output the same from run to run.
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<std::pair<std::string, std::string>> PrintDialog::CupsOptions() const {
  std::vector<std::pair<std::string, std::string>> out;
  cups_option_t *options = nullptr;
  int n = PMSessionCopyCupsOptions(session_, &options);
  // Names and values are copied into strings because the CUPS array is freed just below.
  for (int i = 0; i < n; ++i) out.emplace_back(options[i].name, options[i].value);
  cupsFreeOptions(n, options);
  return out;
}

std::string PrintDialog::CupsOptionText() const {
  cups_option_t *options = nullptr;
  int n = PMSessionCopyCupsOptions(session_, &options);
  // The text is a malloc block of its own, separate from the options, so it needs free as well as
  // cupsFreeOptions; null becomes an empty string.
  char *text = PMCupsOptionsCopyArgumentText(n, options);
  std::string result = text ? text : "";
  std::free(text);
  cupsFreeOptions(n, options);
  return result;
}

}  // namespace pdehost
