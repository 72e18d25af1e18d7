/*
 * Asks for a single date in a small modal form. The edit's text is the only state: SetDate writes
 * it, Date parses it afresh on each call, and the OK handler runs both before closing so that text
 * and result agree.
 */
#include "marketing/TfrmDateInput.h"

#include "controls/ControlTypes.h"
#include "controls/TWebStyleButton.h"
#include "core/MessageDlg.h"
#include "platform/i18n/TranslateText.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>

namespace vcrm {

namespace {

const QString kFormat = QStringLiteral("dd.MM.yyyy");

} // namespace

TfrmDateInput::TfrmDateInput(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmDateInput"));
    setWindowTitle(TranslateText(QStringLiteral("Date")));
    auto* row = new QWidget(pnlControls());
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    edtDate = new QLineEdit(row);
    edtDate->setObjectName(QStringLiteral("edtDate"));
    edtDate->setPlaceholderText(QStringLiteral("dd.mm.yyyy"));
    btnToday = new TWebStyleButton(row);
    btnToday->setObjectName(QStringLiteral("btnToday"));
    btnToday->setCaption(TranslateText(QStringLiteral("Today")));
    line->addWidget(edtDate, 1);
    line->addWidget(btnToday);
    // A form layout already on the panel is reused, since a Qt widget holds only one layout;
    // otherwise one is made here.
    auto* form = qobject_cast<QFormLayout*>(pnlControls()->layout());
    if (!form)
        form = new QFormLayout(pnlControls());
    form->addRow(TranslateText(QStringLiteral("eStartDate:")), row);
    connect(btnToday, &QAbstractButton::clicked, this, [this] { SetDate(QDate::currentDate()); });
    SetFocusControl(edtDate);
    resize(320, 120);
}

void TfrmDateInput::SetDate(const QDate& Date)
{
    edtDate->setText(Date.isValid() ? Date.toString(kFormat) : QString());
}

QDate TfrmDateInput::Date() const
{
    // Three outcomes: blanks only give an invalid QDate, a real date gives itself, and anything
    // else gives today. For example, 31.02.2024 matches the pattern but is no calendar date, so
    // today is returned.
    const QString text = edtDate->text().trimmed();
    if (text.isEmpty())
        return {};
    const QDate date = QDate::fromString(text, kFormat);
    return date.isValid() ? date : QDate::currentDate();
}

void TfrmDateInput::btnOKClick()
{
    if (isVisible())
        btnOK()->setFocus(Qt::OtherFocusReason);
    // The text is tested here rather than Date(), with the same trimming, so a few spaces count as
    // empty too. Returning without done() keeps the dialog open.
    if (edtDate->text().trimmed().isEmpty()) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgNeedDate")), mtWarning, MsgButtons::OK, 0);
        return;
    }
    // Writing the parsed date back also fixes the substituted day: a caller reading Date() after
    // the dialog closed gets the day put in the edit here, even if midnight has passed.
    SetDate(Date()); // an unreadable entry shows as today
    done(ModalResult::mrOk);
}

} // namespace vcrm

#include "moc_TfrmDateInput.cpp"
