// Fuzz target: the web-service reply decoder, for every reply the client
// decodes, into records of exactly their size. Beyond "no crash": every
// text of the records the panel reads ends inside its field, and decoding
// the same reply twice gives the same record.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lapi_types.h"
#include "reply_decoder.h"

namespace {

void Check(bool ok) {
  if (!ok) abort();
}

template <size_t N>
void Text(const char (&field)[N]) {
  Check(memchr(field, 0, N) != nullptr);
}

void CheckRecord(const char *root, const unsigned char *record) {
  if (strcmp(root, "m:AppResGetAuthCapability") == 0) {
    const auto *r = reinterpret_cast<const LAPIAuthCapability *>(record);
    Text(r->AuthType);
    Text(r->TrackType);
    for (const auto &s : r->AuthenticationServerInfoList_in_AuthCapability.AuthenticationServerInfo_in_AuthCapability)
      Text(s.ServerName);
  } else if (strcmp(root, "m:AppResGetPrinterEncryptionSetting") == 0) {
    const auto *r = reinterpret_cast<const LAPIPrinterEncryptionSetting *>(record);
    Text(r->Type);
    Text(r->EncryptionWord);
  } else if (strcmp(root, "m:AppResGetMiddleServerSetting") == 0) {
    const auto *r = reinterpret_cast<const _MiddleServerSetting *>(record);
    Text(r->Language);
    Text(r->Screen.Id);
    Text(r->Screen.Message);
    Text(r->Screen.Authentication.Title);
    for (const auto &b : r->Screen.LinkButtonList.LinkButton) Text(b.Name);
    for (const auto &c : r->ControlList.Control) {
      Text(c.CustomName);
      Text(c.Message);
      Text(c.Id);
      Text(c.StringControl.Value);
      Text(c.TextControl.Value);
      for (const auto &s : c.StaticSelectionControl.SelectionList.Selection) Text(s.Name);
      for (const auto &v : c.StaticMultipleSelectionControl.ValueList.Value) Text(v);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  CFDataRef reply = CFDataCreate(nullptr, data, static_cast<CFIndex>(size));
  for (SInt32 i = 0; i < resTableCount; ++i) {
    const ResTableRow &row = resTable[i];
    CFStringRef root = CFStringCreateWithCString(nullptr, row.root, kCFStringEncodingUTF8);
    // Heap records of the row's exact size, so a write past one is caught.
    std::vector<unsigned char> first(row.recordSize, 0xA5), second(row.recordSize, 0x5A);
    SInt32 a = GetStructFromRes(reply, root, row.requestItem, first.data());
    SInt32 b = GetStructFromRes(reply, root, row.requestItem, second.data());
    Check(a == b);
    if (a == 0) {
      Check(first == second);
      CheckRecord(row.root, first.data());
    }
    CFRelease(root);
  }
  CFRelease(reply);
  return 0;
}
