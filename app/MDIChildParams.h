#pragma once
// What the document window's calls are asked for, by name (app/MDIChild.h).

// Why the whole document is recalculated with the check: the message of a stop names it.
enum TRecalcPurpose : int { rpRecalculation = 0, rpPrinting = 1, rpExport = 2 };

// What would leave the current cell: the pointing title sheet lets only a page change through.
enum TNavigatePurpose : int { npPageChange = 1, npTreeOrRow = 2 };

// The part of the bars UpdateCellStatus refreshes: usAll every visible bar; usEditCommands
// only the editing commands (and the zoom).
enum TCellStatusPart : int {
  usAll = 0,
  usEditCommands = 2,
  usCellToolbar = 3,
  usEditToolbar = 4,
  usRowToolbar = 5,
  usStatusBar = 9,
};

// A dock panel shown, hidden or toggled.
enum TPanelMode : int { pmHide = -1, pmToggle = 0, pmShow = 1 };

// The search dialog opened for finding or for replacing.
enum TFindMode : int { fmFind = 0, fmReplace = 1 };

// Where NavigateTree takes the user from the selected node: to its row in the owner's level,
// or to the level the node owns.
enum TTreeNavigation : int { tnNodeRow = 0, tnNodeLevel = 2 };
