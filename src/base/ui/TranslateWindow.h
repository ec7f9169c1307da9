#pragma once

class QWidget;

// Translates every text of a window and of everything on it: text properties (captions, titles, hints,
// placeholders, menu items and actions), list, combo box and tree items, tab texts and column titles.
// Never touched: object names, style sheets, input masks, the field and format properties of grid columns
// (DisplayFormat, FieldName, EditMask, KeyList, PickList, MRUList, LookupDisplayFields, PropName) and
// objects excluded with ExcludeFromTranslation. Every window calls it once while it is being created.
void TranslateWindow(QWidget* window);
