// The Output settings overview.
#include "output_overview.h"

#include "core/pde_core.h"
#include "framework/ts_functions.h"
#include "output_settings.h"
#include "store/store.h"

using namespace appkit;

namespace {

// Builds the text lines of a read-only settings list from the job ticket and the job-option
// dialogs. The table's request for its row count rebuilds mViewList, and cell requests then read
// that list by row, so the count has to come before the cells. CMInitialize supplies the context
// whose session the ticket lookups use, while the dialogs arrive one at a time through
// CMSetSubWindow. A dialog fills two parallel arrays, labels and values, and a rule picks which of
// them become lines.
bool TicketIs(TSSessionRef session, CFStringRef key, CFStringRef choice) {
  CFStringRef value = nullptr;
  return PDECustomGetJobTicketPPDDict(session, key, &value) == 0 && value &&
         CFStringCompare(value, choice, kCFCompareCaseInsensitive) == kCFCompareEqualTo;
}

// A dialog may give fewer values than labels; a missing one reads as an empty string instead of
// indexing past the array's end.
std::string Text(CFArrayRef array, CFIndex i) {
  return i < CFArrayGetCount(array) ? TSCopyUTF8(static_cast<CFStringRef>(CFArrayGetValueAtIndex(array, i))) : "";
}

enum class Rule { kSecure, kFirstTwo, kFirst, kAuthentication, kAll, kAdministrator, kJobName };

// The model configures a job-name dialog other than "None".
bool HasJobName(TSSessionRef session) {
  CFDictionaryRef output = MyPListCreateCustomInfoDictionary(PDECoreGetJobTicketKeyArgument(session), CFSTR("Output"));
  if (!output) return false;
  bool has = false;
  CFTypeRef section = CFDictionaryGetValue(output, CFSTR("JobName"));
  if (section && CFGetTypeID(section) == CFDictionaryGetTypeID()) {
    CFTypeRef type = CFDictionaryGetValue(static_cast<CFDictionaryRef>(section), CFSTR("DialogType"));
    // A missing or non-text DialogType counts as no job-name dialog. The compare is
    // case-sensitive, so "none" would count as one.
    has = type && CFGetTypeID(type) == CFStringGetTypeID() &&
          CFStringCompare(static_cast<CFStringRef>(type), CFSTR("None"), 0) != kCFCompareEqualTo;
  }
  // section and type are borrowed from output, so the answer has to be worked out before this
  // release.
  CFRelease(output);
  return has;
}

}  // namespace

void OutputDetailView::DeclareOutlets(OutletBinder &b) { b.Outlet("oDetailInfoListView", &oDetailInfoListView); }

void OutputDetailView::CMInitialize(void *context) {
  mOutputInfo = static_cast<OutputPluginContext *>(context);
  if (oDetailInfoListView) {
    oDetailInfoListView->SetFont(Font::System(11));
    oDetailInfoListView->SetDataSource(this);
    oDetailInfoListView->SetDelegate(this);
  }
}

void OutputDetailView::CMTerminate() {
  if (oDetailInfoListView) oDetailInfoListView->SetDataSource(nullptr), oDetailInfoListView->SetDelegate(nullptr);
}

void OutputDetailView::CMSetSubWindow(CFStringRef kind, TSSubWindow *window) { SetJobDialog(kind, window); }

void OutputDetailView::CMReloadView() {
  if (oDetailInfoListView) oDetailInfoListView->ReloadData();
}

int OutputDetailView::NumberOfRows(TableView *) {
  if (!mListMade) {
    // The first call only makes the empty list.
    mListMade = true;
    mViewList.clear();
    return 0;
  }
  if (!mOutputInfo) return 0;
  // Rebuilding here keeps the row count in step with the lines ObjectValue will read.
  mMakeViewInfo();
  return static_cast<int>(mViewList.size());
}

std::string OutputDetailView::ObjectValue(TableView *, const TableColumn &column, int row) {
  if (column.identifier != "data" || row < 0 || row >= static_cast<int>(mViewList.size())) return "";
  return mViewList[row];
}

void OutputDetailView::mMakeViewInfo() {
  mViewList.clear();
  TSSessionRef session = mOutputInfo->TSSession;
  // Appends one block: title, indented lines, separator. A dialog that was not set adds nothing,
  // not even the separator. Under kFirst, a label "To" with the value "a" gives four lines: the
  // title, "    To:", "        a" and the dashes.
  auto block = [&](TSSubWindow *dialog, TSSubWindow *titleFrom, Rule rule) {
    if (!dialog) return;
    CFMutableArrayRef labels = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    CFMutableArrayRef values = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    // The title comes from titleFrom's window if there is one, otherwise from the dialog's own.
    // The name-server block uses this to appear under the authentication dialog's title.
    Window *titled = titleFrom && titleFrom->GetWindow() ? titleFrom->GetWindow() : dialog->GetWindow();
    mViewList.push_back(titled ? titled->Title() : "");
    dialog->summary(labels, values, NO);
    const CFIndex n = CFArrayGetCount(labels);
    auto label = [&](CFIndex i) { mViewList.push_back("    " + Text(labels, i) + ":"); };
    auto value = [&](CFIndex i) { mViewList.push_back("        " + Text(values, i)); };
    switch (rule) {
      case Rule::kSecure:
        for (CFIndex i = 0; i < n && i < 2; ++i) label(i), value(i);
        break;
      case Rule::kFirstTwo:
        // Both pairs or none: a single label leaves just the title and separator, where kSecure
        // would still show that one pair.
        if (n >= 2)
          for (CFIndex i = 0; i < 2; ++i) label(i), value(i);
        break;
      case Rule::kFirst:
        if (n >= 1) label(0), value(0);
        break;
      case Rule::kAuthentication:
        // The first value stands without its label, at label depth; the pairs from index 1 on
        // follow in the usual form.
        if (n >= 1) mViewList.push_back("    " + Text(values, 0));
        for (CFIndex i = 1; i < n; ++i) label(i), value(i);
        break;
      case Rule::kAll:
        for (CFIndex i = 0; i < n; ++i) label(i), value(i);
        break;
      case Rule::kAdministrator:
        for (CFIndex i = 0; i < n; ++i) {
          label(i);
          // An empty value drops its own line, but the label stays.
          if (!Text(values, i).empty()) value(i);
        }
        break;
      case Rule::kJobName:
        if (n >= 1) mViewList.push_back("    " + Text(values, 0));
        break;
    }
    mViewList.push_back("----------------");
    CFRelease(labels);
    CFRelease(values);
  };
  if (TicketIs(session, CFSTR("OutputMethod"), CFSTR("Secure"))) block(oSecurePrintDlg, nullptr, Rule::kSecure);
  else if (TicketIs(session, CFSTR("OutputMethod"), CFSTR("Store")) ||
           TicketIs(session, CFSTR("OutputMethod"), CFSTR("StorePrint")))
    block(oStoreInBoxDlg, nullptr, Rule::kFirstTwo);
  if (HasJobName(session)) block(oJobNameDlg, nullptr, Rule::kJobName);
  if (TicketIs(session, CFSTR("SendEMail"), CFSTR("True"))) block(oSendEmailDlg, nullptr, Rule::kFirst);
  if (TicketIs(session, CFSTR("TSAuthentication"), CFSTR("True"))) {
    if (IsNameServerEnableArgument(session)) block(oNameServerDlg, oAuthenticationDlg, Rule::kAll);
    else block(oAuthenticationDlg, nullptr, Rule::kAuthentication);
  }
  if (TicketIs(session, CFSTR("TSSection"), CFSTR("True"))) block(oAccountTrackDlg, nullptr, Rule::kFirstTwo);
  // No ticket condition here: this block appears whenever the dialog is set.
  block(oAdminDlg, nullptr, Rule::kAdministrator);
}

void OutputDetailViewRegisterClasses() { OutputRegisterClass<OutputDetailView>("OutputDetailView", "TSDetailView"); }
