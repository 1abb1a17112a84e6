// The settings overview beside the main pane: block by block, the settings
// of the job-option dialogs that apply to the job, rebuilt from the ticket
// and the dialogs' summaries whenever the list is asked for its size.
#pragma once

#include <string>
#include <vector>

#include "framework/ts_framework.h"
#include "output_plugin.h"

class OutputDetailView : public TSDetailView, public OutputJobDialogSet, public appkit::TableDataSource, public appkit::TableDelegate {
 public:
  void DeclareOutlets(appkit::OutletBinder &binder) override;
  void CMInitialize(void *context) override;
  void CMSetSubWindow(CFStringRef kind, TSSubWindow *window) override;
  void CMTerminate() override;
  void CMReloadView();

  // numberOfRowsInTableView:, tableView:objectValueForTableColumn:row:,
  // selectionShouldChangeInTableView:.
  int NumberOfRows(appkit::TableView *table) override;
  std::string ObjectValue(appkit::TableView *table, const appkit::TableColumn &column, int row) override;
  bool ShouldSelectRow(appkit::TableView *, int) override { return false; }

  // The lines as last built.
  const std::vector<std::string> &Lines() const { return mViewList; }

  appkit::TableView *oDetailInfoListView = nullptr;

 private:
  void mMakeViewInfo();
  OutputPluginContext *mOutputInfo = nullptr;
  std::vector<std::string> mViewList;
  bool mListMade = false;
};

// Registers OutputDetailView.
void OutputDetailViewRegisterClasses();
