/*
 * Builds indented titles and shortens long values, both as new CFStrings made from a format. The
 * first returns its string to the caller, the second swaps it into the caller's variable.
 */
#include "summary_text.h"

#include <cstdlib>
#include <cstring>

#include "util/util.h"

CFStringRef MyCopyCFStringWithIndent(CFStringRef text, SInt32 indent, Boolean colon) {
  if (!CFTypeIsValid(text, CFStringGetTypeID()) || CFStringGetLength(text) == 0) return NULL;
  // A negative indent cast straight to size_t would become a huge allocation.
  const size_t spaces = indent > 0 ? static_cast<size_t>(indent) : 0;
  char *pad = static_cast<char *>(malloc(spaces + 1));
  if (pad == NULL) return NULL;
  memset(pad, ' ', spaces);
  pad[spaces] = '\0';
  // The text is an argument and not the format, so a "%" in it stays as it is.
  CFStringRef result = colon ? CFStringCreateWithFormat(NULL, NULL, CFSTR("%s%@:"), pad, text)
                             : CFStringCreateWithFormat(NULL, NULL, CFSTR("%s%@"), pad, text);
  free(pad);
  return result;
}

OSStatus MyCFStringAbridge(CFStringRef *text, UInt32 maxChars) {
  if (text == NULL || maxChars == 0) return paramErr;
  if (*text == NULL) return 0;
  if (!CFTypeIsValid(*text, CFStringGetTypeID())) return paramErr;
  const CFIndex length = CFStringGetLength(*text);
  if (length <= static_cast<CFIndex>(maxChars)) return 0;
  CFIndex cut = static_cast<CFIndex>(maxChars);
  // Half a surrogate pair cannot be written as UTF-8, so the whole value would
  // be lost wherever it is shown or stored.
  const UniChar last = CFStringGetCharacterAtIndex(*text, cut - 1);
  // Index cut exists, because the text is longer than maxChars here.
  const UniChar next = CFStringGetCharacterAtIndex(*text, cut);
  // For "ab", a pair and "cd" with maxChars 3, the cut would keep the pair's first half, so it
  // moves to 2 and gives "ab...".
  if (last >= 0xD800 && last <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) --cut;
  CFStringRef head = CFStringCreateWithSubstring(NULL, *text, CFRangeMake(0, cut));
  if (head == NULL) return -1;
  CFStringRef shortened = CFStringCreateWithFormat(NULL, NULL, CFSTR("%@..."), head);
  CFRelease(head);
  if (shortened == NULL) return -1;
  // Released last, since both failure returns above must leave the caller's string alive.
  CFRelease(*text);
  *text = shortened;
  return 0;
}
