/*
 * Runs a modal dialog whose three editors are bound, through the form's data source, to the Name,
 * Description and IsPrivate fields of a dataset that the caller owns. The constructor only builds
 * and binds the editors. EditSectionGroup then attaches the dataset, lets ShowModalPosting run the
 * dialog with the caller's BeforePost, and detaches the dataset again.
 */
#include "framework/groups/TfrmSectionGroupEdit.h"

#include "controls/ControlTypes.h"
#include "forms/EditFormRoutines.h"
#include "platform/data/DataSource.h"
#include "platform/data/bindings/CheckBoxBinding.h"
#include "platform/data/bindings/LineEditBinding.h"
#include "platform/data/bindings/PlainTextEditBinding.h"
#include "platform/i18n/TranslateText.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace vcrm {

TfrmSectionGroupEdit::TfrmSectionGroupEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmSectionGroupEdit"));
    auto* form = new QFormLayout(pnlControls());
    m_edtName = new QLineEdit(pnlControls());
    m_edtName->setObjectName(QStringLiteral("edtName"));
    SetBoxMaxLength(m_edtName, 100);
    m_edtDescription = new QPlainTextEdit(pnlControls());
    m_edtDescription->setObjectName(QStringLiteral("edtDescription"));
    m_chPrivate = new QCheckBox(TranslateText(QStringLiteral("ePrivateGroup")), pnlControls());
    m_chPrivate->setObjectName(QStringLiteral("chPrivate"));
    form->addRow(TranslateText(QStringLiteral("eGroupName:")), m_edtName);
    form->addRow(TranslateText(QStringLiteral("eDescription:")), m_edtDescription);
    form->addRow(QString(), m_chPrivate);
    // Binding to dsMainEdit() instead of a dataset lets the editors be wired here, before
    // EditSectionGroup supplies the rows.
    new LineEditBinding(m_edtName, dsMainEdit(), QStringLiteral("Name"));
    new PlainTextEditBinding(m_edtDescription, dsMainEdit(), QStringLiteral("Description"));
    new CheckBoxBinding(m_chPrivate, dsMainEdit(), QStringLiteral("IsPrivate"));
    resize(420, 300);
}

bool EditSectionGroup(DataSet& DataSet, const QString& Caption, bool CanSetPrivate, QWidget* Parent,
                      const std::function<void()>& BeforePost)
{
    TfrmSectionGroupEdit dialog(Parent);
    dialog.dsMainEdit()->setDataSet(&DataSet);
    dialog.setWindowTitle(Caption);
    dialog.chPrivate()->setEnabled(CanSetPrivate);
    const bool ok = ShowModalPosting(dialog, DataSet, BeforePost);
    // The result is already held in ok, so the form can let go of the caller's dataset before the
    // dialog is destroyed on return.
    dialog.dsMainEdit()->setDataSet(nullptr);
    return ok;
}

} // namespace vcrm

#include "moc_TfrmSectionGroupEdit.cpp"
