// The ticket as the job's CUPS options, as the printing system hands them to
// the filter.
#include "printing_internal.h"
#include "cf_ref.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Writes whole numbers without a decimal point and floating ones with up to 15 significant digits:
// 0.5 gives "0.5" and 612.0 gives "612". *out is always set.
bool NumberText(CFNumberRef number, std::string *out) {
  char buf[64];
  if (CFNumberIsFloatType(number)) {
    double d = 0;
    CFNumberGetValue(number, kCFNumberDoubleType, &d);
    std::snprintf(buf, sizeof buf, "%.15g", d);
  } else {
    long long v = 0;
    CFNumberGetValue(number, kCFNumberLongLongType, &v);
    std::snprintf(buf, sizeof buf, "%lld", v);
  }
  *out = buf;
  return true;
}

// Gathers options in an array allocated by libcups. There is no destructor: the array passes to
// whoever takes the options pointer.
struct Collector {
  int count = 0;
  cups_option_t *options = nullptr;
  void Add(const std::string &name, const std::string &value) {
    // A name the option parser would split is no option.
    if (name.empty() || name.find_first_of(" \t\n\r=\"'") != std::string::npos) return;
    // cupsAddOption replaces the value when the name is already there, so the count may stay the
    // same and the last Add of a name wins.
    count = cupsAddOption(name.c_str(), value.c_str(), count, &options);
  }
};

// Called for each entry of the panels' choices. Names go in without prefix or type suffix, and
// booleans become "True" or "False", where ticket items use lower case.
void AddPPDEntry(const void *key, const void *value, void *context) {
  auto *collector = static_cast<Collector *>(context);
  if (key == nullptr || CFGetTypeID(key) != CFStringGetTypeID()) return;
  std::string name = tessaro::ToUTF8(static_cast<CFStringRef>(key));
  CFTypeID type = CFGetTypeID(value);
  std::string text;
  if (type == CFStringGetTypeID()) {
    text = tessaro::ToUTF8(static_cast<CFStringRef>(value));
  } else if (type == CFBooleanGetTypeID()) {
    text = CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "True" : "False";
  } else if (type == CFNumberGetTypeID()) {
    NumberText(static_cast<CFNumberRef>(value), &text);
  } else {
    return;  // containers have no option form
  }
  collector->Add(name, text);
}

// The prefix is empty for print settings and names the sub-ticket for page format items.
struct ItemContext {
  Collector *collector;
  std::string prefix;
};

// Items of the printing system ("com.apple.print.") with their type suffix.
void AddTicketItem(const void *key, const void *value, void *context) {
  auto *item = static_cast<ItemContext *>(context);
  if (key == nullptr || CFGetTypeID(key) != CFStringGetTypeID()) return;
  std::string name = tessaro::ToUTF8(static_cast<CFStringRef>(key));
  if (name.rfind("com.apple.print.", 0) != 0) return;
  CFTypeID type = CFGetTypeID(value);
  std::string text;
  if (type == CFNumberGetTypeID()) {
    NumberText(static_cast<CFNumberRef>(value), &text);
    // For example, the number 2 under "com.apple.print.X" in the settings becomes the option
    // "com.apple.print.X..n." with the value "2".
    item->collector->Add(item->prefix + name + "..n.", text);
  } else if (type == CFBooleanGetTypeID()) {
    item->collector->Add(item->prefix + name + "..b.",
                         CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? "true" : "false");
  } else if (type == CFStringGetTypeID()) {
    item->collector->Add(item->prefix + name + "..s.", tessaro::ToUTF8(static_cast<CFStringRef>(value)));
  }
}

// The session holds a ticket as a number, its handle, which is looked up here. A missing entry,
// another type or a number that does not fit 32 bits gives null.
PMTicketRef SessionTicket(PMPrintSession session, CFStringRef name) {
  CFTypeRef data = nullptr;
  if (PMSessionGetDataFromSession(session, name, &data) != kPMNoError) return nullptr;
  if (data == nullptr || CFGetTypeID(data) != CFNumberGetTypeID()) return nullptr;
  SInt32 handle = 0;
  if (!CFNumberGetValue(static_cast<CFNumberRef>(data), kCFNumberSInt32Type, &handle)) return nullptr;
  return PMTicketFromHandle(handle);
}

}  // namespace

extern "C" {

// Returns the number of options. The caller owns the array and frees it with cupsFreeOptions.
// Without a settings ticket the result is 0 and a null array, even if there is a page format.
int PMSessionCopyCupsOptions(PMPrintSession session, cups_option_t **options) {
  if (options == nullptr) return 0;
  *options = nullptr;
  PMTicketRef settings = SessionTicket(session, kPMPrintSettingsTicketKey);
  if (settings == nullptr) return 0;
  Collector collector;
  ItemContext items{&collector, std::string()};
  CFDictionaryApplyFunction(settings->items, AddTicketItem, &items);
  // The page format is optional; its items are added under their own prefix, so they do not
  // replace settings of the same name.
  if (PMTicketRef format = SessionTicket(session, kPMPageFormatTicketKey)) {
    ItemContext formatItems{&collector, "com.apple.print.subTicket.page_format_ticket..d."};
    CFDictionaryApplyFunction(format->items, AddTicketItem, &formatItems);
  }
  // The panels' choices come last so that they win over a ticket item of the
  // same name.
  if (settings->ppdDict) CFDictionaryApplyFunction(settings->ppdDict, AddPPDEntry, &collector);
  *options = collector.options;
  return collector.count;
}

// Joins the options as name=value with single spaces. Tray=2 stays plain, the value a b becomes "a
// b", and a quote or backslash inside gets a backslash before it. An empty value is written as ""
// so that the name keeps its equals sign and a value. The caller frees the result with free.
char *PMCupsOptionsCopyArgumentText(int numOptions, const cups_option_t *options) {
  std::string text;
  for (int i = 0; i < numOptions && options != nullptr; ++i) {
    if (!text.empty()) text += ' ';
    text += options[i].name;
    text += '=';
    const char *value = options[i].value ? options[i].value : "";
    // Plain words go as they are; anything the option parser would read
    // otherwise is quoted and escaped.
    bool plain = *value != 0;
    // The test for *p comes first because strchr also finds the terminating zero. One unusual
    // character is enough to quote the whole value.
    for (const char *p = value; *p && plain; ++p)
      plain = std::isalnum(static_cast<unsigned char>(*p)) || std::strchr("._-+:/@#%", *p) != nullptr;
    if (plain) {
      text += value;
      continue;
    }
    text += '"';
    for (const char *p = value; *p; ++p) {
      if (*p == '"' || *p == '\\') text += '\\';
      text += *p;
    }
    text += '"';
  }
  return strdup(text.c_str());
}

}  // extern "C"
