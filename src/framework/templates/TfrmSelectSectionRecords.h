#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

#include <functional>

namespace vcrm {

class TfmSectionTemplate;

// A picker: a section of its own in a modal window (its layout kept with the
// section's, under the section's key prefix), choosing one record or several
// with its OK strip. One window of a kind serves the whole run; it keeps its
// selection and filter between uses.
class TfrmSelectSectionRecords : public QDialog
{
    Q_OBJECT
public:
    using FrameMaker = std::function<TfmSectionTemplate*(QWidget* Parent)>;
    TfrmSelectSectionRecords(const QString& Name, const QString& Title, FrameMaker MakeFrame, QWidget* parent);
    ~TfrmSelectSectionRecords() override;

    // 1 single choice, 2 several.
    int GetMode() const;
    void SetMode(int Mode);
    void SaveLayout() const;
    void LoadLayout();
    // Makes the hosted section (once): no caption, actions or reports panel.
    void CreateSectionFrame();
    QList<qint64> GetSelectedIds() const;
    TfmSectionTemplate* Frame() const { return m_frame; }

protected:
    void done(int Result) override;

private:
    QString storageSection() const;

    FrameMaker m_makeFrame;
    TfmSectionTemplate* m_frame = nullptr; // child
};

// Shows the picker of Slot (made by Make on first use) titled Caption and
// gives the chosen ids after OK. Refuses with BusyText while the picker is
// already open: it cannot be used inside itself. With ReadAgain a picker used
// before reads its list again first.
bool SelectSectionRecords(QPointer<TfrmSelectSectionRecords>& Slot,
                          const std::function<TfrmSelectSectionRecords*()>& Make, const QString& BusyText,
                          bool ReadAgain, const QString& Caption, bool MultiSelect, bool ReadOnly, QList<qint64>& Ids);

} // namespace vcrm
