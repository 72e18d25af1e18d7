#pragma once

#include <QDialog>
#include <QList>

namespace vcrm {

class TfmDocument;

// The document picker: a Documents section of its own (its layout kept
// under "SelectDocuments\<user>") in a modal window, choosing one document
// or several with its OK strip. One window serves the whole run; it keeps its
// selection and filter between uses.
class TfrmSelectDocuments : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSelectDocuments(QWidget* parent = nullptr);
    ~TfrmSelectDocuments() override;

    // 1 single choice, 2 several.
    int GetMode() const;
    void SetMode(int Mode);
    void SaveLayout() const;
    void LoadLayout();
    // Makes the hosted section (once): no caption, actions or reports panel.
    void CreateSectionFrame();
    QList<qint64> GetSelectedIds() const;
    TfmDocument* SectionFrame() const { return m_frame; }

    // The one picker window of the run, made on first use; null before.
    static TfrmSelectDocuments* Instance();
    // Frees the picker window (the end of the run).
    static void Release();

protected:
    void done(int Result) override;

private:
    QString storageSection() const;

    TfmDocument* m_frame = nullptr; // child
};

// Shows the picker titled Caption and gives the chosen ids after OK. Refuses
// (with a message) while the picker is already open: it cannot be used
// inside itself. A picker used before reads its list again.
bool SelectDocuments(const QString& Caption, bool MultiSelect, bool ReadOnly, QList<qint64>& Ids);

} // namespace vcrm
