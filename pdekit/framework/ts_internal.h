// Internals of the 64-bit framework shared by its sources.
#ifndef PDEKIT_FRAMEWORK_TS_INTERNAL_H
#define PDEKIT_FRAMEWORK_TS_INTERNAL_H

#include <memory>
#include <string>
#include <vector>

#include "framework/ts_framework.h"

// One row of a control table at run time. The core's record comes first, so
// a PDEControlData * of the table is its row.
struct TSControlData {
  PDEControlData data;
  UInt16 controlID;
  appkit::View *control;
  OSType kind;
  CFStringRef key;  // not retained (static tables)
};

struct TSControlTable {
  std::vector<std::unique_ptr<TSControlData>> rows;
  TSSessionRef session = nullptr;
  TSView *owner = nullptr;
  ~TSControlTable() {
    for (auto &row : rows) PDEControlDataFinalize(&row->data);
  }
};

namespace tsfw {
// A new CF string from UTF-8 (never NULL).
CFStringRef NewString(const std::string &utf8);
// The control into its record, and the record into its control.
void ReadRow(TSControlData *row);
void WriteRow(TSControlData *row);
inline TSControlData *RowOf(PDEControlData *record) { return reinterpret_cast<TSControlData *>(record); }
// The bundle of the loaded 64-bit panel (for its strings), or NULL.
CFBundleRef PanelBundle();
void SetPanelBundle(CFBundleRef bundle);
}  // namespace tsfw

#endif
