// String-table ids of the plug-in (texts in Resources/TabulonStrings.cpp).
#pragma once

#include <windows.h>

// Standard references and the zone-list sheet word.
constexpr UINT IDS_STD_GOST_R_ISO_NAME = 21;  // "GOST R ISO", as the name splitter reads it
constexpr UINT IDS_STD_GOST_R = 35;
constexpr UINT IDS_STD_GOST_R_ISO = 36;
constexpr UINT IDS_STD_GOST = 57751;
constexpr UINT IDS_STD_OST = 57752;
constexpr UINT IDS_SHEET = 57698;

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
