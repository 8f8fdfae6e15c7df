// The 2D pipe command: on the 2D drafting hosts it draws a new pipe in the drawing plane a
// piece at a time (straight by its length, bend by its turn angle, ...) through the host's
// input monitor, of which it is the sink; a pipe with a stored path, or with both ends
// connected, goes to the 2D edit dialog instead. One global instance.
#pragma once

#include <KYRTypes.h>
#include <KyManagers.h>

#include "PipeTools/PipeTools.h"

class kyrCmd4Acad_Pipe final : public IUniEntMonitorSink {
public:
  kyrCmd4Acad_Pipe() noexcept = default;
  ~kyrCmd4Acad_Pipe();
  kyrCmd4Acad_Pipe(const kyrCmd4Acad_Pipe&) = delete;
  kyrCmd4Acad_Pipe& operator=(const kyrCmd4Acad_Pipe&) = delete;

  // 0 drawn (or the dialog ran); 1 cancelled or the dialog failed; a failure of LoadPath.
  int Run();
  // 1 when the loop's last status was negative (cancelled), else 0.
  int RunPromptLoop();
  void OnMonitorInput(PickResult* pick, BYTE* draw) override;
  bool OnMonitorCommand(int keywordId, const WCHAR* text) override;
  int ApplySegmentLength(bool picked, const double* length);
  int ApplyTurnAngle(bool picked, const double* degrees);
  int ConfirmSegmentLength();
  int StartLastSegment();
  HRESULT ApplyAlignmentDistance(double distance, const KyGePoint3d* point);
  int ConnectToFitting();

  MObjPtr<CManipulationTools> tools;
  MObjPtr<IEntityMonitor> monitor;
  int state = 1;
  int returnState = 1;
  int current = 0;
  int connectWay = 3;
  BYTE restart = 0;
  BYTE stop = 0;
  BYTE connectionReady = 0;
  KyGePoint3d segStart;
  KyGePoint3d segEnd;
  KyGePoint3d cursor;
  KyGePoint3d arcCentre;
  KyGePoint3d anchor;
  KyGePoint3d pickPoint;
  KyGeVector3d direction;
  KyGeVector3d segDirection;
  KyGeVector3d sideDirection;
  KyGeVector3d radial;
  KyGeVector3d outDirection;
  double bulge = 0.0;
  double turnSide = 0.0;
  double sweep = 0.0;
  double bendRadius = 0.0;

private:
  // The connection itself; ConnectToFitting puts the path back when it refuses.
  int Connect();
  // The steps of Connect, in its order, on the tools it started with. Those that answer an
  // int give 0 to go on, else what Connect answers.
  struct ConnectionPlan;
  int CheckConnectable(CManipulationTools& t, ConnectionPlan& plan);
  int FindConnectionStart(CManipulationTools& t, ConnectionPlan& plan);
  void FindConnectionEnd(CManipulationTools& t, ConnectionPlan& plan);
  int ChooseConnectionShape(CManipulationTools& t, ConnectionPlan& plan);
  int ChooseOneBend(CManipulationTools& t, ConnectionPlan& plan);
  int LayPathByKind(CManipulationTools& t, ConnectionPlan& plan);
  void RiseToPort(CManipulationTools& t, const ConnectionPlan& plan);
  int TakeOverOtherPipe(CManipulationTools& t, kyrWorkID& otherPipe);
  int SaveAndLink(CManipulationTools& t, const ConnectionPlan& plan, const kyrWorkID& otherPipe);
  // The stored record at current goes; current steps back.
  void RemoveCurrentRecord(CManipulationTools& t);
  // The steps of RunPromptLoop: a new input for the loop (false without one), the prompt of
  // the state, and what the state does with the answer (the loop's status, 0 to go on).
  bool OpenPromptInput();
  HRESULT AskInState(CManipulationTools& t, PickResult& pick, PickOptions& options, bool& asked);
  int FollowUpInState(CManipulationTools& t, HRESULT input, PickResult& pick, PickOptions& options);
  void Refresh();
  // The shortest the straight being drawn may be: Lmin, or more for the first straight of a start
  // along Z or off the drawing's plane, whose riser needs room.
  double StraightMinimum(const CManipulationTools& t) const;
  // The drawing ends as Enter ends it at the length (2) or turn (3) prompt: with a last straight
  // of the shortest it may be, or without the pending bend. False, with a box that says why, where that straight
  // cannot be drawn: the pipe is refused rather than stored ending in a straight of no length.
  bool EndDrawing(CManipulationTools& t, int prompt);
  void DropPendingBend();
  void SetKeywords(int list, std::initializer_list<int> keywords);
  HRESULT Ask(UINT promptId, DWORD flags, PickResult& pick, const WCHAR* prompt = nullptr);
  void Register(PickOptions& options, BYTE optionByte);
  void DrawJig(const KyGePoint3d& point, const KyGeVector3d& dir);
  int StateNine(PickResult& pick, PickOptions& options);
};

// The module's 2D pipe command.
extern kyrCmd4Acad_Pipe gPipe2DCommand;

// A typed length, angle, radius or distance of the 2D pipe, at the command's prompts and in its
// edit dialog alike: a leading decimal number as "%lf" reads one, with '.' or ',' as the decimal
// separator, what follows it ignored. False for a text that starts with no number, a hexadecimal
// text (the host's reader takes "0x100" as 256) and a value that is not finite.
bool ReadTypedNumber(const WCHAR* text, double& value);
// A typed length or bend radius at the command's prompts: read by ToDoubleAnySeparator with
// ".,", so a text may also begin with its separator (",5e3" is 500); the white space, hexadecimal
// and finiteness rules of ReadTypedNumber hold, and a text that holds no number is none.
bool ReadTypedMeasure(const WCHAR* text, double& value);
