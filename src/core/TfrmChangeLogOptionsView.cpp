// The check lists of the change-log options dialog. Each tick is written to
// its table at once and the lists are read again, so the record writer follows
// the change with its very next row.
#include "core/TfrmChangeLogOptions.h"

#include "core/CommandGuard.h"
#include "core/TdmConnection.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/Connection.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vcrm {

namespace {

QTableWidget* checkGrid(const char* name)
{
    auto* grid = new QTableWidget(0, 1);
    grid->setObjectName(QString::fromLatin1(name));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

} // namespace

void TfrmChangeLogOptions::buildView()
{
    auto* layout = new QVBoxLayout(this);
    m_grid1 = checkGrid("dxDBGrid1");
    m_grid2 = checkGrid("dxDBGrid2");
    auto* lbl1 = new QLabel(TranslateText(QStringLiteral("Sections")));
    auto* lbl2 = new QLabel(TranslateText(QStringLiteral("Update action")));
    layout->addWidget(lbl1);
    layout->addWidget(m_grid1, 3);
    layout->addWidget(lbl2);
    layout->addWidget(m_grid2, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setText(TranslateText(QStringLiteral("Close")));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    for (QTableWidget* grid : {m_grid1, m_grid2})
        connect(grid, &QTableWidget::itemChanged, this, [this, grid](QTableWidgetItem* item) {
            writeCheck(grid, item->row());
        });
    resize(420, 520);
}

int TfrmChangeLogOptions::exec()
{
    OpenLists();
    fillGrids();
    return QDialog::exec();
}

void TfrmChangeLogOptions::fillGrids()
{
    struct List
    {
        QTableWidget* grid;
        SqlQuery* query;
        const char* checkField;
    };
    for (const List& l : {List{m_grid1, m_qrSections, "ChangeLog"}, List{m_grid2, m_qrUpdateAction, "Enabled"}}) {
        const QSignalBlocker block(l.grid);
        l.grid->setRowCount(0);
        if (!l.query->isActive())
            continue;
        for (l.query->first(); !l.query->eof(); l.query->next()) {
            auto* item = new QTableWidgetItem(l.query->fieldByName(QStringLiteral("Name")).asString());
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(l.query->fieldByName(QString::fromLatin1(l.checkField)).asInteger() == 1 ? Qt::Checked
                                                                                                       : Qt::Unchecked);
            item->setData(Qt::UserRole, l.query->fieldByName(QStringLiteral("id")).value());
            const int row = l.grid->rowCount();
            l.grid->insertRow(row);
            l.grid->setItem(row, 0, item);
        }
    }
}

void TfrmChangeLogOptions::writeCheck(QTableWidget* grid, int row)
{
    QTableWidgetItem* item = grid->item(row, 0);
    if (!item || !dmConnection)
        return;
    const bool sections = grid == m_grid1;
    const bool ticked = item->checkState() == Qt::Checked;
    const QVariant id = item->data(Qt::UserRole);
    bool written = false;
    // through the data layer: a server that does not answer shows the wait
    // window with its Cancel instead of holding the program
    runCommand(this, [&] {
        SqlQuery update(&dmConnection->ADOConnection());
        update.setSql(sections ? QStringLiteral("UPDATE cm_Sections SET ChangeLog = :v WHERE id = :id")
                               : QStringLiteral("UPDATE cm_ChangeLogAction SET Enabled = :v WHERE id = :id"));
        update.paramByName(QStringLiteral("v")).setAsInteger(ticked ? 1 : 0);
        update.paramByName(QStringLiteral("id")).setValue(id);
        update.execSql();
        written = true;
        // the writer reads the open lists: they are read again at once
        OpenLists();
    });
    // a tick that was not stored goes back to what is stored
    if (!written && grid->item(row, 0) == item) {
        const QSignalBlocker block(grid);
        item->setCheckState(ticked ? Qt::Unchecked : Qt::Checked);
    }
}

} // namespace vcrm
