// The middle-server record in its property-list form: each control kind
// there and back, the number and text conventions, and what is left out.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "middle_server_store.h"
#include "ws_test_support.h"

namespace {

// snprintf cuts a text that is too long and always ends it. It leaves the bytes behind the
// terminator alone, so in a zeroed record they stay zero, which the memcmp of the round trip
// relies on.
void Set(char *field, size_t size, const char *text) { snprintf(field, size, "%s", text); }
// The field must be an array. With a pointer, sizeof would give the size of the pointer and cut
// the text there.
#define SET(f, t) Set(f, sizeof f, t)

// Fills one control of each of the nine kinds, plus the screen, on top of a value-initialised
// record. Each control sets only the member that belongs to its Type; the members of the other
// kinds stay zero, so the form can leave them out and the record still compares equal.
std::unique_ptr<_MiddleServerSetting> Sample() {
  auto r = std::make_unique<_MiddleServerSetting>();
  SET(r->Language, "ja");
  r->ControlList.ArraySize = 9;
  _Control *c = r->ControlList.Control;
  // Name and Id differ from entry to entry, so controls that come back in another order are
  // noticed. The names run from 200 to 208: they fit an unsigned byte but would turn negative if
  // read as a signed one. CustomName is UTF-8 outside ASCII.
  for (int i = 0; i < 9; ++i) {
    c[i].Name = static_cast<UInt8>(200 + i);
    c[i].UsageType = 1;
    c[i].EditType = 2;
    SET(c[i].CustomName, "\xE5\x90\x8D\xE5\x89\x8D");
    SET(c[i].Message, "msg");
    SET(c[i].Id, ("id" + std::to_string(i)).c_str());
  }
  c[0].Type = kLAPIControlString;
  SET(c[0].StringControl.Value, "text");
  c[0].StringControl.Max = 32;
  c[1].Type = kLAPIControlNumeric;
  c[1].NumericControl.Value = 12;
  c[1].NumericControl.Min = -5;
  c[1].NumericControl.Max = 99;
  c[1].NumericControl.InputType = 3;
  c[2].Type = kLAPIControlToggle;
  c[2].ToggleControl.Value = 1;
  SET(c[2].ToggleControl.TrueButtonName, "On");
  c[3].Type = kLAPIControlDateAndTime;
  // The year is a number in the record, but month, day, hour, minute and the time zone are texts.
  // The zone's sign is carried by its hour, here "-9", and its minute stands apart.
  c[3].DateAndTimeControl.Value.Year = 2026;
  SET(c[3].DateAndTimeControl.Value.Month, "7");
  SET(c[3].DateAndTimeControl.Value.Day, "31");
  SET(c[3].DateAndTimeControl.Value.Hour, "0");
  SET(c[3].DateAndTimeControl.Value.Minute, "59");
  SET(c[3].DateAndTimeControl.Value.TimeZone.Hour, "-9");
  SET(c[3].DateAndTimeControl.Value.TimeZone.Minute, "30");
  c[3].DateAndTimeControl.DefaultType = 1;
  c[4].Type = kLAPIControlText;
  SET(c[4].TextControl.Value, "long text");
  c[5].Type = kLAPIControlStaticSelection;
  SET(c[5].StaticSelectionControl.Value, "b");
  // Entry 0 is left empty on purpose: it must keep its place in the form, or "b" would come back
  // at index 0.
  c[5].StaticSelectionControl.SelectionList.ArraySize = 2;
  SET(c[5].StaticSelectionControl.SelectionList.Selection[1].Id, "b");
  SET(c[5].StaticSelectionControl.SelectionList.Selection[1].Name, "Bee");
  c[6].Type = kLAPIControlStaticMultipleSelection;
  // Set only to show that it does not survive: the test clears this member in the source before it
  // compares.
  SET(c[6].StaticMultipleSelectionControl.ValueList.Value[0], "lost");
  c[7].Type = kLAPIControlStringSelection;
  SET(c[7].StringSelectionControl.ListButton.Name, "List");
  c[7].StringSelectionControl.KeyBoardType = 4;
  c[8].Type = kLAPIControlSearchString;
  SET(c[8].SearchStringControl.ListButton.Id, "srch");
  SET(r->Screen.Id, "scr");
  SET(r->Screen.Message, "Log in");
  r->Screen.Type = 2;
  r->Screen.LinkButtonList.ArraySize = 1;
  SET(r->Screen.LinkButtonList.LinkButton[0].Name, "Help");
  r->Screen.LinkButtonList.LinkButton[0].Entry = 1;
  SET(r->Screen.Authentication.Title, "Title");
  // Id and Name get different texts so that a mix-up of the two keys is noticed.
  SET(r->Screen.Authentication.ExtensionSetting.Id, "ext-id");
  SET(r->Screen.Authentication.ExtensionSetting.Name, "ext-name");
  r->Screen.Authentication.ExtensionSetting.Type = 5;
  return r;
}

// Converts the record to its form and back into a fresh record. The form is handed to the caller,
// who inspects and releases it. The checks are EXPECT because gtest's ASSERT macros return without
// a value and cannot be used in a function that returns one.
std::unique_ptr<_MiddleServerSetting> RoundTrip(const _MiddleServerSetting &in, CFMutableDictionaryRef *form) {
  EXPECT_EQ(MyLAPIConvertDataToDict(&in, form), 0);
  auto out = std::make_unique<_MiddleServerSetting>();
  EXPECT_EQ(MyLAPIConvertDictToData(*form, out.get()), 0);
  return out;
}

TEST(MiddleServerStore, EveryKindComesBackFieldByField) {
  auto in = Sample();
  CFMutableDictionaryRef form = nullptr;
  auto out = RoundTrip(*in, &form);
  ASSERT_TRUE(form);
  // Type 7 keeps only its common keys; everything else is as it was.
  in->ControlList.Control[6].StaticMultipleSelectionControl = {};
  // Compares every byte, including those behind the end of each text, so the way back must not
  // leave anything stray in a field. The single checks after it name a field, which memcmp cannot
  // do when it fails.
  EXPECT_EQ(memcmp(in.get(), out.get(), sizeof *in), 0);
  EXPECT_EQ(out->ControlList.Control[1].NumericControl.Min, -5);
  EXPECT_STREQ(out->ControlList.Control[3].DateAndTimeControl.Value.Month, "7");
  EXPECT_STREQ(out->Screen.Authentication.ExtensionSetting.Name, "ext-name");
  EXPECT_STREQ(out->Screen.Authentication.ExtensionSetting.Id, "ext-id");

  CFDictionaryRef list = (CFDictionaryRef)CFDictionaryGetValue(form, CFSTR("controlList"));
  CFArrayRef controls = (CFArrayRef)CFDictionaryGetValue(list, CFSTR("control"));
  ASSERT_EQ(CFArrayGetCount(controls), 9);
  CFDictionaryRef date = (CFDictionaryRef)CFDictionaryGetValue(
      (CFDictionaryRef)CFArrayGetValueAtIndex(controls, 3), CFSTR("dateAndTimeControl"));
  CFNumberRef month = (CFNumberRef)CFDictionaryGetValue((CFDictionaryRef)CFDictionaryGetValue(date, CFSTR("value")),
                                                        CFSTR("month"));
  SInt32 m = 0;
  // The record holds the month as the text "7", but the form must hold a number. The type is
  // checked first because CFNumberGetValue may only be given a CFNumber.
  ASSERT_TRUE(month && CFGetTypeID(month) == CFNumberGetTypeID());
  CFNumberGetValue(month, kCFNumberSInt32Type, &m);
  EXPECT_EQ(m, 7);
  CFDictionaryRef multi = (CFDictionaryRef)CFArrayGetValueAtIndex(controls, 6);
  // The type 7 control carries no dictionary for its kind, not even an empty one; an eighth key
  // would break this count.
  EXPECT_EQ(CFDictionaryGetCount(multi), 7);  // the common keys only
  CFRelease(form);
}

TEST(MiddleServerStore, EdgesOfTheForm) {
  auto in = std::make_unique<_MiddleServerSetting>();
  CFMutableDictionaryRef form = nullptr;
  auto out = RoundTrip(*in, &form);
  CFDictionaryRef list = (CFDictionaryRef)CFDictionaryGetValue(form, CFSTR("controlList"));
  // With no controls the form still has the "control" key, holding an empty array, so a reader
  // need not handle a missing one.
  EXPECT_EQ(CFArrayGetCount((CFArrayRef)CFDictionaryGetValue(list, CFSTR("control"))), 0);
  EXPECT_EQ(out->ControlList.ArraySize, 0);
  CFRelease(form);

  // A count above the array writes only the array; a negative one nothing.
  in->ControlList.ArraySize = 500;
  // The call puts a new dictionary into form, so the one before it has to be released first, as is
  // done above. Of the 500 entries claimed, only the 100 that the record can hold are written.
  ASSERT_EQ(MyLAPIConvertDataToDict(in.get(), &form), 0);
  list = (CFDictionaryRef)CFDictionaryGetValue(form, CFSTR("controlList"));
  EXPECT_EQ(CFArrayGetCount((CFArrayRef)CFDictionaryGetValue(list, CFSTR("control"))), 100);
  CFRelease(form);

  // Texts that do not fit their field, or are not ASCII for an identifier,
  // are not taken; numbers are cut to the field's width.
  form = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFDictionarySetValue(form, CFSTR("language"), CFSTR("\u65e5\u672c"));
  CFMutableDictionaryRef screen =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  // Sixteen characters need 17 bytes with the terminator, which the screen's Id cannot take. Such
  // a text is dropped whole, not cut: the field is expected to be empty.
  std::string longId(16, 'x');
  CFStringRef idText = CFStringCreateWithCString(nullptr, longId.c_str(), kCFStringEncodingUTF8);
  CFDictionarySetValue(screen, CFSTR("id"), idText);
  // 300 is 0x12C, so a field of one byte keeps 0x2C, that is 44. Unlike the texts, a number out of
  // range is not dropped.
  SInt32 big = 300;
  CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &big);
  CFDictionarySetValue(screen, CFSTR("type"), n);
  // A good value among the refused ones: a field that is not taken must neither stop the
  // conversion nor change its status of 0.
  CFDictionarySetValue(screen, CFSTR("message"), CFSTR("ok"));
  CFDictionarySetValue(form, CFSTR("screen"), screen);
  auto r = std::make_unique<_MiddleServerSetting>();
  EXPECT_EQ(MyLAPIConvertDictToData(form, r.get()), 0);
  EXPECT_STREQ(r->Language, "");
  EXPECT_STREQ(r->Screen.Id, "");
  EXPECT_STREQ(r->Screen.Message, "ok");
  EXPECT_EQ(r->Screen.Type, 300 & 0xFF);
  EXPECT_EQ(MyLAPIConvertDictToData(nullptr, nullptr), -1);
  // The failed call must leave form as it is, since the dictionary in it is still released below.
  EXPECT_EQ(MyLAPIConvertDataToDict(nullptr, &form), -1);
  // The dictionaries were made with the CF type callbacks and hold references of their own, so
  // each object created here is released exactly once.
  CFRelease(n);
  CFRelease(idText);
  CFRelease(screen);
  CFRelease(form);
}

}  // namespace
