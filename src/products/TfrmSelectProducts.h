#pragma once

#include <QDialog>
#include <QList>

namespace vcrm {

class TfmProduct;

// The product picker: a Products section of its own (its layout kept under
// "SelectProducts\<user>") in a modal window, choosing one product or
// several with its OK strip. One window serves the whole run; it keeps its
// selection and filter between uses.
class TfrmSelectProducts : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSelectProducts(QWidget* parent = nullptr);
    ~TfrmSelectProducts() override;

    // 1 single choice, 2 several.
    int GetMode() const;
    void SetMode(int Mode);
    void SaveLayout() const;
    void LoadLayout();
    // Makes the hosted section (once): no caption, actions or reports panel.
    void CreateSectionFrame();
    QList<qint64> GetSelectedIds() const;
    TfmProduct* SectionFrame() const { return m_frame; }

    // The one picker window of the run, made on first use; null before.
    static TfrmSelectProducts* Instance();
    // Frees the picker window (the end of the run).
    static void Release();

protected:
    void done(int Result) override;

private:
    QString storageSection() const;

    TfmProduct* m_frame = nullptr; // child
};

// Shows the picker titled Caption and gives the chosen ids after OK. Refuses
// (with a message) while the picker is already open: it cannot be used
// inside itself.
bool SelectProducts(const QString& Caption, bool MultiSelect, bool ReadOnly, QList<qint64>& Ids);
// One product; -1 when none was chosen.
qint64 SelectProduct(const QString& Caption, bool ReadOnly);
// Makes the picker reachable through the core's service for the subsystems
// below this one.
void InstallProductPickerService();

} // namespace vcrm
