#pragma once

#include "framework/dictionaries/TdictTemplate.h"

namespace vcrm {

class TWebPageControl;
class TWebTabSheet;
class TfrmCurrencyRateEdit;

// The currencies, and below them the exchange rates of the chosen currency,
// each valid for a period; the rate in force today is drawn navy bold. The
// rate commands, keys included, act on the rates and are refused while the
// window is read-only.
class TdictCurrency : public TdictTemplate
{
    Q_OBJECT
public:
    explicit TdictCurrency(QWidget* parent = nullptr);
    ~TdictCurrency() override;

    TWebPageControl* pcDetail() const { return m_pcDetail; }
    TWebTabSheet* tsRate() const { return m_tsRate; }
    DataGrid* grdRate() const { return m_grdRate; }
    TWebStyleButton* btnNewRate() const { return m_btnNewRate; }
    TWebStyleButton* btnCopyRate() const { return m_btnCopyRate; }
    TWebStyleButton* btnEditRate() const { return m_btnEditRate; }
    TWebStyleButton* btnDeleteRate() const { return m_btnDeleteRate; }
    TfrmCurrencyRateEdit* RateEditForm() const { return m_rateEdit; }

    void UpdateButtons() override;
    // Reloads the rates of the current currency while the Rate page shows.
    void ShowRates();

    void btnNewRateClick();
    void btnCopyRateClick();
    void btnEditRateClick();
    void btnDeleteRateClick();
    void grdRateDblClick();
    // Keys of the rates grid; true when taken.
    bool grdRateKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // The rate in force today: both dates set, the period holds today.
    static bool IsRateInForce(const QDateTime& Begin, const QDateTime& End, const QDate& Today);

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildDetail();
    bool rateCommandAllowed();
    void createRateEditForm();
    void drawRateCell(GridCellStyle& cell);

    // made after the template's construction, which may already update the buttons
    TWebPageControl* m_pcDetail = nullptr;
    TWebTabSheet* m_tsRate = nullptr;
    DataGrid* m_grdRate = nullptr;
    TWebStyleButton* m_btnNewRate = nullptr;
    TWebStyleButton* m_btnCopyRate = nullptr;
    TWebStyleButton* m_btnEditRate = nullptr;
    TWebStyleButton* m_btnDeleteRate = nullptr;
    TfrmCurrencyRateEdit* m_rateEdit = nullptr; // child, made on the first rate command
};

} // namespace vcrm
