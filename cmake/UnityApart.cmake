# Sources whose file-local names (helpers in an unnamed namespace, statics, macros, using
# directives) clash with those of other sources of their folder. Those that clash with none of
# each other share a unit (ky_unity_together in Ky.cmake); the rest keep a unit of their own
# (ky_unity_apart). Two sources share a unit only when neither's file-local names occur in the
# other's text at all, and both have the same using directives, so that no name lookup or
# overload choice can change with the unit.
ky_unity_together(Host
  src/DbFolderActions.cpp
  src/DocumentFile.cpp
)
ky_unity_apart(Host
  src/PartActions.cpp
  src/Session.cpp
  src/SpcActions.cpp
)
ky_unity_apart(Platform/KyGeL
  src/KyGePlane.cpp
  src/KyGeVector3d.cpp
)
ky_unity_together(Platform/KyTyp
  src/host/ConnectionService.cpp
  src/host/Preview.cpp
  src/host/Table.cpp
)
ky_unity_apart(Platform/KyTyp
  src/host/Pdm.cpp
  src/host/PreviewView.cpp
  src/host/Services.cpp
)
ky_unity_together(Platform/Win
  src/files.cpp
  src/imagelist.cpp
  src/peimage.cpp
)
ky_unity_together(Platform/Win
  src/gdi.cpp
  src/process.cpp
)
ky_unity_apart(Platform/Win
  src/controls2.cpp
  src/strings.cpp
)
ky_unity_together(Src/Cogwise
  BevelGear/BevelInitDialog.cpp
  BevelGear/KyBevelGearCalc.cpp
)
ky_unity_together(Src/Cogwise
  SpurGear/KySpurGearTest.cpp
  SpurGear/KySpurGearTestSteps.cpp
  SpurGear/SpurCalcDialog.cpp
)
ky_unity_apart(Src/Cogwise
  BevelGear/BevelGeomDialog.cpp
  BevelGear/KyBevelGearCalcSteps.cpp
  BevelGear/KyBevelGearGeom.cpp
  BevelGear/KyBevelGearGeomCircular.cpp
  BevelGear/KyBevelGearGeomStraight.cpp
  GearObject/BevelGearDialog.cpp
  GearObject/SpurGearDialog.cpp
  GearTable/BevelTableDialog.cpp
  Resources/BevelGeomDialog.cpp
  Resources/BevelInitDialog.cpp
  Resources/GearsResultDialogs.cpp
  Resources/MaterialDialogs.cpp
  Resources/SpurCalcDialog.cpp
  Resources/SpurGearDialogs.cpp
  Resources/SpurTestDialog.cpp
  SpurGear/SpurTestDialog.cpp
)
ky_unity_together(Src/Ductora
  Commands/PipeConnectFitting.cpp
  Commands/PipeScriptFunctions.cpp
)
ky_unity_together(Src/Ductora
  Commands/PipeEndConnection.cpp
  Commands/kyrCmd4Acad_Pipe.cpp
)
ky_unity_together(Src/Ductora
  Pipe2DDlg/Pipe2DModifyDialog.cpp
  Pipe2DDlg/Pipe2DSegmentEdits.cpp
)
ky_unity_together(Src/Ductora
  PipeTools/BendingData.cpp
  PipeTools/ChooseEquipmentIntConePipeDialog.cpp
  PipeTools/PipeToolsBending.cpp
)
ky_unity_together(Src/Ductora
  PipeTools/PipeToolsDraw.cpp
  PipeTools/PipeToolsEnds.cpp
)
ky_unity_together(Src/Ductora
  PipeTools/PipeToolsEdit.cpp
  PipeTools/PipeToolsKit.cpp
)
ky_unity_together(Src/Ductora
  RouteCmd/RouteCmdGraphics.cpp
  RouteCmd/kyrCmdPipingConnect.cpp
  RouteCmd/kyrCmdPipingSettings.cpp
)
ky_unity_together(Src/Ductora
  RouteCmd/TubeRunPath.cpp
  RouteCmd/kyrCmdPiping.cpp
  RouteCmd/kyrCmdPipingSizes.cpp
)
ky_unity_together(Src/Ductora
  RouteCmd/kyrCmdPipingBend.cpp
  RouteCmd/kyrCmdPipingDiameter.cpp
  RouteCmd/kyrCmdPipingValues.cpp
)
ky_unity_together(Src/Ductora
  RouteCmd/kyrCmdPipingEdits.cpp
  RouteCmd/kyrCmdPipingParts.cpp
)
ky_unity_together(Src/Ductora
  RouteCmd/kyrCmdPipingFittingEdits.cpp
  RouteCmd/kyrCmdPipingLoop.cpp
)
ky_unity_together(Src/Ductora
  RouteCmd/kyrCmdPipingJoints.cpp
  RouteCmd/kyrCmdPipingSketch.cpp
)
ky_unity_together(Src/Ductora
  RouteCmd/kyrCmdPipingMonitor.cpp
  RouteCmd/kyrCmdPipingPoints.cpp
)
ky_unity_together(Src/Ductora
  RouteCmd/kyrCmdPipingSteps.cpp
  RouteCmd/kyrCmdPipingTrim.cpp
)
ky_unity_together(Src/Ductora
  RouteDlg/DimensionValuePopup.cpp
  RouteDlg/PipelineSettingsPage.cpp
)
ky_unity_together(Src/Ductora
  RouteDlg/PlaceFittingsPage.cpp
  RouteDlg/RoutingPage.cpp
)
ky_unity_together(Src/Ductora
  RouteObj/PipelineCommander.cpp
  RouteObj/RouteGraphics.cpp
  RouteObj/RouteSubroute.cpp
)
ky_unity_together(Src/Ductora
  RouteTools/AssembledBendDialog.cpp
  RouteTools/RouteScriptFunctions.cpp
)
ky_unity_together(Src/Ductora
  RouteTools/AssembledBendGeometry.cpp
  RouteTools/RouteServices.cpp
)
ky_unity_apart(Src/Ductora
  Commands/kyrCmd4Inv_Pipe.cpp
  Pipe2DDlg/Pipe3DModifyDialog.cpp
  PipeTools/PipeToolsPath.cpp
  PipeTools/PipeToolsRiser.cpp
  RouteCmd/kyrCmdPipingBuild.cpp
  RouteCmd/kyrCmdPipingPlace.cpp
  RouteCmd/kyrCmdPipingTubes.cpp
  RouteCmd/kyrCmdPipingWarnings.cpp
  RouteDlg/SelectArmaturePage.cpp
  RouteTools/AssembledBendWindow.cpp
  UniCreatePipe3DDialog/UniCreatePipe3DDialog.cpp
)
ky_unity_together(Src/Tabulon
  Editor/PositionEditDlg.cpp
  Editor/SpcItemFill.cpp
)
ky_unity_together(Src/Tabulon
  Export/ExcelSpecificationExport.cpp
  Export/ExportFieldsDlg.cpp
  Export/SpcDbfExportWalk.cpp
  Export/SpcExportEntries.cpp
  Export/SpcExportSupport.cpp
)
ky_unity_together(Src/Tabulon
  Frame/SpcNativeCodeUtilities.cpp
  Frame/SpcTitleBlock.cpp
)
ky_unity_together(Src/Tabulon
  KYRSpcLeader/KYRSpcLeader.cpp
  KYRSpcLeader/KYRSpcLeaderPaste.cpp
)
ky_unity_apart(Src/Tabulon
  Export/ExportSpcDbf.cpp
  Export/KYRTableSpcExport.cpp
  Export/SpcExportDriver.cpp
  Specification/SpcTextUtils.cpp
  StyleDialog/SpcStyleDialog.cpp
  StyleDialog/SpcStyleDocPage.cpp
  StyleDialog/SpcStyleExportPage.cpp
  StyleDialog/SpcStyleHeaderPage.cpp
  StyleDialog/SpcStyleNumberingPage.cpp
  StyleDialog/SpcStylePartitionsPage.cpp
  StyleDialog/SpcStyleTablesPage.cpp
)
ky_unity_apart(setup
  MsiBinding.cpp
  PostgreSql.cpp
  Prerequisites.cpp
  ProcessRunner.cpp
  Utilities.cpp
)

# A class of external linkage with a member whose type is file-local: g++ warns of it
# (-Wsubobject-linkage) once the source is included in a unit.
ky_unity_apart(Src/Ductora RouteCmd/kyrCmdPipingSync.cpp)
ky_unity_apart(Src/Tabulon Specification/SpcAdmin.cpp)

# The plug-ins' entry points and the pipe plug-in's string and dialog tables: the test plug-ins
# take the pipe plug-in's objects from an archive and bring entry points and tables of their
# own, so these must stay out of the units the archive's other members share.
ky_unity_apart(Src/Ductora DuctoraMain.cpp Resources/DuctoraStrings.cpp Resources/DuctoraDialogs.cpp)
ky_unity_apart(Src/Tabulon Frame/TabulonMain.cpp)
ky_unity_apart(Src/Cogwise Frame/CogwiseMain.cpp)
# The pipe plug-in's only user of the database library's error type: the test plug-ins, which take
# the plug-in's objects from an archive without that library, must not pull it in with a unit.
ky_unity_apart(Src/Ductora MSDB/ExcelSheetWriter.cpp)
# The gear plug-in's module state and the results browser's entry lie on its lowest inner layer,
# below the rest of their folder: a unit of their own each, so the layer check sees them there.
ky_unity_apart(Src/Cogwise Frame/CogwiseModule.cpp Frame/GearDialogs.cpp)
