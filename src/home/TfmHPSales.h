#pragma once

#include "framework/home/TfmHPGridTemplate.h"

#include <QDate>

namespace vcrm {

class SqlQuery;

// The home page's panel of the projects of the period chosen in the general
// settings, with the open overdue ones when "Always show overdue projects"
// is set; go-to commands for the project, its company and its responsible.
class TfmHPSales : public TfmHPGridTemplate
{
    Q_OBJECT
public:
    explicit TfmHPSales(QWidget* Owner = nullptr);
    ~TfmHPSales() override;

    SqlQuery& qrSale() const { return *m_qrSale; }
    void RefreshData() override;
    void UpdateGridMenu() override;
    bool HasRows() const;
    static QString Title(const QDate& From, const QDate& To);

private:
    SqlQuery* m_qrSale; // child
};

} // namespace vcrm
