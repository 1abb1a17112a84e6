// Fuzz target: the filter's table file (FilterCustomize.plist), built into
// the tables and then used for a job that names every item. Beyond "no
// crash": a file that cannot be used gives -1 and empty tables; the tables
// built hold only texts that are set and not too long, and counts that match
// their lists; the header and feature code are written within bounds; and
// freeing leaves empty tables (the leak checker sees the rest).
#include <cups/cups.h>
#include <string.h>

#include <string>

#include "filter_state.h"
#include "fuzz_support.h"
#include "layout.h"
#include "pjl.h"
#include "table_file.h"

namespace {

// A text of the tables: never NULL, and no longer than a table text may be.
void Ends(const char *text) { FUZZ_CHECK(text != nullptr && strnlen(text, kTableNameSize) < kTableNameSize); }

void CheckNames(const char *const *names, int32_t count) {
  FUZZ_CHECK(count >= 0);
  FUZZ_CHECK(count == 0 || names != nullptr);
  for (int32_t i = 0; i < count; ++i) Ends(names[i]);
}

// The items' names and their first entries' values as a job's options, so
// the header and feature writers reach the templates.
int OptionsFor(const PsPjlItem *items, int32_t count, int n, cups_option_t **options) {
  for (int32_t i = 0; i < count; ++i) {
    const PsPjlItem &item = items[i];
    Ends(item.optionName);
    Ends(item.psDsc);
    FUZZ_CHECK(item.entryCount >= 0);
    int32_t listed = 0;
    for (const SyntaxEntry *e = item.firstEntry; e != nullptr; e = e->next) {
      FUZZ_CHECK(++listed <= item.entryCount);
      Ends(e->value);
      FUZZ_CHECK(e->count >= 0);
      if (e->elements != nullptr) {
        for (int32_t k = 0; k < e->count; ++k) {
          Ends(e->elements[k].item);
          Ends(e->elements[k].value);
          if (e->elements[k].item[0] != 0) n = cupsAddOption(e->elements[k].item, e->elements[k].value, n, options);
          for (int32_t a = 0; a < e->elements[k].argumentCount && e->elements[k].arguments; ++a)
            n = cupsAddOption(e->elements[k].arguments[a], "4142", n, options);
        }
      } else if (e->arguments != nullptr) {
        for (int32_t a = 0; a < e->count; ++a) n = cupsAddOption(e->arguments[a], "4142", n, options);
      }
    }
    if (item.optionName[0] != 0 && item.firstEntry != nullptr)
      n = cupsAddOption(item.optionName, item.firstEntry->value, n, options);
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string path = [] {
    fuzzsupport::Machine &machine = fuzzsupport::Machine::Get();
    return machine.sysroot() + "/Library/Printers/TESSARO/FUZZTABLE/Plist/FilterCustomize.plist";
  }();
  fuzzsupport::WriteFile(path, std::string_view(reinterpret_cast<const char *>(data), size));

  PsPjlTables tables;
  const int32_t result = ossFilterCreatePsPjlTables(&tables, "FUZZTABLE");
  FUZZ_CHECK(result == 0 || result == -1);
  if (result == -1) {
    FUZZ_CHECK(tables.pjlItemCount == 0 && tables.psItemCount == 0 && tables.pjlItems == nullptr &&
               tables.psItems == nullptr && tables.encodeCount == 0);
    ossFilterFreePsPjlTables(&tables);
    return 0;
  }
  FUZZ_CHECK(tables.pjlItemCount >= 0 && tables.psItemCount >= 0);
  CheckNames(tables.encodeNames, tables.encodeCount);
  CheckNames(tables.desNames, tables.desCount);
  CheckNames(tables.aesNames, tables.aesCount);

  cups_option_t *options = nullptr;
  int n = OptionsFor(tables.pjlItems, tables.pjlItemCount, 0, &options);
  n = OptionsFor(tables.psItems, tables.psItemCount, n, &options);

  char *buffer = nullptr;
  size_t length = 0;
  FILE *out = open_memstream(&buffer, &length);
  FUZZ_CHECK(out != nullptr);
  gbSpoolJob = false;
  WritePJLHeader_TypeGeneral(nullptr, n, options, out, &tables);
  for (int32_t i = 0; i < tables.psItemCount; ++i) {
    const std::string line = std::string("%%BeginFeature: *") + tables.psItems[i].psDsc + " x\n";
    char featureKey[kFeatureKeyBufferSize] = {};
    if (bJudgementPsDscEntries(line.c_str(), featureKey, &tables)) {
      Ends(featureKey);
      iWritePS_DscEntry(n, options, out, featureKey, &tables);
    }
  }
  fclose(out);
  free(buffer);
  cupsFreeOptions(n, options);

  FUZZ_CHECK(ossFilterFreePsPjlTables(&tables) == 0);
  FUZZ_CHECK(tables.pjlItemCount == 0 && tables.psItemCount == 0 && tables.pjlItems == nullptr);
  return 0;
}
