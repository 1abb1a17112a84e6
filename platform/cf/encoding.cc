// Text encodings: the Unicode forms by hand, everything else through ICU
// converters.
#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include "lazy_libraries.h"

#include <cstring>
#include <memory>

#include "cf_private.h"

namespace cfimpl {
namespace {

// unique_ptr does not call its deleter for null, so a failed open closes nothing.
struct ConverterCloser {
  void operator()(UConverter *c) const { ICU(ucnv_close)(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// ICU has no Mac Japanese table. We use Windows-31J (Shift_JIS with the
// vendor rows) and add the four Mac-only single bytes below; 0x5C stays the
// backslash so ASCII text (PostScript, PJL) passes unchanged.
struct MacJapaneseExtra {
  // Decode searches the table by byte and Encode by ch, so one row serves both directions.
  UInt8 byte;
  UChar32 ch;
};
constexpr MacJapaneseExtra kMacJapaneseExtra[] = {
    {0xA0, 0x00A0}, {0xFD, 0x00A9}, {0xFE, 0x2122}, {0xFF, 0x2026}};

// Null means there is no converter for the encoding; Open then fails, and Decode and Encode fail
// with it.
const char *IcuName(CFStringEncoding enc) {
  switch (enc) {
    case kCFStringEncodingMacRoman: return "macintosh";
    case kCFStringEncodingMacJapanese: return "ibm-943_P15A-2003";
    case kCFStringEncodingWindowsLatin1: return "windows-1252";
    case kCFStringEncodingISOLatin1: return "ISO-8859-1";
    case kCFStringEncodingASCII: return "US-ASCII";
    case kCFStringEncodingNextStepLatin: return nullptr;
    case kCFStringEncodingMacCentralEurRoman: return "x-mac-centraleurroman";
    case kCFStringEncodingISOLatin2: return "ISO-8859-2";
    case kCFStringEncodingISOLatin9: return "ISO-8859-15";
    case kCFStringEncodingWindowsLatin2: return "windows-1250";
    case kCFStringEncodingShiftJIS: return "Shift_JIS";
    case kCFStringEncodingDOSJapanese: return "windows-31j";
    case kCFStringEncodingEUC_JP: return "EUC-JP";
    case kCFStringEncodingISO_2022_JP: return "ISO-2022-JP";
    case kCFStringEncodingGB_18030_2000: return "GB18030";
    case kCFStringEncodingBig5: return "Big5";
    case kCFStringEncodingEUC_KR: return "EUC-KR";
    default: return nullptr;
  }
}

Converter Open(CFStringEncoding enc) {
  const char *name = IcuName(enc);
  if (!name) return nullptr;
  UErrorCode err = U_ZERO_ERROR;
  Converter c(ICU(ucnv_open)(name, &err));
  if (U_FAILURE(err)) return nullptr;
  err = U_ZERO_ERROR;
  // ICU's default callbacks replace what they cannot convert. With the STOP callbacks such input
  // becomes an error instead, which lets ConvertRun reject bad bytes and lets Encode apply its own
  // lossByte.
  ICU(ucnv_setFromUCallBack)(c.get(), ICU(UCNV_FROM_U_CALLBACK_STOP), nullptr, nullptr, nullptr, &err);
  err = U_ZERO_ERROR;
  ICU(ucnv_setToUCallBack)(c.get(), ICU(UCNV_TO_U_CALLBACK_STOP), nullptr, nullptr, nullptr, &err);
  return c;
}

bool IsUnicodeForm(CFStringEncoding enc) {
  switch (enc) {
    case kCFStringEncodingUTF8:
    case kCFStringEncodingUTF16:
    case kCFStringEncodingUTF16BE:
    case kCFStringEncodingUTF16LE:
    case kCFStringEncodingUTF32:
    case kCFStringEncodingUTF32BE:
    case kCFStringEncodingUTF32LE:
      return true;
    default:
      return false;
  }
}

// Code points above 0xFFFF need a surrogate pair: U+1F600 becomes D83D DE00.
void AppendUnit(std::u16string *out, UChar32 c) {
  if (c > 0xFFFF) {
    out->push_back(static_cast<char16_t>(U16_LEAD(c)));
    out->push_back(static_cast<char16_t>(U16_TRAIL(c)));
  } else {
    out->push_back(static_cast<char16_t>(c));
  }
}

// Strict decoder: the first malformed sequence fails the whole call, and out may by then hold the
// text before it. As an example, E3 81 82 starts with 3, then gives 0xC1 and finally U+3042.
bool DecodeUTF8(const UInt8 *b, CFIndex n, std::u16string *out) {
  CFIndex i = 0;
  while (i < n) {
    UInt8 c = b[i];
    UChar32 cp;
    int extra;
    // C0 and C1 could only begin overlong forms, and F5 and up would exceed U+10FFFF, so neither
    // range is accepted as a lead byte.
    if (c < 0x80) { cp = c; extra = 0; }
    else if (c >= 0xC2 && c <= 0xDF) { cp = c & 0x1F; extra = 1; }
    else if (c >= 0xE0 && c <= 0xEF) { cp = c & 0x0F; extra = 2; }
    else if (c >= 0xF0 && c <= 0xF4) { cp = c & 0x07; extra = 3; }
    else return false;
    for (int k = 1; k <= extra; ++k) {
      // Catches both a sequence cut off by the end of the input and a byte that is not a
      // continuation byte.
      if (i + k >= n || (b[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (b[i + k] & 0x3F);
    }
    // The lead byte alone cannot rule these out: E0 80 80 is an overlong zero, ED A0 80 is the
    // surrogate D800, and F4 90 80 80 is 0x110000. Two-byte forms need no test because C2 already
    // starts at 0x80.
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    AppendUnit(out, cp);
    i += extra + 1;
  }
  return true;
}

bool DecodeUTF16(const UInt8 *b, CFIndex n, CFStringEncoding enc, bool external,
                 std::u16string *out) {
  if (n % 2) return false;
  // Only the plain UTF-16 encoding looks for a byte order mark. In the BE and LE forms a leading
  // mark is decoded as an ordinary U+FEFF.
  bool big = enc == kCFStringEncodingUTF16BE;
  if (enc == kCFStringEncodingUTF16) {
    big = external;  // no mark: external text is big-endian, internal host order
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) { big = true; b += 2; n -= 2; }
    else if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) { big = false; b += 2; n -= 2; }
  }
  // Units are copied without checking surrogates, so a lone one survives decoding. In big-endian
  // order 30 42 gives 0x3042.
  for (CFIndex i = 0; i < n; i += 2)
    out->push_back(static_cast<char16_t>(big ? (b[i] << 8) | b[i + 1] : (b[i + 1] << 8) | b[i]));
  return true;
}

bool DecodeUTF32(const UInt8 *b, CFIndex n, CFStringEncoding enc, bool external,
                 std::u16string *out) {
  if (n % 4) return false;
  bool big = enc == kCFStringEncodingUTF32BE;
  if (enc == kCFStringEncodingUTF32) {
    big = external;
    if (n >= 4 && !b[0] && !b[1] && b[2] == 0xFE && b[3] == 0xFF) { big = true; b += 4; n -= 4; }
    else if (n >= 4 && b[0] == 0xFF && b[1] == 0xFE && !b[2] && !b[3]) { big = false; b += 4; n -= 4; }
  }
  for (CFIndex i = 0; i < n; i += 4) {
    // The top byte is widened to UInt32 before the shift, since a value of 0x80 or more shifted
    // left by 24 would not fit in an int.
    UInt32 cp = big ? (UInt32(b[i]) << 24) | (b[i + 1] << 16) | (b[i + 2] << 8) | b[i + 3]
                    : (UInt32(b[i + 3]) << 24) | (b[i + 2] << 16) | (b[i + 1] << 8) | b[i];
    // Unlike the UTF-16 path, this one rejects surrogate values as well as anything past U+10FFFF.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    AppendUnit(out, static_cast<UChar32>(cp));
  }
  return true;
}

// Bytes of one code point in a Unicode form; false for a lone surrogate in
// a form that cannot carry it.
bool EncodeUnicode(UChar32 cp, bool lone, CFStringEncoding enc, std::string *bytes) {
  auto put16 = [&](UInt16 u, bool big) {
    if (big) { bytes->push_back(char(u >> 8)); bytes->push_back(char(u & 0xFF)); }
    else { bytes->push_back(char(u & 0xFF)); bytes->push_back(char(u >> 8)); }
  };
  switch (enc) {
    case kCFStringEncodingUTF8:
      // UTF-8 and UTF-32 have no valid form for a lone surrogate. UTF-16 simply writes it as the
      // single unit it is.
      if (lone) return false;
      if (cp < 0x80) bytes->push_back(char(cp));
      else if (cp < 0x800) { bytes->push_back(char(0xC0 | (cp >> 6))); bytes->push_back(char(0x80 | (cp & 0x3F))); }
      else if (cp < 0x10000) {
        // Six bits go into each trailing byte: U+3042 splits into 3, 1 and 2, giving E3 81 82.
        bytes->push_back(char(0xE0 | (cp >> 12)));
        bytes->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        bytes->push_back(char(0x80 | (cp & 0x3F)));
      } else {
        bytes->push_back(char(0xF0 | (cp >> 18)));
        bytes->push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        bytes->push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        bytes->push_back(char(0x80 | (cp & 0x3F)));
      }
      return true;
    case kCFStringEncodingUTF16:
    case kCFStringEncodingUTF16BE:
    case kCFStringEncodingUTF16LE: {
      // Plain UTF-16 falls on the little-endian side, which must match the FF FE mark that Encode
      // writes.
      bool big = enc == kCFStringEncodingUTF16BE;
      if (cp > 0xFFFF) { put16(U16_LEAD(cp), big); put16(U16_TRAIL(cp), big); }
      else put16(UInt16(cp), big);
      return true;
    }
    default: {  // UTF-32 forms
      if (lone) return false;
      bool big = enc == kCFStringEncodingUTF32BE;
      UInt32 u = UInt32(cp);
      char b4[4] = {char(u >> 24), char((u >> 16) & 0xFF), char((u >> 8) & 0xFF), char(u & 0xFF)};
      // b4 is in big-endian order, so the other forms emit it backwards.
      if (big) bytes->append(b4, 4);
      else for (int k = 3; k >= 0; --k) bytes->push_back(b4[k]);
      return true;
    }
  }
}

// Converts one complete run and appends the result. On failure nothing from this run reaches out,
// though text from earlier runs stays there.
bool ConvertRun(UConverter *c, const UInt8 *bytes, CFIndex n, std::u16string *out) {
  // Decode may use the same converter for several runs, so state left by the previous one must be
  // cleared.
  ICU(ucnv_resetToUnicode)(c);
  const char *src = reinterpret_cast<const char *>(bytes);
  // Two units per byte plus slack; should ICU need more, it reports an overflow error and the run
  // fails.
  std::u16string buf(size_t(n) * 2 + 16, u'\0');
  UChar *target = reinterpret_cast<UChar *>(buf.data());
  UErrorCode err = U_ZERO_ERROR;
  // The flush argument is true because the run is complete. A multibyte character cut off at the
  // end is then an error rather than input held for a later call.
  ICU(ucnv_toUnicode)(c, &target, target + buf.size(), &src, src + n, nullptr, true, &err);
  if (U_FAILURE(err)) return false;
  out->append(buf.data(), target - reinterpret_cast<UChar *>(buf.data()));
  return true;
}

}  // namespace

bool EncodingAvailable(CFStringEncoding enc) {
  if (IsUnicodeForm(enc)) return true;
  // The converter is opened just to see whether that works, and closed again at once.
  return static_cast<bool>(Open(enc));
}

bool Decode(const UInt8 *bytes, CFIndex n, CFStringEncoding enc, bool external,
            std::u16string *out) {
  out->clear();
  if (n < 0) return false;
  // Empty input succeeds for any encoding, even one without a converter.
  if (n == 0) return true;
  switch (enc) {
    case kCFStringEncodingUTF8:
      // The UTF-8 mark is dropped only from external text; internally it decodes to U+FEFF.
      if (external && n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        bytes += 3;
        n -= 3;
      }
      return DecodeUTF8(bytes, n, out);
    case kCFStringEncodingUTF16:
    case kCFStringEncodingUTF16BE:
    case kCFStringEncodingUTF16LE:
      return DecodeUTF16(bytes, n, enc, external, out);
    case kCFStringEncodingUTF32:
    case kCFStringEncodingUTF32BE:
    case kCFStringEncodingUTF32LE:
      return DecodeUTF32(bytes, n, enc, external, out);
    case kCFStringEncodingASCII:
      for (CFIndex i = 0; i < n; ++i) {
        if (bytes[i] >= 0x80) return false;
        out->push_back(bytes[i]);
      }
      return true;
    case kCFStringEncodingISOLatin1:
      // Latin-1 byte values equal their code points, so this cannot fail.
      for (CFIndex i = 0; i < n; ++i) out->push_back(bytes[i]);
      return true;
    default:
      break;
  }
  Converter c = Open(enc);
  if (!c) return false;
  if (enc != kCFStringEncodingMacJapanese) return ConvertRun(c.get(), bytes, n, out);
  CFIndex i = 0;
  // Each pass converts the run [i, j) through ICU, then handles the single special byte that ended
  // it. For 41 FD 42 that is A, then U+00A9 from the table, then B.
  while (i < n) {
    CFIndex j = i;
    while (j < n) {
      UInt8 b = bytes[j];
      // Step over lead and trail byte together. Otherwise the trail byte in 83 80 would be taken
      // for the special single byte 0x80 and the character split in two.
      if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) { j += 2; continue; }
      if (b == 0x80 || b == 0xA0 || b >= 0xFD) break;
      ++j;
    }
    if (j > n) j = n;  // a cut-off lead byte: the converter reports it
    // Two special bytes in a row leave an empty run between them, which is skipped.
    if (j > i && !ConvertRun(c.get(), bytes + i, j - i, out)) return false;
    if (j < n) {
      UInt8 b = bytes[j];
      // 0x80 is not in the table, so it is handled here and the loop below adds nothing for it.
      if (b == 0x80) out->push_back(u'\\');
      for (const auto &x : kMacJapaneseExtra)
        if (x.byte == b) AppendUnit(out, x.ch);
      ++j;
    }
    i = j;
  }
  return true;
}

// Returns the number of UTF-16 units consumed, not the bytes written. A result smaller than to -
// from tells the caller that conversion stopped early, at an unconvertible character or at
// maxBytes.
CFIndex Encode(const std::u16string &chars, CFIndex from, CFIndex to, CFStringEncoding enc,
               UInt8 lossByte, bool external, std::string *out, CFIndex maxBytes) {
  out->clear();
  // A negative maxBytes means no limit.
  if (maxBytes < 0) maxBytes = 0x7fffffffffffffffL;
  Converter conv;
  bool simple = IsUnicodeForm(enc) || enc == kCFStringEncodingASCII ||
                enc == kCFStringEncodingISOLatin1;
  if (!simple) {
    conv = Open(enc);
    if (!conv) return 0;
  }
  // Only the forms without a fixed byte order get a mark, and it counts towards maxBytes. With a
  // limit of 5, UTF-16 has room for the mark and one unit.
  if (external) {
    if (enc == kCFStringEncodingUTF16) {
      if (maxBytes < 2) return 0;
      out->append("\xFF\xFE", 2);  // little-endian, the host order
    } else if (enc == kCFStringEncodingUTF32) {
      if (maxBytes < 4) return 0;
      // The length is passed explicitly because the mark contains zero bytes.
      out->append("\xFF\xFE\0\0", 4);
    }
  }
  CFIndex i = from;
  std::string piece;
  char tmp[32];
  while (i < to) {
    UChar32 cp = chars[i];
    CFIndex units = 1;
    bool lone = false;
    // The trail unit must lie before to, so a range that ends in the middle of a pair sees a lone
    // lead. A full pair is consumed as one character: D83D DE00 becomes U+1F600 with units = 2.
    if (U16_IS_LEAD(cp) && i + 1 < to && U16_IS_TRAIL(chars[i + 1])) {
      cp = U16_GET_SUPPLEMENTARY(cp, chars[i + 1]);
      units = 2;
    } else if (U16_IS_SURROGATE(cp)) {
      lone = true;
    }
    piece.clear();
    bool ok;
    if (IsUnicodeForm(enc)) {
      ok = EncodeUnicode(cp, lone, enc, &piece);
    } else if (enc == kCFStringEncodingASCII) {
      ok = cp < 0x80;
      if (ok) piece.push_back(char(cp));
    } else if (enc == kCFStringEncodingISOLatin1) {
      ok = cp < 0x100;
      if (ok) piece.push_back(char(cp));
    } else {
      ok = false;
      if (enc == kCFStringEncodingMacJapanese) {
        // The Mac-only characters are tried before ICU, so U+2122 is written as 0xFE whatever the
        // Windows-31J table would do with it.
        for (const auto &x : kMacJapaneseExtra)
          if (x.ch == cp) { piece.push_back(char(x.byte)); ok = true; }
      }
      // Lone surrogates are kept from the converter: without a flush it would hold a lead unit and
      // wait for its trail instead of reporting an error.
      if (!ok && !lone) {
        const UChar *src = reinterpret_cast<const UChar *>(chars.data() + i);
        char *target = tmp;
        UErrorCode err = U_ZERO_ERROR;
        // No flush here, so the converter keeps its shift state between characters. ISO-2022-JP
        // then writes an escape sequence when the character set changes, not around each
        // character.
        ICU(ucnv_fromUnicode)(conv.get(), &target, tmp + sizeof tmp, &src, src + units, nullptr,
                         false, &err);
        if (U_SUCCESS(err)) {
          ok = true;
          piece.assign(tmp, target - tmp);
        } else {
          ICU(ucnv_resetFromUnicode)(conv.get());
        }
      }
    }
    if (!ok) {
      // A zero lossByte means stop at the first unconvertible character; what was written so far
      // is kept.
      if (!lossByte) break;
      piece.assign(1, char(lossByte));
    }
    // A character is written whole or not at all. With a limit of 4, two 3-byte UTF-8 characters
    // give 3 bytes and a result of 1.
    if (CFIndex(out->size() + piece.size()) > maxBytes) break;
    out->append(piece);
    i += units;
  }
  // Runs only when the whole range was converted. Flushing with no input makes ISO-2022-JP, for
  // example, return to ASCII if it ended in another character set.
  if (conv && i == to) {
    // Stateful encodings end in their initial state.
    char *target = tmp;
    const UChar *src = nullptr;
    UErrorCode err = U_ZERO_ERROR;
    ICU(ucnv_fromUnicode)(conv.get(), &target, tmp + sizeof tmp, &src, src, nullptr, true, &err);
    if (U_SUCCESS(err) && CFIndex(out->size()) + (target - tmp) <= maxBytes)
      out->append(tmp, target - tmp);
  }
  return i - from;
}

}  // namespace cfimpl
