// Binary property lists ("bplist00"), read and written here rather than by
// libplist (see plist_formats.h): a bounded reader that refuses cycles and
// too-deep nesting before any recursion can overflow, dates as 64-bit floats
// and strings with their full length.
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_set>

#include "cf_private.h"
#include "plist_formats.h"

namespace cfimpl {

namespace {

// Turns a "bplist00" byte buffer into CF objects and CF objects back into such a buffer. Reading
// starts at the trailer, which gives the table of object offsets, then descends from the root:
// Object decodes a leaf or hands over to Container, which calls Object for its items. Writing
// takes two passes: Flatten numbers the objects, then Encode writes them, followed by the offset
// table and the trailer. Both sides share the depth limit and refuse dates that are not finite. A
// reader or writer object serves one document, since its state is not reset.
constexpr size_t kHeader = 8;
constexpr size_t kTrailer = 32;

// n may be at most 8, as further bytes would push the first ones out of v. The bytes 01 02 give
// 258.
uint64_t BigEndian(const UInt8 *p, size_t n) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}

class BinaryReader {
 public:
  BinaryReader(const UInt8 *bytes, size_t length, CFOptionFlags options, std::string *why)
      : p_(bytes), n_(length), why_(why) {
    // Mutable leaves imply mutable containers, so that option sets both flags.
    mutableContainers_ = options == kCFPropertyListMutableContainers ||
                         options == kCFPropertyListMutableContainersAndLeaves;
    mutableLeaves_ = options == kCFPropertyListMutableContainersAndLeaves;
  }

  CFTypeRef Read() {
    // At least 41 bytes, which also keeps n_ - kTrailer from wrapping below zero.
    if (n_ < kHeader + kTrailer + 1) return Fail("the binary property list is too short");
    const UInt8 *t = p_ + n_ - kTrailer;
    offsetSize_ = t[6];
    refSize_ = t[7];
    count_ = BigEndian(t + 8, 8);
    const uint64_t top = BigEndian(t + 16, 8);
    tableAt_ = BigEndian(t + 24, 8);
    // The order matters: offsetSize_ is known to be nonzero before the division, and tableAt_ to
    // lie before the trailer before the subtraction. Dividing avoids the overflow that count_ *
    // offsetSize_ could have. With 100 bytes, a table at 60 and 1-byte offsets, 100 - 32 - 60
    // leaves room for at most 8 objects.
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8 || count_ == 0 ||
        top >= count_ || tableAt_ < kHeader || tableAt_ > n_ - kTrailer ||
        count_ > (n_ - kTrailer - tableAt_) / offsetSize_)
      return Fail("the binary property list has a damaged trailer");
    return Object(top, 0);
  }

 private:
  CFTypeRef Fail(const char *what) {
    // The first message stays, so the innermost cause is reported and not that of a container
    // around it.
    if (why_->empty()) *why_ = what;
    return nullptr;
  }

  bool Offset(uint64_t ref, uint64_t *at) {
    // Read has checked that count_ entries fit in the table, so this test alone keeps the table
    // lookup in bounds.
    if (ref >= count_) return false;
    *at = BigEndian(p_ + tableAt_ + ref * offsetSize_, offsetSize_);
    // Objects lie between the header and the table. The marker byte is therefore readable, and
    // after it `at` is at most tableAt_, which Fits relies on.
    return *at >= kHeader && *at < tableAt_;
  }

  // The length of an object whose low nibble is `info`; `at` moves past it.
  bool Length(uint8_t info, uint64_t *at, uint64_t *length) {
    // A nibble of 0 to 14 is the length itself; 15 says that an integer object with the length
    // follows. After marker 5F, the bytes 10 14 mean 20, and `at` moves on by 2.
    if (info != 0xF) {
      *length = info;
      return true;
    }
    if (*at >= tableAt_) return false;
    uint8_t marker = p_[*at];
    if ((marker & 0xF0) != 0x10 || (marker & 0x0F) > 3) return false;
    size_t size = size_t(1) << (marker & 0x0F);
    if (*at + 1 + size > tableAt_) return false;
    *length = BigEndian(p_ + *at + 1, size);
    *at += 1 + size;
    return true;
  }

  // Needs at <= tableAt_, or the subtraction wraps. It divides because count comes from the
  // document and count * size could overflow: with 31 bytes left and size 2, up to 15 items fit.
  bool Fits(uint64_t at, uint64_t count, uint64_t size) const {
    return size == 0 || (count <= (tableAt_ - at) / size);
  }

  // Gives a reference the caller releases, or null with the reason set. `depth` is the number of
  // containers around this object, 0 for the root.
  CFTypeRef Object(uint64_t ref, int depth) {
    uint64_t at;
    if (!Offset(ref, &at)) return Fail("the binary property list has a bad object reference");
    const uint8_t marker = p_[at++];
    const uint8_t info = marker & 0x0F;
    switch (marker >> 4) {
      case 0x0:
        if (marker == 0x08) return kCFBooleanFalse;
        if (marker == 0x09) return kCFBooleanTrue;
        return Fail("the binary property list holds an object of an unknown kind");
      case 0x1: {
        // The size is 2 to the power of info; above 3 it would be 16 bytes or more, which
        // BigEndian cannot hold.
        if (info > 3) return Fail("the binary property list holds an integer too large");
        size_t size = size_t(1) << info;
        if (at + size > tableAt_) return Fail("the binary property list is cut short");
        // BigEndian fills the upper bytes with zeros, so a single FF reads as 255, while eight of
        // them become -1 in the cast.
        uint64_t u = BigEndian(p_ + at, size);
        // 1, 2 and 4 bytes are unsigned, 8 bytes signed.
        SInt64 v = static_cast<SInt64>(u);
        return CFNumberCreate(nullptr, kCFNumberSInt64Type, &v);
      }
      case 0x2: {
        if (info != 2 && info != 3) return Fail("the binary property list holds a bad real");
        size_t size = size_t(1) << info;
        if (at + size > tableAt_) return Fail("the binary property list is cut short");
        uint64_t u = BigEndian(p_ + at, size);
        double d;
        if (size == 4) {
          // Narrowed to 32 bits before the copy, so that memcpy takes the right four bytes
          // whatever the byte order of the machine.
          uint32_t w = static_cast<uint32_t>(u);
          float f;
          std::memcpy(&f, &w, 4);
          d = f;
        } else {
          std::memcpy(&d, &u, 8);
        }
        return CFNumberCreate(nullptr, kCFNumberFloat64Type, &d);
      }
      case 0x3: {
        if (marker != 0x33 || at + 8 > tableAt_) return Fail("the binary property list holds a bad date");
        uint64_t u = BigEndian(p_ + at, 8);
        double d;
        std::memcpy(&d, &u, 8);
        // No writer can write such a date back: every save of the list would fail.
        if (!std::isfinite(d)) return Fail("the binary property list holds a date that is not finite");
        return CFDateCreate(nullptr, d);
      }
      case 0x4: {
        uint64_t length;
        if (!Length(info, &at, &length) || !Fits(at, length, 1))
          return Fail("the binary property list is cut short");
        if (mutableLeaves_) {
          CFMutableDataRef d = CFDataCreateMutable(nullptr, 0);
          if (length) CFDataAppendBytes(d, p_ + at, CFIndex(length));
          return d;
        }
        return CFDataCreate(nullptr, length ? p_ + at : nullptr, CFIndex(length));
      }
      case 0x5:
      case 0x6: {
        uint64_t length;
        // The length counts UTF-16 units, not bytes: marker 62 is followed by 4 bytes. One-byte
        // characters are widened to a unit each.
        const uint64_t unit = (marker >> 4) == 0x5 ? 1 : 2;
        if (!Length(info, &at, &length) || !Fits(at, length, unit))
          return Fail("the binary property list is cut short");
        std::u16string chars;
        // Comes after Fits, so a false length cannot ask for more memory than the document's size
        // justifies.
        chars.reserve(length);
        for (uint64_t i = 0; i < length; ++i)
          chars.push_back(unit == 1 ? char16_t(p_[at + i])
                                    : char16_t(BigEndian(p_ + at + 2 * i, 2)));
        if (mutableLeaves_) return MakeMutableString16(std::move(chars));
        return MakeString16(std::move(chars));
      }
      case 0xA:
      case 0xD:
        return Container(marker >> 4 == 0xD, info, at, ref, depth);
      default:
        return Fail("the binary property list holds an object of an unknown kind");
    }
  }

  CFTypeRef Container(bool isDict, uint8_t info, uint64_t at, uint64_t ref, int depth) {
    // The root has depth 0, so kPlistMaxDepth nested containers pass and the next one is refused
    // before its items are read.
    if (depth >= kPlistMaxDepth) return Fail("the property list is nested too deeply");
    uint64_t count;
    // A dictionary entry takes two references: with refSize_ 2, three entries need 12 bytes.
    if (!Length(info, &at, &count) || !Fits(at, count, refSize_ * (isDict ? 2 : 1)))
      return Fail("the binary property list is cut short");
    // open_ holds only the containers on the path from the root to here. Meeting one again means a
    // cycle, while two siblings may refer to the same container.
    if (!open_.insert(ref).second) return Fail("the binary property list refers to itself");
    auto refAt = [&](uint64_t i) { return BigEndian(p_ + at + i * refSize_, refSize_); };
    CFTypeRef result = nullptr;
    if (!isDict) {
      CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
      bool ok = true;
      for (uint64_t i = 0; i < count && ok; ++i) {
        CFTypeRef v = Object(refAt(i), depth + 1);
        if (!v) ok = false;
        else {
          CFArrayAppendValue(a, v);
          // The array keeps its own reference, so the one Object gave is dropped.
          CFRelease(v);
        }
      }
      // The mutable array is either handed over as the result, or copied into an immutable one and
      // released. After a failure it is released with the items read so far.
      if (ok && mutableContainers_) result = a;
      else {
        if (ok) result = CFArrayCreateCopy(nullptr, a);
        CFRelease(a);
      }
    } else {
      CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                           &kCFTypeDictionaryValueCallBacks);
      bool ok = true;
      for (uint64_t i = 0; i < count && ok; ++i) {
        CFTypeRef k = Object(refAt(i), depth + 1);
        // All keys come first, then all values: with 3 entries, key 0 pairs with reference 3. The
        // value is not read when its key failed.
        CFTypeRef v = k ? Object(refAt(count + i), depth + 1) : nullptr;
        if (!k || !v || TypeOf(k) != kTypeString) {
          // If either is null, Object has already left a reason.
          if (k && v) Fail("the binary property list has a key that is not a string");
          ok = false;
        } else {
          // Keys are always immutable.
          CFStringRef key = MakeString16(Chars(k));
          // A repeated key replaces the value set before it.
          CFDictionarySetValue(d, key, v);
          CFRelease(key);
        }
        if (k) CFRelease(k);
        if (v) CFRelease(v);
      }
      if (ok && mutableContainers_) result = d;
      else {
        if (ok) result = CFDictionaryCreateCopy(nullptr, d);
        CFRelease(d);
      }
    }
    // Reached on failure too, as the loops above stop without returning.
    open_.erase(ref);
    return result;
  }

  // Borrowed: the caller's buffer must outlive the reader.
  const UInt8 *p_;
  size_t n_;
  std::string *why_;
  bool mutableContainers_ = false, mutableLeaves_ = false;
  size_t offsetSize_ = 0, refSize_ = 0;
  // Set and checked once in Read; the bounds checks elsewhere rest on them, with tableAt_ as the
  // end of the object area.
  uint64_t count_ = 0, tableAt_ = 0;
  std::unordered_set<uint64_t> open_;  // containers being read: a cycle is refused
};

// ---- Writing ---------------------------------------------------------------

class BinaryWriter {
 public:
  explicit BinaryWriter(std::string *why) : why_(why) {}

  // `out` is touched only by the final swap, so a failure leaves it as it was. A lone true gives
  // 42 bytes: the header, 09 at offset 8, a one-byte table at 9 and the trailer.
  bool Write(CFTypeRef root, std::string *out) {
    if (!Flatten(root, 0)) return false;
    const uint64_t n = objects_.size();
    // Must be settled before Encode, which writes references at this width. It depends on the
    // final count, hence the separate Flatten pass: 300 objects need 2 bytes.
    refSize_ = n < 0x100 ? 1 : n < 0x10000 ? 2 : n < 0x100000000ULL ? 4 : 8;
    std::string body = "bplist00";
    std::vector<uint64_t> offsets;
    for (size_t i = 0; i < objects_.size(); ++i) {
      offsets.push_back(body.size());
      Encode(i, &body);
    }
    const uint64_t tableAt = body.size();
    // Objects start before the table, so a width that holds tableAt holds their offsets too.
    const uint8_t offsetSize = tableAt < 0x100 ? 1 : tableAt < 0x10000 ? 2 : tableAt < 0x100000000ULL ? 4 : 8;
    for (uint64_t o : offsets) PutBig(o, offsetSize, &body);
    // From here the trailer's 32 bytes follow in the layout Read expects: 6 unused, two widths,
    // then three 8-byte numbers.
    body.append(6, '\0');
    body.push_back(char(offsetSize));
    body.push_back(char(refSize_));
    PutBig(n, 8, &body);
    PutBig(0, 8, &body);  // the root is the first object
    PutBig(tableAt, 8, &body);
    out->swap(body);
    return true;
  }

 private:
  struct Item {
    // Not retained: the root must stay alive and unchanged until Write returns.
    CFTypeRef cf;
    std::vector<uint64_t> refs;  // array values, or dictionary keys then values
  };

  bool Fail(const char *what) {
    *why_ = what;
    return false;
  }

  // Objects in writing order; each container lists the indexes of its items.
  bool Flatten(CFTypeRef cf, int depth) {
    const CFTypeID t = TypeOf(cf);
    // Kept as an index because the recursion grows objects_ and may move its items; a reference
    // would dangle. For {"a": [true]} the dictionary is 0, "a" 1, the array 2 and true 3, so the
    // dictionary's refs are 1, 2 and the array's 3.
    const size_t index = objects_.size();
    objects_.push_back({cf, {}});
    if (t == kTypeString || t == kTypeBoolean || t == kTypeNumber || t == kTypeData ||
        t == kTypeDate) {
      if (t == kTypeDate && !std::isfinite(CFDateGetAbsoluteTime(static_cast<CFDateRef>(cf))))
        return Fail("a date that is not finite");
      return true;
    }
    if (t != kTypeArray && t != kTypeDictionary) return Fail("not a property list");
    if (depth >= kPlistMaxDepth) return Fail("the property list is nested too deeply");
    std::vector<uint64_t> refs;
    if (t == kTypeArray) {
      for (const void *v : Arr(cf)->values) {
        // The item will take the next free index, so its number is noted before Flatten adds it.
        // An object met twice is written twice.
        refs.push_back(objects_.size());
        if (!Flatten(v, depth + 1)) return false;
      }
    } else {
      std::vector<uint64_t> values;
      for (const auto &e : Dict(cf)->entries) {
        if (TypeOf(e.key) != kTypeString) return Fail("a dictionary key is not a string");
        refs.push_back(objects_.size());
        // Cannot fail, as the key was just found to be a string.
        Flatten(e.key, depth + 1);
        values.push_back(objects_.size());
        if (!Flatten(e.value, depth + 1)) return false;
      }
      // Puts keys before values, as Container reads them: two entries with plain values give 1, 3,
      // 2, 4.
      refs.insert(refs.end(), values.begin(), values.end());
    }
    objects_[index].refs = std::move(refs);
    return true;
  }

  static void PutBig(uint64_t v, size_t size, std::string *out) {
    for (size_t i = size; i-- > 0;) out->push_back(char((v >> (8 * i)) & 0xFF));
  }

  static void PutMarker(uint8_t kind, uint64_t length, std::string *out) {
    // A length of 14 still fits the nibble; 15 does not, since that nibble announces a separate
    // integer. A 15-character ASCII string begins 5F 10 0F.
    if (length < 15) {
      out->push_back(char((kind << 4) | length));
      return;
    }
    out->push_back(char((kind << 4) | 0xF));
    PutInteger(length, out);
  }

  static void PutInteger(uint64_t v, std::string *out) {
    // 1, 2 and 4 bytes hold unsigned values; anything else takes 8, signed.
    if (v < 0x100) { out->push_back(char(0x10)); PutBig(v, 1, out); }
    else if (v < 0x10000) { out->push_back(char(0x11)); PutBig(v, 2, out); }
    else if (v < 0x100000000ULL) { out->push_back(char(0x12)); PutBig(v, 4, out); }
    else { out->push_back(char(0x13)); PutBig(v, 8, out); }
  }

  void Encode(size_t index, std::string *out) const {
    const Item &item = objects_[index];
    const CFTypeID t = TypeOf(item.cf);
    if (t == kTypeBoolean) {
      out->push_back(CFBooleanGetValue(static_cast<CFBooleanRef>(item.cf)) ? char(0x09) : char(0x08));
    } else if (t == kTypeNumber) {
      CFNumberRef n = static_cast<CFNumberRef>(item.cf);
      // Floating-point numbers are written as 8 bytes, even those read from a 4-byte real.
      if (CFNumberIsFloatType(n)) {
        double d = 0;
        CFNumberGetValue(n, kCFNumberFloat64Type, &d);
        uint64_t u;
        std::memcpy(&u, &d, 8);
        out->push_back(char(0x23));
        PutBig(u, 8, out);
      } else {
        SInt64 i = 0;
        CFNumberGetValue(n, kCFNumberSInt64Type, &i);
        // Negative values need the 8-byte form, the only one read back as signed: -1 is 13 and
        // eight FF bytes.
        if (i < 0) {
          out->push_back(char(0x13));
          PutBig(static_cast<uint64_t>(i), 8, out);
        } else {
          PutInteger(static_cast<uint64_t>(i), out);
        }
      }
    } else if (t == kTypeDate) {
      double d = CFDateGetAbsoluteTime(static_cast<CFDateRef>(item.cf));
      uint64_t u;
      std::memcpy(&u, &d, 8);
      out->push_back(char(0x33));
      PutBig(u, 8, out);
    } else if (t == kTypeData) {
      CFDataRef d = static_cast<CFDataRef>(item.cf);
      PutMarker(0x4, CFDataGetLength(d), out);
      out->append(reinterpret_cast<const char *>(CFDataGetBytePtr(d)), CFDataGetLength(d));
    } else if (t == kTypeString) {
      const std::u16string &c = Chars(item.cf);
      bool ascii = true;
      // One unit of 0x80 or more puts the whole string into 2-byte form. Surrogate pairs go out as
      // two units, matching the length in units.
      for (char16_t u : c) ascii = ascii && u < 0x80;
      PutMarker(ascii ? 0x5 : 0x6, c.size(), out);
      for (char16_t u : c) {
        if (ascii) out->push_back(char(u));
        else PutBig(u, 2, out);
      }
    } else {
      const bool isDict = t == kTypeDictionary;
      // The marker counts entries, and a dictionary has two references for each.
      PutMarker(isDict ? 0xD : 0xA, isDict ? item.refs.size() / 2 : item.refs.size(), out);
      for (uint64_t r : item.refs) PutBig(r, refSize_, out);
    }
  }

  std::string *why_;
  std::vector<Item> objects_;
  size_t refSize_ = 1;
};

}  // namespace

bool IsBinaryPlist(const char *bytes, size_t length) {
  // ReadBinaryPlist does not look at these eight bytes itself, so test them here first. The length
  // check keeps memcmp within a short buffer.
  return length >= kHeader && std::memcmp(bytes, "bplist00", kHeader) == 0;
}

CFTypeRef ReadBinaryPlist(const UInt8 *bytes, size_t length, CFOptionFlags options,
                          std::string *why) {
  // Needed because the reader's Fail writes only into an empty string; an old message would hide
  // the new one.
  why->clear();
  return BinaryReader(bytes, length, options, why).Read();
}

bool WriteBinaryPlist(CFTypeRef cf, std::string *out, std::string *why) {
  return BinaryWriter(why).Write(cf, out);
}

}  // namespace cfimpl
