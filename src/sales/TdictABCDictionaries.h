#pragma once

#include "framework/dictionaries/TdictTemplate.h"

namespace vcrm {

class MemTable;

// The ABC calculations; Calculate runs the current one.
class TdictABCCalculations : public TdictTemplate
{
    Q_OBJECT
public:
    explicit TdictABCCalculations(QWidget* parent = nullptr);
    TWebStyleButton* btnCalculate() const { return m_btnCalculate; }
    void UpdateButtons() override;
    void btnCalculateClick();

private:
    TWebStyleButton* m_btnCalculate = nullptr;
};

// The ABC measures: changed by administrators only, from wherever the window
// is opened (the data module refuses other users' writes as well). A measure
// can be saved to a file and loaded from one; a loaded measure is shown in
// its edit dialog, SQL included, and stored only when confirmed there.
class TdictABCMeasure : public TdictTemplate
{
    Q_OBJECT
public:
    explicit TdictABCMeasure(QWidget* parent = nullptr);
    ~TdictABCMeasure() override;

    TWebStyleButton* btnSaveToFile() const { return m_btnSaveToFile; }
    TWebStyleButton* btnLoadFromFile() const { return m_btnLoadFromFile; }
    MemTable* MemData() const { return m_memData; }

    void UpdateReadOnly() override;
    void UpdateButtons() override;
    void btnSaveToFileClick();
    void btnLoadFromFileClick();
    // The file operations without their dialogs.
    void SaveToFile(const QString& FileName);
    void LoadFromFile(const QString& FileName);

private:
    TWebStyleButton* m_btnSaveToFile = nullptr;
    TWebStyleButton* m_btnLoadFromFile = nullptr;
    MemTable* m_memData; // child
    QString m_lastFolder;
};

} // namespace vcrm
