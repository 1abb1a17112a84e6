// The metric setting: TESSARO_METRIC wins; else the measurement system of the
// locale named by LC_ALL, LC_MEASUREMENT or LANG (ICU's locale data).
#include <unicode/ulocdata.h>

#include "lazy_libraries.h"

#include <cstdlib>
#include <string>

#include "coreservices.h"

namespace {

const char *FirstSet(const char *a, const char *b, const char *c) {
  for (const char *name : {a, b, c}) {
    const char *v = std::getenv(name);
    if (v && *v) return v;
  }
  return nullptr;
}

}  // namespace

Boolean IsMetric(void) {
  const char *forced = std::getenv("TESSARO_METRIC");
  if (forced && *forced) return (forced[0] == '1' || forced[0] == 'y' || forced[0] == 'Y' ||
                                 forced[0] == 't' || forced[0] == 'T');
  const char *locale = FirstSet("LC_ALL", "LC_MEASUREMENT", "LANG");
  if (!locale) return true;
  std::string id(locale);
  // "en_US.UTF-8@euro" -> "en_US"
  size_t cut = id.find_first_of(".@");
  if (cut != std::string::npos) id.resize(cut);
  if (id.empty() || id == "C" || id == "POSIX") return true;
  UErrorCode status = U_ZERO_ERROR;
  UMeasurementSystem ms = ICU(ulocdata_getMeasurementSystem)(id.c_str(), &status);
  if (U_FAILURE(status)) return true;
  return ms != UMS_US;
}
