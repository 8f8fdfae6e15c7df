# Sources that keep a unit of their own in the product's unity build (ky_unity_apart in Ky.cmake):
# each shares a file-local name with another source of its batch.
ky_unity_apart(Host
  src/DbFolderActions.cpp
  src/DocumentFile.cpp
  src/PartActions.cpp
  src/Session.cpp
  src/SpcActions.cpp
)
ky_unity_apart(Platform/KyGeL
  src/KyGePlane.cpp
  src/KyGeVector3d.cpp
)
ky_unity_apart(Platform/KyTyp
  src/host/ConnectionService.cpp
  src/host/Pdm.cpp
  src/host/Preview.cpp
  src/host/PreviewView.cpp
  src/host/Services.cpp
  src/host/Table.cpp
)
ky_unity_apart(Platform/Win
  src/controls2.cpp
  src/files.cpp
  src/gdi.cpp
  src/imagelist.cpp
  src/peimage.cpp
  src/process.cpp
  src/strings.cpp
)
ky_unity_apart(Src/Cogwise
  BevelGear/BevelGeomDialog.cpp
  BevelGear/BevelInitDialog.cpp
  BevelGear/KyBevelGearCalc.cpp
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
  SpurGear/KySpurGearTest.cpp
  SpurGear/KySpurGearTestSteps.cpp
  SpurGear/SpurCalcDialog.cpp
  SpurGear/SpurTestDialog.cpp
)
ky_unity_apart(Src/Ductora
  Commands/PipeConnectFitting.cpp
  Commands/PipeEndConnection.cpp
  Commands/PipeScriptFunctions.cpp
  Commands/kyrCmd4Acad_Pipe.cpp
  Commands/kyrCmd4Inv_Pipe.cpp
  Pipe2DDlg/Pipe2DModifyDialog.cpp
  Pipe2DDlg/Pipe2DSegmentEdits.cpp
  Pipe2DDlg/Pipe3DModifyDialog.cpp
  PipeTools/BendingData.cpp
  PipeTools/ChooseEquipmentIntConePipeDialog.cpp
  PipeTools/PipeToolsBending.cpp
  PipeTools/PipeToolsDraw.cpp
  PipeTools/PipeToolsEdit.cpp
  PipeTools/PipeToolsEnds.cpp
  PipeTools/PipeToolsKit.cpp
  PipeTools/PipeToolsPath.cpp
  PipeTools/PipeToolsRiser.cpp
  RouteCmd/RouteCmdGraphics.cpp
  RouteCmd/TubeRunPath.cpp
  RouteCmd/kyrCmdPiping.cpp
  RouteCmd/kyrCmdPipingBend.cpp
  RouteCmd/kyrCmdPipingBuild.cpp
  RouteCmd/kyrCmdPipingConnect.cpp
  RouteCmd/kyrCmdPipingDiameter.cpp
  RouteCmd/kyrCmdPipingEdits.cpp
  RouteCmd/kyrCmdPipingFittingEdits.cpp
  RouteCmd/kyrCmdPipingJoints.cpp
  RouteCmd/kyrCmdPipingLoop.cpp
  RouteCmd/kyrCmdPipingMonitor.cpp
  RouteCmd/kyrCmdPipingParts.cpp
  RouteCmd/kyrCmdPipingPlace.cpp
  RouteCmd/kyrCmdPipingPoints.cpp
  RouteCmd/kyrCmdPipingSettings.cpp
  RouteCmd/kyrCmdPipingSizes.cpp
  RouteCmd/kyrCmdPipingSketch.cpp
  RouteCmd/kyrCmdPipingSteps.cpp
  RouteCmd/kyrCmdPipingSync.cpp
  RouteCmd/kyrCmdPipingTrim.cpp
  RouteCmd/kyrCmdPipingTubes.cpp
  RouteCmd/kyrCmdPipingValues.cpp
  RouteCmd/kyrCmdPipingWarnings.cpp
  RouteDlg/DimensionValuePopup.cpp
  RouteDlg/PipelineSettingsPage.cpp
  RouteDlg/PlaceFittingsPage.cpp
  RouteDlg/RoutingPage.cpp
  RouteDlg/SelectArmaturePage.cpp
  RouteObj/PipelineCommander.cpp
  RouteObj/RouteGraphics.cpp
  RouteObj/RouteSubroute.cpp
  RouteTools/AssembledBendDialog.cpp
  RouteTools/AssembledBendGeometry.cpp
  RouteTools/AssembledBendWindow.cpp
  RouteTools/RouteScriptFunctions.cpp
  RouteTools/RouteServices.cpp
  UniCreatePipe3DDialog/UniCreatePipe3DDialog.cpp
)
ky_unity_apart(Src/Tabulon
  Editor/PositionEditDlg.cpp
  Editor/SpcItemFill.cpp
  Export/ExcelSpecificationExport.cpp
  Export/ExportFieldsDlg.cpp
  Export/ExportSpcDbf.cpp
  Export/KYRTableSpcExport.cpp
  Export/SpcDbfExportWalk.cpp
  Export/SpcExportDriver.cpp
  Export/SpcExportEntries.cpp
  Export/SpcExportSupport.cpp
  Frame/SpcNativeCodeUtilities.cpp
  Frame/SpcTitleBlock.cpp
  KYRSpcLeader/KYRSpcLeader.cpp
  KYRSpcLeader/KYRSpcLeaderPaste.cpp
  Specification/SpcAdmin.cpp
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
