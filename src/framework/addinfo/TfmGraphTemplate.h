#pragma once

#include "core/sql/TSQLBoundText.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QChart;
class QChartView;
class QComboBox;
class QHBoxLayout;
class QRadioButton;

namespace vcrm {

// A statistics page: a list of statistics, a bar chart of the chosen one
// over the section's current filter, and buttons to print, export and
// refresh it. Descendants run their statistics in RefreshChart through
// FillChart; each statement gives a value column AValue and a label Name.
class TfmGraphTemplate : public QWidget
{
    Q_OBJECT

public:
    explicit TfmGraphTemplate(QWidget* parent = nullptr);
    ~TfmGraphTemplate() override;

    // The WHERE clause of the section's filter ("WHERE ..."), or empty, and
    // the values of the parameters it names; every statistic binds them.
    QString WhereClause;
    TSQLParamList WhereParams;
    // Both from a section's condition: "WHERE " and its text, or empty.
    void SetWhere(const TSQLBoundText& Condition);

    virtual void RefreshChart() {}
    // Runs Sql with WhereParams and Params bound (a name Sql does not use is
    // passed over).
    void FillChart(const QString& Sql, const QString& Title, bool ClearSeries, const TSQLParamList& Params = {});

    // Colour of bar i (0-based) of a chart that has `seriesCount` series:
    // the later series of a chart are drawn darker.
    static QColor StatisticColor(int i, int seriesCount);
    // Writes the chart as a picture chosen by the file's extension (jpg, png,
    // bmp; any other is an error, Error thrown).
    void ExportChart(const QString& FileName) const;

    QComboBox* graphList() const { return m_graphName; }
    QChart* chart() const { return m_chart; }
    QChartView* chartView() const { return m_chartView; }
    QString chosenText() const;

protected:
    // Fills the list with the statistics' captions; the first is chosen
    // without running a query.
    void setItems(const QStringList& items);
    QHBoxLayout* topPanel() const { return m_top; }

private:
    void print();
    void exportClicked();

    bool m_loading = false;
    QHBoxLayout* m_top = nullptr;
    QComboBox* m_graphName = nullptr;
    QChart* m_chart = nullptr;       // owned by the view
    QChartView* m_chartView = nullptr;
};

// Eleven statistics of companies.
class TfmCompanyGraph : public TfmGraphTemplate
{
    Q_OBJECT

public:
    explicit TfmCompanyGraph(QWidget* parent = nullptr);
    void RefreshChart() override;
    // The statement of statistic `item` (0 to 10) for the current WhereClause;
    // the groups statistic names the user as :GraphUserID (StatisticParams).
    QString StatisticSql(int item) const;
    static TSQLParamList StatisticParams();
};

// Five statistics of projects, as counts or as amount and potential.
class TfmSaleGraph : public TfmGraphTemplate
{
    Q_OBJECT

public:
    explicit TfmSaleGraph(QWidget* parent = nullptr);
    void RefreshChart() override;
    // The statement of statistic `item` (0 to 4) with value expression X.
    QString StatisticSql(int item, const QString& X) const;
    void setAmountMode(bool amount);

private:
    QRadioButton* m_count = nullptr;
    QRadioButton* m_amount = nullptr;
};

} // namespace vcrm
