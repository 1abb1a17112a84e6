/*
 * Turns the job's option values into PJL header lines by choosing table entries and filling their
 * text templates. WritePJLHeader_TypeGeneral walks the items in serial order and hands each to
 * iCreatePjlDetail, which picks the entries that fit the job's value. The chosen template then
 * goes through FillAndWrite, which fetches the argument values, normalises the placeholders with
 * vSwapArgument, fills them with FillPjlTemplate and writes the finished text in one call. After
 * an item's own lines a built-in block may follow, for which the name-server writer builds its
 * text in code instead of from a template.
 */
#include "pjl.h"

#include "options.h"
#include "spool.h"
#include "util/util.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Argument names beyond this number are not looked up.
constexpr int kMaxTemplateArguments = 30;
constexpr int kNameServerMaxItems = 6;

// One rule for a built-in block. The item names the table item that triggers it, and the option is
// looked up in the job and must equal the value exactly. An empty item ends the table.
struct PlistAndFilterRow {
  char item[kTableNameSize];
  char option[kTableNameSize];
  char value[kTableNameSize];
};

// The built-in header blocks: after the item of a row, when the job's value of
// the row's option is the row's value, the row's writer runs.
const PlistAndFilterRow stPlistAndFilterTable[] = {
    {"NameServerEnable", "NameServerType", "Dynamic"},
    {"", "", ""},
};
// Counts the empty end row too, so this bounds the array while the empty item stops the lookup
// earlier. The writer array below is parallel to the table: the row found there is the index used
// here, so both must grow together.
constexpr int iPlistAndFilterMax = 2;
typedef int (*GeneralPjlWriter)(int, cups_option_t *, FILE *, int32_t);
const GeneralPjlWriter iCreateEmbedGeneralPjlMatrix[] = {iCreatePjlNameServer, nullptr};

// Items that would go to an embedded writer: none.
const char stEmbedPjlJobTickets[1][kTableNameSize] = {""};
// The single entry is the empty end mark, so the lookup stops before comparing a name.
constexpr int iPjlEmbedMax = 1;

void Write(FILE *out, const char *bytes, size_t length) {
  vWrappedFwrite(bytes, 1, length, out, gbSpoolJob);
}

void WriteText(FILE *out, const std::string &text) { Write(out, text.data(), text.size()); }

// Our own fixed formats only ("%d" then "%s"); the text is an argument.
std::string Format(const char *format, int number, const std::string &text) {
  // The first call only measures. The second needs one byte more for the terminator snprintf
  // writes, and the resize then drops that byte from the string.
  int needed = snprintf(nullptr, 0, format, number, text.c_str());
  if (needed < 0) return std::string();
  std::string out(static_cast<size_t>(needed) + 1, '\0');
  snprintf(out.data(), out.size(), format, number, text.c_str());
  out.resize(static_cast<size_t>(needed));
  return out;
}

// Plain text of an option, safe inside a quoted PJL value; empty when missing.
std::string PlainValue(const char *name, int numOptions, cups_option_t *options) {
  const char *value = cupsGetOption(name, numOptions, options);
  if (value == nullptr) return std::string();
  std::string text(value);
  // The bytes are removed in place and the new length comes back, so the string must be shortened
  // to it or old bytes would remain at its end.
  size_t length = StripUnsafeTextBytes(reinterpret_cast<unsigned char *>(text.data()), text.size());
  text.resize(length);
  return text;
}

// Hexadecimal text decoded up to its first 0 byte and written again as
// upper-case hexadecimal, so only hex digits ever reach the printer.
std::string Reencoded(const char *hex) {
  // An odd number of digits cannot form whole bytes and gives an empty result. The extra zero byte
  // in the buffer guarantees that strlen finds an end. For example, "41004200" decodes to 41 00 42
  // 00, strlen gives 1, and the result is "41".
  size_t length = strlen(hex);
  if (length % 2 != 0) return std::string();
  std::vector<UInt8> bytes(length / 2 + 1, 0);
  TSCStringDecode(hex, bytes.data(), static_cast<SInt32>(length));
  size_t n = strlen(reinterpret_cast<const char *>(bytes.data()));
  std::string out(2 * n + 1, '\0');
  TSCStringEncode(bytes.data(), out.data(), static_cast<SInt32>(n));
  out.resize(2 * n);
  return out;
}

// Fetches every argument before anything is written, so a missing value leaves out the whole text
// rather than a part of it. Returns 0 after a write and -1 when nothing was written.
int FillAndWrite(const PsPjlTables *tables, const char *templateText, const char *const *argumentNames,
                 int32_t argumentCount, int numOptions, cups_option_t *options, FILE *out) {
  int count = std::min(argumentCount, static_cast<int32_t>(kMaxTemplateArguments));
  if (count < 0) count = 0;
  if (count > 0 && argumentNames == nullptr) return -1;
  // Holds at least one element, so data() is a usable pointer even when the template has no
  // arguments.
  std::vector<OptionValue> values(count > 0 ? count : 1);
  for (int i = 0; i < count; ++i) {
    memset(&values[i], 0, sizeof values[i]);
    if (!bWrappedCupsGetOption(tables, argumentNames[i], numOptions, options, &values[i])) {
      return -1;
    }
  }
  if (templateText == nullptr || templateText[0] == 0) return -1;
  char converted[kPjlTextMax];
  vSwapArgument(templateText, converted, strlen(templateText), sizeof converted);
  char finished[kPjlTextMax];
  int length = FillPjlTemplate(converted, values.data(), count, finished, sizeof finished);
  if (length < 0) {
    // Only the overlong text is logged. Too few placeholders fails silently, and both cases reach
    // the caller as -1.
    if (length == -2) vDebugMessage("[Filter] - a header line is too long and was left out\n");
    return -1;
  }
  Write(out, finished, static_cast<size_t>(length));
  return 0;
}

}  // namespace

// Compares exactly, except that a job value starting with "True" or "False" is compared in lower
// case. Table entries must therefore spell these values "true" and "false": the job value "True"
// fits the entry "true" but not the entry "True".
bool bEntryValueFits(const char *entryValue, const char *jobValue) {
  if (entryValue == nullptr || jobValue == nullptr) return false;
  const char *compared = jobValue;
  if (strncmp(jobValue, "True", 4) == 0) {
    compared = "true";
  } else if (strncmp(jobValue, "False", 5) == 0) {
    compared = "false";
  }
  // The length is taken from the job's own value, not from the replacement, so "Truest" (6
  // characters) does not pass as "true" (4).
  return strlen(entryValue) == strlen(jobValue) && strcmp(entryValue, compared) == 0;
}

// The digits of a placeholder are dropped, so arguments are later used in the order the
// placeholders appear, not by number: "%2 %1" becomes "%s %s", and the first argument lands where
// "%2" stood. A "%" that follows another "%" is not converted, so "%%1" stays as it is.
void vSwapArgument(const char *templateText, char *out, size_t templateLength, size_t outSize) {
  if (outSize == 0) return;
  size_t o = 0;
  const size_t limit = outSize - 1;
  for (size_t i = 0; i < templateLength && o < limit; ++i) {
    char c = templateText[i];
    if (c == '%' && !(i > 0 && templateText[i - 1] == '%') && i + 1 < templateLength &&
        templateText[i + 1] >= '0' && templateText[i + 1] <= '9') {
      // A placeholder is written whole or not at all, since half of one would leave a stray "%" at
      // the end.
      if (o + 2 > limit) break;
      out[o++] = '%';
      out[o++] = 's';
      ++i;
      // Takes at most a second digit: "%12" becomes "%s", while "%123" becomes "%s3".
      if (i + 1 < templateLength && templateText[i + 1] >= '0' && templateText[i + 1] <= '9') ++i;
      continue;
    }
    // The template holds a backslash and the letter n as two characters, which become one line
    // feed.
    if (c == '\\' && i + 1 < templateLength && templateText[i + 1] == 'n') {
      out[o++] = '\n';
      ++i;
      continue;
    }
    out[o++] = c;
  }
  out[o] = 0;
}

// Returns the length, -1 when an argument finds no placeholder, -2 when the
// result would not fit (a cut line would be a broken PJL command).
int FillPjlTemplate(const char *converted, const OptionValue *arguments, int argumentCount,
                    char *out, size_t outSize) {
  // Built in a growing string first, so out is touched only once the complete result is known to
  // fit.
  std::string result;
  size_t length = strlen(converted);
  // Without arguments "%%" becomes "%" and a "%s" disappears, so "A%%B%sC" gives "A%BC".
  if (argumentCount <= 0) {
    for (size_t i = 0; i < length; ++i) {
      if (converted[i] == '%' && i + 1 < length && converted[i + 1] == '%') {
        result += '%';
        ++i;
      } else if (converted[i] == '%' && i + 1 < length && converted[i + 1] == 's') {
        ++i;
      } else {
        result += converted[i];
      }
    }
  } else {
    size_t position = 0;
    for (int a = 0; a < argumentCount; ++a) {
      size_t found = std::string::npos;
      // Searches the template from just after the previous placeholder. A "%s" behind a backslash
      // is ordinary text and is passed over.
      for (size_t j = position; j + 1 < length; ++j) {
        if (converted[j] == '%' && converted[j + 1] == 's' &&
            !(j > 0 && converted[j - 1] == '\\')) {
          found = j;
          break;
        }
      }
      if (found == std::string::npos) return -1;
      result.append(converted + position, found - position);
      const OptionValue &v = arguments[a];
      // Keeps the length within the value's byte array, and a negative length counts as an empty
      // value.
      int32_t n = std::max<int32_t>(0, std::min<int32_t>(v.length, kOptionValueBytes));
      result.append(reinterpret_cast<const char *>(v.bytes), static_cast<size_t>(n));
      // Skips the two characters of "%s". Since the search runs over the template and not over the
      // result, a "%s" inside an inserted value is never taken for a placeholder.
      position = found + 2;
    }
    result.append(converted + position, length - position);
  }
  // The added byte is for the terminator. The result must fit both the caller's buffer and the
  // general text limit.
  if (result.size() + 1 > outSize || result.size() > kPjlTextMax - 1) return -2;
  memcpy(out, result.data(), result.size());
  out[result.size()] = 0;
  return static_cast<int>(result.size());
}

int iCreatePjlGeneral(const PsPjlTables *tables, const SyntaxEntry *entry, int numOptions,
                      cups_option_t *options, FILE *out, int32_t argumentCount) {
  if (entry == nullptr) return -1;
  // With no list of names the count is brought down to zero or less, so the template is filled as
  // one without arguments instead of being refused.
  if (entry->arguments == nullptr) argumentCount = std::min<int32_t>(argumentCount, 0);
  return FillAndWrite(tables, entry->templateText, entry->arguments, argumentCount, numOptions,
                      options, out);
}

int iCreateComplexPjlGeneral(const PsPjlTables *tables, const ComplexElement *element,
                             int numOptions, cups_option_t *options, FILE *out,
                             int32_t argumentCount) {
  if (element == nullptr) return -1;
  if (element->arguments == nullptr) argumentCount = std::min<int32_t>(argumentCount, 0);
  return FillAndWrite(tables, element->templateText, element->arguments, argumentCount,
                      numOptions, options, out);
}

// A lone entry is written without comparing its value with the job's. With several, the list is
// walked up to its end or entryCount, whichever comes first, and each fitting entry is tried, so
// more than one can write. The result is that of the last attempt.
int iCreatePjlDetail(const PsPjlTables *tables, int32_t entryCount, const char *jobValue,
                     const SyntaxEntry *firstEntry, int numOptions, cups_option_t *options,
                     FILE *out) {
  if (entryCount <= 0 || firstEntry == nullptr) return -1;
  if (entryCount == 1) {
    if (firstEntry->elements != nullptr) return -1;
    return iCreatePjlGeneral(tables, firstEntry, numOptions, options, out, firstEntry->count);
  }
  int result = -1;
  int32_t index = 0;
  for (const SyntaxEntry *entry = firstEntry; entry != nullptr && index < entryCount;
       entry = entry->next, ++index) {
    if (entry->unusable || !bEntryValueFits(entry->value, jobValue)) continue;
    if (entry->elements == nullptr) {
      result = iCreatePjlGeneral(tables, entry, numOptions, options, out, entry->count);
      continue;
    }
    // The count has two meanings: for an entry with elements it is the number of elements, for a
    // plain entry the number of its template's arguments.
    for (int32_t k = 0; k < entry->count; ++k) {
      const ComplexElement &element = entry->elements[k];
      if (element.item[0] == 0) continue;
      const char *value = cupsGetOption(element.item, numOptions, options);
      // Each element adds a second condition: the job must also have the element's own option,
      // with a value that fits.
      if (value == nullptr || !bEntryValueFits(element.value, value)) continue;
      // An alternative whose values the job lacks writes nothing; the next
      // fitting one (a shorter form) may still say what the job asks for.
      result = iCreateComplexPjlGeneral(tables, &element, numOptions, options, out,
                                        element.argumentCount);
      if (result == 0) break;
    }
  }
  return result;
}

bool bEmbedPJLMember(const char *optionName, int32_t *index) {
  if (optionName == nullptr || optionName[0] == 0) return false;
  for (int i = 0; i < iPjlEmbedMax && stEmbedPjlJobTickets[i][0] != 0; ++i) {
    if (strcmp(stEmbedPjlJobTickets[i], optionName) == 0) {
      if (index != nullptr) *index = i;
      return true;
    }
  }
  return false;
}

// True when the name has a row and the job meets that row's condition: "NameServerEnable" with
// NameServerType set to "Dynamic" gives row 0. On false, index is left as it was.
bool bEmbedAndGeneralPJLMember(const char *optionName, int32_t *index, int numOptions,
                               cups_option_t *options) {
  if (optionName == nullptr) return false;
  for (int i = 0; i < iPlistAndFilterMax && stPlistAndFilterTable[i].item[0] != 0; ++i) {
    const PlistAndFilterRow &row = stPlistAndFilterTable[i];
    if (strcmp(row.item, optionName) != 0) continue;
    const char *value = cupsGetOption(row.option, numOptions, options);
    if (value != nullptr && strcmp(value, row.value) == 0) {
      if (index != nullptr) *index = i;
      return true;
    }
  }
  return false;
}

// Collects all lines in one string and writes it once at the end. It returns 0 also when the
// conditions are not met and nothing is written.
int iCreatePjlNameServer(int numOptions, cups_option_t *options, FILE *out, int32_t) {
  const char *enable = cupsGetOption("NameServerEnable", numOptions, options);
  const char *type = cupsGetOption("NameServerType", numOptions, options);
  const char *isPublic = cupsGetOption("NameServerPublic", numOptions, options);
  if (!bTrueTsFilter(enable) || type == nullptr || strcmp(type, "Dynamic") != 0 ||
      !bFalseTsFilter(isPublic)) {
    return 0;
  }
  std::string text;
  text += "@PJL SET TSQUORSETSCREENID = \"" +
          PlainValue("NameServerScreenID", numOptions, options) + "\"\n";
  const char *countText = cupsGetOption("NameServerItemCount", numOptions, options);
  int count = countText == nullptr ? 0 : str2num(countText);
  // Keeps the count between 0 and kNameServerMaxItems, so 9 items become 6 and a negative count
  // becomes 0.
  count = std::max(0, std::min(count, kNameServerMaxItems));
  text += Format("@PJL SET TSQUORSETCONTNUM = %d%s\n", count, "");
  for (int i = 1; i <= count; ++i) {
    char name[64];
    snprintf(name, sizeof name, "NameServerItemID_%d", i);
    text += Format("@PJL SET TSQUORSETCONTID%d = \"%s\"\n", i, PlainValue(name, numOptions, options));
  }
  for (int i = 1; i <= count; ++i) {
    char name[64];
    snprintf(name, sizeof name, "NameServerItemNumber_%d", i);
    const char *value = cupsGetOption(name, numOptions, options);
    if (value != nullptr) {
      const char *equals = strchr(value, '=');
      // A value has the form "<type>=<hex>". Without "=", or with nothing before it, the item gets
      // no type or value line, though its ID line is already in the text.
      if (equals == nullptr || equals == value) continue;
      int itemType = str2num(value);
      std::string hex = Reencoded(equals + 1);
      const char *kind = nullptr;
      const char *format = nullptr;
      switch (itemType) {
        case 1: case 7: case 9: case 10:
          kind = "STRING";
          format = "@PJL SET TSQUORSETSTING%d = \"%s\"\n";
          break;
        case 2:
          kind = "NUMERIC";
          format = "@PJL SET TSQUORSETNUMERIC%d = \"%s\"\n";
          break;
        case 3:
          kind = "TOGGLE";
          format = "@PJL SET TSQUORSETTOGGLE%d = \"%s\"\n";
          break;
        case 6:
          kind = "STATICSELECT";
          format = "@PJL SET TSQUORSETSELECT%d = \"%s\"\n";
          break;
        default:
          break;
      }
      // A type not listed above is passed over. A plain item 2 with type 1 and hex 4142 gives a
      // type line with STRING and a value line with "4142", both numbered 2.
      if (kind == nullptr) continue;
      text += Format("@PJL SET TSQUORSETCONTTYPE%d = %s\n", i, kind);
      text += Format(format, i, hex);
      continue;
    }
    // Date and time arrive as sub-values "<type>_<subtype>=<hex>".
    static const char *const kParts[5][7] = {
        {nullptr},
        {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", nullptr, nullptr},
        {"YEAR", "MONTH", "DAY", nullptr, nullptr, nullptr, nullptr},
        {"HOUR", "MINUTE", nullptr, nullptr, nullptr, nullptr, nullptr},
        {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "TIMEZONEHOUR", "TIMEZONEMINUTE"},
    };
    // Sub-values are numbered from 1 without gaps, because the first missing one ends the loop. A
    // malformed one is only skipped.
    for (int k = 1; k <= 99; ++k) {
      char subName[80];
      snprintf(subName, sizeof subName, "NameServerItemNumber_%d_%d", i, k);
      const char *sub = cupsGetOption(subName, numOptions, options);
      if (sub == nullptr) break;
      const char *equals = strchr(sub, '=');
      if (equals == nullptr || equals == sub) continue;
      int itemType = str2num(sub);
      const char *underscore = strchr(sub, '_');
      // The underscore counts only when it stands before the "=". For "4_3=3130" as sub-value 1
      // the subtype is 3, so the part is HOUR and the type line says DATEANDTIME3.
      int subtype = (underscore != nullptr && underscore < equals) ? str2num(underscore + 1) : 0;
      // The subtype and k index kParts directly, so both must be inside its 5 by 7 bounds before
      // the lookup. Row 0 is a filler that lets subtypes start at 1.
      if (itemType != 4 || subtype < 1 || subtype > 4 || k > 7) continue;
      const char *part = kParts[subtype][k - 1];
      if (part == nullptr) continue;
      // The type line is needed once per item, so only the first sub-value writes it.
      if (k == 1) {
        char kind[32];
        snprintf(kind, sizeof kind, "DATEANDTIME%d", subtype);
        text += Format("@PJL SET TSQUORSETCONTTYPE%d = %s\n", i, kind);
      }
      // The part comes from the constant table, and job text enters only as the argument, so the
      // format holds exactly one "%d" and one "%s".
      std::string format = std::string("@PJL SET TSQUORSET") + part + "%d = \"%s\"\n";
      text += Format(format.c_str(), i, Reencoded(equals + 1));
    }
  }
  WriteText(out, text);
  return 0;
}

void WritePJLHeader_TypeGeneral(char **, int numOptions, cups_option_t *options, FILE *out,
                                const PsPjlTables *tables) {
  if (tables == nullptr || tables->pjlItems == nullptr) return;
  // Serial order 0 to 999; items of one serial keep table order.
  std::vector<int32_t> order;
  for (int32_t i = 0; i < tables->pjlItemCount; ++i) {
    int32_t serial = tables->pjlItems[i].serial;
    if (serial >= 0 && serial <= 999) order.push_back(i);
  }
  // Sorts positions rather than the items, which leaves the shared tables unchanged.
  std::stable_sort(order.begin(), order.end(), [tables](int32_t a, int32_t b) {
    return tables->pjlItems[a].serial < tables->pjlItems[b].serial;
  });
  for (int32_t i : order) {
    const PsPjlItem &item = tables->pjlItems[i];
    if (item.optionName[0] == 0) continue;
    const char *value = cupsGetOption(item.optionName, numOptions, options);
    if (value == nullptr) continue;
    int32_t row = 0;
    if (tables->pjlEmbedEnable && bEmbedPJLMember(item.optionName, &row)) continue;
    // The result is not used: a built-in block below can follow even when the item itself wrote
    // nothing.
    iCreatePjlDetail(tables, item.entryCount, value, item.firstEntry, numOptions, options, out);
    if (bEmbedAndGeneralPJLMember(item.optionName, &row, numOptions, options) &&
        iCreateEmbedGeneralPjlMatrix[row] != nullptr) {
      iCreateEmbedGeneralPjlMatrix[row](numOptions, options, out, row);
    }
  }
}

void WritePJLJobEnd(FILE *out) { vWrappedFprintf(out, kPjlJobEndLines, gbSpoolJob); }
