// The order of a leader's positions by their records, and small shared helpers of the plug-in's
// parts: whether a value counts as filled, and the corners of a rectangle put in order.
#pragma once

#include <KYRVariant.h>
#include <KyGePoint3d.h>

class CSpecification;

// True when the position of record a comes before that of record b in the specification: by
// performance (document type 1) or additional partition (type 4), then partition (none first,
// else by the partition's place in the style), then SortOrder, then record id. Without a
// specification a comes first.
bool PositionComesBefore(CSpecification* specification, int recordA, int recordB);

// Not empty, and not a text of nothing but CR, LF, TAB and spaces.
bool IsFilledValue(const KYRVariant& value);

// Afterwards first is the upper left corner and second the lower right one (z stays).
void OrderCorners(KyGePoint3d& first, KyGePoint3d& second);
