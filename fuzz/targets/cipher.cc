// Fuzz target: the setting-value cipher's decoder, for AES (with the model's
// key and with a custom key word) and DES. The first byte picks the cipher,
// the rest is the stored value. Beyond "no crash":
// - decoding always gives a string (empty on any failure), the same twice;
// - a value that decodes is enciphered again to a value that decodes to the
//   same text;
// - the rest taken as text, enciphered and decoded, gives the text back (DES
//   keeps 64 of at most 72 bytes, takes a last byte of 1 to 8 for padding
//   and ends its text at "+").
#include <string>

#include "cf_ref.h"
#include "cipher.h"
#include "fuzz_support.h"
#include "store_context.h"

namespace {

using tessaro::CFRef;

struct Session {
  PMPrintSession session = nullptr;
  PDECoreStoreContext *context = nullptr;
};

Session Open(SInt32 type) {
  fuzzsupport::Machine::Get();
  Session s;
  CFStringRef queue = CFSTR("Fuzz");
  auto ppd = CFRef<CFStringRef>::Adopt(fuzzsupport::NewString(TESSARO_MODEL_DIR "/TESSARO_veltra_V380.ppd"));
  FUZZ_CHECK(PMSessionCreateForQueue(queue, ppd.get(), CFSTR("lpd://127.0.0.1/queue"), &s.session) == 0);
  s.context = PDECoreStoreContextCreate(s.session, nullptr, CFSTR("Output"));
  FUZZ_CHECK(s.context != nullptr);
  PDECoreStoreContextSetModel(s.context, CFSTR("V380"), type, 1, 1);
  const void *keys[] = {CFSTR("SecureKey")};
  auto targets = CFRef<CFArrayRef>::Adopt(CFArrayCreate(nullptr, keys, 1, &kCFTypeArrayCallBacks));
  PDECoreStoreContextSetEncryptTargetKeys(s.context, targets.get());
  return s;
}

std::string Text(CFStringRef s) {
  FUZZ_CHECK(s != nullptr);
  std::string out;
  FUZZ_CHECK(tessaro::ToUTF8(s, &out));
  return out;
}

std::string Decode(const Session &s, CFStringRef stored, CFStringRef word) {
  auto text =
      CFRef<CFStringRef>::Adopt(MyCFStringCreateCopyWithDecodeArgument(CFSTR("SecureKey"), stored, word, s.session));
  return Text(text.get());
}

std::string Encode(const Session &s, const std::string &text, CFStringRef word) {
  auto value = CFRef<CFStringRef>::Adopt(fuzzsupport::NewString(text));
  if (!value) return "";
  auto stored = CFRef<CFStringRef>::Adopt(
      MyCFStringCreateCopyWithEncodeArgument(CFSTR("SecureKey"), value.get(), word, s.session));
  return Text(stored.get());
}

bool IsAscii(const std::string &text) {
  for (unsigned char c : text)
    if (c >= 0x80 || c == 0) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const Session aes = Open(1);
  static const Session des = Open(2);
  if (size == 0) return 0;
  const bool useDes = data[0] & 1;
  const Session &s = useDes ? des : aes;
  CFStringRef word = (!useDes && (data[0] & 2)) ? CFSTR("FuzzCustomKeyWord") : nullptr;
  const std::string rest(reinterpret_cast<const char *>(data + 1), size - 1);

  // The rest as a stored value.
  auto stored = CFRef<CFStringRef>::Adopt(fuzzsupport::NewString(rest));
  if (stored) {
    const std::string text = Decode(s, stored.get(), word);
    FUZZ_CHECK(Decode(s, stored.get(), word) == text);
    if (!text.empty()) {
      const std::string again = Encode(s, text, word);
      FUZZ_CHECK(!again.empty());
      auto againRef = CFRef<CFStringRef>::Adopt(fuzzsupport::NewString(again));
      const std::string back = Decode(s, againRef.get(), word);
      // Text is stored in NFC: only ASCII is sure to come back byte for byte.
      if (IsAscii(text))
        FUZZ_CHECK(back == text);
      else
        FUZZ_CHECK(!back.empty());
    }
  }

  // The rest as a text to store. ASCII is its own NFC form.
  const size_t most = useDes ? size_t{kTSDesMaxInput} : size_t{kTSEncodeMaxTextBytes};
  if (IsAscii(rest) && !rest.empty() && rest.size() <= most) {
    const std::string value = Encode(s, rest, word);
    FUZZ_CHECK(!value.empty());
    for (char c : value) FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'));
    auto valueRef = CFRef<CFStringRef>::Adopt(fuzzsupport::NewString(value));
    std::string expected = rest;
    if (useDes) {
      // 64 bytes are kept; a last one of 1 to 8 counts as padding (mode 1).
      expected = rest.substr(0, kTSDesTextBytes);
      const unsigned char last = expected.size() == kTSDesTextBytes ? expected.back() : 0;
      if (last >= 1 && last <= 8) expected.resize(expected.size() - last);
      expected = expected.substr(0, expected.find('+'));
    }
    FUZZ_CHECK(Decode(s, valueRef.get(), word) == expected);
  }
  return 0;
}
