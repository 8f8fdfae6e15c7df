// String-table ids of the plug-in (texts in Resources/TabulonStrings.cpp) and the ids of its
// dialogs and their controls (Resources/TabulonDialogs.cpp).
#pragma once

#include <windows.h>

// Standard references and the zone-list sheet word.
constexpr UINT IDS_STD_GOST_R_ISO_NAME = 21; // "GOST R ISO", as the name splitter reads it
constexpr UINT IDS_STD_GOST_R = 35;
constexpr UINT IDS_STD_GOST_R_ISO = 36;
constexpr UINT IDS_STD_GOST = 57751;
constexpr UINT IDS_STD_OST = 57752;
constexpr UINT IDS_SHEET = 57698;

// Messages of linked files.
constexpr UINT IDS_CANT_LINK_FILE = 57780;
constexpr UINT IDS_CANT_VIEW_FILE = 57781;

// The broken-link question (Resources/TabulonDialogs.cpp) and its controls.
constexpr UINT IDD_BREAKED_LINK = 27738;
constexpr int IDC_BROKEN_LINK_PATH = 30037;
constexpr int IDC_BREAK_LINK = 27715;
constexpr int IDC_LEAVE_LINK = 27716;
constexpr int IDC_LEAVE_LINK_ASK_NO_MORE = 27717;

// The question about a record whose drawing objects are gone, without and with its position.
constexpr UINT IDS_ITEM_OBJECTS_NOT_FOUND = 9;
constexpr UINT IDS_ITEM_OBJECTS_NOT_FOUND_POSITION = 10;

// Title-block property captions.
constexpr UINT IDS_TITLE_ENTERPRISE = 29;
constexpr UINT IDS_TITLE_FIRST_USE = 30;
constexpr UINT IDS_TITLE_VERSION = 32;
constexpr UINT IDS_TITLE_AUTHOR_DATE = 45;
constexpr UINT IDS_TITLE_CONTROL_DATE = 46;
constexpr UINT IDS_TITLE_TECHCONTROL_DATE = 47;
constexpr UINT IDS_TITLE_NORMCONTROL_DATE = 48;
constexpr UINT IDS_TITLE_ADDSUBJECT_DATE = 49;
constexpr UINT IDS_TITLE_APPROVE_DATE = 50;
constexpr UINT IDS_TITLE_ORIGINAL = 51;
constexpr UINT IDS_TITLE_SIGNDATE1 = 52;
constexpr UINT IDS_TITLE_INSTEAD = 53;
constexpr UINT IDS_TITLE_DUPLICATE = 54;
constexpr UINT IDS_TITLE_SIGNDATE2 = 55;
constexpr UINT IDS_TITLE_REFERENCE = 56;
constexpr UINT IDS_TITLE_AUTHOR = 57782;
constexpr UINT IDS_TITLE_CONTROL = 57783;
constexpr UINT IDS_TITLE_TECHCONTROL = 57784;
constexpr UINT IDS_TITLE_NORMCONTROL = 57785;
constexpr UINT IDS_TITLE_ADDSUBJECT = 57786;
constexpr UINT IDS_TITLE_APPROVE = 57787;
constexpr UINT IDS_TITLE_ADDTEXT = 57788;
constexpr UINT IDS_TITLE_DRAWINGNAME = 57791;
constexpr UINT IDS_TITLE_DESIGNATION = 57792;
constexpr UINT IDS_TITLE_TECHCONTROL_SHORT = 57793;
constexpr UINT IDS_TITLE_NORMCONTROL_SHORT = 57815;
constexpr UINT IDS_TITLE_APPROVE_SHORT = 57822;

// Captions of the standard record fields; the English texts of 57730 to 57743 begin with '.',
// which the caption lookup drops.
constexpr UINT IDS_FIELD_PARTITION = 57730;
constexpr UINT IDS_FIELD_POSITION = 57732;
constexpr UINT IDS_FIELD_MARK = 57733;
constexpr UINT IDS_FIELD_NAME = 57734;
constexpr UINT IDS_FIELD_PERFORMANCE = 57735;
constexpr UINT IDS_FIELD_FORMAT = 57736;
constexpr UINT IDS_FIELD_ZONE = 57737;
constexpr UINT IDS_FIELD_COUNT = 57738;
constexpr UINT IDS_FIELD_NOTE = 57739;
constexpr UINT IDS_FIELD_MASS = 57740;
constexpr UINT IDS_FIELD_PURCHASE = 57741;
constexpr UINT IDS_FIELD_MATERIAL = 57742;
constexpr UINT IDS_FIELD_FILE = 57743;
constexpr UINT IDS_FIELD_SHOWCOUNT = 5;
constexpr UINT IDS_FIELD_ADDITIONAL_PARTITION = 25;
constexpr UINT IDS_FIELD_COMPREF = 59;

// Names of the standard partitions.
constexpr UINT IDS_PARTITION_DOCUMENTATION = 57767;
constexpr UINT IDS_PARTITION_COMPLEXES = 57768;
constexpr UINT IDS_PARTITION_ASSEMBLY = 57769;
constexpr UINT IDS_PARTITION_PARTS = 57770;
constexpr UINT IDS_PARTITION_STANDARD_PARTS = 57771;
constexpr UINT IDS_PARTITION_OTHERS = 57772;
constexpr UINT IDS_PARTITION_MATERIALS = 57773;
constexpr UINT IDS_PARTITION_PART_SETS = 57774;

// Style names by document type, and the header line of an additional partition.
constexpr UINT IDS_STYLE_SIMPLE = 57707;
constexpr UINT IDS_STYLE_GROUP_A = 57708;
constexpr UINT IDS_STYLE_GROUP_B = 57709;
constexpr UINT IDS_STYLE_WIRING = 27;
constexpr UINT IDS_HEADER_ITEM_TEXT = 23;
// The drafting font of table exports that older styles did not name.
constexpr UINT IDS_FONT_GOST = 61;

// Messages of record administration.
constexpr UINT IDS_DEFINE_NUMBERING = 57749; // "Define position numbering settings"

// Choices of the position leader's orientation and sort properties, loaded at start-up.
constexpr UINT IDS_HORIZONTAL = 57803;
constexpr UINT IDS_VERTICAL = 57804;
constexpr UINT IDS_AUTO = 57806;
constexpr UINT IDS_BOTTOM_RIGHT = 57807;
constexpr UINT IDS_TOP_LEFT = 57808;
constexpr UINT IDS_ASCENDING = 16;
constexpr UINT IDS_DESCENDING = 17;
// The Name of a drawing's own document record when its title block names no drawing type.
constexpr UINT IDS_ASSEMBLY_DRAWING = 19;
// The Format text of a part without a drawing.
constexpr UINT IDS_FORMAT_WITHOUT_DRAWING = 57;

// The position leader.
constexpr UINT IDS_SORT_ORDER = 15;
constexpr UINT IDS_LEADER_TEXT_STYLE = 31;
constexpr UINT IDS_LEADER_POSITION_N = 33;
constexpr UINT IDS_LEADER_MIN_SPLIT = 58;
constexpr UINT IDS_LEADER_ORIGIN_POINT_SIZE = 57675;
constexpr UINT IDS_LEADER_TEXT_HEIGHT = 57676;
constexpr UINT IDS_LEADER_TEXT_COLOR = 57681;
constexpr UINT IDS_LEADER_TEXT_OBLIQUE = 57684;
constexpr UINT IDS_SELECT_FIRST_POINT = 57776;
constexpr UINT IDS_SELECT_NEXT_POINT = 57777;
constexpr UINT IDS_SPECIFICATION_LEADER = 57778;
constexpr UINT IDS_MULTI_BALLOON_ORIENTATION = 57802;
constexpr UINT IDS_TEXT_POSITION = 57805;
