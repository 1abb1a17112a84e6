// Tickets, the PPD dictionary and the queue's PPD.
#include "ticket_access.h"

#include "model_dictionary.h"
#include "store_context.h"
#include "store_internal.h"
#include "util.h"

#include <cups/ppd.h>
#include <pwd.h>
#include <unistd.h>

#include <cstring>
#include <vector>

using storeimpl::CFStringFromUTF8;

extern "C" {

// Finds the tickets and the PPD that a print session carries, and reads or changes the settings in
// them. GetTicket turns a session item into a live ticket, and the ticket readers go through it;
// GetPPDDict and PaperInfo then step down to the PPD dictionary and the paper info.
// GetPPDReference reaches the PPD through a separate session item, so either can be there without
// the other. A choice lives both in the PPD dictionary and in the PPD's marks, and
// PDECustomSetJobTicketPPDDict writes the dictionary first and the mark second.
const PmDefaultRow stPmDefault[] = {
    {"com.apple.print.PrintSettings.PMLayoutRows", 1},
    {"com.apple.print.PrintSettings.PMLayoutColumns", 1},
    {"", -1},
};

// The session item is a CFNumber holding a handle, not the ticket itself, so the lookup takes two
// steps. A null out is allowed and leaves just the status as a test for the ticket.
OSStatus GetTicket(PMPrintSession session, CFStringRef ticketName, PMTicketRef *out) {
  if (out != nullptr) *out = nullptr;
  CFTypeRef data = nullptr;
  // The session's own error status is dropped here: a failed read, an absent item and an item of
  // another type all become kPMNoTicket. The type test must come before the cast below.
  if (PMSessionGetDataFromSession(session, ticketName, &data) != 0 || data == nullptr ||
      CFGetTypeID(data) != CFNumberGetTypeID())
    return kPMNoTicket;
  auto number = static_cast<CFNumberRef>(data);
  SInt32 handle = 0;
  // A float such as 3.0 converts without loss and would pass as handle 3, hence the separate test.
  // For an integer too large for SInt32, CFNumberGetValue returns false.
  if (CFNumberIsFloatType(number) || !CFNumberGetValue(number, kCFNumberSInt32Type, &handle))
    return kPMNoTicket;
  PMTicketRef ticket = PMTicketFromHandle(handle);
  if (ticket == nullptr) return kPMNoTicket;
  if (out != nullptr) *out = ticket;
  return 0;
}

// Folds every failure into null. Callers that must report GetTicket's status, such as
// PDECustomGetJobTicketPPDDictRoot, fetch the ticket themselves instead.
CFMutableDictionaryRef GetPPDDict(PMPrintSession session) {
  PMTicketRef ticket = nullptr;
  if (GetTicket(session, kPDEPrintSettingsTicketName, &ticket) != 0) return nullptr;
  CFMutableDictionaryRef dict = nullptr;
  if (PMTicketGetPPDDict(ticket, &dict) != 0) return nullptr;
  return dict;
}

OSStatus GetPPDReference(PMPrintSession session, ppd_file_t **out) {
  if (out != nullptr) *out = nullptr;
  CFTypeRef data = nullptr;
  OSStatus status = PMSessionGetDataFromSession(session, kPMPPDReferenceKey, &data);
  if (status != 0) return status;
  // The data holds the bytes of a pointer, not the PPD's contents. Its length must equal the
  // pointer size, 8 bytes in a 64-bit process, or the copy below would read too much or too
  // little.
  if (data == nullptr || CFGetTypeID(data) != CFDataGetTypeID() ||
      CFDataGetLength(static_cast<CFDataRef>(data)) != static_cast<CFIndex>(sizeof(ppd_file_t *)))
    return kPMWrongValueType;
  ppd_file_t *ppd = nullptr;
  // Copied bytewise because CFData gives no promise that its bytes are aligned for a pointer.
  std::memcpy(&ppd, CFDataGetBytePtr(static_cast<CFDataRef>(data)), sizeof ppd);
  if (out != nullptr) *out = ppd;
  return 0;
}

void FreePPDReference(void) {}
void DeletePPDReferenceInSession(PMPrintSession) {}

OSStatus GetCFStringEncodingFromPPD(ppd_file_t *ppd, CFStringEncoding *out) {
  if (out == nullptr) return kPMParamErr;
  *out = kCFStringEncodingMacRoman;
  // Without a PPD or an encoding name the Mac Roman preset stands and the result is still success,
  // so the status does not tell a match from the fallback.
  if (ppd == nullptr || ppd->lang_encoding == nullptr) return 0;
  const char *e = ppd->lang_encoding;
  // The names are compared exactly, including case: "utf-8" matches no branch and leaves Mac
  // Roman.
  if (std::strcmp(e, "ISOLatin1") == 0)
    *out = kCFStringEncodingISOLatin1;
  else if (std::strcmp(e, "WindowsANSI") == 0)
    *out = kCFStringEncodingWindowsLatin1;
  else if (std::strcmp(e, "JIS83-RKSJ") == 0)
    *out = kCFStringEncodingMacJapanese;
  else if (std::strcmp(e, "UTF-8") == 0 || std::strcmp(e, "UTF8") == 0)
    *out = kCFStringEncodingUTF8;
  return 0;
}

CFStringRef CreateNickNameCFStringFromPPDArgument(PMPrintSession session) {
  ppd_file_t *ppd = nullptr;
  // The status can be ignored because GetPPDReference clears its output first; every failure shows
  // up as a null ppd.
  GetPPDReference(session, &ppd);
  if (ppd == nullptr || ppd->nickname == nullptr) return nullptr;
  // libcups hands PPD texts over in UTF-8 already.
  return CFStringFromUTF8(ppd->nickname);
}

CFStringRef CreateLoginName(void) {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when the system states no limit; 16384 bytes are used then.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry;
  struct passwd *result = nullptr;
  // getpwuid_r returns 0 with a null result when the user id has no entry, so both have to be
  // tested.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr ||
      result->pw_name == nullptr)
    return nullptr;
  // pw_name points into buffer, so the string has to be made before buffer goes out of scope.
  return CFStringFromUTF8(result->pw_name);
}

OSStatus PDECustomGetJobTicketPPDDict(PMPrintSession session, CFStringRef keyword, CFStringRef *value) {
  if (keyword == nullptr || value == nullptr) return -1;
  CFMutableDictionaryRef dict = GetPPDDict(session);
  if (dict == nullptr) return -1;
  CFTypeRef entry = CFDictionaryGetValue(dict, keyword);
  if (entry != nullptr) {
    // An entry of another type is a failure and does not fall through to the tray lookup, which is
    // for keywords without an entry.
    if (CFGetTypeID(entry) != CFStringGetTypeID()) return -1;
    *value = static_cast<CFStringRef>(entry);
    return 0;
  }
  // Read into a local so that a failed lookup leaves the caller's *value as it was.
  CFStringRef media = nullptr;
  if (MyTicketGetTrayMediaType(session, keyword, &media) != 0) return -1;
  *value = media;
  return 0;
}

OSStatus PDECustomGetJobTicketPPDDictRoot(PMPrintSession session, CFStringRef keyword, CFTypeRef *value) {
  if (value != nullptr) *value = nullptr;
  PMTicketRef ticket = nullptr;
  OSStatus status = GetTicket(session, kPDEPrintSettingsTicketName, &ticket);
  if (status != 0) return status;
  CFMutableDictionaryRef dict = nullptr;
  // A missing dictionary is not reported as an error: the caller gets GetTicket's 0 together with
  // a null *value, the same answer as for an absent keyword.
  if (PMTicketGetPPDDict(ticket, &dict) != 0 || dict == nullptr || keyword == nullptr || value == nullptr)
    return status;
  *value = CFDictionaryGetValue(dict, keyword);
  return status;
}

OSStatus PDECustomSetJobTicketPPDDict(PMPrintSession session, CFStringRef keyword, CFStringRef choice) {
  if (session == nullptr) return -1;
  ppd_file_t *ppd = nullptr;
  GetPPDReference(session, &ppd);
  if (ppd == nullptr || keyword == nullptr || choice == nullptr) return 0;
  CFMutableDictionaryRef dict = GetPPDDict(session);
  if (dict == nullptr) return 0;
  // Stored before and regardless of the marking below, so a choice that is not ASCII still reaches
  // the dictionary although the PPD's marks stay unchanged.
  CFDictionarySetValue(dict, keyword, choice);
  char key[255];
  char value[255];
  // CFStringGetCString returns false for text that does not fit or is not ASCII. The && chain
  // stops there, so key and value are read by the PPD calls only once both are filled.
  if (CFStringGetCString(keyword, key, sizeof key, kCFStringEncodingASCII) &&
      CFStringGetCString(choice, value, sizeof value, kCFStringEncodingASCII) && !ppdIsMarked(ppd, key, value))
    ppdMarkOption(ppd, key, value);
  return 0;
}

CFDictionaryRef CreatePPDInstallableOptionDict(ppd_file_t *ppd) {
  if (ppd == nullptr) return nullptr;
  ppd_group_t *group = nullptr;
  for (int i = 0; i < ppd->num_groups; ++i) {
    if (std::strcmp(ppd->groups[i].name, "InstallableOptions") == 0) {
      group = &ppd->groups[i];
      break;
    }
  }
  // An empty group gives null just like a missing one, so callers have one case to test.
  if (group == nullptr || group->num_options <= 0) return nullptr;
  CFMutableDictionaryRef dict = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                          &kCFTypeDictionaryValueCallBacks);
  if (dict == nullptr) return nullptr;
  for (int i = 0; i < group->num_options; ++i) {
    ppd_option_t *option = &group->options[i];
    ppd_choice_t *marked = ppdFindMarkedChoice(ppd, option->keyword);
    // defchoice is an array inside the option, not a pointer, so choice is never null even when
    // nothing is marked.
    const char *choice = marked ? marked->choice : option->defchoice;
    CFStringRef key = CFStringCreateWithCString(kCFAllocatorDefault, option->keyword, kCFStringEncodingASCII);
    CFStringRef value = CFStringCreateWithCString(kCFAllocatorDefault, choice, kCFStringEncodingASCII);
    // The dictionary retains both strings, and the releases below drop the references made here.
    // An option whose keyword or choice is not ASCII is left out.
    if (key && value) CFDictionarySetValue(dict, key, value);
    if (key) CFRelease(key);
    if (value) CFRelease(value);
  }
  return dict;
}

OSStatus PDECustomSetJobTicketPPDDictInstallOption(PMPrintSession session) {
  PMTicketRef ticket = nullptr;
  OSStatus status = GetTicket(session, kPDEPrintSettingsTicketName, &ticket);
  ppd_file_t *ppd = nullptr;
  GetPPDReference(session, &ppd);
  // Built before GetTicket's status is looked at: a PPD without installable options yields 0 even
  // when the ticket is missing. Moving the status test up would change that result.
  CFDictionaryRef options = CreatePPDInstallableOptionDict(ppd);
  if (options == nullptr) return 0;  // the PPD has no installable options
  CFMutableDictionaryRef dict = nullptr;
  if (status == 0 && PMTicketGetPPDDict(ticket, &dict) == 0 && dict != nullptr) {
    CFIndex n = CFDictionaryGetCount(options);
    std::vector<const void *> keys(n), values(n);
    // Fills both arrays in matching order with borrowed references, so options has to stay alive
    // until the loop below is done.
    CFDictionaryGetKeysAndValues(options, keys.data(), values.data());
    // Overwrites entries already stored under these keywords; other entries stay.
    for (CFIndex i = 0; i < n; ++i) CFDictionarySetValue(dict, keys[i], values[i]);
  }
  CFRelease(options);
  return status;
}

CFArrayRef CreatePPDConstraintsArray(ppd_file_t *ppd) {
  if (ppd == nullptr || ppd->num_consts <= 0) return nullptr;
  CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
  if (array == nullptr) return nullptr;
  static const CFStringRef kNames[4] = {CFSTR("option1"), CFSTR("choice1"), CFSTR("option2"), CFSTR("choice2")};
  for (int i = 0; i < ppd->num_consts; ++i) {
    const ppd_const_t &c = ppd->consts[i];
    const char *texts[4] = {c.option1, c.choice1, c.option2, c.choice2};
    CFStringRef values[4] = {};
    bool ok = true;
    for (int k = 0; k < 4; ++k) {
      values[k] = CFStringCreateWithCString(kCFAllocatorDefault, texts[k], kCFStringEncodingASCII);
      // The loop goes on after a failure, so each slot holds either a string or null and the
      // release loop can treat all four alike.
      ok = ok && values[k] != nullptr;
    }
    // A constraint with a text that is not ASCII is dropped whole. An empty choice, as when a
    // constraint covers an entire option, becomes an empty string and is kept.
    if (ok) {
      CFDictionaryRef entry = CFDictionaryCreate(kCFAllocatorDefault, const_cast<const void **>(reinterpret_cast<const void *const *>(kNames)),
                                                 reinterpret_cast<const void **>(values), 4,
                                                 &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
      if (entry) {
        CFArrayAppendValue(array, entry);
        CFRelease(entry);
      }
    }
    for (CFStringRef v : values)
      if (v) CFRelease(v);
  }
  return array;
}

Boolean PPDUIOptionDefaultCheckDictionary(CFDictionaryRef keys, ppd_file_t *ppd) {
  if (ppd == nullptr) return false;
  Boolean changed = false;
  for (int g = 0; g < ppd->num_groups; ++g) {
    ppd_group_t *group = &ppd->groups[g];
    if (std::strcmp(group->name, "InstallableOptions") == 0 || std::strcmp(group->name, "General") == 0) continue;
    for (int o = 0; o < group->num_options; ++o) {
      ppd_option_t *option = &group->options[o];
      CFStringRef key = CFStringFromUTF8(option->keyword);
      // With null keys, or a keyword that cannot be turned into a string, the option counts as
      // absent and may be reset.
      bool present = key != nullptr && keys != nullptr && CFDictionaryContainsKey(keys, key);
      if (key) CFRelease(key);
      if (present) continue;
      ppd_choice_t *marked = ppdFindMarkedChoice(ppd, option->keyword);
      if (marked == nullptr || std::strcmp(marked->choice, option->defchoice) == 0) continue;
      // Changes the PPD's marks only; the ticket's dictionary is not written here. With Duplex
      // marked DuplexNoTumble, default None and no Duplex in keys, None becomes marked and the
      // result is true.
      ppdMarkOption(ppd, option->keyword, option->defchoice);
      changed = true;
    }
  }
  return changed;
}

}  // extern "C"

namespace {

// True from 0x1040 upward, that value included.
bool After104() { return GetSystemVersion() > 0x103F; }

// Edges times 72 / the page format's horizontal resolution, when it reads and
// is above 0.
void ScaleToPoints(PMPrintSession session, PMRect *rect) {
  PMTicketRef format = nullptr;
  if (GetTicket(session, kPDEPageFormatTicketName, &format) != 0) return;
  double res = 0;
  // Written as !(res > 0) so that NaN is refused along with 0 and negative values. The rectangle
  // then keeps its unscaled numbers, and the caller is not told.
  if (PMTicketGetDouble(format, kPMHorizontalResKey, &res) != 0 || !(res > 0)) return;
  // At a resolution of 300, an edge at 2550 becomes 2550 * 72 / 300 = 612 points.
  rect->top = rect->top * 72.0 / res;
  rect->left = rect->left * 72.0 / res;
  rect->bottom = rect->bottom * 72.0 / res;
  rect->right = rect->right * 72.0 / res;
}

// Without the ticket, paper is not written, so callers must test the status before using it.
OSStatus PaperInfo(PMPrintSession session, CFStringRef ticketName, PMTicketRef *paper) {
  PMTicketRef ticket = nullptr;
  OSStatus status = GetTicket(session, ticketName, &ticket);
  if (status != 0) return status;
  return PMTicketGetTicket(ticket, kPMPaperInfoTicketType, 0, paper);
}

OSStatus ReadSInt32OrBoolean(PMPrintSession session, CFStringRef ticketName, const char *itemName, SInt32 *value) {
  if (itemName == nullptr || value == nullptr) return kPMParamErr;
  PMTicketRef ticket = nullptr;
  OSStatus status = GetTicket(session, ticketName, &ticket);
  if (status != 0) return status;
  // Created after the ticket lookup so that the early returns above have nothing to release; from
  // here on there is a single exit.
  CFStringRef key = CFStringFromUTF8(itemName);
  if (key == nullptr) return kPMParamErr;
  SInt32 number = 0;
  status = PMTicketGetSInt32(ticket, key, &number);
  if (status == 0) {
    *value = number;
  } else {
    // Any failed SInt32 read leads here, not just a type mismatch. The Boolean read's status then
    // replaces the first one.
    Boolean flag = false;
    status = PMTicketGetBoolean(ticket, key, &flag);
    *value = status == 0 ? (flag ? 1 : 0) : -1;
  }
  CFRelease(key);
  return status;
}

}  // namespace

extern "C" {

Boolean IsDocumentUseFitToPage(PMPrintSession session) {
  if (!After104()) return false;
  PMTicketRef ticket = nullptr;
  if (GetTicket(session, kPDEPrintSettingsTicketName, &ticket) != 0) return false;
  SInt32 mapping = 0;
  return PMTicketGetSInt32(ticket, kPMPageToPaperMappingTypeKey, &mapping) == 0 && mapping == 2;
}

OSStatus GetDestinationPaperName(PMPrintSession session, CFStringRef *name) {
  // Tested before name, so on older systems even a null name gives 0. The 0 comes with *name
  // unwritten, and callers should set it beforehand.
  if (!After104()) return 0;
  if (name == nullptr) return kPMParamErr;
  PMTicketRef paper = nullptr;
  OSStatus status = PaperInfo(session, kPDEPrintSettingsTicketName, &paper);
  if (status != 0) return status;
  return PMTicketGetCFString(paper, kPMPaperNameKey, name);
}

OSStatus GetDestinationPaperSize(PMPrintSession session, PMRect *rect) {
  if (!After104()) return 0;
  if (rect == nullptr) return kPMParamErr;
  PMTicketRef paper = nullptr;
  OSStatus status = PaperInfo(session, kPDEPrintSettingsTicketName, &paper);
  // Takes the unadjusted rectangle, whereas GetDocumentPaperRect takes the adjusted one.
  if (status == 0) status = PMTicketGetPMRect(paper, kPMUnadjustedPaperRectKey, rect);
  // The scale comes from the page-format ticket although the rectangle came from the print
  // settings.
  if (status == 0) ScaleToPoints(session, rect);
  return status;
}

OSStatus GetDocumentPaperRect(PMPrintSession session, PMRect *rect) {
  if (rect == nullptr) return kPMParamErr;
  PMTicketRef paper = nullptr;
  OSStatus status = PaperInfo(session, kPDEPageFormatTicketName, &paper);
  if (status == 0) status = PMTicketGetPMRect(paper, kPMAdjustedPaperRectKey, rect);
  if (status == 0) ScaleToPoints(session, rect);
  return status;
}

OSStatus GetDocumentResolution(PMPrintSession session, double *resolution, Boolean horizontal) {
  if (resolution == nullptr) return kPMParamErr;
  PMTicketRef format = nullptr;
  OSStatus status = GetTicket(session, kPDEPageFormatTicketName, &format);
  if (status != 0) return status;
  double value = 0;
  // The read's own status is replaced by kPMNoTicket, and *resolution is written only on success.
  // The value is not checked for 0, so a caller that divides by it must do so, as ScaleToPoints
  // does.
  if (PMTicketGetDouble(format, horizontal ? kPMHorizontalResKey : kPMVerticalResKey, &value) != 0)
    return kPMNoTicket;
  *resolution = value;
  return 0;
}

OSStatus GetDocumentOrientation(PMPrintSession session, SInt32 *orientation) {
  if (orientation == nullptr) return kPMParamErr;
  PMTicketRef format = nullptr;
  OSStatus status = GetTicket(session, kPDEPageFormatTicketName, &format);
  if (status != 0) return status;
  return PMTicketGetSInt32(format, kPMOrientationKey, orientation);
}

OSStatus GetNupFaces(PMPrintSession session, SInt32 *faces) {
  if (faces == nullptr) return kPMParamErr;
  *faces = 1;
  PMTicketRef ticket = nullptr;
  OSStatus status = GetTicket(session, kPDEPrintSettingsTicketName, &ticket);
  if (status != 0) return status;
  Boolean nup = false;
  status = PMTicketGetBoolean(ticket, kPMLayoutNUpKey, &nup);
  // With the layout switched off, the rows and columns in the ticket are ignored and the preset of
  // 1 is returned.
  if (status != 0 || !nup) return status;
  SInt32 rows = 1, columns = 1;
  status = PMTicketGetSInt32(ticket, kPMLayoutRowsKey, &rows);
  // Missing rows count as 1, and the next read replaces their status. Rows 2 and columns 3 give 6;
  // when the columns fail, *faces is 2 and the failure is returned.
  if (status != 0) rows = 1;
  status = PMTicketGetSInt32(ticket, kPMLayoutColumnsKey, &columns);
  *faces = status == 0 ? rows * columns : rows;
  return status;
}

OSStatus GetNupLayout(PMPrintSession session, SInt32 *direction) {
  if (direction == nullptr) return kPMParamErr;
  *direction = 1;
  PMTicketRef ticket = nullptr;
  OSStatus status = GetTicket(session, kPDEPrintSettingsTicketName, &ticket);
  if (status != 0) return status;
  // Read into a local so that a failed read cannot disturb the preset of 1 in *direction.
  SInt32 value = 1;
  status = PMTicketGetSInt32(ticket, kPMLayoutDirectionKey, &value);
  if (status == 0) *direction = value;
  return status;
}

OSStatus GetBorderType(PMPrintSession session, SInt32 *type) {
  if (type == nullptr) return kPMParamErr;
  PMTicketRef ticket = nullptr;
  if (GetTicket(session, kPDEPrintSettingsTicketName, &ticket) != 0) return -1;
  Boolean border = false;
  // A border that is switched off gives the same -1 as a failed read, and *type is not written in
  // either case.
  if (PMTicketGetBoolean(ticket, kPMBorderKey, &border) != 0 || !border) return -1;
  return PMTicketGetSInt32(ticket, kPMBorderTypeKey, type);
}

// Sets no preset, unlike GetNupFaces: without a ticket *copies keeps what the caller put there.
OSStatus GetNumberOfCopies(PMPrintSession session, SInt32 *copies) {
  if (copies == nullptr) return kPMParamErr;
  PMTicketRef ticket = nullptr;
  OSStatus status = GetTicket(session, kPDEPrintSettingsTicketName, &ticket);
  if (status != 0) return status;
  return PMTicketGetSInt32(ticket, kPMCopiesKey, copies);
}

OSStatus PDECustomGetJobTicketSInt32DictPMPrintSettingsRef(PMPrintSession session, const char *itemName,
                                                          SInt32 *value) {
  return ReadSInt32OrBoolean(session, kPDEPrintSettingsTicketName, itemName, value);
}

OSStatus PDECustomGetJobTicketSInt32DictPMPageFormatRef(PMPrintSession session, const char *itemName,
                                                       SInt32 *value) {
  return ReadSInt32OrBoolean(session, kPDEPageFormatTicketName, itemName, value);
}

Boolean bGetPMTicketDefault(const char *itemName, SInt32 *value) {
  if (value == nullptr) return false;
  *value = -1;
  if (itemName == nullptr) return false;
  // The end row is recognised by its value and never compared by name, so a real row cannot use
  // -1, and new rows have to go above the end row.
  for (const PmDefaultRow *row = stPmDefault; row->value != -1; ++row) {
    if (std::strcmp(row->name, itemName) == 0) {
      *value = row->value;
      return true;
    }
  }
  return false;
}

}  // extern "C"
