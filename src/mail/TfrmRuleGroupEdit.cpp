/*
 * Lets the user pick one mail group from a tree fed by an in-memory table of its own. LoadGroups
 * fills the table from the mail data module and sets its current record, and GroupId and GroupName
 * read the answer from that record. One test, AcceptsRuleMessages, decides both the grey drawing
 * and the refusal on OK, so the two agree. The constructor leaves the table empty, so the groups
 * have to be loaded before there is anything to pick.
 */
#include "mail/TfrmRuleGroupEdit.h"

#include "controls/TWebStyleButton.h"
#include "core/MessageDlg.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "mail/TdmEmail.h"
#include "platform/data/Field.h"
#include "platform/data/LookupReread.h"
#include "platform/data/MemTable.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridTypes.h"
#include "platform/grid/TreeList.h"
#include "platform/i18n/TranslateText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace vcrm {

namespace {

// Positions in the tree's picture list.
enum GroupImage { RootImage, InboxImage, OutboxImage, SentImage, DraftsImage, DeletedImage, GroupClosed, GroupOpen };

// The icons stand in the order of GroupImage, whose values serve as positions in this list:
// InboxImage is 1 and gets SP_ArrowDown, GroupOpen is 7 and gets SP_DirOpenIcon. A picture added
// to one has to go to the same place in the other.
QList<QIcon> groupImages()
{
    QStyle* style = QApplication::style();
    return {style->standardIcon(QStyle::SP_DriveNetIcon),   style->standardIcon(QStyle::SP_ArrowDown),
            style->standardIcon(QStyle::SP_ArrowUp),        style->standardIcon(QStyle::SP_DialogYesButton),
            style->standardIcon(QStyle::SP_FileIcon),       style->standardIcon(QStyle::SP_TrashIcon),
            style->standardIcon(QStyle::SP_DirClosedIcon),  style->standardIcon(QStyle::SP_DirOpenIcon)};
}

GridColumn column(const char* field, bool visible)
{
    GridColumn c;
    c.fieldName = QString::fromLatin1(field);
    c.visible = visible;
    c.customizable = false;
    return c;
}

} // namespace

TfrmRuleGroupEdit::TfrmRuleGroupEdit(QWidget* parent)
    : QDialog(parent), m_groups(std::make_unique<MemTable>())
{
    setObjectName(QStringLiteral("frmRuleGroupEdit"));
    setWindowTitle(TranslateText(QStringLiteral("Groups")));
    m_groups->createDataSet({{QStringLiteral("id"), FieldType::Integer},
                             {QStringLiteral("Parent_id"), FieldType::Integer},
                             {QStringLiteral("GroupName"), FieldType::String, 255},
                             {QStringLiteral("Description"), FieldType::Memo},
                             {QStringLiteral("SysCode"), FieldType::Integer}});
    m_tlGroups = new TreeList(this);
    m_tlGroups->setObjectName(QStringLiteral("tlGroups"));
    m_tlGroups->setKeyField(QStringLiteral("id"));
    m_tlGroups->setParentField(QStringLiteral("Parent_id"));
    m_tlGroups->setHeaderVisible(false);
    m_tlGroups->setAutoWidth(true);
    // the name first: the tree's lines and indentation live in the first column
    m_tlGroups->setColumns({column("GroupName", true), column("id", false), column("SysCode", false)});
    m_tlGroups->setPreviewField(QStringLiteral("Description"));
    m_tlGroups->setImages(groupImages());
    // A group with one of the listed system codes keeps its own picture; the others show a folder,
    // drawn open for the focused row.
    m_tlGroups->setImageIndexHook([this](int row) {
        switch (sysCodeAt(row)) {
        case MailGroupRoot: return int(RootImage);
        case MailGroupInbox: return int(InboxImage);
        case MailGroupOutbox: return int(OutboxImage);
        case MailGroupSent: return int(SentImage);
        case MailGroupDrafts: return int(DraftsImage);
        case MailGroupDeleted: return int(DeletedImage);
        default: return int(row == m_tlGroups->focusedSourceRow() ? GroupOpen : GroupClosed);
        }
    });
    // The row is tested first, so sysCodeAt is not asked about a negative one. The colour is just
    // a hint: the refusal itself is in btnOKClick.
    m_tlGroups->setCellStyleHook([this](GridCellStyle& cell) {
        if (cell.sourceRow >= 0 && !AcceptsRuleMessages(sysCodeAt(cell.sourceRow)))
            cell.textColor = QColor(Qt::gray);
    });
    m_tlGroups->setDataSet(m_groups.get());
    // A double click takes the same way as OK, so it cannot pick a group that OK refuses.
    connect(m_tlGroups, &CustomGrid::rowDoubleClicked, this, [this](int) { btnOKClick(); });

    m_btnOK = CommandButton(this, "btnOK", "OK");
    m_btnCancel = CommandButton(this, "btnCancel", "Cancel");
    connect(m_btnOK, &QAbstractButton::clicked, this, [this] { btnOKClick(); });
    connect(m_btnCancel, &QAbstractButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tlGroups, 1);
    layout->addLayout(buttons);
    resize(320, 380);
}

// The table is a member and is destroyed before the base class deletes the child widgets, so the
// tree lets go of it first; otherwise it would be left pointing at a destroyed table.
TfrmRuleGroupEdit::~TfrmRuleGroupEdit()
{
    m_tlGroups->setDataSet(nullptr);
}

// Works by exclusion: a code not named here passes, as the Inbox, Drafts and Deleted do.
bool TfrmRuleGroupEdit::AcceptsRuleMessages(int sysCode)
{
    return sysCode != MailGroupRoot && sysCode != MailGroupOutbox && sysCode != MailGroupSent;
}

// Asks the tree by source row, because the hooks need the code of whichever row is being drawn,
// not that of the current record.
int TfrmRuleGroupEdit::sysCodeAt(int sourceRow) const
{
    return m_tlGroups->valueAt(sourceRow, QStringLiteral("SysCode")).toInt();
}

void TfrmRuleGroupEdit::LoadGroups(qint64 groupId)
{
    // Emptied first, so a second call replaces the groups instead of adding them twice.
    m_groups->emptyTable();
    if (dmEmail) {
        DataSet& source = dmEmail->cdMailGroup;
        const bool wasOpen = source.isActive();
        // the groups as stored now: one added (in another window) or
        // deleted since the mail's tree was read is offered or not
        if (!wasOpen)
            source.open();
        else
            rereadLookup(source, QStringLiteral("id"));
        m_groups->disableControls();
        source.disableControls();
        // The source belongs to the data module, so its current record is noted before the walk
        // and put back after it.
        const int kept = source.recNo();
        for (source.first(); !source.eof(); source.next()) {
            m_groups->append();
            for (const char* name : {"id", "Parent_id", "Description", "SysCode"})
                m_groups->fieldByName(QLatin1String(name)).setValue(source.fieldByName(QLatin1String(name)).value());
            // This field has a different name in the two sets, so it is copied apart from the loop
            // above.
            m_groups->fieldByName(QStringLiteral("GroupName")).setValue(source.fieldByName(QStringLiteral("Name")).value());
            m_groups->post();
        }
        if (kept > 0)
            source.setRecNo(kept);
        source.enableControls();
        m_groups->enableControls();
        // Closed again only when it was opened here, so the data module finds the set open or
        // closed as it was.
        if (!wasOpen)
            source.close();
    }
    m_tlGroups->fullExpand();
    // An id of 0 or less is not searched for, and like an id that is not listed it leads to the
    // first record. A successful locate leaves the table on the wanted group.
    if (groupId <= 0 || !m_groups->locate(QStringLiteral("id"), groupId))
        m_groups->first();
}

qint64 TfrmRuleGroupEdit::GroupId() const
{
    return m_groups->isEmpty() ? 0 : m_groups->fieldByName(QStringLiteral("id")).asInteger();
}

QString TfrmRuleGroupEdit::GroupName() const
{
    return m_groups->isEmpty() ? QString() : m_groups->fieldByName(QStringLiteral("GroupName")).asString();
}

void TfrmRuleGroupEdit::btnOKClick()
{
    if (m_groups->isEmpty())
        return;
    // A refused group leaves the dialog open, so the user can choose another one.
    if (!AcceptsRuleMessages(int(m_groups->fieldByName(QStringLiteral("SysCode")).asInteger()))) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgCantUseSelectedGroup")), mtWarning, MsgButtons::OK, 0, mbOK);
        return;
    }
    accept();
}

} // namespace vcrm

#include "moc_TfrmRuleGroupEdit.cpp"
