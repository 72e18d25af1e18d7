#pragma once

#include "framework/templates/TfmBaseTemplate.h"

class QComboBox;
class QScrollArea;

namespace vcrm {

class THomeLayout;
class TWebPanel;
class TWebStyleLabel;
class TfmHPContactDate;
class TfmHPSales;
class TfmHPSced;
class TfmHPTask;

// The home page, the first section after start-up: a greeting and today's
// date over the actions ("Refresh data") and the customization panel on the
// left; on the right, in a scroll box whose working area may be wider or
// higher than the screen, the panels of today's tasks and appointments, the
// contacts' dates and the projects of the period in three groups the user
// may rearrange.
class TfmHome : public TfmBaseTemplate
{
    Q_OBJECT
public:
    explicit TfmHome(QWidget* Owner = nullptr);
    ~TfmHome() override;

    // Choices of the work area: the content is 1, 1.5, 2 or 3 times as wide
    // (high) as the scroll box.
    static double WorkAreaFactor(int Index);

    // Every panel re-reads its data.
    void RefreshData();
    void ApplyWorkAreaWidth();
    void ApplyWorkAreaHeight();
    void DeleteRecord() override {}

    THomeLayout* dxLayoutControl() const { return m_layout; }
    QScrollArea* SB() const { return m_sb; }
    QLabel* lblDate() const { return m_lblDate; }
    QLabel* lblWelcome() const { return m_lblWelcome; }
    TWebStyleLabel* lblRefresh() const { return m_lblRefresh; }
    TWebStyleLabel* lblCustomize() const { return m_lblCustomize; }
    TWebPanel* pnlSettings() const { return m_pnlSettings; }
    QComboBox* cbWorkAreaWidth() const { return m_cbWidth; }
    QComboBox* cbWorkAreaHeight() const { return m_cbHeight; }
    TfmHPTask* fmHPTask() const { return m_task; }
    TfmHPSced* fmHPSced() const { return m_sced; }
    TfmHPContactDate* fmHPContactDate() const { return m_dates; }
    TfmHPSales* fmHPSales() const { return m_sales; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void buildLeftColumn();
    void buildWorkArea();
    // One panel per home-page plugin in the middle group, when plugins are enabled.
    void addPluginPanels();
    void workAreaChoiceChanged(QComboBox* Choice, const QString& Value);

    QLabel* m_lblDate = nullptr;            // child of the left column
    QLabel* m_lblWelcome = nullptr;         // child of the left column
    TWebStyleLabel* m_lblRefresh = nullptr; // child of the actions panel
    TWebPanel* m_pnlSettings = nullptr;     // child of the left column
    QComboBox* m_cbWidth = nullptr;         // child of the settings panel
    QComboBox* m_cbHeight = nullptr;        // child of the settings panel
    TWebStyleLabel* m_lblCustomize = nullptr; // child of the settings panel
    QScrollArea* m_sb = nullptr;            // child of the main area
    THomeLayout* m_layout = nullptr;        // child of the scroll box
    TfmHPTask* m_task = nullptr;            // children of the layout's items
    TfmHPSced* m_sced = nullptr;
    TfmHPContactDate* m_dates = nullptr;
    TfmHPSales* m_sales = nullptr;
};

} // namespace vcrm
