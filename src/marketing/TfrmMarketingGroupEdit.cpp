/*
 * Edits a campaign group and limits who may change what. Only an administrator can switch the
 * private mark, and other users can edit the remaining boxes only while that mark is set;
 * privateChanged applies this at showing and at each change of the mark. Before OK goes through, a
 * group marked as dynamic is checked in the database for campaigns linked to it.
 */
#include "marketing/TfrmMarketingGroupEdit.h"

#include "controls/TWebStyleButton.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "core/TdmConnection.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "marketing/TdmMarketing.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/bindings/CheckBoxBinding.h"
#include "platform/i18n/TranslateText.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace vcrm {

TfrmMarketingGroupEdit::TfrmMarketingGroupEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmMarketingGroupEdit"));
    if (dmMarketing)
        dsMainEdit()->setDataSet(&dmMarketing->cdMarketingEventGroup());
    DialogRows rows(this);
    edtName = rows.Line("edtName", "eGroupName:", QStringLiteral("Name"), 50);
    edtDescription = rows.Memo("edtDescription", "eTarget:", QStringLiteral("Target"));
    edtTargetAuditory = rows.Memo("edtTargetAuditory", "eTargetAuditory:", QStringLiteral("TargetSegment"));
    chPrivate = new QCheckBox(TranslateText(QStringLiteral("ePersonalGroup")), pnlControls());
    chPrivate->setObjectName(QStringLiteral("chPrivate"));
    new CheckBoxBinding(chPrivate, dsMainEdit(), QStringLiteral("IsPrivate"));
    rows.Row(nullptr, chPrivate);
    chDynamic = new QCheckBox(TranslateText(QStringLiteral("eDynamicGroup")), pnlControls());
    chDynamic->setObjectName(QStringLiteral("chDynamic"));
    new CheckBoxBinding(chDynamic, dsMainEdit(), QStringLiteral("IsFiltered"));
    rows.Row(nullptr, chDynamic);
    // toggled also reports changes made from code, so the boxes follow when the binding changes
    // the mark.
    connect(chPrivate, &QCheckBox::toggled, this, &TfrmMarketingGroupEdit::privateChanged);
    SetFocusControl(edtName);
    resize(420, 300);
}

void TfrmMarketingGroupEdit::FormShow()
{
    TfrmEditTemplate::FormShow();
    chPrivate->setEnabled(CurrentUserIsAdmin);
    // Called directly because toggled stays silent when the mark already has the right value, for
    // example on opening a second private group.
    privateChanged();
}

void TfrmMarketingGroupEdit::privateChanged()
{
    // For a user who is not an administrator, a shared group leaves all four boxes disabled, while
    // a private one opens them.
    const bool own = chPrivate->isChecked() || CurrentUserIsAdmin;
    for (QWidget* w : std::initializer_list<QWidget*>{edtName, edtDescription, edtTargetAuditory, chDynamic})
        w->setEnabled(own);
}

void TfrmMarketingGroupEdit::btnOKClick()
{
    if (isVisible())
        btnOK()->setFocus(Qt::OtherFocusReason);
    // Events still waiting after the change of focus are handled before the row is read. They can
    // run other code, so the row is fetched only afterwards.
    QCoreApplication::processEvents();
    DataSet* row = MainDataSet();
    // A new group has no id and so no linked campaigns to count; the query is left out for it and
    // for groups not marked as dynamic.
    if (row && chDynamic->isChecked() && dmConnection && !row->fieldByName(QStringLiteral("id")).isNull()) {
        SqlQuery q(&dmConnection->ADOConnection());
        q.setSql(QStringLiteral("SELECT count(*) FROM cm_EventInGroup WHERE MarketingGroup_id = :Group_id"));
        q.paramByName(QStringLiteral("Group_id")).setAsInteger(row->fieldByName(QStringLiteral("id")).asInteger());
        q.open();
        // A single linked campaign is enough to refuse: the user has to empty the group or clear
        // the mark. Returning here leaves out the inherited OK handling.
        if (q.field(0).asInteger() > 0) {
            ShowMessageDlg(TranslateText(QStringLiteral("msgCantMakeDynamicGroup_GroupMustBeEmpty")), mtWarning,
                           MsgButtons::OK, 0);
            return;
        }
    }
    TfrmEditTemplate::btnOKClick();
}

} // namespace vcrm

#include "moc_TfrmMarketingGroupEdit.cpp"
