// The Printing Manager stand-in: typed ticket items and their statuses, the
// ticket handles, sessions for a queue, and the job's CUPS options.
#include "printing.h"
#include "cf_ref.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "support/cf_text.h"

namespace {

using tessaro::testsupport::OwnedString;

// The order matters: the ticket test casts its loop index to Kind, so these values must match the
// rows and columns of its expect table and the order of its names array.
enum Kind { kInt, kBool, kDouble, kString, kRect, kDict };

// Reads the item as kind; with nullOutput the reader gets NULL as its output.
OSStatus Read(PMTicketRef t, CFStringRef key, Kind kind, bool nullOutput = false) {
  // The locals only give the readers somewhere to write. Read returns the status alone, so it does
  // not matter that they start uninitialised.
  SInt32 i;
  Boolean b;
  double d;
  CFStringRef s;
  PMRect r;
  CFDictionaryRef dict;
  switch (kind) {
    case kInt: return PMTicketGetSInt32(t, key, nullOutput ? nullptr : &i);
    case kBool: return PMTicketGetBoolean(t, key, nullOutput ? nullptr : &b);
    case kDouble: return PMTicketGetDouble(t, key, nullOutput ? nullptr : &d);
    case kString: return PMTicketGetCFString(t, key, nullOutput ? nullptr : &s);
    case kRect: return PMTicketGetPMRect(t, key, nullOutput ? nullptr : &r);
    case kDict: return PMTicketGetCFDictionary(t, key, nullOutput ? nullptr : &dict);
  }
  // Reached only for a value outside the enum; -1 is none of the statuses the tests expect, so
  // such a call would fail its check.
  return -1;
}

// Stores one item of each type and reads each one as every type, which gives 36 pairs with five
// reads each: the plain read, a missing key, a NULL ticket, and a NULL output with a present and
// with a missing key.
TEST(PrintingTicket, TypedItemsReportMissingWrongTypeAndNoTicket) {
  PMTicketRef t = nullptr;
  ASSERT_EQ(PMTicketCreate(kPMPrintSettingsTicketType, &t), 0);
  // Four different values, so that swapped edges would show: top is 1 and right is 4 when the
  // rectangle is read back below.
  PMRect rect{1, 2, 3, 4};
  CFMutableDictionaryRef dict = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                          &kCFTypeDictionaryValueCallBacks);
  ASSERT_EQ(PMTicketSetSInt32(t, nullptr, CFSTR("int"), 7), 0);
  ASSERT_EQ(PMTicketSetBoolean(t, nullptr, CFSTR("bool"), true), 0);
  ASSERT_EQ(PMTicketSetDouble(t, nullptr, CFSTR("double"), 2.5), 0);
  ASSERT_EQ(PMTicketSetCFString(t, nullptr, CFSTR("string"), CFSTR("x")), 0);
  ASSERT_EQ(PMTicketSetPMRect(t, nullptr, CFSTR("rect"), &rect), 0);
  // The only item written with a client id of its own; the PMTicketGetItem check further down
  // reads it back.
  ASSERT_EQ(PMTicketSetCFDictionary(t, CFSTR("jp.tessaro"), CFSTR("dict"), dict), 0);
  const char *names[] = {"int", "bool", "double", "string", "rect", "dict"};
  // Expected status of reading item (row) as kind (column); the double 2.5
  // is no SInt32, the integer 7 reads as a double.
  const OSStatus expect[6][6] = {
      {0, kPMWrongValueType, 0, kPMWrongValueType, kPMWrongValueType, kPMWrongValueType},
      {kPMWrongValueType, 0, kPMWrongValueType, kPMWrongValueType, kPMWrongValueType, kPMWrongValueType},
      {kPMWrongValueType, kPMWrongValueType, 0, kPMWrongValueType, kPMWrongValueType, kPMWrongValueType},
      {kPMWrongValueType, kPMWrongValueType, kPMWrongValueType, 0, kPMWrongValueType, kPMWrongValueType},
      {kPMWrongValueType, kPMWrongValueType, kPMWrongValueType, kPMWrongValueType, 0, kPMWrongValueType},
      {kPMWrongValueType, kPMWrongValueType, kPMWrongValueType, kPMWrongValueType, kPMWrongValueType, 0},
  };
  for (int item = 0; item < 6; ++item)
    for (int kind = 0; kind < 6; ++kind) {
      auto key = OwnedString(names[item]);
      // For example, item 0 (the integer 7) read as kind 2 (double) expects 0, while item 2 (the
      // double 2.5) read as kind 0 (SInt32) expects kPMWrongValueType.
      EXPECT_EQ(Read(t, key.get(), static_cast<Kind>(kind)), expect[item][kind]) << names[item] << " as " << kind;
      EXPECT_EQ(Read(t, CFSTR("missing"), static_cast<Kind>(kind)), kPMKeyNotFound);
      EXPECT_EQ(Read(nullptr, key.get(), static_cast<Kind>(kind)), kPMNoTicket);
      // A NULL output is a bad argument, whatever the item holds.
      EXPECT_EQ(Read(t, key.get(), static_cast<Kind>(kind), true), kPMParamErr) << names[item] << " as " << kind;
      // Pins the order of the checks: the NULL output is reported ahead of the missing key, so the
      // status is kPMParamErr and not kPMKeyNotFound.
      EXPECT_EQ(Read(t, CFSTR("missing"), static_cast<Kind>(kind), true), kPMParamErr);
    }
  CFDictionaryRef got = nullptr;
  ASSERT_EQ(PMTicketGetCFDictionary(t, CFSTR("dict"), &got), 0);
  EXPECT_EQ(got, dict) << "dictionaries are held, not copied";
  CFTypeRef value = nullptr;
  CFStringRef client = nullptr;
  ASSERT_EQ(PMTicketGetItem(t, CFSTR("dict"), &value, &client), 0);
  EXPECT_EQ(tessaro::ToUTF8(client), "jp.tessaro");
  PMRect back{};
  ASSERT_EQ(PMTicketGetPMRect(t, CFSTR("rect"), &back), 0);
  EXPECT_EQ(back.top, 1);
  EXPECT_EQ(back.right, 4);
  EXPECT_EQ(PMTicketRemoveItem(t, CFSTR("int")), 0);
  // The second removal finds nothing, which shows that the first one really took the item out.
  EXPECT_EQ(PMTicketRemoveItem(t, CFSTR("int")), kPMKeyNotFound);
  // The counterpart to 2.5 in the table: an item written as a double still reads as SInt32 when
  // its value is a whole number in range.
  PMTicketSetDouble(t, nullptr, CFSTR("whole"), 3.0);
  SInt32 whole = 0;
  EXPECT_EQ(PMTicketGetSInt32(t, CFSTR("whole"), &whole), 0);
  EXPECT_EQ(whole, 3);
  // Drops only the test's own reference; the ticket keeps the dictionary until it is released
  // itself.
  CFRelease(dict);
  PMRelease(t);
}

// Ticket a is freed before b is created, so b may well get the same memory. The handles must
// differ even then, or a number left in some session's data could suddenly name another ticket.
TEST(PrintingTicket, HandlesNameOnlyLiveTicketsAndAreNotReused) {
  PMTicketRef a = nullptr, b = nullptr;
  ASSERT_EQ(PMTicketCreate(kPMPageFormatTicketType, &a), 0);
  SInt32 ha = PMTicketGetHandle(a);
  EXPECT_NE(ha, 0);
  EXPECT_EQ(PMTicketFromHandle(ha), a);
  PMRelease(a);
  // Looks up by number only, so the freed pointer a is not used again.
  EXPECT_EQ(PMTicketFromHandle(ha), nullptr);
  ASSERT_EQ(PMTicketCreate(kPMPageFormatTicketType, &b), 0);
  EXPECT_NE(PMTicketGetHandle(b), ha);
  EXPECT_EQ(PMTicketFromHandle(0), nullptr);
  EXPECT_EQ(PMTicketFromHandle(-5), nullptr);
  PMRelease(b);
}

// Covers two things a ticket holds by reference: its sub-tickets, which outlive the test's own
// references, and its PPD dictionary, which callers edit in place.
TEST(PrintingTicket, SubTicketsAndThePPDDictionaryInPlace) {
  PMTicketRef t = nullptr, paper = nullptr, paper2 = nullptr, got = nullptr;
  PMTicketCreate(kPMPrintSettingsTicketType, &t);
  PMTicketCreate(kPMPaperInfoTicketType, &paper);
  PMTicketCreate(kPMPaperInfoTicketType, &paper2);
  EXPECT_EQ(PMTicketGetTicket(t, kPMPaperInfoTicketType, 0, &got), kPMKeyNotFound);
  // The list is empty, so index 0 is not below the count of 0 and the ticket is appended. The next
  // call appends in the same way, with index 1 and a count of 1.
  ASSERT_EQ(PMTicketSetTicket(t, paper, 0), 0);
  ASSERT_EQ(PMTicketSetTicket(t, paper2, 1), 0);
  PMRelease(paper);  // the ticket keeps it
  ASSERT_EQ(PMTicketGetTicket(t, kPMPaperInfoTicketType, 0, &got), 0);
  // The test has already given up its reference to paper, so this relies on the one the parent
  // holds. The ticket in got is borrowed and is not released.
  EXPECT_EQ(got, paper);
  ASSERT_EQ(PMTicketGetTicket(t, kPMPaperInfoTicketType, 1, &got), 0);
  EXPECT_EQ(got, paper2);
  PMRelease(paper2);

  CFMutableDictionaryRef d1 = nullptr, d2 = nullptr;
  ASSERT_EQ(PMTicketGetPPDDict(t, &d1), 0);
  CFDictionarySetValue(d1, CFSTR("TSDuplex"), CFSTR("BookletL"));
  ASSERT_EQ(PMTicketGetPPDDict(t, &d2), 0);
  // Both calls must return the same object; with a copy, the TSDuplex entry written through d1
  // would be lost to later readers.
  EXPECT_EQ(d1, d2);
  EXPECT_EQ(tessaro::ToUTF8(static_cast<CFStringRef>(CFDictionaryGetValue(d2, CFSTR("TSDuplex")))), "BookletL");
  PMTicketSetPPDDict(t, nullptr);
  EXPECT_EQ(PMTicketGetPPDDict(t, &d2), kPMKeyNotFound);
  // d2 still held the dictionary from the earlier call, so NULL here proves that a failed read
  // clears its output.
  EXPECT_EQ(d2, nullptr);
  PMRelease(t);
}

// Checks what a panel finds in a queue's session: both tickets behind their numbers, the PPD
// reference, and the printer with its name, URI and PPD path. The failing cases follow at the end.
TEST(PrintingSession, SessionForAQueueCarriesTicketsPrinterAndPPD) {
  auto queue = OwnedString("Office");
  auto ppd = OwnedString(TESSARO_MODEL_DIR "/TESSARO_veltra_V380.ppd");
  auto uri = OwnedString("lpd://192.0.2.1/lp");
  PMPrintSession session = nullptr;
  ASSERT_EQ(PMSessionCreateForQueue(queue.get(), ppd.get(), uri.get(), &session), 0);
  for (CFStringRef name : {kPMPrintSettingsTicketKey, kPMPageFormatTicketKey}) {
    CFTypeRef data = nullptr;
    ASSERT_EQ(PMSessionGetDataFromSession(session, name, &data), 0);
    // The type is asserted before the cast to CFNumberRef below, since a static_cast checks
    // nothing at run time.
    ASSERT_EQ(CFGetTypeID(data), CFNumberGetTypeID());
    SInt32 handle = 0;
    ASSERT_TRUE(CFNumberGetValue(static_cast<CFNumberRef>(data), kCFNumberSInt32Type, &handle));
    EXPECT_NE(PMTicketFromHandle(handle), nullptr);
  }
  CFTypeRef ref = nullptr;
  ASSERT_EQ(PMSessionGetDataFromSession(session, kPMPPDReferenceKey, &ref), 0);
  // The length is that of one pointer, because the data carries the address of the opened PPD and
  // not the file's contents.
  ASSERT_EQ(CFDataGetLength(static_cast<CFDataRef>(ref)), static_cast<CFIndex>(sizeof(ppd_file_t *)));
  // Starts as its own address, which is simply a value other than NULL, so the check below can
  // tell that the failed call cleared it.
  CFTypeRef none = &none;
  EXPECT_EQ(PMSessionGetDataFromSession(session, CFSTR("nothing"), &none), kPMKeyNotFound);
  EXPECT_EQ(none, nullptr);

  PMPrinter printer = nullptr;
  ASSERT_EQ(PMSessionGetCurrentPrinter(session, &printer), 0);
  EXPECT_EQ(tessaro::ToUTF8(PMPrinterGetID(printer)), "Office");
  CFURLRef url = nullptr;
  ASSERT_EQ(PMPrinterCopyDeviceURI(printer, &url), 0);
  EXPECT_EQ(tessaro::ToUTF8(CFURLGetString(url)), "lpd://192.0.2.1/lp");
  CFRelease(url);
  ASSERT_EQ(PMPrinterCopyDescriptionURL(printer, kPMPPDDescriptionType, &url), 0);
  CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
  // The path has gone from string to file URL and back and must come out unchanged.
  EXPECT_EQ(tessaro::ToUTF8(path), TESSARO_MODEL_DIR "/TESSARO_veltra_V380.ppd");
  CFRelease(path);
  CFRelease(url);
  // This queue does have a PPD, so kPMParamErr can only come from the unknown description type.
  // The call also resets url, whose old value was released just above.
  EXPECT_EQ(PMPrinterCopyDescriptionURL(printer, CFSTR("Other"), &url), kPMParamErr);
  // Frees the printer, both tickets and the PPD along with the session; the test only borrowed
  // them and must not release them separately.
  PMRelease(session);

  // A marker that is not NULL and is never dereferenced: it shows that a failed creation sets the
  // output to NULL.
  PMPrintSession bad = reinterpret_cast<PMPrintSession>(1);
  auto missing = OwnedString("/nonexistent/none.ppd");
  EXPECT_EQ(PMSessionCreateForQueue(queue.get(), missing.get(), uri.get(), &bad), kPMNoPPD);
  EXPECT_EQ(bad, nullptr);
  PMPrintSession empty = nullptr;
  ASSERT_EQ(PMCreateSession(&empty), 0);
  // printer still holds the address of the freed printer from the first session; it serves only as
  // an output here and is not read.
  EXPECT_EQ(PMSessionGetCurrentPrinter(empty, &printer), kPMNoCurrentPrinter);
  PMRelease(empty);
}

// Copies names and values into strings before cupsFreeOptions frees the originals, so the map
// stays valid afterwards.
std::map<std::string, std::string> OptionsOf(PMPrintSession session) {
  cups_option_t *options = nullptr;
  int n = PMSessionCopyCupsOptions(session, &options);
  std::map<std::string, std::string> out;
  for (int i = 0; i < n; ++i) out[options[i].name] = options[i].value;
  cupsFreeOptions(n, options);
  return out;
}

// Follows the route a panel takes: session data to number, number to handle, handle to ticket. The
// name must be present in the session, and the ticket returned is borrowed, so it is good only
// until the session is released.
PMTicketRef SessionTicket(PMPrintSession session, CFStringRef name) {
  CFTypeRef data = nullptr;
  PMSessionGetDataFromSession(session, name, &data);
  SInt32 handle = 0;
  CFNumberGetValue(static_cast<CFNumberRef>(data), kCFNumberSInt32Type, &handle);
  return PMTicketFromHandle(handle);
}

TEST(PrintingCupsOptions, TicketBecomesTheJobsOptions) {
  auto queue = OwnedString("Office");
  auto ppd = OwnedString(TESSARO_MODEL_DIR "/TESSARO_veltra_V380.ppd");
  PMPrintSession session = nullptr;
  ASSERT_EQ(PMSessionCreateForQueue(queue.get(), ppd.get(), nullptr, &session), 0);
  PMTicketRef settings = SessionTicket(session, kPMPrintSettingsTicketKey);
  PMTicketRef format = SessionTicket(session, kPMPageFormatTicketKey);
  CFMutableDictionaryRef dict = nullptr;
  PMTicketGetPPDDict(settings, &dict);
  // dict is the ticket's own dictionary, so these entries need no call to store them back.
  CFDictionarySetValue(dict, CFSTR("TSDuplex"), CFSTR("BookletL"));
  // Booleans are spelled by where they come from: this entry of the PPD dictionary is expected as
  // True, while the ticket item PMLayoutNUp set below is expected as lower-case true.
  CFDictionarySetValue(dict, CFSTR("Rotate180"), kCFBooleanTrue);
  SInt32 seven = 7;
  CFNumberRef n7 = CFNumberCreate(nullptr, kCFNumberSInt32Type, &seven);
  CFDictionarySetValue(dict, CFSTR("PageNumberCount"), n7);
  CFRelease(n7);
  // The space makes this key unusable as an option name; the check at the end expects it to be
  // left out without disturbing the other entries.
  CFDictionarySetValue(dict, CFSTR("bad name"), CFSTR("x"));
  // Replaces the default of 1 set at session creation, so the expected 2 comes from this write.
  // PMCopies is not touched and shows that defaults are exported too.
  PMTicketSetSInt32(settings, nullptr, kPMLayoutRowsKey, 2);
  PMTicketSetBoolean(settings, nullptr, kPMLayoutNUpKey, true);
  PMTicketSetSInt32(format, nullptr, kPMOrientationKey, 2);
  CFMutableDictionaryRef zel2 = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                          &kCFTypeDictionaryValueCallBacks);
  // An item of the ticket itself, not of its PPD dictionary. Its key lacks the com.apple.print.
  // prefix, so it must not become an option.
  PMTicketSetCFDictionary(settings, CFSTR("jp.tessaro"), CFSTR("Zel2"), zel2);
  CFRelease(zel2);

  auto options = OptionsOf(session);
  const std::pair<const char *, const char *> expected[] = {
      {"TSDuplex", "BookletL"},
      {"Rotate180", "True"},
      {"PageNumberCount", "7"},
      {"com.apple.print.PrintSettings.PMLayoutRows..n.", "2"},
      {"com.apple.print.PrintSettings.PMLayoutNUp..b.", "true"},
      {"com.apple.print.PrintSettings.PMCopies..n.", "1"},
      {"com.apple.print.subTicket.page_format_ticket..d.com.apple.print.PageFormat.PMOrientation..n.", "2"},
  };
  for (auto [name, value] : expected) {
    // Presence has to be asserted first, because operator[] on the map would insert an empty
    // string for a missing name.
    ASSERT_TRUE(options.count(name)) << name;
    EXPECT_EQ(options[name], value) << name;
  }
  EXPECT_FALSE(options.count("Zel2"));
  EXPECT_FALSE(options.count("bad name"));
  PMRelease(session);
}

// Sends values that are awkward to quote through the argument text and back through
// cupsParseOptions, the parser that has to understand it: spaces, both kinds of quotes,
// backslashes, braces, an empty value, UTF-8 and commas.
TEST(PrintingCupsOptions, ArgumentTextParsesBackToTheSameOptions) {
  cups_option_t *options = nullptr;
  int n = 0;
  const std::pair<const char *, const char *> values[] = {
      {"Plain", "BookletL"},         {"Spaces", "two words here"}, {"Quotes", "say \"hi\" 'there'"},
      {"Backslash", "a\\b\\\\c"},    {"Braces", "{not a list}"},   {"Empty", ""},
      {"Utf8", "caf\xC3\xA9"},     {"Pages", "1,3-5"},
  };
  // cupsAddOption returns the new number of options, which must be passed to the next call; the
  // eight names leave n at 8.
  for (auto [name, value] : values) n = cupsAddOption(name, value, n, &options);
  char *text = PMCupsOptionsCopyArgumentText(n, options);
  cups_option_t *parsed = nullptr;
  int m = cupsParseOptions(text, 0, &parsed);
  // Comparing the counts catches values that fall apart: if the spaces were not protected, words
  // and here would be parsed as options of their own and m would be 10 instead of 8.
  EXPECT_EQ(m, n) << text;
  EXPECT_NE(std::string(text).find("Plain=BookletL"), std::string::npos) << "plain words are not quoted: " << text;
  for (auto [name, value] : values) {
    const char *got = cupsGetOption(name, m, parsed);
    ASSERT_NE(got, nullptr) << name;
    EXPECT_STREQ(got, value) << name;
  }
  // Two allocators are involved: the text comes from malloc and goes to free(), while both option
  // arrays belong to libcups and need cupsFreeOptions with their own counts.
  free(text);
  cupsFreeOptions(n, options);
  cupsFreeOptions(m, parsed);
}

TEST(PrintingObjects, ReleaseTakesCoreFoundationObjectsToo) {
  CFMutableDictionaryRef dict = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                          &kCFTypeDictionaryValueCallBacks);
  // The dictionary is not in the registry, so the call is passed on to CFRetain and the count
  // rises from 1 to 2.
  PMRetain(dict);
  EXPECT_EQ(CFGetRetainCount(dict), 2);
  PMRelease(dict);
  EXPECT_EQ(CFGetRetainCount(dict), 1);
  // Drops the last reference and frees the dictionary, so its retain count cannot be asked again
  // after this.
  PMRelease(dict);
  EXPECT_EQ(PMRelease(nullptr), 0);
}

}  // namespace
