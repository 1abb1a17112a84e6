// The setting-value cipher against vectors made with the openssl tool, its
// length limits, NFC, and read-back of everything that can be stored.
#include "store_test_support.h"

#include <cstdint>
#include <string>
#include <vector>

using tessaro::testsupport::AdoptString;
using tessaro::testsupport::OwnedString;
using tessaro::testsupport::Shown;

namespace {

// Two upper-case digits per byte, as in the vectors. A count of 0 gives an empty string, so a
// refused encryption fails the comparison too.
std::string Hex(const UInt8 *bytes, SInt32 n) {
  std::string out;
  char buf[3];
  for (SInt32 i = 0; i < n; ++i) {
    snprintf(buf, sizeof buf, "%02X", bytes[i]);
    out += buf;
  }
  return out;
}

// Runs the setting-level encode and decode with C++ strings in the fixture's current session, so a
// test must first open a session with the cipher it wants.
class CipherTest : public storetest::StoreMachine {
 protected:
  std::string Encode(const char *key, const std::string &text, const char *custom = nullptr) {
    auto k = OwnedString(key);
    auto v = OwnedString(text.c_str());
    CFStringRef c = custom ? CFStringCreateWithCString(nullptr, custom, kCFStringEncodingUTF8) : nullptr;
    auto result = AdoptString(MyCFStringCreateCopyWithEncodeArgument(k.get(), v.get(), c, session));
    if (c) CFRelease(c);
    return Shown(result);
  }
  std::string Decode(const char *key, const std::string &stored, const char *custom = nullptr) {
    auto k = OwnedString(key);
    auto v = OwnedString(stored.c_str());
    CFStringRef c = custom ? CFStringCreateWithCString(nullptr, custom, kCFStringEncodingUTF8) : nullptr;
    auto result = AdoptString(MyCFStringCreateCopyWithDecodeArgument(k.get(), v.get(), c, session));
    if (c) CFRelease(c);
    return Shown(result);
  }
};

// Vectors: key = SHA-256 of word bytes 0..9, vector = first 16 bytes of
// SHA-256 of bytes 10..19 ("openssl dgst -sha256"), ciphertext of the padded
// text from "openssl enc -aes-256-cbc -K <key> -iv <vector> -nopad".
struct AesVector {
  const char *name;
  const char *word;  // NULL: default key word
  // With keyID 0 the given or default word forms the key; with keyID 1 the model's own key is used
  // and word is ignored.
  SInt32 keyID, modelID;
  std::string text;
  const char *cipherHex;
};

TEST_F(CipherTest, AesMatchesOpensslVectorsAndDecipherBack) {
  const AesVector vectors[] = {
      {"default word, 3 bytes", nullptr, 0, 0, "abc", "5DBDC0E18BE55929D6C0FCFAD70FA4E1"},
      {"default word, a whole block gets a padding block", nullptr, 0, 0, "0123456789ABCDEF",
       "EC7A27188174A8AE02B2D304B185779B00421CF977BCBA6DF54871862CDC43D5"},
      {"custom word, zero-padded to 20", "CustomWord", 0, 0, "abc", "8E8687CC3FAD73A3057AB947A0BD41BB"},
      {"model key word through the position table", nullptr, 1, 1, "abc", "DEF9B774E8D9FE7DAF3ECA77B541788C"},
      {"key ID wins over a given word", "CustomWord", 1, 1, "abc", "DEF9B774E8D9FE7DAF3ECA77B541788C"},
  };
  for (const auto &v : vectors) {
    SCOPED_TRACE(v.name);
    UInt8 out[64] = {};
    SInt32 n = TSAesEncryption(reinterpret_cast<const UInt8 *>(v.text.data()), static_cast<SInt32>(v.text.size()), out,
                               sizeof out, 0, v.word, v.keyID, v.modelID);
    EXPECT_EQ(Hex(out, n), v.cipherHex);
    UInt8 back[64] = {};
    SInt32 m = TSAesDecryption(out, n, back, sizeof back, v.word, v.keyID, v.modelID);
    ASSERT_EQ(m, static_cast<SInt32>(v.text.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(back), m), v.text);
    // Decryption must wipe its padding: for "abc", m is 3 and n is 16, so bytes 3 to 15 have to be
    // zero.
    for (SInt32 i = m; i < n; ++i) EXPECT_EQ(back[i], 0) << "padding byte " << i << " not cleared";
  }
}

// The padded size is the next multiple of 16 above the length, so a full block gains another: 5
// gives 16, 16 gives 32. After a length of 5 there are 11 padding bytes holding 10; after 31 there
// is a single byte holding 0.
TEST_F(CipherTest, AesPaddingBytesHoldTheirCountMinusOne) {
  // Enciphering with padding equals enciphering the text with the expected
  // padding bytes appended and padding switched off.
  struct Case {
    SInt32 length, padded;
  } cases[] = {{5, 16}, {16, 32}, {0, 16}, {31, 32}, {17, 32}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.length);
    // One spare element keeps text.data() a valid pointer for length 0.
    std::vector<UInt8> text(static_cast<size_t>(c.length) + 1, 'x'), a(64), b(64);
    SInt32 n = TSAesEncryption(text.data(), c.length, a.data(), 64, 0, nullptr, 0, 0);
    ASSERT_EQ(n, c.padded);
    std::vector<UInt8> manual(text.begin(), text.begin() + c.length);
    manual.resize(static_cast<size_t>(c.padded), static_cast<UInt8>(c.padded - c.length - 1));
    // The 1 switches padding off; this works since the manual text is already a multiple of 16
    // long.
    ASSERT_EQ(TSAesEncryption(manual.data(), c.padded, b.data(), 64, 1, nullptr, 0, 0), c.padded);
    EXPECT_EQ(Hex(a.data(), n), Hex(b.data(), c.padded));
  }
  UInt8 small[16];
  const UInt8 five[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(TSAesEncryption(five, 5, small, 15, 0, nullptr, 0, 0), 0) << "room below one block";
  UInt8 big[32];
  EXPECT_EQ(TSAesEncryption(big, 16, big, 31, 0, nullptr, 0, 0), 0) << "a whole block needs a second one";
  // Lengths whose padded size passes the SInt32 limit are refused before any
  // byte is read (the padded size must not wrap into a small one).
  for (SInt32 huge : {INT32_MAX, INT32_MAX - 15}) {
    SCOPED_TRACE(huge);
    EXPECT_EQ(TSAesEncryption(big, huge, big, sizeof big, 0, nullptr, 0, 0), 0);
    EXPECT_EQ(TSAesEncryption(big, huge, big, INT32_MAX, 0, nullptr, 0, 0), 0);
  }
}

// Vector: the text, "+" up to 64 bytes and eight 0x08 bytes through
// "openssl enc -des-ecb -K 1032547698BADCFE -nopad -provider legacy -provider default"
// (the same as -des-ede3-ecb with the key three times).
TEST_F(CipherTest, DesMatchesOpensslVectorAndFraming) {
  // Nine blocks of 8 bytes. ECB turns equal blocks into equal output, so the seven blocks of pure
  // "+" repeat the same 16 digits between the first block, "secret++", and the padding block.
  const char *expected =
      "4ACAE164A1CC184B7D41F0D0B640FD2B7D41F0D0B640FD2B7D41F0D0B640FD2B7D41F0D0B640FD2B7D41F0D0B640FD2B7D41F0D0B640FD2B"
      "7D41F0D0B640FD2B09673B65CFFC0F0C";
  UInt8 out[72] = {};
  const std::string text = "secret";
  SInt32 n = TSDesEncryption(reinterpret_cast<const UInt8 *>(text.data()), 6, out, sizeof out, 1, 1, 1);
  ASSERT_EQ(n, 72);
  EXPECT_EQ(Hex(out, n), expected);
  UInt8 back[80] = {};
  EXPECT_EQ(TSDesDecryption(out, n, back, sizeof back, 1, 1, 1), 6);
  EXPECT_STREQ(reinterpret_cast<char *>(back), "secret");
  EXPECT_EQ(TSDesEncryption(out, 73, back, sizeof back, 1, 1, 1), 0) << "input above 72";
  // The frame has a fixed size of 72 bytes, so 71 bytes of room are too few even for 8 bytes of
  // input.
  EXPECT_EQ(TSDesEncryption(out, 8, back, 71, 1, 1, 1), 0) << "output below 72";
  EXPECT_EQ(TSDesEncryption(out, 8, back, 72, 1, 9, 9), 0) << "no key row";

  // The same vector through the setting path, where cipher type and key IDs come from the session
  // instead of from arguments.
  OpenSession("Office", "Finishing", 2, 1, 1);
  EXPECT_EQ(Encode("SecureKey", "secret"), expected);
  EXPECT_EQ(Decode("SecureKey", expected), "secret");
}

// The digits field counts two per stored byte. AES pads 2047 bytes to 2048, giving 4096 digits;
// DES has its fixed 72-byte frame, giving 144 digits for 10 bytes as for 70.
struct LimitCase {
  const char *name;
  SInt32 type;  // 1 AES, 2 DES, 0 key not enciphered
  size_t length;
  size_t digits;   // expected length of the stored form (0: the empty string)
  size_t readBack; // bytes that come back
};

TEST_F(CipherTest, LengthLimitsAndReadBack) {
  const LimitCase cases[] = {
      {"plain, 3 bytes", 0, 3, 6, 3},
      {"plain, 2048 bytes: 4096 digits still read back", 0, 2048, 4096, 2048},
      {"plain, 2049 bytes do not fit", 0, 2049, 0, 0},
      {"plain, 1100 bytes", 0, 1100, 2200, 1100},
      {"AES, empty text is one block", 1, 0, 32, 0},
      {"AES, 5 bytes", 1, 5, 32, 5},
      {"AES, 16 bytes take two blocks", 1, 16, 64, 16},
      {"AES, 2047 bytes fill the 2048-byte area", 1, 2047, 4096, 2047},
      {"AES, 2048 bytes do not fit", 1, 2048, 0, 0},
      {"DES, 10 bytes", 2, 10, 144, 10},
      {"DES, 64 bytes", 2, 64, 144, 64},
      {"DES, 70 bytes keep their first 64", 2, 70, 144, 64},
      {"DES, 72 bytes keep their first 64", 2, 72, 144, 64},
      {"DES, 73 bytes are refused", 2, 73, 0, 0},
      {"DES, 80 bytes are refused", 2, 80, 0, 0},
      {"DES, empty text", 2, 0, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    CloseSession();
    // A plain row opens an AES session but uses UserName, which is not an encryption target, so
    // its text is stored as hex without a cipher.
    OpenSession("Office", "Finishing", c.type == 0 ? 1 : c.type, 1, 1);
    const char *key = c.type == 0 ? "UserName" : "UserKey";
    std::string text;
    // Letters alone keep "+" out of the text; DES would end the value there and hide the limit
    // being measured.
    for (size_t i = 0; i < c.length; ++i) text += static_cast<char>('a' + i % 26);
    std::string stored = Encode(key, text);
    EXPECT_EQ(stored.size(), c.digits);
    if (c.digits == 0) continue;
    EXPECT_EQ(stored.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(Decode(key, stored), text.substr(0, c.readBack));
  }
}

TEST_F(CipherTest, EveryKindOfValueReadsBack) {
  struct Kind {
    const char *name;
    SInt32 type, keyID;
    const char *key;
    const char *custom;
  } kinds[] = {
      {"not a target", 1, 1, "UserName", nullptr},
      {"AES, model key", 1, 1, "UserKey", nullptr},
      {"AES, default key word", 1, 0, "UserKey", nullptr},
      {"AES, custom key word", 1, 1, "UserKey", "CustomWord"},
      {"AES, custom word of 25 characters", 1, 1, "UserKey", "0123456789012345678901234"},
      {"DES", 2, 1, "SecureKey", nullptr},
  };
  // No text contains "+", and the longest is 63 bytes, so the DES row can return each one whole.
  // The last begins with a character that takes four UTF-8 bytes and two UTF-16 units.
  const std::string texts[] = {"a", "secret pass", "パスワード", "naïve café", std::string(63, 'z'), "\xF0\x9F\x94\x91key"};
  for (const auto &k : kinds) {
    CloseSession();
    OpenSession("Office", "Finishing", k.type, k.keyID, 1);
    for (const auto &t : texts) {
      SCOPED_TRACE(std::string(k.name) + ": " + t);
      std::string stored = Encode(k.key, t, k.custom);
      ASSERT_FALSE(stored.empty());
      EXPECT_EQ(Decode(k.key, stored, k.custom), t);
      if (std::string(k.key) != "UserName") {
        EXPECT_NE(stored, Encode("UserName", t)) << "stored in the clear";
      }
    }
  }
}

TEST_F(CipherTest, ComposedAndDecomposedTextsStoreTheSame) {
  OpenSession();
  const std::string composed = "Caf\xC3\xA9 \xC3\x85ngstr\xC3\xB6m";            // U+00E9, U+00C5, U+00F6
  const std::string decomposed = "Cafe\xCC\x81 A\xCC\x8Angstro\xCC\x88m";      // e + U+0301, A + U+030A, o + U+0308
  for (const char *key : {"UserName", "UserKey"}) {
    SCOPED_TRACE(key);
    std::string a = Encode(key, composed), b = Encode(key, decomposed);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    // Here b came from the decomposed text, yet reading gives the composed one: normalization
    // happens before storing, and the original form is not kept. Without it, the same visible text
    // would have two stored forms.
    EXPECT_EQ(Decode(key, b), composed);
  }
  EXPECT_EQ(Encode("UserName", "abc"), "616263");
}

// The custom word is itself a setting. Under CustomAESKeyInfo it must be ignored, otherwise
// reading it back would need the very word being read. The expected values tell the two apart: the
// one starting 8E86 is the custom-word vector, the one starting DE44 the model-key vector of the
// AES table.
TEST_F(CipherTest, CustomKeyWordNeverEnciphersItself) {
  OpenSession();
  EXPECT_EQ(Encode("UserKey", "abc", "CustomWord"), "8E8687CC3FAD73A3057AB947A0BD41BB");
  EXPECT_EQ(Encode("CustomAESKeyInfo", "abc", "CustomWord"), "DEF9B774E8D9FE7DAF3ECA77B541788C");
  EXPECT_EQ(Decode("CustomAESKeyInfo", "DEF9B774E8D9FE7DAF3ECA77B541788C", "CustomWord"), "abc");
  // A custom word that is not ASCII is no word: the model key is used.
  EXPECT_EQ(Encode("UserKey", "abc", "Schl\xC3\xBCssel"), "DEF9B774E8D9FE7DAF3ECA77B541788C");
}

TEST_F(CipherTest, BadStoredFormsGiveTheEmptySetting) {
  OpenSession();
  std::string tooLong(4098, 'A');
  // The short AES value has 2 bytes and the partial one 15, one below a block. C328 fails since C3
  // opens a two-byte UTF-8 sequence and 28 cannot continue it.
  const struct {
    const char *name;
    const char *key;
    std::string stored;
  } cases[] = {
      {"odd length", "UserName", "61626"},
      {"lower case", "UserName", "6a6b"},
      {"not hexadecimal", "UserName", "6G6H"},
      {"empty", "UserName", ""},
      {"over 4096 digits", "UserName", tooLong},
      {"AES value shorter than a block", "UserKey", "0102"},
      {"AES value with a partial block only", "UserKey", "00112233445566778899AABBCCDDEE"},
      {"not UTF-8 once decoded", "UserName", "C328"},
      {"DES value over 72 bytes", "SecureKey", std::string(146, '0')},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(c.key, c.stored), "");
  }
  auto nothing = AdoptString(MyCFStringCreateCopyWithDecodeArgument(CFSTR("UserName"), nullptr, nullptr, session));
  EXPECT_EQ(Shown(nothing), "");
  EXPECT_EQ(MyCFStringCreateCopyWithEncodeArgument(CFSTR("UserName"), nullptr, nullptr, session), nullptr);
}

// "+" is also the DES filler, so a real one cannot be told from it: "ab+cd" is cut at index 2 and
// the rest is lost.
TEST_F(CipherTest, DesTextEndsAtItsFirstPlus) {
  OpenSession("Office", "Finishing", 2, 1, 1);
  EXPECT_EQ(Decode("SecureKey", Encode("SecureKey", "ab+cd")), "ab");
}

TEST_F(CipherTest, MissingOrBrokenKeyListNeverStoresTheTextInTheClear) {
  OpenSession();
  const std::string keyList = plistFolder + "/CipherKeys.plist";
  const struct {
    const char *name;
    std::string content;  // empty: no file
  } cases[] = {
      {"no file", ""},
      {"root is an array", storetest::PlistXML("<array/>")},
      {"not a property list", "garbage"},
      {"position table with a repeat",
       [] {
         std::string s = storetest::kTestCipherKeys;
         // Replaces 42 characters, two entries of 21 each, so 19 stands twice where 19 and 18
         // stood.
         s.replace(s.find("<integer>19</integer><integer>18</integer>"), 42,
                   "<integer>19</integer><integer>19</integer>");
         return s;
       }()},
      {"default key word of 19 characters",
       [] {
         std::string s = storetest::kTestCipherKeys;
         // One character short of 20. The session uses the model key, not this word, and still
         // must refuse: one bad entry makes the whole list unusable.
         s.replace(s.find("TestDefaultKeyWord01"), 20, "TestDefaultKeyWord0");
         return s;
       }()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(keyList);
    if (!c.content.empty()) storetest::WriteFile(keyList, c.content);
    // A failure must give the empty string, not 736563726574, the plain hex of "secret". The value
    // decoded next is a valid cipher text of "abc" under the intact list.
    EXPECT_EQ(Encode("UserKey", "secret"), "");
    EXPECT_EQ(Decode("UserKey", "DEF9B774E8D9FE7DAF3ECA77B541788C"), "");
    EXPECT_EQ(Encode("UserName", "abc"), "616263") << "plain keys need no key list";
  }
}

// Rounds to the next multiple of 8 above n, so 8 becomes 16 and does not stay 8. The result comes
// back both as return value and through the pointer, and both are checked.
TEST_F(CipherTest, PaddingSizeRevisionRoundsToTheNextEight) {
  SInt32 out = 0;
  for (auto [n, want] : std::vector<std::pair<SInt32, SInt32>>{{0, 8}, {7, 8}, {8, 16}, {15, 16}}) {
    EXPECT_EQ(PaddingSizeRevision(n, &out), want);
    EXPECT_EQ(out, want);
  }
}

}  // namespace
