// The supported-model table and its look-ups.
#include <cstring>

#include "models.h"

// EncryptionKeyID / EncryptionModelID: the row index, the build settings
// documented in models.h.
const MyPrinterModel kMyPrinterModels[] = {
    {"TESSARO", "TESSARO veltra V380", CFSTR("V380"), kMyEncryptionTypeAES, 0, 0},
    {"TESSARO", "TESSARO veltra V320", CFSTR("V320"), kMyEncryptionTypeAES, 1, 1},
    {"TESSARO", "TESSARO veltra V320s", CFSTR("V320s"), kMyEncryptionTypeAES, 2, 2},
    {nullptr, nullptr, nullptr, 0, 0, 0},
};

// Linear scan with case-sensitive, whole-string comparison, which keeps "TESSARO veltra V320" (row
// 1) apart from "TESSARO veltra V320s" (row 2).
Boolean MyPPDModelIsSupported(const char *manufacturer, const char *modelName, SInt32 *index) {
  // Set before the first check so that both failure returns leave -1 and not a stale row.
  if (index) *index = -1;
  if (!manufacturer || !modelName || !*manufacturer || !*modelName) return false;
  // The null manufacturer of the last row ends the loop; a new model has to go above that row to
  // be found.
  for (SInt32 i = 0; kMyPrinterModels[i].manufacturer; ++i) {
    if (std::strcmp(kMyPrinterModels[i].manufacturer, manufacturer) == 0 &&
        std::strcmp(kMyPrinterModels[i].modelName, modelName) == 0) {
      if (index) *index = i;
      return true;
    }
  }
  return false;
}

// These getters subscript the table directly, so the -1 of a failed look-up must not reach them.
CFStringRef MyPPDModelGetJobTicketKey(SInt32 index) { return kMyPrinterModels[index].jobTicketKey; }
SInt32 MyPPDModelGetEncryptionType(SInt32 index) { return kMyPrinterModels[index].encryptionType; }
SInt32 MyPPDModelGetEncryptionKeyID(SInt32 index) { return kMyPrinterModels[index].encryptionKeyID; }
SInt32 MyPPDModelGetEncryptionModelID(SInt32 index) { return kMyPrinterModels[index].encryptionModelID; }
