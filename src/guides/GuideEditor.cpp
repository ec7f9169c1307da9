/*
 * Builds the editing view of a guide: the constructor turns each column definition into a
 * TColumnObject, or a TForentKey for a drop-down, maps grid columns to definitions and lists the
 * item nodes as rows. Cells are read and written as item attributes named by the definition, and
 * every write calls Changed to set the guide's modified flag, which AnnounceChanges tests later.
 * AddItem and DeleteItem keep m_rows in step with the guide's own items.
 */
#include "guides/GuideEditor.h"

#include "base/Format.h"
#include "base/Language.h"
#include "base/XMLHelpers.h"
#include "model/FieldOfCDS.h"
#include "model/Guide.h"
#include "model/PackageEvents.h"

TGuideEditor::TGuideEditor(TGuide* guide) : m_guide(guide)
{
    TXMLNode element = guide->XMLNode();
    TXMLNode columns = FindChildNode(element, QStringLiteral("columns"), xeRaise);
    // Only its presence is checked; rows are read through the guide's ItemsNode.
    FindChildNode(element, QStringLiteral("items"), xeRaise);
    ForEachElement(columns, [&](TXMLNode definition) {
        const QString type = GetAttr(definition, QStringLiteral("ctrltype"), QString(), xeRaise);
        std::unique_ptr<TColumnObject> column;
        if (TColumnObject::ControlTypeOf(type) == ctCombobox) {
            // The guide's own element is passed so that the key list can find the referenced guide
            // among its siblings.
            auto key = std::make_unique<TForentKey>(definition, element);
            if (!key->Error().isEmpty())
                m_keyListErrors << key->Error();
            column = std::move(key);
        } else {
            column = std::make_unique<TColumnObject>(definition);
        }
        // Only the first check column becomes the check mark; a later one is neither the check
        // mark nor a grid column.
        if (column->ControlType() == ctCheck) {
            if (m_checkColumn < 0)
                m_checkColumn = int(m_columns.size());
        } else {
            // The recorded index is the definition's place in m_columns, so a check column before
            // it shifts the mapping: definitions check, A, B give m_gridColumns 1 and 2.
            m_gridColumns.push_back(m_columns.size());
        }
        m_columns.push_back(std::move(column));
    });
    // Without any definition no rows are listed, so the grid stays empty.
    if (m_columns.empty())
        return;
    ForEachElement(guide->ItemsNode(), [&](TXMLNode item) { m_rows.push_back(item); });
}

QString TGuideEditor::Caption() const
{
    switch (m_guide->GuideKind()) {
    case gkLocal:
        return Fmt(Translate("Справочник пользователя: %s"), m_guide->Name());
    case gkStatic:
        return Fmt(Translate("Справочник системный (static): %s"), m_guide->Name());
    case gkGlobal:
        break;
    }
    // Global guides, and any kind not listed above, get the plain system caption.
    return Fmt(Translate("Справочник системный: %s"), m_guide->Name());
}

bool TGuideEditor::CanAddItems() const
{
    return m_guide->GuideKind() == gkLocal;
}

QString TGuideEditor::AttrValue(int row, const QString& attr) const
{
    // A missing attribute reads as an empty string instead of raising.
    return GetAttr(Item(row), attr, QString(), xeSilent);
}

QString TGuideEditor::Value(int row, int column) const
{
    return AttrValue(row, GridColumn(column)->Attr());
}

QString TGuideEditor::DisplayText(int row, int column) const
{
    return GridColumn(column)->DisplayText(Value(row, column));
}

bool TGuideEditor::CanEdit(int column) const
{
    if (column < 0 || column >= GridColumnCount())
        return false;
    const TColumnObject* definition = GridColumn(column);
    if (definition->ReadOnly())
        return false;
    const TControlType type = definition->ControlType();
    return type == ctEdit || type == ctCombobox || type == ctMemo;
}

void TGuideEditor::SetValue(int row, int column, const QString& value)
{
    QString text = value;
    // The pair is replaced first so that it becomes one blank rather than two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    // The editors of this platform break lines with a single character.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    SetAttr(Item(row), GridColumn(column)->Attr(), text);
    Changed();
}

bool TGuideEditor::Checked(int row) const
{
    if (!HasCheckColumn())
        return false;
    return TFieldOfCDS::ParseBoolean(AttrValue(row, m_columns[size_t(m_checkColumn)]->Attr()), false);
}

void TGuideEditor::SetChecked(int row, bool checked)
{
    if (!HasCheckColumn())
        return;
    // The check state is stored as "1" or "0" in the first check column's attribute.
    SetAttr(Item(row), m_columns[size_t(m_checkColumn)]->Attr(), checked ? QStringLiteral("1") : QStringLiteral("0"));
    Changed();
}

int TGuideEditor::AddItem()
{
    TXMLNode item = m_guide->AddItem();
    // Reports find items by "id": a guide whose columns do not hold it gets the next free number, so that the
    // new item does not stop every report that looks into the guide from opening.
    if (!item.attribute("id")) {
        // Ids that do not parse as integers are skipped: with no numeric id the new item gets 1,
        // and ids 3 and 7 give 8.
        qint64 last = 0;
        ForEachElement(m_guide->ItemsNode(), [&](TXMLNode other) {
            bool number = false;
            const qint64 id = GetAttr(other, QStringLiteral("id"), QString(), xeSilent).toLongLong(&number);
            if (number && id > last)
                last = id;
        });
        SetAttr(item, QStringLiteral("id"), QString::number(last + 1));
    }
    m_rows.push_back(item);
    Changed();
    // The new item is always the last row.
    return RowCount() - 1;
}

void TGuideEditor::DeleteItem(int row)
{
    // The guide deletes first, so if it raises m_rows keeps the row and stays in step with the
    // guide.
    m_guide->DeleteItem(Item(row));
    m_rows.erase(m_rows.begin() + row);
    Changed();
}

bool TGuideEditor::AnnounceChanges()
{
    // The modified flag is not cleared here, so a later call announces the guide again.
    if (!m_guide->GetModified())
        return false;
    if (TPackageEvents* events = m_guide->Events())
        events->GuideSaved(m_guide);
    return true;
}

void TGuideEditor::Changed()
{
    m_guide->SetModified(true);
}
