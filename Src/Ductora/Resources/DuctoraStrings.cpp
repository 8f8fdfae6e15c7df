// The plug-in's string table: English (1033), with Russian (1049) and Spanish (3082)
// where a text has one. LoadString falls back to English for a language without a
// text. A module has exactly one table, so every text the plug-in loads is listed here.

#include "resource.h"

#include <kywin/module.h>

KYWIN_STRING_TABLE = {
    {1033, IDS_ROUTE, u"Route"},
    {1049, IDS_ROUTE, u"Трасса"},

    {0, 0, nullptr},
};
