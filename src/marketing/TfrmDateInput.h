#pragma once

#include "forms/TfrmEditTemplate.h"

#include <QDate>

class QLineEdit;

namespace vcrm {

class TWebStyleButton;

// The one-date dialog: a date typed as dd.MM.yyyy or set to today by its
// button. OK with an empty date warns "msgNeedDate" and stays open; a text
// that is no date counts as today.
class TfrmDateInput : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmDateInput(QWidget* parent = nullptr);

    void SetDate(const QDate& Date); // an invalid date empties the edit
    QDate Date() const;

    QLineEdit* edtDate;
    TWebStyleButton* btnToday;

protected:
    void btnOKClick() override;
};

} // namespace vcrm
