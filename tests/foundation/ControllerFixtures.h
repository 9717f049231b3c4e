/*
 * Stands in for a sheet in controller tests: a test sets the fields, and the overrides hand them
 * to the controllers unchanged. Nothing is drawn, so a repaint request shows up in the counter
 * alone.
 */
#pragma once
// A sheet as the clipboard and undo controllers see it: plain fields, a cell table and a
// repaint counter.
#include "foundation/ClipboardCtrl.h"
#include "foundation/UndoRedoCtrl.h"

#include <map>
#include <string>
#include <utility>

struct FakeSheet : TUndoSheetLink, TClipboardSource {
  // The defaults of -1 match what a clipboard controller reports without a source, so a test that
  // must tell the two apart sets other values.
  std::int32_t key = -1;
  int gridDrawMode = 0;
  std::int8_t dataBaseType = -1;
  int rowsPerRecord = 1;
  bool layoutView = false;
  bool editorMode = true;
  TPoint editCell{3, 5};
  std::map<int, std::int32_t> rowIds;
  std::map<std::pair<int, int>, std::pair<std::uint8_t, std::string>> cells;  // (row, col)
  int repaints = 0;

  std::int32_t GetSheetKey() const override { return key; }
  int GridDrawMode() const override { return gridDrawMode; }
  std::int8_t DataBaseType() const override { return dataBaseType; }
  int RowsPerRecord() const override { return rowsPerRecord; }
  bool IsLayoutView() const override { return layoutView; }
  void InvalidateGrid() override { ++repaints; }
  bool EditorMode() const override { return editorMode; }
  TPoint GetEditCell() const override { return editCell; }
  std::int32_t GetRowId(int row) const override {
    // The lookup uses find because operator[] would insert a row and cannot be called in a const
    // method.
    auto it = rowIds.find(row);
    return it == rowIds.end() ? -1 : it->second;
  }
  std::uint8_t GetCellKind(int row, int col) const override {
    auto it = cells.find({row, col});
    // A cell that was not set reads as kind 0 with empty text.
    return it == cells.end() ? 0 : it->second.first;
  }
  std::string GetCellInputText(int row, int col) const override {
    auto it = cells.find({row, col});
    return it == cells.end() ? std::string() : it->second.second;
  }
};
