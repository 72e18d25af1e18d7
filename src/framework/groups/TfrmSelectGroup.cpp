/*
 * Wraps a group tree in a modal OK/Cancel dialog and hands back the id of the group chosen there.
 * SelectGroupDialog sets the section first, then looks for the current group in it, and reads the
 * choice only after OK.
 */
#include "framework/groups/TfrmSelectGroup.h"

#include "framework/groups/TfmGroupsTemplate.h"
#include "platform/i18n/TranslateText.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace vcrm {

TfrmSelectGroup::TfrmSelectGroup(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectGroup"));
    resize(400, 400);
    auto* layout = new QVBoxLayout(this);
    auto* pnlGroups = new QWidget(this);
    pnlGroups->setObjectName(QStringLiteral("pnlGroups"));
    layout->addWidget(pnlGroups, 1);
    m_groups = new TfmGroupsTemplate(pnlGroups);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(TranslateText(QStringLiteral("OK")), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(TranslateText(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool SelectGroupDialog(const QString& Caption, int SectionId, const QVariant& CurrentId, QVariant& GroupId,
                       QWidget* Parent)
{
    TfrmSelectGroup dialog(Parent);
    dialog.setWindowTitle(Caption);
    dialog.Groups().SetSectionId(SectionId);
    // An invalid CurrentId means there is no group to look for, so the tree stays as SetSectionId
    // left it.
    if (CurrentId.isValid())
        dialog.Groups().LocateId(CurrentId.toLongLong());
    dialog.Groups().SetDragEnabled(false);
    // Cleared before the dialog runs, so Cancel leaves it invalid. CurrentId is not read after
    // this point, so a caller may pass one variable for both.
    GroupId = QVariant();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    GroupId = dialog.Groups().GetGroupIdValue();
    return true;
}

} // namespace vcrm

#include "moc_TfrmSelectGroup.cpp"
