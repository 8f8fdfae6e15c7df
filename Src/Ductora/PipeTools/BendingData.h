// Bending-machine data of a pipe path: the straights with their lengths and the turns of
// the bend plane between them, the vertices in world or in a local system at one end, and
// the text table written for the machine.
#pragma once

#include <windows.h>

#include <KyGeL.h>
#include <KyrString.h>
#include <kyrtempl.h>

#include <PipePathBlock.h>

// One step of the bending data: one per straight of the path. A new step is all zero.
struct BendStep {
  BendStep() noexcept
      : length(0.0), direction(0.0, 0.0, 0.0), normal(0.0, 0.0, 0.0), planeRotation(0.0), bendRotation(0.0) {}
  BendStep(const BendStep& src) noexcept = default;
  BendStep& operator=(const BendStep& src) noexcept {
    if (this == &src)
      return *this;
    length = src.length;
    direction = src.direction;
    normal = src.normal;
    planeRotation = src.planeRotation;
    bendRotation = src.bendRotation;
    return *this;
  }

  double length;          // of the straight, between the bends' tangent points
  KyGeVector3d direction; // unit, from the straight's start to its end
  KyGeVector3d normal;    // of the bend plane
  double planeRotation;   // degrees, 0 to 180: turn of the bend plane against the step before
  double bendRotation;    // degrees, 0 up to 360: bend angle at the straight's end
};

// The table the machine reads.
enum BendTableFormat : int {
  BEND_TABLE_POINTS = 0, // one row per vertex
  BEND_TABLE_STEPS = 1,  // one row per straight
};

// The coordinate system of the point table.
enum BendCoordinates : int {
  BEND_COORD_WORLD = 0,
  BEND_COORD_FROM_START = 1,
  BEND_COORD_FROM_END = 2,
};

// The seven choices of the export dialog, with their defaults.
struct BendExportOptions {
  BYTE pointFormat = 1; // one of the two formats is on
  BYTE stepFormat = 0;
  BYTE workbook = 0; // destinations exclude each other; neither writes nothing
  BYTE textFile = 1;
  BYTE world = 1; // coordinates of the point format
  BYTE fromStart = 0;
  BYTE fromEnd = 0;
};

// The file name of an export: the "BMD" placeholder made in the folder and kept while the
// final file beside it, the placeholder's name with the extension, is created exclusively,
// so that no file planted under that name is opened. Another placeholder is tried when the
// name is taken, a bounded number of times; the placeholders are deleted at the end.
// Returns the open handle of the new file (INVALID_HANDLE_VALUE on failure) and its name.
HANDLE CreateExportFile(const WCHAR* folder, const WCHAR* extension, KyrStringW& path);

// A vertex's bend radius as written: 0 when it is within 1e-4 of 0.
double BendRadiusOf(const PathVertex& vertex);

// The steps of the path (one per straight, angles set) and its developed length (straights
// plus bend arcs) in total. Fewer than two vertices: no steps, total 0.
void ComputeBendSteps(const KyrArray<PathVertex>& vertices, KyrArray<BendStep>& steps, double& total);

// The vertex points in the chosen system: world as they are; from start, the system with
// its origin at the start point and X along the start direction; from end, the same at the
// end with the order reversed so that the first point is the pipe's end. Y is X's
// perpVector and Z = X x Y.
void BendTablePoints(const KyrArray<PathVertex>& vertices, BendCoordinates coordinates, const KyGePoint3d& startPoint,
                     const KyGeVector3d& startDir, const KyGePoint3d& endPoint, const KyGeVector3d& endDir,
                     KyrArray<PathVertex>& points);

// The plug-in's text of a string-table id (the English text when the module has none).
KyrStringW BendText(UINT id);

// The whole text file's content. points are those of BendTablePoints (point format).
KyrStringW BuildBendingText(BendTableFormat format, BendCoordinates coordinates, const KyrArray<PathVertex>& points,
                            const KyrArray<BendStep>& steps, int vertexCount, double total);
