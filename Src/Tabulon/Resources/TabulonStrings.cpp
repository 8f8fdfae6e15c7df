// The plug-in's string table: English (1033) and, where the texts are settled, Russian (1049).
// LoadString falls back to English for a language without a text. A module has exactly one
// table, so every text the plug-in loads is listed here.

#include "resource.h"

KYWIN_STRING_TABLE = {
    {1033, IDS_STD_GOST_R_ISO_NAME, u"GOST R ISO"},
    {1049, IDS_STD_GOST_R_ISO_NAME, u"ГОСТ Р ИСО"},
    {1033, IDS_STD_GOST_R, u"GOST R"},
    {1049, IDS_STD_GOST_R, u"ГОСТ Р"},
    {1033, IDS_STD_GOST_R_ISO, u"GOST R ISO"},
    {1049, IDS_STD_GOST_R_ISO, u"ГОСТ Р ИСО"},
    {1033, IDS_STD_GOST, u"GOST"},
    {1049, IDS_STD_GOST, u"ГОСТ"},
    {1033, IDS_STD_OST, u"OST"},
    {1049, IDS_STD_OST, u"ОСТ"},
    {1033, IDS_SHEET, u"Sheet"},

    {1033, IDS_TITLE_ENTERPRISE, u"Enterprise"},
    {1033, IDS_TITLE_FIRST_USE, u"First use"},
    {1033, IDS_TITLE_VERSION, u"Version"},
    {1033, IDS_TITLE_AUTHOR_DATE, u"Author(date)"},
    {1049, IDS_TITLE_AUTHOR_DATE, u"Разраб.(дата)"},
    {1033, IDS_TITLE_CONTROL_DATE, u"Control(date)"},
    {1033, IDS_TITLE_TECHCONTROL_DATE, u"TechControl(date)"},
    {1033, IDS_TITLE_NORMCONTROL_DATE, u"NormControl(date)"},
    {1033, IDS_TITLE_ADDSUBJECT_DATE, u"Add.subject(date)"},
    {1033, IDS_TITLE_APPROVE_DATE, u"Approve(date)"},
    {1033, IDS_TITLE_ORIGINAL, u"Original#"},
    {1033, IDS_TITLE_SIGNDATE1, u"Sign&date 1"},
    {1033, IDS_TITLE_INSTEAD, u"Instead#"},
    {1033, IDS_TITLE_DUPLICATE, u"Duplicate#"},
    {1033, IDS_TITLE_SIGNDATE2, u"Sign&date 2"},
    {1033, IDS_TITLE_REFERENCE, u"Reference#"},
    {1033, IDS_TITLE_AUTHOR, u"Developed"},
    {1033, IDS_TITLE_CONTROL, u"Verified"},
    {1033, IDS_TITLE_TECHCONTROL, u"T_control"},
    {1033, IDS_TITLE_NORMCONTROL, u"N_control"},
    {1033, IDS_TITLE_ADDSUBJECT, u"ex"},
    {1033, IDS_TITLE_APPROVE, u"Approved"},
    {1033, IDS_TITLE_ADDTEXT, u"ex_input"},
    {1033, IDS_TITLE_DRAWINGNAME, u"Name"},
    {1033, IDS_TITLE_DESIGNATION, u"Mark"},
    {1033, IDS_TITLE_TECHCONTROL_SHORT, u"T.contr."},
    {1033, IDS_TITLE_NORMCONTROL_SHORT, u"N.contr."},
    {1033, IDS_TITLE_APPROVE_SHORT, u"Approved "},
    {0, 0, nullptr},
};
