// The supported-model table: the queue's PPD must name one of these models.
//
// Include as "util/models.h" (include dir pdekit/) or "models.h".
#ifndef PDEKIT_UTIL_MODELS_H
#define PDEKIT_UTIL_MODELS_H

#include "cf.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  kMyEncryptionTypeAES = 1,
  kMyEncryptionTypeDES = 2
};

// EncryptionKeyID and EncryptionModelID select the row of the cipher's key
// table (read from the model package's key list). They are build settings;
// this build uses the row index for both: V380 0/0, V320 1/1, V320s 2/2.
typedef struct MyPrinterModel {
  const char *manufacturer;  // compared with the PPD's Manufacturer
  const char *modelName;     // compared with the PPD's ModelName
  CFStringRef jobTicketKey;  // "V380", "V320", "V320s"
  SInt32 encryptionType;     // kMyEncryptionTypeAES or kMyEncryptionTypeDES
  SInt32 encryptionKeyID;
  SInt32 encryptionModelID;
} MyPrinterModel;

// Rows 0..2, ended by a row whose pointers are NULL.
extern const MyPrinterModel kMyPrinterModels[];
enum { kMyPrinterModelCount = 3 };

// True and *index := the row (0..2) when both strings are non-empty and equal a
// row's manufacturer and model name exactly; else false and *index := -1.
Boolean MyPPDModelIsSupported(const char *manufacturer, const char *modelName, SInt32 *index);
// Getters for an index that MyPPDModelIsSupported returned (not checked).
CFStringRef MyPPDModelGetJobTicketKey(SInt32 index);  // not owned
SInt32 MyPPDModelGetEncryptionType(SInt32 index);
SInt32 MyPPDModelGetEncryptionKeyID(SInt32 index);
SInt32 MyPPDModelGetEncryptionModelID(SInt32 index);

#ifdef __cplusplus
}
#endif

#endif
