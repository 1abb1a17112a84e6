// CFError: a domain, a code and an optional user-info dictionary.
#include "cf_private.h"

using namespace cfimpl;

const CFErrorDomain kCFErrorDomainPOSIX = CFSTR("NSPOSIXErrorDomain");
const CFErrorDomain kCFErrorDomainOSStatus = CFSTR("NSOSStatusErrorDomain");
const CFErrorDomain kCFErrorDomainCocoa = CFSTR("NSCocoaErrorDomain");
const CFStringRef kCFErrorDescriptionKey = CFSTR("NSDescription");
const CFStringRef kCFErrorLocalizedDescriptionKey = CFSTR("NSLocalizedDescription");

__CFError::~__CFError() {
  if (domain) CFRelease(domain);
  if (userInfo) CFRelease(userInfo);
}

// Wraps the text of CFErrorCopyDescription in domain and code. With code 4 in NSCocoaErrorDomain
// and no user info it gives: Error Domain=NSCocoaErrorDomain Code=4 "The operation couldn't be
// completed. (NSCocoaErrorDomain error 4.)".
CFStringRef __CFError::CopyDescription() const {
  CFStringRef d = CFErrorCopyDescription(const_cast<__CFError *>(this));
  std::string s = "Error Domain=" + ToUTF8(domain) + " Code=" + std::to_string(code) + " \"" +
                  ToUTF8(d) + "\"";
  if (d) CFRelease(d);
  return MakeString(s);
}

namespace {
__CFError *Err(CFTypeRef cf) { return Cast<__CFError>(cf, kTypeError); }
}  // namespace

CFTypeID CFErrorGetTypeID(void) { return kTypeError; }

CFErrorRef CFErrorCreate(CFAllocatorRef, CFErrorDomain domain, CFIndex code,
                         CFDictionaryRef userInfo) {
  // An error without a domain is never made, so the methods here can use the domain unchecked.
  if (!domain) return nullptr;
  auto *e = new __CFError;
  // Copied, so that a caller who later changes a mutable string or dictionary does not change the
  // error. The destructor releases both copies.
  e->domain = CFStringCreateCopy(nullptr, domain);
  e->code = code;
  if (userInfo) e->userInfo = CFDictionaryCreateCopy(nullptr, userInfo);
  return e;
}

// The result is borrowed: it lives as long as the error, and the caller must not release it.
CFErrorDomain CFErrorGetDomain(CFErrorRef err) {
  __CFError *e = Err(err);
  return e ? e->domain : nullptr;
}

CFIndex CFErrorGetCode(CFErrorRef err) {
  __CFError *e = Err(err);
  return e ? e->code : 0;
}

CFDictionaryRef CFErrorCopyUserInfo(CFErrorRef err) {
  __CFError *e = Err(err);
  if (!e) return nullptr;
  if (e->userInfo) return static_cast<CFDictionaryRef>(CFRetain(e->userInfo));
  // An error without user info gives an empty dictionary, which the caller owns just like the
  // retained one above.
  return CFDictionaryCreate(nullptr, nullptr, nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                            &kCFTypeDictionaryValueCallBacks);
}

CFStringRef CFErrorCopyDescription(CFErrorRef err) {
  __CFError *e = Err(err);
  if (!e) return nullptr;
  // The localized text wins over the plain one. A value that is not a string is passed over, and
  // with neither key usable the sentence is built from domain and code.
  for (CFStringRef key : {kCFErrorLocalizedDescriptionKey, kCFErrorDescriptionKey}) {
    CFTypeRef v = e->userInfo ? CFDictionaryGetValue(e->userInfo, key) : nullptr;
    if (TypeOf(v) == kTypeString) return static_cast<CFStringRef>(CFRetain(v));
  }
  return MakeString("The operation couldn't be completed. (" + ToUTF8(e->domain) + " error " +
                    std::to_string(e->code) + ".)");
}
