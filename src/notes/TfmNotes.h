#pragma once

#include "framework/templates/TfmInnerTemplate.h"

#include <memory>

class QLabel;

namespace vcrm {

class MemTable;

// The Notes section: the user's desktop notes as the notes program lists
// them, read from its list file (mdNotes). Add makes a note with the date
// and time, Edit (and a double click) shows the note on the desktop, Delete
// removes it; every change the program reports reloads the list.
class TfmNotes : public TfmInnerTemplate
{
    Q_OBJECT
public:
    explicit TfmNotes(QWidget* Owner);
    ~TfmNotes() override;

    MemTable& mdNotes() const { return *m_notes; }
    QLabel* lblReloadNotes() const { return m_reload; }
    // The list file read; the notes program's by default.
    QString ListFile;

    // Reads the list file again, keeping the current note; a missing file
    // keeps the rows, a damaged one keeps them and says so above the list.
    Q_INVOKABLE void LoadNotes();
    // The text of a new note made at Now: the date in the user's format and,
    // unless it is midnight, the time.
    static QString NewNoteText(const QDateTime& Now);

    void UpdateButtons() override;
    void AddRecord() override;
    void EditRecord() override;
    void DeleteRecord() override;
    void RefreshKeepPosition() override;

private:
    int currentId() const;

    std::unique_ptr<MemTable> m_notes;
    QLabel* m_reload = nullptr; // child
};

} // namespace vcrm
