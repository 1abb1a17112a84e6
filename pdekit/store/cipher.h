// Stored text settings: NFC UTF-8 bytes, enciphered (AES-256-CBC or DES) when
// the model's "EncryptTargetKeys" names the key, written as upper-case
// hexadecimal.
//
// The key tables, position tables and default key word are settings of the
// model package: Plist/CipherKeys.plist, read anew on every call:
//   "DefaultKeyWord"    string of 20 ASCII characters
//   "AESKeyTable"       array of {"KeyID" int, "ModelID" int, "Key" 40 hex digits}
//   "AESPositionTable"  array of 20 integers, a permutation of 0..19:
//                       key word byte [table[i]] := stored byte [i]
//   "DESKeyTable"       array of {"KeyID" int, "ModelID" int, "Key" 16 hex digits}
//   "DESPositionTable"  array of 16 integers, a permutation of 0..15:
//                       key nibble [table[i]] := stored nibble [i] (high half first)
// A missing or malformed file, or no row for the model, makes enciphering
// fail (the empty setting); nothing falls back to a built-in key.
//
// Each call keeps its own cipher state, so calls may run on any thread.
//
// Include as "store/cipher.h" (include dir pdekit/) or "cipher.h".
#ifndef PDEKIT_STORE_CIPHER_H
#define PDEKIT_STORE_CIPHER_H

#include "cf.h"
#include "printing.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  kTSKeyWordLength = 20,
  kTSEncodeMaxTextBytes = 2048,   // UTF-8 bytes of a text that can be encoded
  kTSDecodeMaxHexDigits = 4096,   // the longest stored form that is read back
  kTSDesMaxInput = 72,
  kTSDesTextBytes = 64,
  kTSDesOutputBytes = 72
};

#define kTSCipherKeysFileName "CipherKeys.plist"
#define kTSCustomKeyInfoKey CFSTR("CustomAESKeyInfo")

// New EncodedValue of value for key (caller releases); NULL for a NULL value;
// the empty string on any failure. customKeyWord (or NULL) is used for AES
// targets except "CustomAESKeyInfo", which always takes the model's key.
CFStringRef MyCFStringCreateCopyWithEncodeArgument(CFStringRef key, CFStringRef value, CFStringRef customKeyWord,
                                                   PMPrintSession session);
// New string with the text of a stored value; the empty string for NULL,
// empty input and on any failure (odd length, a digit that is not 0-9/A-F,
// more than 4096 digits, a value that does not decipher).
CFStringRef MyCFStringCreateCopyWithDecodeArgument(CFStringRef key, CFStringRef stored, CFStringRef customKeyWord,
                                                   PMPrintSession session);
// A stored value deciphered with the key word it was stored with (oldKeyWord)
// and enciphered again with newKeyWord (either may be NULL: the model's key).
// New string; the empty string when the old value does not read.
CFStringRef MyCFStringCreateCopyWithReencodeArgument(CFStringRef key, CFStringRef stored, CFStringRef oldKeyWord,
                                                     CFStringRef newKeyWord, PMPrintSession session);

// AES-256-CBC, key = SHA-256 of key word bytes 0..9, vector = the first 16
// bytes of SHA-256 of bytes 10..19. Padding: up to the next multiple of 16
// (1..16 bytes), each added byte holding the count of added bytes minus 1.
// keyID != 0: the model key word of the table row; keyID 0: word (its first
// 20 bytes, zero-padded), or the default key word when word is NULL.
// Returns the ciphertext length; 0 for a NULL argument, dstSize too small or
// no key.
SInt32 TSAesEncryption(const UInt8 *src, SInt32 length, UInt8 *dst, SInt32 dstSize, SInt32 noPadding,
                       const char *word, SInt32 keyID, SInt32 modelID);
// Deciphers whole blocks, removes the padding and clears it; returns the text
// length, 0 or less on failure.
SInt32 TSAesDecryption(const UInt8 *src, SInt32 length, UInt8 *dst, SInt32 dstSize, const char *word,
                       SInt32 keyID, SInt32 modelID);
// DES in ECB over 64 bytes of text filled with "+", plus (mode 1) a block of
// eight 0x08 bytes: 72 bytes. Texts of 65..72 bytes keep their first 64.
// 0 for a NULL argument, length above 72, dstSize below 72 or no key.
SInt32 TSDesEncryption(const UInt8 *src, SInt32 length, UInt8 *dst, SInt32 dstSize, SInt32 mode, SInt32 keyID,
                       SInt32 modelID);
// Deciphers the first 64 bytes; the text ends at its first "+". Returns its
// length; 0 on failure.
SInt32 TSDesDecryption(const UInt8 *src, SInt32 length, UInt8 *dst, SInt32 dstSize, SInt32 mode, SInt32 keyID,
                       SInt32 modelID);
// n rounded down to a multiple of 8, plus 8.
SInt32 PaddingSizeRevision(SInt32 n, SInt32 *out);

#ifdef __cplusplus
}
#endif

#endif
