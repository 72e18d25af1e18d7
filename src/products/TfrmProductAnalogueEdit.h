#pragma once

#include "forms/TfrmEditTemplate.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;

namespace vcrm {

class TWebStyleButton;

// One analogue link (the current row of the page's dataset): the analogue
// product, whether the link holds both ways, and a description. OK needs an
// analogue product that is not the product itself and not linked already.
class TfrmProductAnalogueEdit : public TfrmEditTemplate
{
    Q_OBJECT
public:
    explicit TfrmProductAnalogueEdit(QWidget* parent = nullptr);
    ~TfrmProductAnalogueEdit() override;

    DataSet* GetDataSet() const;
    void SetDataSet(DataSet* Data);
    // Tells the user what is missing or wrong and puts the cursor there.
    bool CheckFields();
    void PickAnalogueProduct();

    QComboBox* edAnalogueProduct = nullptr;
    TWebStyleButton* btnAnalogueProduct = nullptr;
    QPlainTextEdit* mmoDescription = nullptr;
    QCheckBox* chReversable = nullptr;

protected:
    void FormShow() override;
    bool FormCloseQuery(int Result) override;

private:
    void analogueProductChanged();
    bool refuse(const QString& Text);
};

} // namespace vcrm
