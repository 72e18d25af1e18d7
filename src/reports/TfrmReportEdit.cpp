/*
 * Builds the report editing dialog over the current row of dmReport's cdReport and ties the filter
 * flag and the internal flag to the chosen chapter. The constructor binds the editors to their
 * fields through dsMainEdit; ChapterValue then serves both the enabling of the filter flag and the
 * check made on OK. The data module must exist before the dialog is made, or the editors have no
 * data set.
 */
#include "reports/TfrmReportEdit.h"

#include "controls/TWebStyleButton.h"
#include "core/MessageDlg.h"
#include "core/Sections.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "reports/TdmReport.h"
#include "platform/data/DataSource.h"
#include "platform/data/bindings/CheckBoxBinding.h"
#include "platform/data/bindings/ComboBoxBinding.h"
#include "platform/i18n/TranslateText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace vcrm {

TfrmReportEdit::TfrmReportEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmReportEdit"));
    if (dmReport)
        dsMainEdit()->setDataSet(&dmReport->cdReport);
    DialogRows rows(this);
    edtName = rows.Line("edtName", "eReportName:", QStringLiteral("Name"), 50);
    edtDescription = rows.Memo("edtDescription", "eDescription:", QStringLiteral("Description"));
    edtCode = rows.Line("edtCode", "eCode:", QStringLiteral("Code"), 50);
    lblCodeDescription = new QLabel(TranslateText(QStringLiteral("eCodeDescriptionInReportEdit")), pnlControls());
    lblCodeDescription->setObjectName(QStringLiteral("lblCodeDescription"));
    lblCodeDescription->setWordWrap(true);
    rows.Row(nullptr, lblCodeDescription);

    cbChapter = new QComboBox(pnlControls());
    cbChapter->setObjectName(QStringLiteral("cbChapter"));
    // The empty entry with 0 stands for no chapter. Adding it makes index 0 current, a change
    // signal that would reach chapterChanged before chNeedFilterForm exists if the connection were
    // made up here.
    cbChapter->addItem(QString(), 0);
    TListItems sections;
    FillReportSectionList(sections, nullptr, sectionKinds({0, 1}));
    for (const TListItem& s : sections)
        cbChapter->addItem(s.Text, s.Object);
    new ComboBoxBinding(cbChapter, dsMainEdit(), QStringLiteral("Chapter"));
    rows.Row("eAppPage:", cbChapter);

    chNeedFilterForm = new QCheckBox(TranslateText(QStringLiteral("eShowFilterInAppPage")), pnlControls());
    chNeedFilterForm->setObjectName(QStringLiteral("chNeedFilterForm"));
    new CheckBoxBinding(chNeedFilterForm, dsMainEdit(), QStringLiteral("NeedFilterForm"));
    rows.Row(nullptr, chNeedFilterForm);
    chIsInternal = new QCheckBox(TranslateText(QStringLiteral("eIsInternal")), pnlControls());
    chIsInternal->setObjectName(QStringLiteral("chIsInternal"));
    new CheckBoxBinding(chIsInternal, dsMainEdit(), QStringLiteral("isInternal"));
    rows.Row(nullptr, chIsInternal);

    connect(cbChapter, &QComboBox::currentIndexChanged, this, [this] { chapterChanged(); });
    SetFocusControl(edtName);
    resize(460, 360);
}

int TfrmReportEdit::ChapterValue() const
{
    return cbChapter->currentIndex() < 0 ? 0 : cbChapter->currentData().toInt();
}

void TfrmReportEdit::FormShow()
{
    TfrmEditTemplate::FormShow();
    // Called directly because the change signal stays silent when the row's chapter is the entry
    // already current, such as index 0 for none.
    chapterChanged();
}

void TfrmReportEdit::chapterChanged()
{
    // Only the enabling changes: a tick set earlier stays in the box.
    chNeedFilterForm->setEnabled(ChapterValue() != 0);
}

void TfrmReportEdit::btnOKClick()
{
    // the editors hand their last input to the row first
    if (isVisible())
        btnOK()->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    // Checked after the focus move and the pending events, when the editors have settled;
    // returning here skips the inherited OK handling and leaves the chapter in focus.
    if (chIsInternal->isChecked() && ChapterValue() <= 0) {
        cbChapter->setFocus(Qt::OtherFocusReason);
        ShowMessageDlg(TranslateText(QStringLiteral("You must select report chapter")), mtWarning, MsgButtons::OK, 0);
        return;
    }
    TfrmEditTemplate::btnOKClick();
}

} // namespace vcrm

#include "moc_TfrmReportEdit.cpp"
