#pragma once

#include "core/sql/TSQLBoundText.h"
#include "framework/addinfo/TfmGraphTemplate.h"
#include "framework/templates/TfmInnerTemplate.h"

#include <QDate>
#include <QPointer>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;

namespace vcrm {

class TWebPanel;
class TWebTabSheet;
class TfmSaleGraph;
class TfmSectionFilterTemplate;
class TfmSectionReportsTemplate;

// The Projects section: the projects the user may read that run in a period
// (or, with "Show all open", every project not finished), narrowed by the
// filter box, with the project's detail pages below the list and the project
// statistics on a second page.
//
// The list is read again only when the main page, the dates, the open flag
// or the filter changed since the last reading (or when forced); the
// statistics get the same condition with its values bound.
class TfmSales : public TfmInnerTemplate
{
    Q_OBJECT
public:
    explicit TfmSales(QWidget* Owner);
    ~TfmSales() override;

    // Set from construction until the owner has set the section up (Start);
    // RefreshSales and the period handlers do nothing meanwhile.
    bool Initializing = true;
    void Start();

    // Reads the list again when something it depends on changed, or Force.
    // Returns true when it read (or rebuilt the statistics).
    bool RefreshSales(bool Force = false);

    // The period: From and To (whole days) and the open flag; setting them
    // runs what the user's change runs.
    QDate From() const;
    QDate To() const;
    void SetDates(const QDate& From, const QDate& To);
    void SetShowAllOpen(bool On);
    bool ShowAllOpen() const;
    // Chooses a period of the box (0 none, 1 today ... 12 next year).
    void ChoosePeriod(int Period);
    QComboBox* edtPeriod() const { return m_period; }
    QDateEdit* edtFrom() const { return m_from; }
    QDateEdit* edtTo() const { return m_to; }
    QCheckBox* dxShowAllNonComplete() const { return m_showAllOpen; }

    // The condition of the list last read (without WHERE), with its values:
    // what the statistics count over.
    const TSQLBoundText& StatisticsCondition() const { return m_condition; }
    int ReadCount() const { return m_readCount; }
    TWebTabSheet* tsAnalytic() const { return m_tsStatistics; }
    TfmSaleGraph* StatisticsFrame() const { return m_graph; }
    TfmSectionFilterTemplate* FilterBox() const { return m_filter; }
    TWebPanel* pnlGantt() const { return m_pnlGantt; }

    // A new project, with the company CompanyId preset when above 0; true
    // when the user confirmed it.
    bool NewSale(qint64 CompanyId);

    void HandleEvent(int Code, const QVariant& Value, QObject* Sender) override;
    void RecordChanged() override;
    void UpdateButtons() override;
    void AddRecord() override;
    void EditRecord() override;
    void CopyRecord() override;
    void DeleteRecord() override;
    // Posts a pending edit of the description.
    void PostDescription();

    // The one Projects section while it exists.
    static TfmSales* Instance();

    // The list's menu: the current project's company and responsible.
    QAction* actGotoCompany() const { return m_actGotoCompany; }
    QAction* actGotoResponsible() const { return m_actGotoResponsible; }
    void GotoCompany();
    void GotoResponsible();

    // Commands scripts call by name; each does nothing while its gate is
    // closed (no project, no write right, the button it stands for off).
    void SendSaleNotification();
    void CreateSaleDocument();
    void CreateSaleTask();
    void CreateSaleNote();
    void FillSaleStages();
    void SetAgreementNumber();
    void CalcSaleSumByProductPlan();
    void CalcSaleSumByProductsInOrder();
    // The e-mail addresses of an employee ("first;second"); empty for
    // anyone else.
    static QString EmployeeAddress(qint64 ContactId);
    // The bill of the current project through the report engine.
    void RPT_SALE_BILLClick();
    // Invoice numbering is not offered on these database engines: says so.
    void lblSetInvoiceNumberClick();

protected:
    // The state's text colour and overdue open projects, over the
    // template's row colours.
    void StyleDataCell(GridCellStyle& Cell) override;

private:
    void buildColumns();
    void buildDataPanel();
    void buildDetailPages();
    void datesChanged(QDateEdit* Changed);
    void matchPeriodItem();
    void saveShowOption(const QString& Name, bool On);
    // Shares the left column's height out again after a panel came or went.
    void fitLeftColumn();
    void setReportParams();
    bool afterCard(bool Posted);
    bool browsingWithRows() const;
    void calcSaleSum(bool Planned);

    QComboBox* m_period = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QCheckBox* m_showAllOpen = nullptr;
    TWebPanel* m_pnlGantt = nullptr;
    TWebPanel* m_pnlData = nullptr;
    QAction* m_actGotoCompany = nullptr;     // child of pmGrid
    QAction* m_actGotoResponsible = nullptr; // child of pmGrid
    TfmSectionFilterTemplate* m_filter = nullptr;   // child of its panel
    TfmSectionReportsTemplate* m_reports = nullptr; // child of its panel
    TWebTabSheet* m_tsStatistics = nullptr;
    QPointer<TfmSaleGraph> m_graph;
    TSQLBoundText m_condition;
    bool m_optionsLoaded = false;
    int m_readCount = 0;
    // what the last reading used
    struct LastRead
    {
        int page = -1;
        QDate from;
        QDate to;
        bool open = false;
        TSQLBoundText filter;
    } m_last;
};

} // namespace vcrm
