// What "Change template" and "Specification settings" do to the specification once a new style
// is at hand: its type's heading marks, sorting and numbering, the export-settings flag and the
// update of zones. The grid's own rebuild follows in the command.
#pragma once

#include <ISpecificationStyle.h>

#include <string>

class CSpecification;

// What the commands compare between the style before and the new one.
struct SpcStyleFacts {
  int documentType = -1;
  bool autoSort = false;
  ULONGLONG firstTemplate = 0; // the drawing-table export's template ids, by their bits
  ULONGLONG nextTemplate = 0;
  int autofillZone = 0;
  int sortZones = 0;
  int showZoneSheet = 0;
};
SpcStyleFacts StyleFactsOf(ISpecificationStyle* style);

// "Change template" with a loaded template style. A 3D specification takes only simple templates:
// any other shows string 62 through the host and answers false with nothing changed. Otherwise the
// style (with the host-mode defaults) goes to the specification; a changed drawing-table template
// sets the export-settings-changed flag; a style that sorts on open sorts and numbers everything;
// a changed document type clears both heading sets (type 4 then marks additional partition 1,
// key 0x1FFFF, as a sheet start). True.
// A template without a partition of the specification's style that holds records is refused as the
// settings refuse deleting that partition: its records would keep a Partition no section lists. The
// box names each such partition with its records and the call answers false with nothing changed.
bool TakeTemplateStyle(CSpecification* specification, ISpecificationStyle* style, const SpcStyleFacts& before);

// The text naming each partition of the specification's style that holds records and `style`
// lacks, one a line; empty when there is none.
std::u16string PartitionsLeftBehind(CSpecification* specification, ISpecificationStyle* style);

// "Specification settings" with the edited style: the same, but it sorts and numbers only when the
// style did not sort on open before, and with zones filled automatically a change of the three
// zone switches updates the specification from the drawing. True when that update ran (the grid
// then refills its rows).
bool TakeEditedStyle(CSpecification* specification, ISpecificationStyle* style, const SpcStyleFacts& before);
