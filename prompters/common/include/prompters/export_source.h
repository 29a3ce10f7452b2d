// The export source group of a service program's options dialog: SRCMBR and the qualified
// SRCFILE, their labels, and their checks on OK.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "corvel/canvas.h"
#include "corvel/controls.h"
#include "prompters/dialog.h"
#include "prompters/fields.h"
#include "prompters/record.h"

namespace prompters {

// The record's fields of the group; the texts are 12-byte fields.
struct ExportSourceFields {
  int16_t& memberSelector;
  char (&member)[12];
  int16_t& fileSelector;
  char (&file)[12];
  int16_t& librarySelector;
  char (&library)[12];
};

struct ExportSourceTables {
  ValueTable members, files, libraries;
};

// Help panels of messages 137 (file), 138 (library), 139 (library without file), 140 (member).
struct ExportSourceHelp {
  uint32_t file, library, libraryWithoutFile, member;
};

class ExportSourceGroup {
 public:
  // The heading in `row`, a gap row of `gap` pixels, then the member, file and library rows
  // (labels in `labelColumn` over `labelSpan` columns, boxes in `boxColumn`).
  ExportSourceGroup(PromptDialog* dialog, corvel::IMultiCellCanvas& canvas, unsigned long row,
                    unsigned long gap, unsigned long labelColumn, unsigned long labelSpan,
                    unsigned long boxColumn);
  ~ExportSourceGroup();

  void load(const ExportSourceFields& f, const ExportSourceTables& t);
  // Checks file, library and member in that order and stores each as it passes; false after a
  // refusal (its message shown, the box focused).
  bool checkAndStore(const ExportSourceFields& f, const ExportSourceTables& t,
                     const ExportSourceHelp& help, const char* objectInfo);
  // The first row after the group.
  unsigned long nextRow() const { return next_; }

 private:
  PromptDialog* dialog_;
  std::unique_ptr<corvel::IStaticText> heading_, memberLabel_, fileLabel_, libraryLabel_;
  std::unique_ptr<corvel::IComboBox> member_, file_, library_;
  unsigned long next_;
};

}  // namespace prompters
