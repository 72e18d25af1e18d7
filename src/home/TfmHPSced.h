#pragma once

#include "framework/home/TfmHPTemplate.h"

class QComboBox;

namespace vcrm {

class SqlQuery;
class TRBTimeView;

// The home page's panel of today's appointments of the user on a read-only
// day schedule; a click on an appointment opens it in the Tasks section. The
// ruler's scale is the user's choice, kept under HomePage\Sced "Scale".
class TfmHPSced : public TfmHPTemplate
{
    Q_OBJECT
public:
    explicit TfmHPSced(QWidget* Owner = nullptr);
    ~TfmHPSced() override;

    // The scale index when none is stored ("30 minutes").
    static constexpr int kDefaultScale = 4;

    SqlQuery& qrSced() const { return *m_qrSced; }
    TRBTimeView* twTask() const { return m_twTask; }
    QComboBox* cbScale() const { return m_cbScale; }
    void RefreshData() override;

private:
    void scaleChanged(int index);

    SqlQuery* m_qrSced;     // child
    TRBTimeView* m_twTask;  // child of wpMain
    QComboBox* m_cbScale;   // child of wpMain
    int m_shownScale = 0;   // the scale the schedule shows, as last stored
};

} // namespace vcrm
