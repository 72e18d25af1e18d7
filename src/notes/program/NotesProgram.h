#pragma once

#include <QDBusContext>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class QListWidget;
class QMessageBox;
class QPlainTextEdit;
class QTimer;

namespace vcrm {

class MemTable;

// The notes of the user: the memory table of NotesList, written back a
// moment after every change (at once for a new or deleted note).
class TNotesStore : public QObject
{
    Q_OBJECT
public:
    explicit TNotesStore(const QString& File, QObject* parent = nullptr);
    ~TNotesStore() override;

    // Reads the file; a damaged one is moved aside (its new name returned in
    // Damaged) and the list starts empty, so no note in it is overwritten.
    void Load(QString* Damaged = nullptr);
    // Writes the list file. A failure is written to the standard error and
    // signalled (saveFailed); the changes stay unsaved, to be written with
    // the next save or when the store ends. Throws nothing: it runs from
    // timers, bus calls and at the program's end.
    bool Save();
    void SaveLater();

    MemTable& Table() const { return *m_table; }
    QList<int> Ids() const;
    bool Has(int Id) const;
    // A new note with the text, placed a little below and right of the last.
    int Create(const QString& Text);
    bool Remove(int Id);
    QVariant Value(int Id, const char* Field) const;
    void SetValue(int Id, const char* Field, const QVariant& Value);

signals:
    // The list file was written.
    void saved();
    // The list file could not be written: why.
    void saveFailed(const QString& Message);

private:
    QString m_file;
    std::unique_ptr<MemTable> m_table;
    QTimer* m_saveTimer = nullptr; // child
    bool m_unsaved = false; // changes the file does not hold yet
};

// One note on the desktop: its text in its colour and font, where the user
// put it; the caption is the note's id. The context menu sets the colour,
// the font and stay-on-top, hides or deletes the note.
class TNoteWindow : public QWidget
{
    Q_OBJECT
public:
    TNoteWindow(TNotesStore& Store, int Id);
    ~TNoteWindow() override; // keeps a place the user left it in moments ago

    int Id() const { return m_id; }
    QPlainTextEdit* Editor() const { return m_editor; }
    // Shows the note, in front, with the focus.
    void Present();

signals:
    void deleteRequested(int Id);

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void applyLook();
    // Stores the place and size the user gave the note (nothing when he
    // moved or sized it not), once it stands still or closes.
    void keepGeometry();
    void placeChanged();

    TNotesStore& m_store;
    int m_id;
    QPlainTextEdit* m_editor; // child
    QTimer* m_placeSettles;   // child
    bool m_ready = false;
};

// The small list of notes ("Заметки"): a note opens on double click; New,
// Delete and Quit.
class TNotesListWindow : public QWidget
{
    Q_OBJECT
public:
    explicit TNotesListWindow(TNotesStore& Store);
    void Refill();

signals:
    void newRequested();
    void showRequested(int Id);
    void deleteRequested(int Id);

private:
    TNotesStore& m_store;
    QListWidget* m_list; // child
};

// The program: the store, a window per note, the list window and the calls
// of the session bus ("org.vantorell.Notes" on "/Notes"). Only processes of
// the same user may call; every change ends in NotesChanged.
class TNotesProgram : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.vantorell.Notes")
public:
    explicit TNotesProgram(TNotesStore& Store, QObject* parent = nullptr);
    ~TNotesProgram() override;

    TNotesListWindow& ListWindow() { return *m_listWindow; }
    TNoteWindow* NoteWindow(int Id) const { return m_windows.value(Id); }
    // Windows for the notes marked visible.
    void ShowVisibleNotes();

public Q_SLOTS:
    int CreateNote(const QString& Text);
    void ShowNote(int Id);
    void DeleteNote(int Id);

Q_SIGNALS:
    void NotesChanged();

private:
    bool callerAccepted();
    TNoteWindow* windowFor(int Id);
    void removeNote(int Id);
    // Tells a failed save in a box over the program's windows, when one is shown.
    void tellSaveFailed(const QString& Message);

    TNotesStore& m_store;
    std::unique_ptr<TNotesListWindow> m_listWindow;
    QHash<int, QPointer<TNoteWindow>> m_windows; // deleted with this
    QPointer<QMessageBox> m_saveFailedBox; // a failed save told, while it is up
};

} // namespace vcrm
