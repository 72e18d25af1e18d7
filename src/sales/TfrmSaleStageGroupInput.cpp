/*
 * Asks for a stage group and a start date in a modal dialog. Ask fills the boxes, runs the dialog
 * and writes the answers back through its reference arguments. The group list is rebuilt from
 * dmSales' stage-group data set when Ask starts, when the box drops down and after a pick in the
 * dictionary; each time the id to keep is handed to fillGroups, which selects it again.
 */
#include "sales/TfrmSaleStageGroupInput.h"

#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/LookupReread.h"
#include "platform/data/SqlQuery.h"
#include "platform/i18n/TranslateText.h"
#include "platform/widgets/RefillingComboBox.h"
#include "sales/TdmSales.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>

namespace vcrm {

namespace {
constexpr int kStageGroupDictionary = 64;
}

TfrmSaleStageGroupInput::TfrmSaleStageGroupInput(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSaleStageGroupInput"));
    setWindowTitle(TranslateText(QStringLiteral("Sale stage group input")));
    auto* form = new QFormLayout(this);

    m_start = new QDateEdit(this);
    m_start->setObjectName(QStringLiteral("eStartDate"));
    m_start->setCalendarPopup(true);
    auto* today = new QPushButton(TranslateText(QStringLiteral("Today")), this);
    today->setObjectName(QStringLiteral("btnToday"));
    connect(today, &QPushButton::clicked, this, [this] { m_start->setDate(QDate::currentDate()); });
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(m_start, 1);
    dateRow->addWidget(today);
    form->addRow(TranslateText(QStringLiteral("eStartDate:")), dateRow);

    auto* groups = new RefillingComboBox(this);
    // the groups as stored now whenever it drops down, the one chosen kept
    groups->setRefill([this] {
        // Only an open data set is reread here; a closed one is opened by fillGroups, which reads
        // it then.
        if (dmSales && dmSales->cdSaleStageGroup().isActive())
            rereadLookup(dmSales->cdSaleStageGroup(), QStringLiteral("id"));
        // The current id is taken before fillGroups clears the box. With nothing chosen it is 0,
        // which makes fillGroups select the first group.
        fillGroups(m_group->currentIndex() >= 0 ? m_group->currentData().toLongLong() : 0);
    });
    m_group = groups;
    m_group->setObjectName(QStringLiteral("eSaleGroup"));
    auto* pick = new QPushButton(QStringLiteral("..."), this);
    pick->setObjectName(QStringLiteral("btnSaleStage"));
    pick->setFixedWidth(pick->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 12);
    connect(pick, &QPushButton::clicked, this, &TfrmSaleStageGroupInput::btnSaleStageClick);
    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(m_group, 1);
    groupRow->addWidget(pick);
    form->addRow(TranslateText(QStringLiteral("eSaleGroup:")), groupRow);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(box);
}

void TfrmSaleStageGroupInput::fillGroups(qint64 CurrentId)
{
    m_group->clear();
    if (!dmSales)
        return;
    ClientDataSet& groups = dmSales->cdSaleStageGroup();
    if (!groups.isActive())
        groups.open();
    for (groups.first(); !groups.eof(); groups.next())
        m_group->addItem(groups.fieldByName(QStringLiteral("Name")).asString(),
                         groups.fieldByName(QStringLiteral("id")).asInteger());
    // With ids 3 and 7 listed, a CurrentId of 7 selects index 1. An id no longer listed gives -1
    // from findData, so the box shows no choice instead of a wrong group; 0 selects the first
    // entry, or none in an empty list.
    m_group->setCurrentIndex(CurrentId > 0 ? m_group->findData(CurrentId) : (m_group->count() > 0 ? 0 : -1));
}

void TfrmSaleStageGroupInput::btnSaleStageClick()
{
    const qint64 current = m_group->currentIndex() >= 0 ? m_group->currentData().toLongLong() : 0;
    const int picked = ShowDictionary(kStageGroupDictionary, nullptr, QString(), QString(), true, false, false, current);
    // A negative result leaves the list and the choice as they were.
    if (picked < 0)
        return;
    // the dictionary may have added or renamed groups
    if (dmSales)
        dmSales->cdSaleStageGroup().close();
    // The data set was closed above, so this call opens it again and the picked group is found
    // even if it was just added.
    fillGroups(picked);
}

bool TfrmSaleStageGroupInput::Ask(qint64& GroupId, QDate& Start)
{
    fillGroups(GroupId);
    m_start->setDate(Start.isValid() ? Start : QDate::currentDate());
    // On cancel the caller's GroupId and Start stay untouched.
    if (exec() != QDialog::Accepted)
        return false;
    GroupId = m_group->currentIndex() >= 0 ? m_group->currentData().toLongLong() : 0;
    Start = m_start->date().isValid() ? m_start->date() : QDate::currentDate();
    return true;
}

} // namespace vcrm

#include "moc_TfrmSaleStageGroupInput.cpp"
