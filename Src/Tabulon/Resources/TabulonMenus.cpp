// The plug-in's menus: the specification editor's (3011, English, Russian and Spanish with the
// same structure) and the position editor's (3010).
#include "resource.h"

namespace {

// MF_STRING is 0, so a text item has no flag bit of its own. It is told from kEnd, whose flag is
// also 0, by its command id and its text.
constexpr UINT kText = MF_STRING;
// A popup keeps id 0, because choosing it opens a submenu and sends no command. Its fourth value
// points to the array with the submenu's items.
constexpr UINT kPopup = MF_POPUP;
// A separator has id 0, a null text and no submenu, exactly like kEnd; this flag is the only
// difference. Code that walks a menu therefore cannot take the first zero id or null text as the
// end.
constexpr UINT kLine = MF_SEPARATOR;
// Closes each item array. The arrays are reached through bare pointers that carry no count, so a
// list without this last element would be read past its end.
constexpr KyWinMenuItem kEnd = {0, 0, nullptr, nullptr};

// The texts of one language of menu 3011, in the menu's order.
struct EditorMenuTexts {
  // Title of the first popup. The fields are filled by position and share one type, so two texts
  // swapped in one language still compile and show only as wrong labels, and a text missing at the
  // end leaves a null pointer. A new field must be inserted at the same place here and in kEn, kRu
  // and kEs.
  const char16_t* service;
  const char16_t* changeTemplate;
  const char16_t* settings;
  const char16_t* refresh;
  // Sends ID_EXPORT_EXCEL, the same command as the excel text in the Export submenu. The wording
  // is longer because it stands directly in the Service menu, without the submenu's title to
  // explain it; toDrawing and drawing pair up in the same way.
  const char16_t* toExcel;
  const char16_t* toDrawing;
  // Title of the Export popup; the five texts from drawing to dbf are its items.
  const char16_t* exportMenu;
  const char16_t* drawing;
  const char16_t* excel;
  const char16_t* project;
  const char16_t* fabrivo;
  const char16_t* dbf;
  const char16_t* close;
  const char16_t* edit;
  const char16_t* cut;
  const char16_t* copy;
  const char16_t* paste;
  const char16_t* addRecord;
  const char16_t* deleteRecord;
  // Title of a Yes/No popup, as are newSheet and merge. The title puts the question and the items
  // below it give the answers.
  const char16_t* mainPerformance;
  const char16_t* newSheet;
  const char16_t* merge;
  // Used with no in three popups, so a translation has to suit all three questions.
  const char16_t* yes;
  const char16_t* no;
  const char16_t* changePartition;
  const char16_t* moveUp;
  const char16_t* moveDown;
  const char16_t* sort;
  const char16_t* numbering;
  const char16_t* material;
  const char16_t* fbv;
  const char16_t* help;
  // The single item of the Help popup, sent as ID_SPC_HELP.
  const char16_t* contents;
};

// Builds the whole menu tree of one language from the texts T. Each array is named NAME plus a
// suffix, so kEditorMenuRu gets kEditorMenuRuExport, kEditorMenuRuService and so on. Submenus
// stand before the arrays that point to them, since an initializer can only name what is already
// declared: Export before Service, the Yes/No popups before Edit, and NAME last. Keep // comments
// out of the body: the backslash joins lines before comments are removed, so one would swallow the
// rest of the macro.
#define KY_EDITOR_MENU(NAME, T)                                                                                \
  const KyWinMenuItem NAME##Export[] = {                                                                       \
      {kText, ID_EXPORT_DRAWING, T.drawing, nullptr}, {kText, ID_EXPORT_EXCEL, T.excel, nullptr},              \
      {kText, ID_EXPORT_PROJECT, T.project, nullptr}, {kText, ID_EXPORT_FABRIVO, T.fabrivo, nullptr},          \
      {kText, ID_EXPORT_DBF, T.dbf, nullptr},         kEnd};                                                   \
  const KyWinMenuItem NAME##Service[] = {{kText, ID_CHANGE_TEMPLATE, T.changeTemplate, nullptr},               \
                                         {kText, ID_SPC_SETTINGS, T.settings, nullptr},                        \
                                         {kText, ID_REFRESH, T.refresh, nullptr},                              \
                                         {kLine, 0, nullptr, nullptr},                                         \
                                         {kText, ID_EXPORT_EXCEL, T.toExcel, nullptr},                         \
                                         {kText, ID_EXPORT_DRAWING, T.toDrawing, nullptr},                     \
                                         {kPopup, 0, T.exportMenu, NAME##Export},                              \
                                         {kLine, 0, nullptr, nullptr},                                         \
                                         {kText, ID_EDITOR_CLOSE, T.close, nullptr},                           \
                                         kEnd};                                                                \
  const KyWinMenuItem NAME##Main[] = {                                                                         \
      {kText, ID_MAIN_PERFORMANCE_YES, T.yes, nullptr}, {kText, ID_MAIN_PERFORMANCE_NO, T.no, nullptr}, kEnd}; \
  const KyWinMenuItem NAME##Sheet[] = {                                                                        \
      {kText, ID_NEW_SHEET_YES, T.yes, nullptr}, {kText, ID_NEW_SHEET_NO, T.no, nullptr}, kEnd};               \
  const KyWinMenuItem NAME##Merge[] = {                                                                        \
      {kText, ID_MERGE_YES, T.yes, nullptr}, {kText, ID_MERGE_NO, T.no, nullptr}, kEnd};                       \
  const KyWinMenuItem NAME##Edit[] = {{kText, ID_CMD_CUT, T.cut, nullptr},                                     \
                                      {kText, ID_CMD_COPY, T.copy, nullptr},                                   \
                                      {kText, ID_CMD_PASTE, T.paste, nullptr},                                 \
                                      {kLine, 0, nullptr, nullptr},                                            \
                                      {kText, ID_CMD_ADD_RECORD, T.addRecord, nullptr},                        \
                                      {kText, ID_CMD_DELETE_RECORD, T.deleteRecord, nullptr},                  \
                                      {kLine, 0, nullptr, nullptr},                                            \
                                      {kPopup, 0, T.mainPerformance, NAME##Main},                              \
                                      {kPopup, 0, T.newSheet, NAME##Sheet},                                    \
                                      {kPopup, 0, T.merge, NAME##Merge},                                       \
                                      {kText, ID_CHANGE_PARTITION_ITEM, T.changePartition, nullptr},           \
                                      {kText, ID_CMD_MOVE_UP, T.moveUp, nullptr},                              \
                                      {kText, ID_CMD_MOVE_DOWN, T.moveDown, nullptr},                          \
                                      {kText, ID_SORT, T.sort, nullptr},                                       \
                                      {kText, ID_DO_NUMBERING, T.numbering, nullptr},                          \
                                      {kLine, 0, nullptr, nullptr},                                            \
                                      {kText, ID_ADD_MATERIAL, T.material, nullptr},                           \
                                      {kText, ID_SELECT_FROM_FBV, T.fbv, nullptr},                             \
                                      kEnd};                                                                   \
  const KyWinMenuItem NAME##Help[] = {{kText, ID_SPC_HELP, T.contents, nullptr}, kEnd};                        \
  const KyWinMenuItem NAME[] = {                                                                               \
      {kPopup, 0, T.service, NAME##Service}, {kPopup, 0, T.edit, NAME##Edit}, {kPopup, 0, T.help, NAME##Help}, kEnd};

// Constexpr, so the macro can copy these pointers into the item arrays as constants, with no
// start-up code and no dependence on initialization order. An & marks the next letter as the
// access key: "&Service" answers to S.
constexpr EditorMenuTexts kEn = {u"&Service",
                                 u"Change template",
                                 u"Specification settings",
                                 u"Refresh",
                                 u"Export to Excel",
                                 u"Export to drawing",
                                 u"Export",
                                 u"Drawing",
                                 u"Excel",
                                 u"Project",
                                 u"Fabrivo",
                                 u"DBF",
                                 u"Close",
                                 u"&Edit",
                                 u"&Cut",
                                 u"&Copy",
                                 u"&Paste",
                                 u"&Add record",
                                 u"&Delete record",
                                 u"Main performance",
                                 u"Start with a new sheet",
                                 u"Merge cells to the end of page",
                                 u"Yes",
                                 u"No",
                                 u"Change Partition",
                                 u"Move up",
                                 u"Move down",
                                 u"Sort",
                                 u"Do numbering",
                                 u"Add material",
                                 u"Select from FBV",
                                 u"&Help",
                                 u"Contents"};
// Within the Edit menu the access keys differ: "&Вырезать" has the В, so "Вст&авить" marks its
// fourth letter instead. Check for such clashes when a text here changes.
constexpr EditorMenuTexts kRu = {u"&Сервис",
                                 u"Сменить шаблон",
                                 u"Настройка спецификации",
                                 u"Обновить",
                                 u"Экспорт в Excel",
                                 u"Экспорт в чертёж",
                                 u"Экспорт",
                                 u"Чертёж",
                                 u"Excel",
                                 u"Проект",
                                 u"Fabrivo",
                                 u"DBF",
                                 u"Закрыть",
                                 u"&Правка",
                                 u"&Вырезать",
                                 u"&Копировать",
                                 u"Вст&авить",
                                 u"&Добавить запись",
                                 u"&Удалить запись",
                                 u"Основное исполнение",
                                 u"Начинать с нового листа",
                                 u"Объединять ячейки до конца страницы",
                                 u"Да",
                                 u"Нет",
                                 u"Изменить раздел",
                                 u"Вверх",
                                 u"Вниз",
                                 u"Сортировать",
                                 u"Нумеровать",
                                 u"Добавить материал",
                                 u"Выбрать из FBV",
                                 u"&Справка",
                                 u"Содержание"};
// Here "&Copiar" holds the C, so "Cor&tar" is marked at its t. The accented letters are plain
// char16_t characters and need the source file to be read in its own encoding.
constexpr EditorMenuTexts kEs = {u"&Servicio",
                                 u"Cambiar plantilla",
                                 u"Ajustes de la especificación",
                                 u"Actualizar",
                                 u"Exportar a Excel",
                                 u"Exportar al dibujo",
                                 u"Exportar",
                                 u"Dibujo",
                                 u"Excel",
                                 u"Proyecto",
                                 u"Fabrivo",
                                 u"DBF",
                                 u"Cerrar",
                                 u"&Edición",
                                 u"Cor&tar",
                                 u"&Copiar",
                                 u"&Pegar",
                                 u"&Añadir registro",
                                 u"&Borrar registro",
                                 u"Ejecución principal",
                                 u"Empezar en hoja nueva",
                                 u"Combinar celdas hasta el final de la página",
                                 u"Sí",
                                 u"No",
                                 u"Cambiar sección",
                                 u"Subir",
                                 u"Bajar",
                                 u"Ordenar",
                                 u"Numerar",
                                 u"Añadir material",
                                 u"Seleccionar de FBV",
                                 u"&Ayuda",
                                 u"Contenido"};

// No semicolon follows these lines, because the macro's last declaration brings its own. The three
// trees differ only in texts: commands, order and separators come from the one macro, so a command
// added there appears in every language at once. A further language needs its texts, a line here
// and a row in the table below.
KY_EDITOR_MENU(kEditorMenu, kEn)
KY_EDITOR_MENU(kEditorMenuRu, kRu)
KY_EDITOR_MENU(kEditorMenuEs, kEs)

const KyWinMenuItem kPositionService[] = {{kText, ID_SPECIFICATION_DIALOG, u"Specification dialog", nullptr},
                                          {kText, ID_SPC_SETTINGS, u"Specification settings", nullptr},
                                          {kLine, 0, nullptr, nullptr},
                                          {kText, ID_LINK_FILE, u"Link file", nullptr},
                                          {kText, ID_BREAK_FILE_LINK, u"Break file link", nullptr},
                                          {kText, ID_FILE_LINK_INFO, u"File link info", nullptr},
                                          {kLine, 0, nullptr, nullptr},
                                          {kText, ID_EDITOR_CLOSE, u"Close", nullptr},
                                          kEnd};
// Cut, copy, paste, the two record commands and ID_SELECT_FROM_FBV have the same ids as in the
// editor's menu, as have the settings, close and help items of the other position popups. Changing
// what such an id means changes both menus. The texts are separate literals, though: rewording kEn
// does not reach this menu.
const KyWinMenuItem kPositionEdit[] = {{kText, ID_CMD_CUT, u"&Cut", nullptr},
                                       {kText, ID_CMD_COPY, u"&Copy", nullptr},
                                       {kText, ID_CMD_PASTE, u"&Paste", nullptr},
                                       {kLine, 0, nullptr, nullptr},
                                       {kText, ID_CMD_ADD_RECORD, u"&Add record", nullptr},
                                       {kText, ID_CMD_DELETE_RECORD, u"&Delete record", nullptr},
                                       {kLine, 0, nullptr, nullptr},
                                       {kText, ID_ADD_STANDARD_PARTS, u"Add standard parts", nullptr},
                                       {kText, ID_SELECT_FROM_FBV, u"Select from FBV", nullptr},
                                       kEnd};
// One item and the end mark; it still needs an array of its own, because a popup can only point to
// a list.
const KyWinMenuItem kPositionHelp[] = {{kText, ID_SPC_HELP, u"Contents", nullptr}, kEnd};
// The top level, written out by hand because this menu exists in one language and needs no macro.
// The three arrays it points to must stay above it.
const KyWinMenuItem kPositionMenu[] = {{kPopup, 0, u"Service", kPositionService},
                                       {kPopup, 0, u"Edit", kPositionEdit},
                                       {kPopup, 0, u"Help", kPositionHelp},
                                       kEnd};

} // namespace

// Each row gives a language, a menu id and the top-level array of that menu. The specification
// menu's id appears three times, so only language and id together name a row; the position menu
// has a row for 1033 alone. The arrays are local to this source file and are reached from outside
// through this table. New rows go before the last one, whose zeros and null pointer mark the end.
KYWIN_MENU_TABLE = {
    {1033, IDR_SPECIFICATION_MENU, kEditorMenu},
    {1049, IDR_SPECIFICATION_MENU, kEditorMenuRu},
    {3082, IDR_SPECIFICATION_MENU, kEditorMenuEs},
    {1033, IDR_POSITION_MENU, kPositionMenu},
    {0, 0, nullptr},
};
