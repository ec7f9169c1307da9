/*
 * Translates the interface texts of a window and of every object under it, in a single pass at
 * creation time. Each object gets its writable string properties translated, and then the texts
 * kept in the items of combo boxes, lists, trees, tables, standard-model headers, tab bars and
 * tool boxes. Objects excluded from translation, or lying under an excluded ancestor within the
 * window, are skipped. Actions shown on a widget are handled too, and a shared set makes sure each
 * object is translated only once.
 */
#include "base/ui/TranslateWindow.h"

#include "base/Language.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QMetaProperty>
#include <QSet>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBox>
#include <QTreeWidget>
#include <QWidget>

namespace {
// Properties that hold names, formats, data or markup rather than interface text.
bool SkippedProperty(const char* name)
{
    static const QSet<QByteArray> skipped = {
        "objectname", "stylesheet", "windowfilepath", "inputmask",     "currenttext",
        "html",       "markdown",   "propname",       "displayformat", "fieldname",
        "editmask",   "keylist",    "picklist",       "mrulist",       "lookupdisplayfields",
    };
    // The property name is lowered first, so "StyleSheet" and "styleSheet" both match
    // "stylesheet".
    return skipped.contains(QByteArray(name).toLower());
}

// Writes only what changes, so that derived texts (an action's tool tip follows its text) stay derived.
void TranslateProperties(QObject* object)
{
    const QMetaObject* meta = object->metaObject();
    // Every value is read before any is written, so each property is translated from the value it
    // held when the pass began, not from a value that another write has just changed.
    QList<QPair<QMetaProperty, QString>> changes;
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // Only writable QString properties are considered; any other type, or a read-only
        // property, is left alone.
        if (property.typeId() != QMetaType::QString || !property.isWritable() || SkippedProperty(property.name()))
            continue;
        const QString text = property.read(object).toString();
        const QString translated = TranslateToolkit(text);
        if (translated != text)
            changes.append({property, translated});
    }
    for (const auto& [property, text] : changes)
        property.write(object, text);
}

// The setter runs only when the translation differs, so texts that have no translation are never
// rewritten.
template <typename Get, typename Set> void TranslateText(Get get, Set set)
{
    const QString text = get();
    const QString translated = TranslateToolkit(text);
    if (translated != text)
        set(translated);
}

// Child items are handled recursively, so every level of the tree gets translated; each item walks
// its own column count.
void TranslateTreeItem(QTreeWidgetItem* item)
{
    for (int c = 0; c < item->columnCount(); ++c) {
        TranslateText([&] { return item->text(c); }, [&](const QString& t) { item->setText(c, t); });
        TranslateText([&] { return item->toolTip(c); }, [&](const QString& t) { item->setToolTip(c, t); });
    }
    for (int i = 0; i < item->childCount(); ++i)
        TranslateTreeItem(item->child(i));
}

void TranslateTableItem(QTableWidgetItem* item)
{
    // Empty cells and missing header items come back as null and are skipped.
    if (!item)
        return;
    TranslateText([&] { return item->text(); }, [&](const QString& t) { item->setText(t); });
    TranslateText([&] { return item->toolTip(); }, [&](const QString& t) { item->setToolTip(t); });
}

void TranslateHeaders(QStandardItemModel* model)
{
    for (int c = 0; c < model->columnCount(); ++c)
        if (QStandardItem* item = model->horizontalHeaderItem(c))
            TranslateText([&] { return item->text(); }, [&](const QString& t) { item->setText(t); });
    for (int r = 0; r < model->rowCount(); ++r)
        if (QStandardItem* item = model->verticalHeaderItem(r))
            TranslateText([&] { return item->text(); }, [&](const QString& t) { item->setText(t); });
}

// Texts that live in items rather than in properties.
void TranslateItems(QObject* object)
{
    // QListWidget, QTreeWidget and QTableWidget are item views as well, so they must be tested
    // before the generic QAbstractItemView branch below, or their items would not be translated.
    if (auto* combo = qobject_cast<QComboBox*>(object)) {
        for (int i = 0; i < combo->count(); ++i)
            TranslateText([&] { return combo->itemText(i); }, [&](const QString& t) { combo->setItemText(i, t); });
    } else if (auto* list = qobject_cast<QListWidget*>(object)) {
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            TranslateText([&] { return item->text(); }, [&](const QString& t) { item->setText(t); });
            TranslateText([&] { return item->toolTip(); }, [&](const QString& t) { item->setToolTip(t); });
        }
    } else if (auto* tree = qobject_cast<QTreeWidget*>(object)) {
        if (tree->headerItem())
            TranslateTreeItem(tree->headerItem());
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            TranslateTreeItem(tree->topLevelItem(i));
    } else if (auto* table = qobject_cast<QTableWidget*>(object)) {
        for (int c = 0; c < table->columnCount(); ++c)
            TranslateTableItem(table->horizontalHeaderItem(c));
        for (int r = 0; r < table->rowCount(); ++r) {
            TranslateTableItem(table->verticalHeaderItem(r));
            for (int c = 0; c < table->columnCount(); ++c)
                TranslateTableItem(table->item(r, c));
        }
    } else if (auto* view = qobject_cast<QAbstractItemView*>(object)) {
        // For other views, only the header items of a QStandardItemModel are translated; any other
        // model is left as it is.
        if (auto* model = qobject_cast<QStandardItemModel*>(view->model()))
            TranslateHeaders(model);
    } else if (auto* tabs = qobject_cast<QTabBar*>(object)) {
        for (int i = 0; i < tabs->count(); ++i) {
            TranslateText([&] { return tabs->tabText(i); }, [&](const QString& t) { tabs->setTabText(i, t); });
            TranslateText([&] { return tabs->tabToolTip(i); }, [&](const QString& t) { tabs->setTabToolTip(i, t); });
        }
    } else if (auto* box = qobject_cast<QToolBox*>(object)) {
        for (int i = 0; i < box->count(); ++i) {
            TranslateText([&] { return box->itemText(i); }, [&](const QString& t) { box->setItemText(i, t); });
            TranslateText([&] { return box->itemToolTip(i); }, [&](const QString& t) { box->setItemToolTip(i, t); });
        }
    }
}

bool ExcludedWithAncestors(const QObject* object, const QObject* window)
{
    // The walk goes up to the window and includes it, then stops, so an exclusion set above the
    // window does not count.
    for (const QObject* o = object; o; o = o->parent()) {
        if (ExcludedFromTranslation(o))
            return true;
        if (o == window)
            break;
    }
    return false;
}

void TranslateObject(QObject* object, QSet<QObject*>& done)
{
    // An action can be shared by several widgets, or be both a child and a shown action;
    // translating it a second time would feed already translated text back into TranslateToolkit.
    if (done.contains(object))
        return;
    done.insert(object);
    TranslateProperties(object);
    TranslateItems(object);
}
} // namespace

void TranslateWindow(QWidget* window)
{
    if (!window || ExcludedFromTranslation(window))
        return;
    // The window comes first, followed by all of its descendants, since findChildren searches
    // recursively.
    QList<QObject*> objects{window};
    objects += window->findChildren<QObject*>();
    QSet<QObject*> done;
    for (QObject* object : objects) {
        if (ExcludedWithAncestors(object, window))
            continue;
        TranslateObject(object, done);
        // Actions shown on a widget need not be its children (shared actions, menus built elsewhere).
        if (auto* widget = qobject_cast<QWidget*>(object))
            for (QAction* action : widget->actions())
                if (!ExcludedFromTranslation(action))
                    TranslateObject(action, done);
    }
}
