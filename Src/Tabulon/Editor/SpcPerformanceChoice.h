// The performance numbers "Add position/performance" chooses from: those of the style that the
// chosen position has no record for yet, and, when there are none, a new lowest free number.
#pragma once

#include <vector>

class CSpecification;

// The style's performance numbers, in the style's order, that no record with the Position of
// record `recordId` has as its Performance. Empty without a specification or record.
std::vector<int> UnusedPerformancesOfPosition(CSpecification* specification, int recordId);

// Adds the lowest number from 0 to 99 that is not a performance of the style yet, or 100 when 0 to
// 99 are all in use, before the first performance with a greater number, and answers it. When 100
// is in use as well it adds nothing (no number stands twice in the style), writes a host log line
// and answers -1.
int AddLowestFreePerformance(CSpecification* specification);
