// The setting-value cipher: the program's framing (key words, key derivation,
// padding, DES text blocks) around OpenSSL's AES-256-CBC, SHA-256 and DES.
#include "cipher.h"

#include "openssl_handle.h"
#include "paths.h"
#include "plist_file.h"
#include "store_context.h"
#include "store_internal.h"
#include "util.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// Plaintext and key material are wiped when they go out of scope.
template <size_t N>
struct SecretBytes {
  // Starts zeroed; GetAesKey relies on that when a short word leaves the tail unwritten.
  std::array<UInt8, N> bytes{};
  ~SecretBytes() { OPENSSL_cleanse(bytes.data(), N); }
  UInt8 *data() { return bytes.data(); }
  const UInt8 *data() const { return bytes.data(); }
};

// One key table entry. ReadRows makes key exactly 20 bytes long for the AES table and 8 for the
// DES table, so the key builders index it without checking its size.
struct KeyRow {
  SInt32 keyID;
  SInt32 modelID;
  std::vector<UInt8> key;
};

// The whole key list in memory. Because a destructor is declared, the struct has no implicit move
// constructor: the std::move in LoadCipherKeys copies, and both the local and the returned object
// wipe their own bytes.
struct CipherKeys {
  std::string defaultWord;
  std::vector<KeyRow> aes;
  std::vector<int> aesPositions;
  std::vector<KeyRow> des;
  std::vector<int> desPositions;
  ~CipherKeys() {
    OPENSSL_cleanse(defaultWord.data(), defaultWord.size());
    for (auto &row : aes) OPENSSL_cleanse(row.key.data(), row.key.size());
    for (auto &row : des) OPENSSL_cleanse(row.key.data(), row.key.size());
  }
};

// Turns exactly expected * 2 hex digits of either case into bytes, so "4F" becomes 79. Length and
// digits are checked first because std::stoi throws on text that is not a number and would accept
// a half-valid pair such as "4x" as 4.
bool HexBytes(CFStringRef text, size_t expected, std::vector<UInt8> *out) {
  std::string hex;
  if (!tessaro::ToUTF8(text, &hex) || hex.size() != expected * 2) return false;
  for (char c : hex)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))) return false;
  out->resize(expected);
  for (size_t i = 0; i < expected; ++i) (*out)[i] = static_cast<UInt8>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  OPENSSL_cleanse(hex.data(), hex.size());
  return true;
}

// Fails for a missing value, for another property list type, and for a number that does not fit 32
// bits, since CFNumberGetValue reports a lossy conversion as false.
bool ReadInt(CFTypeRef value, SInt32 *out) {
  if (value == nullptr || CFGetTypeID(value) != CFNumberGetTypeID()) return false;
  return CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt32Type, out);
}

// Appends the rows in file order, which FindRow depends on. One malformed entry fails the whole
// table; rows already appended stay in the vector, so the caller has to discard it on false.
bool ReadRows(CFDictionaryRef root, CFStringRef name, size_t keyBytes, std::vector<KeyRow> *rows) {
  CFTypeRef array = CFDictionaryGetValue(root, name);
  if (array == nullptr || CFGetTypeID(array) != CFArrayGetTypeID()) return false;
  auto list = static_cast<CFArrayRef>(array);
  for (CFIndex i = 0, n = CFArrayGetCount(list); i < n; ++i) {
    CFTypeRef entry = CFArrayGetValueAtIndex(list, i);
    if (entry == nullptr || CFGetTypeID(entry) != CFDictionaryGetTypeID()) return false;
    auto dict = static_cast<CFDictionaryRef>(entry);
    KeyRow row{};
    CFTypeRef key = CFDictionaryGetValue(dict, CFSTR("Key"));
    if (!ReadInt(CFDictionaryGetValue(dict, CFSTR("KeyID")), &row.keyID) ||
        !ReadInt(CFDictionaryGetValue(dict, CFSTR("ModelID")), &row.modelID) || key == nullptr ||
        CFGetTypeID(key) != CFStringGetTypeID() || !HexBytes(static_cast<CFStringRef>(key), keyBytes, &row.key))
      return false;
    rows->push_back(std::move(row));
  }
  return true;
}

// A permutation of 0 .. count - 1.
bool ReadPositions(CFDictionaryRef root, CFStringRef name, int count, std::vector<int> *positions) {
  CFTypeRef array = CFDictionaryGetValue(root, name);
  if (array == nullptr || CFGetTypeID(array) != CFArrayGetTypeID()) return false;
  auto list = static_cast<CFArrayRef>(array);
  if (CFArrayGetCount(list) != count) return false;
  std::vector<bool> seen(static_cast<size_t>(count), false);
  for (int i = 0; i < count; ++i) {
    SInt32 p = -1;
    // The range test must come before seen[p], which would otherwise be indexed out of bounds.
    // With exactly count entries, all in range and none repeated, each position is hit once, so
    // the key builders fill every output slot.
    if (!ReadInt(CFArrayGetValueAtIndex(list, i), &p) || p < 0 || p >= count || seen[p]) return false;
    seen[p] = true;
    positions->push_back(p);
  }
  return true;
}

// The model package's key list, read anew for every call.
std::optional<CipherKeys> LoadCipherKeys() {
  // Loading is all or nothing: a missing or malformed DES table also makes AES calls fail, even
  // those that use a caller's word. Values taken from the property list are borrowed, so they are
  // copied into the struct before the list is released.
  std::string path = TessaroModelPlistFolderPath() + "/" kTSCipherKeysFileName;
  CFStringRef cfPath = storeimpl::CFStringFromPath(path);
  if (cfPath == nullptr) return std::nullopt;
  CFPropertyListRef plist = MyPListCreateFromPathString(cfPath, kCFPropertyListImmutable);
  CFRelease(cfPath);
  if (plist == nullptr) return std::nullopt;
  std::optional<CipherKeys> keys;
  if (CFGetTypeID(plist) == CFDictionaryGetTypeID()) {
    auto root = static_cast<CFDictionaryRef>(plist);
    CipherKeys k;
    CFTypeRef word = CFDictionaryGetValue(root, CFSTR("DefaultKeyWord"));
    // The default word must be exactly 20 bytes in UTF-8, not merely 20 characters.
    bool ok = word != nullptr && CFGetTypeID(word) == CFStringGetTypeID() &&
              tessaro::ToUTF8(static_cast<CFStringRef>(word), &k.defaultWord) &&
              k.defaultWord.size() == kTSKeyWordLength;
    ok = ok && ReadRows(root, CFSTR("AESKeyTable"), kTSKeyWordLength, &k.aes) &&
         ReadPositions(root, CFSTR("AESPositionTable"), kTSKeyWordLength, &k.aesPositions) &&
         ReadRows(root, CFSTR("DESKeyTable"), 8, &k.des) &&
         ReadPositions(root, CFSTR("DESPositionTable"), 16, &k.desPositions);
    if (ok) keys.emplace(std::move(k));
  }
  CFRelease(plist);
  return keys;
}

// The first row with the key ID; with a model ID other than 0, the first row
// of that key ID's run whose model ID matches. No row: NULL (no key at all,
// rather than a fixed end-row key).
const KeyRow *FindRow(const std::vector<KeyRow> &rows, SInt32 keyID, SInt32 modelID) {
  // Rows of one key ID must be adjacent for the model search to see them. With (keyID, modelID)
  // rows (1,5), (1,7), (2,7), (1,9), a search for 1 and 7 finds the second row, while 1 and 9
  // finds nothing because the run ends at (2,7).
  size_t i = 0;
  while (i < rows.size() && rows[i].keyID != keyID) ++i;
  if (i == rows.size()) return nullptr;
  if (modelID == 0) return &rows[i];
  for (; i < rows.size() && rows[i].keyID == keyID; ++i)
    if (rows[i].modelID == modelID) return &rows[i];
  return nullptr;
}

// The 20-byte key word of the AES call.
bool GetAesKey(const char *word, SInt32 keyID, SInt32 modelID, SecretBytes<kTSKeyWordLength> *out) {
  std::optional<CipherKeys> keys = LoadCipherKeys();
  if (!keys) return false;
  if (keyID != 0) {
    const KeyRow *row = FindRow(keys->aes, keyID, modelID);
    if (row == nullptr) return false;
    // The table stores the key scrambled: byte i belongs at aesPositions[i]. If the first position
    // is 3, the first stored byte becomes the fourth byte of the word.
    for (int i = 0; i < kTSKeyWordLength; ++i) out->bytes[keys->aesPositions[i]] = row->key[i];
    return true;
  }
  const char *source = word ? word : keys->defaultWord.c_str();
  // Longer words are cut at 20 bytes, and strnlen keeps the read inside a shorter terminated word.
  size_t n = strnlen(source, kTSKeyWordLength);
  std::memcpy(out->data(), source, n);  // the rest stays 0
  return true;
}

// Rebuilds the DES key by moving half bytes instead of whole ones. Unlike the AES case, key ID 0
// has no special meaning here and is looked up like any other.
bool GetDesKey(SInt32 keyID, SInt32 modelID, SecretBytes<8> *out) {
  std::optional<CipherKeys> keys = LoadCipherKeys();
  if (!keys) return false;
  const KeyRow *row = FindRow(keys->des, keyID, modelID);
  if (row == nullptr) return false;
  SecretBytes<16> nibbles;
  for (int i = 0; i < 8; ++i) {
    // Stored byte i supplies nibbles 2i and 2i + 1, high half first. If the first two positions
    // are 1 and 0, a stored 0xA3 comes out as 0x3A.
    nibbles.bytes[keys->desPositions[2 * i]] = row->key[i] >> 4;
    nibbles.bytes[keys->desPositions[2 * i + 1]] = row->key[i] & 0x0F;
  }
  for (int i = 0; i < 8; ++i) out->bytes[i] = static_cast<UInt8>(nibbles.bytes[2 * i] << 4 | nibbles.bytes[2 * i + 1]);
  return true;
}

// Key and vector from the word.
void DeriveKeyAndVector(const SecretBytes<kTSKeyWordLength> &word, SecretBytes<32> *key, SecretBytes<16> *iv) {
  // The first 10 bytes of the word hash to the 32-byte AES key; the last 10 hash to a second
  // digest whose first 16 bytes are the vector. Decryption derives the same vector from the word,
  // so none is stored with the ciphertext.
  SecretBytes<32> second;
  SHA256(word.data(), 10, key->data());
  SHA256(word.data() + 10, 10, second.data());
  std::memcpy(iv->data(), second.data(), 16);
}

// In-place ECB or CBC over whole blocks, without any padding of OpenSSL's.
bool RunCipher(const EVP_CIPHER *cipher, const UInt8 *key, const UInt8 *iv, bool encrypt, UInt8 *data, int length) {
  if (length == 0) return true;
  storeimpl::CipherContext ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return false;
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, iv, encrypt ? 1 : 0) != 1) return false;
  // Padding is switched off after initialisation because the callers do their own. OpenSSL then
  // fails the final step if length is not a whole number of blocks.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  // The spare block is there because EVP_CipherUpdate may need more room than its input length.
  // Working in a separate buffer also leaves data unchanged on failure.
  std::vector<UInt8> out(static_cast<size_t>(length) + EVP_MAX_BLOCK_LENGTH);
  int n = 0, tail = 0;
  bool ok = EVP_CipherUpdate(ctx.get(), out.data(), &n, data, length) == 1 &&
            EVP_CipherFinal_ex(ctx.get(), out.data() + n, &tail) == 1 && n + tail == length;
  if (ok) std::memcpy(data, out.data(), static_cast<size_t>(length));
  OPENSSL_cleanse(out.data(), out.size());
  return ok;
}

// Enciphers or deciphers in place under a 20-byte word; length must be a multiple of 16. The word
// is copied because the derivation takes the wiping buffer type.
bool AesBlocks(const UInt8 *word20, bool encrypt, UInt8 *data, int length) {
  SecretBytes<kTSKeyWordLength> word;
  std::memcpy(word.data(), word20, kTSKeyWordLength);
  SecretBytes<32> key;
  SecretBytes<16> iv;
  DeriveKeyAndVector(word, &key, &iv);
  return RunCipher(EVP_aes_256_cbc(), key.data(), iv.data(), encrypt, data, length);
}

// Single DES as three-key DES with the key repeated.
bool DesBlocks(const SecretBytes<8> &key, bool encrypt, UInt8 *data, int length) {
  SecretBytes<24> triple;
  for (int i = 0; i < 3; ++i) std::memcpy(triple.data() + 8 * i, key.data(), 8);
  return RunCipher(EVP_des_ede3_ecb(), triple.data(), nullptr, encrypt, data, length);
}

// Returns a reference the caller owns, so callers release a failure result just like a real one.
CFStringRef EmptyString() { return CFStringCreateWithCString(kCFAllocatorDefault, "", kCFStringEncodingASCII); }

// The custom key word as ASCII, when one applies to this key.
bool CustomWord(CFStringRef key, CFStringRef custom, char out[kTSKeyWordLength + 1]) {
  // Returns false, so that the session's key ID applies, when no word is given, when it is not
  // pure ASCII, or when key is the custom key entry itself. Words over 20 characters are cut and
  // shorter ones are filled with zeros.
  std::memset(out, 0, kTSKeyWordLength + 1);
  if (custom == nullptr || CFStringGetLength(custom) == 0) return false;
  if (key != nullptr && CFStringCompare(key, kTSCustomKeyInfoKey, 0) == kCFCompareEqualTo) return false;
  CFIndex length = CFStringGetLength(custom);
  std::vector<char> ascii(static_cast<size_t>(length) + 1, 0);
  bool ok = CFStringGetCString(custom, ascii.data(), length + 1, kCFStringEncodingASCII);
  if (ok) std::memcpy(out, ascii.data(), std::min<size_t>(kTSKeyWordLength, static_cast<size_t>(length)));
  OPENSSL_cleanse(ascii.data(), ascii.size());
  return ok;
}

// Whether key is enciphered for this session, and how.
struct CipherChoice {
  // Stays 0 for a key that is not an encryption target or for a type other than 1 and 2; the
  // callers then use the bytes as plain hex.
  SInt32 type = 0;  // 0 none, 1 AES, 2 DES
  SInt32 keyID = 0;
  SInt32 modelID = 0;
  bool haveWord = false;
  char word[kTSKeyWordLength + 1] = {};
  ~CipherChoice() { OPENSSL_cleanse(word, sizeof word); }
};

void ChooseCipher(CFStringRef key, CFStringRef custom, PMPrintSession session, CipherChoice *choice) {
  SInt32 type = PDECoreGetEncryptionTypeArgument(session);
  if (!PDECoreIsEncryptionTargetArgument(key, session) || (type != 1 && type != 2)) return;
  choice->type = type;
  choice->modelID = PDECoreGetEncryptionModelIDArgument(session);
  if (type == 1) {
    choice->haveWord = CustomWord(key, custom, choice->word);
    // A custom word needs key ID 0, because GetAesKey ignores the word for any other ID.
    choice->keyID = choice->haveWord ? 0 : PDECoreGetEncryptionKeyIDArgument(session);
  } else {
    choice->keyID = PDECoreGetEncryptionKeyIDArgument(session);
  }
}

}  // namespace

extern "C" {

// Returns the number of bytes written, or 0 on failure. With padding the output is longer than the
// input, since a full block is added when the length is already a multiple of 16. The source and
// destination may overlap because the text is moved before it is enciphered in place.
SInt32 TSAesEncryption(const UInt8 *src, SInt32 length, UInt8 *dst, SInt32 dstSize, SInt32 noPadding,
                       const char *word, SInt32 keyID, SInt32 modelID) {
  if (src == nullptr || dst == nullptr || length < 0) return 0;
  if (noPadding && length % 16 != 0) return 0;
  // Sizes in 64 bits: a length near the SInt32 limit must be refused, not
  // wrap around into a small size.
  const int64_t rounded = static_cast<int64_t>(length / 16) * 16 + 16;
  // The room for one extra block is required even without padding: 32 unpadded bytes need a
  // dstSize of 48. For the largest SInt32 length, rounded is 2147483648, which no dstSize can
  // reach, so the cast below stays in range.
  if (dstSize < rounded) return 0;
  const SInt32 padded = noPadding ? length : static_cast<SInt32>(rounded);
  SecretBytes<kTSKeyWordLength> keyWord;
  if (!GetAesKey(word, keyID, modelID, &keyWord)) return 0;
  std::memmove(dst, src, static_cast<size_t>(length));
  // Each padding byte holds the padding count minus one. A 5-byte text gets 11 bytes of value 10,
  // and a 16-byte text gets 16 bytes of value 15.
  if (!noPadding) std::memset(dst + length, padded - length - 1, static_cast<size_t>(padded - length));
  if (!AesBlocks(keyWord.data(), true, dst, padded)) {
    // The destination already holds the plaintext at this point, so a failure must clear it.
    OPENSSL_cleanse(dst, static_cast<size_t>(padded));
    return 0;
  }
  return padded;
}

SInt32 TSAesDecryption(const UInt8 *src, SInt32 length, UInt8 *dst, SInt32 dstSize, const char *word,
                       SInt32 keyID, SInt32 modelID) {
  if (src == nullptr || dst == nullptr || length <= 0 || dstSize < length) return 0;
  SecretBytes<kTSKeyWordLength> keyWord;
  if (!GetAesKey(word, keyID, modelID, &keyWord)) return 0;
  std::memmove(dst, src, static_cast<size_t>(length));
  SInt32 whole = (length / 16) * 16;  // a trailing partial block stays as it is
  if (whole == 0 || !AesBlocks(keyWord.data(), false, dst, whole)) return 0;
  SInt32 v = dst[whole - 1];
  // Reverses the padding, which stores its count minus one: 16 bytes ending in 10 give 16 - 10 - 1
  // = 5. An enciphered empty text ends in 15 and gives 0, which the caller cannot tell from
  // failure.
  SInt32 textLength = length - v - 1;
  if (textLength <= 0) return 0;
  // Clears the padding, so that the v + 1 bytes after the text are zero.
  std::memset(dst + textLength, 0, static_cast<size_t>(v + 1));
  return textLength;
}

// Writes a fixed-size result whatever the text length. Input above kTSDesMaxInput is refused,
// while input between kTSDesTextBytes and that limit is cut to kTSDesTextBytes. The destination
// must hold kTSDesOutputBytes in either mode.
SInt32 TSDesEncryption(const UInt8 *src, SInt32 length, UInt8 *dst, SInt32 dstSize, SInt32 mode, SInt32 keyID,
                       SInt32 modelID) {
  if (src == nullptr || dst == nullptr || length < 0 || length > kTSDesMaxInput || dstSize < kTSDesOutputBytes)
    return 0;
  SecretBytes<8> key;
  if (!GetDesKey(keyID, modelID, &key)) return 0;
  SecretBytes<kTSDesMaxInput + 1> work;
  SInt32 n = length > kTSDesTextBytes ? kTSDesTextBytes : length;
  std::memcpy(work.data(), src, static_cast<size_t>(n));
  // The '+' filler marks the end of the text, because no length is stored; TSDesDecryption stops
  // at the first one.
  std::memset(work.data() + n, '+', static_cast<size_t>(kTSDesTextBytes - n));
  SInt32 total = kTSDesTextBytes;
  if (mode == 1) {
    // Mode 1 adds one more block made of eight bytes of value 8, which is enciphered along with
    // the text.
    std::memset(work.data() + kTSDesTextBytes, 0x08, 8);
    total = kTSDesOutputBytes;
  }
  if (!DesBlocks(key, true, work.data(), total)) return 0;
  std::memcpy(dst, work.data(), static_cast<size_t>(total));
  return total;
}

SInt32 TSDesDecryption(const UInt8 *src, SInt32 length, UInt8 *dst, SInt32 dstSize, SInt32 mode, SInt32 keyID,
                       SInt32 modelID) {
  if (src == nullptr || dst == nullptr || length < 0 || length > kTSDesMaxInput || dstSize < kTSDesOutputBytes)
    return 0;
  SecretBytes<8> key;
  if (!GetDesKey(keyID, modelID, &key)) return 0;
  SecretBytes<kTSDesMaxInput + 1> work;
  std::memcpy(work.data(), src, static_cast<size_t>(length));
  // Input shorter than the text area is filled up with '+' before deciphering, so that whole
  // blocks are available.
  if (length < kTSDesTextBytes) std::memset(work.data() + length, '+', static_cast<size_t>(kTSDesTextBytes - length));
  // Only the text area is deciphered; the extra block from mode 1 is not needed to recover the
  // text.
  if (!DesBlocks(key, false, work.data(), kTSDesTextBytes)) return 0;
  SInt32 n = kTSDesTextBytes;
  // Strips trailing padding only if the last byte is 1 to 8. The '+' filler has the value 43, so
  // an area that ends in filler skips this and is ended by the search below.
  if (mode == 1 && work.bytes[kTSDesTextBytes - 1] >= 1 && work.bytes[kTSDesTextBytes - 1] <= 8)
    n -= work.bytes[kTSDesTextBytes - 1];
  SInt32 textLength = 0;
  while (textLength < n && work.bytes[textLength] != '+') ++textLength;
  // The whole destination is cleared first, so a text shorter than dstSize is followed by zeros.
  std::memset(dst, 0, static_cast<size_t>(dstSize));
  std::memcpy(dst, work.data(), static_cast<size_t>(textLength));
  return textLength;
}

SInt32 PaddingSizeRevision(SInt32 n, SInt32 *out) {
  // Gives the next multiple of 8 strictly above n: 0 becomes 8, 5 becomes 8, and 8 becomes 16. The
  // out pointer is optional.
  SInt32 value = (n / 8) * 8 + 8;
  if (out) *out = value;
  return value;
}

// Converts the value to UTF-8, enciphers it if the session asks for that, and writes it as hex.
// The caller owns the result. A null value gives null; failures give an empty string.
CFStringRef MyCFStringCreateCopyWithEncodeArgument(CFStringRef key, CFStringRef value, CFStringRef customKeyWord,
                                                   PMPrintSession session) {
  if (value == nullptr) return nullptr;
  CFMutableStringRef nfc = UTF8CreateChangeEncodingStr(value);
  if (nfc == nullptr) return EmptyString();
  SecretBytes<kTSEncodeMaxTextBytes + 1> text;
  CFIndex used = 0;
  CFIndex length = CFStringGetLength(nfc);
  // The return value counts UTF-16 units and used counts bytes: "é" as one unit converts 1 and
  // uses 2. Comparing units with length therefore reveals a conversion that stopped early.
  CFIndex converted = CFStringGetBytes(nfc, CFRangeMake(0, length), kCFStringEncodingUTF8, 0, false, text.data(),
                                       kTSEncodeMaxTextBytes, &used);
  CFRelease(nfc);
  if (converted != length) return EmptyString();  // does not fit 2048 bytes

  CipherChoice choice;
  ChooseCipher(key, customKeyWord, session, &choice);
  SecretBytes<kTSEncodeMaxTextBytes> out;
  const UInt8 *bytes = text.data();
  SInt32 n = static_cast<SInt32>(used);
  if (choice.type == 1) {
    // The padded result must also fit the 2048-byte buffer: 2047 bytes of text pad to exactly
    // 2048, but 2048 would need 2064 and give an empty string. Empty text is still enciphered
    // here, into one 16-byte block or 32 hex digits.
    n = TSAesEncryption(text.data(), n, out.data(), kTSEncodeMaxTextBytes, 0, choice.haveWord ? choice.word : nullptr,
                        choice.keyID, choice.modelID);
    if (n <= 0) return EmptyString();
    bytes = out.data();
  } else if (choice.type == 2) {
    if (n == 0) return EmptyString();
    n = TSDesEncryption(text.data(), n, out.data(), kTSEncodeMaxTextBytes, 1, choice.keyID, choice.modelID);
    if (n <= 0) return EmptyString();
    bytes = out.data();
  }
  if (n == 0) return EmptyString();
  // Two digits per byte plus the terminator.
  std::vector<char> hex(static_cast<size_t>(n) * 2 + 1);
  TSCStringEncode(bytes, hex.data(), n);
  CFStringRef result = CFStringCreateWithCString(kCFAllocatorDefault, hex.data(), kCFStringEncodingASCII);
  OPENSSL_cleanse(hex.data(), hex.size());
  return result ? result : EmptyString();
}

// Undoes the encoding step by step: hex to bytes, decipher, then UTF-8 to string. Invalid input
// gives an empty string that the caller releases like any other result.
CFStringRef MyCFStringCreateCopyWithDecodeArgument(CFStringRef key, CFStringRef stored, CFStringRef customKeyWord,
                                                   PMPrintSession session) {
  if (stored == nullptr || CFGetTypeID(stored) != CFStringGetTypeID()) return EmptyString();
  CFIndex digits = CFStringGetLength(stored);
  if (digits == 0 || digits > kTSDecodeMaxHexDigits || digits % 2 != 0) return EmptyString();
  std::vector<char> hex(static_cast<size_t>(digits) + 1, 0);
  if (!CFStringGetCString(stored, hex.data(), digits + 1, kCFStringEncodingASCII)) return EmptyString();
  // Only what encoding writes: upper-case digits. Anything else would decode
  // into bytes no one stored.
  for (CFIndex i = 0; i < digits; ++i) {
    char c = hex[static_cast<size_t>(i)];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return EmptyString();
  }
  SecretBytes<kTSDecodeMaxHexDigits / 2 + 1> bytes;
  SInt32 n = TSCStringDecode(hex.data(), bytes.data(), static_cast<SInt32>(digits));
  OPENSSL_cleanse(hex.data(), hex.size());
  if (n <= 0) return EmptyString();

  CipherChoice choice;
  // The stored text does not record how it was enciphered, so key, custom word and session
  // settings must lead to the same choice as when it was encoded.
  ChooseCipher(key, customKeyWord, session, &choice);
  SecretBytes<kTSDecodeMaxHexDigits / 2 + 1> text;
  const UInt8 *plain = bytes.data();
  if (choice.type == 1) {
    n = TSAesDecryption(bytes.data(), n, text.data(), kTSDecodeMaxHexDigits / 2, choice.haveWord ? choice.word : nullptr,
                        choice.keyID, choice.modelID);
    if (n <= 0) return EmptyString();
    plain = text.data();
  } else if (choice.type == 2) {
    n = TSDesDecryption(bytes.data(), n, text.data(), kTSDecodeMaxHexDigits / 2, 1, choice.keyID, choice.modelID);
    if (n <= 0) return EmptyString();
    plain = text.data();
  }
  // The text ends at the first zero byte, or after n bytes if there is none.
  size_t end = strnlen(reinterpret_cast<const char *>(plain), static_cast<size_t>(n));
  CFStringRef result =
      CFStringCreateWithBytes(kCFAllocatorDefault, plain, static_cast<CFIndex>(end), kCFStringEncodingUTF8, false);
  return result ? result : EmptyString();
}

CFStringRef MyCFStringCreateCopyWithReencodeArgument(CFStringRef key, CFStringRef stored, CFStringRef oldKeyWord,
                                                     CFStringRef newKeyWord, PMPrintSession session) {
  CFStringRef text = MyCFStringCreateCopyWithDecodeArgument(key, stored, oldKeyWord, session);
  // An empty result from non-empty input counts as a failed decode, so it is returned as it is and
  // not enciphered under the new word. An AES-enciphered empty value takes this path too. The
  // caller takes over the reference to text.
  if (CFStringGetLength(text) == 0 && stored != nullptr && CFStringGetLength(stored) != 0) return text;
  CFStringRef result = MyCFStringCreateCopyWithEncodeArgument(key, text, newKeyWord, session);
  CFRelease(text);
  return result ? result : EmptyString();
}

}  // extern "C"
