#pragma once

#include "framework/home/TfmHPGridTemplate.h"

#include <QDate>

namespace vcrm {

class SqlQuery;

// The home page's panel of contacts' memorable dates whose anniversary comes
// within the number of days of the general settings (today included); a
// click on a row opens the contact on his dates page.
class TfmHPContactDate : public TfmHPGridTemplate
{
    Q_OBJECT
public:
    // The contact's detail page that lists his dates.
    static constexpr int kDatesPage = 4;

    explicit TfmHPContactDate(QWidget* Owner = nullptr);
    ~TfmHPContactDate() override;

    SqlQuery& qrContactDate() const { return *m_qrContactDate; }
    void RefreshData() override;
    static QString Title(const QDate& From, const QDate& To);

private:
    SqlQuery* m_qrContactDate; // child
};

} // namespace vcrm
