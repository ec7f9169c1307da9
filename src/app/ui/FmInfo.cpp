/*
 * Shows a read-only two-column table of a package's type, version, organisation, organisation code
 * and local-data state as a modal dialog, opened by ShowPackageInfo. The values are read from
 * TInfo once, while the window is built.
 */
#include "app/ui/FmInfo.h"
#include "base/ui/FmHelp.h"

#include "base/Format.h"
#include "base/Language.h"
#include "base/ui/TranslateWindow.h"
#include "model/Info.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfmInfo::TfmInfo(TInfo* info, QWidget* parent) : QDialog(parent), m_grid(new QTableWidget(5, 2))
{
    setObjectName(QStringLiteral("fmInfo"));
    SetHelpPage(this, QStringLiteral("tree.html"));
    setWindowTitle(SourceText("Информация"));
    resize(560, 148);
    setMinimumWidth(560);
    m_grid->setObjectName(QStringLiteral("sgInf"));
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    // The grid only displays: no editing, focus or selection. With the vertical scroll bar off,
    // all five rows must fit, which the minimum height set at the end ensures; e.g. 22 px rows and
    // a 1 px frame need 5*22+2 = 112 px.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setColumnWidth(0, 120);
    m_grid->setWordWrap(false);
    m_grid->setFocusPolicy(Qt::NoFocus);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    auto* close = new QPushButton(SourceText("Закрыть"));
    close->setObjectName(QStringLiteral("btnClose"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addWidget(close, 0, Qt::AlignRight);
    TranslateWindow(this);

    // The local-data row is composed first: reading the other values may show notices of its own.
    const QString version = info->LocalizationVersion();
    const QString localization = info->IsLocalizationLoaded()
                                     ? Fmt(Translate("Загружена. Версия: %s"), version)
                                     : Fmt(Translate("Не загружена. Требуется версия: %s"), version);
    // The rows are kept in one array so that the same texts fill the cells and the value column's
    // tooltips.
    const QString rows[5][2] = {
        {Translate("Тип пакета"), info->PackageType()},
        {Translate("Версия пакета"), info->Version()},
        {Translate("Организация"), info->OrgName()},
        {Translate("Код организации"), info->OrgCode()},
        {Translate("Локализация"), localization},
    };
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 2; ++col)
            m_grid->setItem(row, col, new QTableWidgetItem(rows[row][col]));
    m_grid->setToolTip(QString());
    // Each value cell's tooltip repeats its full text, because wrapping is off and the stretched
    // column can cut long values.
    for (int row = 0; row < 5; ++row)
        m_grid->item(row, 1)->setToolTip(rows[row][1]);
    // All five rows in view: the window grows to the grid's full height when the font needs it.
    m_grid->setMinimumHeight(5 * m_grid->verticalHeader()->defaultSectionSize() + 2 * m_grid->frameWidth());
}

void ShowPackageInfo(TInfo* info, QWidget* parent)
{
    TfmInfo window(info, parent);
    window.exec();
}
