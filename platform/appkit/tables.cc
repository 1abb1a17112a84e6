// Table and outline views: rows from their data sources, selection through
// the delegate, expansion of outline items.
#include <algorithm>

#include "appkit.h"

namespace appkit {

const std::string &TableView::BaseName() const {
  static const std::string name = "NSTableView";
  return name;
}
const std::string &OutlineView::BaseName() const {
  static const std::string name = "NSOutlineView";
  return name;
}

void TableView::ReloadData() {
  CheckMainThread("reloadData");
  // A missing data source or a negative count gives an empty table. The count is kept until the
  // next reload, and CellText checks its row against it.
  rows_ = dataSource_ ? std::max(0, dataSource_->NumberOfRows(this)) : 0;
  if (selected_ >= rows_) selected_ = -1;
  SetNeedsDisplay();
}

std::string TableView::CellText(int column, int row) {
  if (!dataSource_ || column < 0 || column >= static_cast<int>(columns_.size()) || row < 0 || row >= rows_)
    return std::string();
  return dataSource_->ObjectValue(this, columns_[column], row);
}

bool TableView::SelectRow(int row) {
  CheckMainThread("selectRowIndexes:");
  // Row -1 means no selection, and it gets past the delegate because ShouldSelectRow is asked
  // about real rows only.
  if (row < -1 || row >= NumberOfRows()) return false;
  if (row >= 0 && delegate_ && !delegate_->ShouldSelectRow(this, row)) return false;
  // Choosing the current row again succeeds without a redraw or a SelectionDidChange, though the
  // delegate has been asked by then.
  if (row == selected_) return true;
  selected_ = row;
  SetNeedsDisplay();
  if (delegate_) delegate_->SelectionDidChange(this);
  return true;
}

bool TableView::ClickRow(int row) {
  if (!CanBeActedOn()) return false;
  if (!SelectRow(row)) return false;
  SendAction();
  return true;
}

bool TableView::DoubleClickRow(int row) {
  if (!ClickRow(row)) return false;
  if (doubleAction_) {
    // The copy keeps the callable alive if the handler sets another double action while it runs.
    Action action = doubleAction_;
    action(this);
  }
  return true;
}

// ---- OutlineView --------------------------------------------------------------------

void OutlineView::Flatten(void *parent, int level) {
  if (!outlineSource_) return;
  int n = std::max(0, outlineSource_->NumberOfChildren(this, parent));
  for (int i = 0; i < n; ++i) {
    void *child = outlineSource_->Child(this, i, parent);
    // Parents go in before their descendants, so the index in flat_ is the row on screen. An
    // expanded item at level 0 is followed at once by its children at level 1.
    flat_.push_back(Row{child, level});
    if (outlineSource_->IsExpandable(this, child) && IsItemExpanded(child)) Flatten(child, level + 1);
  }
}

void OutlineView::ReloadData() {
  CheckMainThread("reloadData");
  // The selected item has to be looked up before flat_ is cleared, since rows are turned into
  // items through flat_.
  void *selectedItem = ItemAtRow(SelectedRow());
  flat_.clear();
  Flatten(nullptr, 0);
  // Set before SelectRow below, which checks the new row against NumberOfRows().
  rows_ = static_cast<int>(flat_.size());
  // The selection follows its item; a vanished item is no longer selected.
  int row = selectedItem ? RowForItem(selectedItem) : -1;
  if (row != SelectedRow()) SelectRow(row);
  SetNeedsDisplay();
}

std::string OutlineView::CellText(int column, int row) {
  void *item = ItemAtRow(row);
  if (!outlineSource_ || !item || column < 0 || column >= static_cast<int>(Columns().size())) return std::string();
  return outlineSource_->ObjectValue(this, Columns()[column], item);
}

void *OutlineView::ItemAtRow(int row) const {
  return row >= 0 && row < static_cast<int>(flat_.size()) ? flat_[row].item : nullptr;
}

// Items are compared by address, so a data source has to hand out the same pointer for the same
// item at each reload.
int OutlineView::RowForItem(void *item) const {
  for (size_t i = 0; i < flat_.size(); ++i)
    if (flat_[i].item == item) return static_cast<int>(i);
  return -1;
}

int OutlineView::LevelForRow(int row) const {
  return row >= 0 && row < static_cast<int>(flat_.size()) ? flat_[row].level : -1;
}

bool OutlineView::IsItemExpanded(void *item) const {
  if (!item) return rootExpanded_;
  return std::find(expanded_.begin(), expanded_.end(), item) != expanded_.end();
}

// With children set, a null item stands for the root: nothing is added for it, but its expandable
// children are expanded all the way down.
void OutlineView::ExpandItem(void *item, bool children) {
  if (!outlineSource_) return;
  if (item && outlineSource_->IsExpandable(this, item) && !IsItemExpanded(item)) expanded_.push_back(item);
  if (children) {
    int n = std::max(0, outlineSource_->NumberOfChildren(this, item));
    for (int i = 0; i < n; ++i) {
      void *child = outlineSource_->Child(this, i, item);
      if (outlineSource_->IsExpandable(this, child)) ExpandItem(child, true);
    }
  }
  ReloadData();
}

void OutlineView::CollapseItem(void *item) {
  if (!item) return;
  // Only this item is forgotten. Expanded descendants stay in expanded_, so they show open again
  // when the item is next expanded.
  expanded_.erase(std::remove(expanded_.begin(), expanded_.end(), item), expanded_.end());
  ReloadData();
}

void OutlineView::CollapseAll() {
  expanded_.clear();
  ReloadData();
}

}  // namespace appkit
