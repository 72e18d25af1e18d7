/*
 * Shows the notes file as a grid and passes every change on to the notes program, never writing
 * the file itself. LoadNotes is the one way rows get in: opening the section, the refresh link,
 * the commands and the change message all end there. Commands call the program through
 * NoteRoutines and wait for its reply, then read the file again. The key that ties a row to a note
 * is its id, with 0 standing for no current note.
 */
#include "notes/TfmNotes.h"

#include "controls/DrawnIcons.h"
#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "framework/templates/TMessageStrip.h"
#include "notes/NoteRoutines.h"
#include "notes/NotesList.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridColumn.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>

namespace vcrm {

TfmNotes::TfmNotes(QWidget* Owner)
    : TfmInnerTemplate(Owner, QStringLiteral("fmNotes"))
    , ListFile(NotesList::FileName())
    , m_notes(std::make_unique<MemTable>())
{
    SetCaption(TranslateText(QStringLiteral("fcNote")));
    imgIcon()->setPixmap(drawnIcon(DrawnIcon::Document).pixmap(32, 32));
    m_notes->setObjectName(QStringLiteral("mdNotes"));
    // Opens the table with its columns before any read, because LoadNotes leaves it untouched when
    // the file is missing.
    m_notes->createDataSet(NotesList::Fields());
    GridColumn caption;
    caption.fieldName = QStringLiteral("Caption");
    caption.caption = TranslateText(QStringLiteral("NoteCaption"));
    caption.width = 200;
    GridColumn text;
    text.fieldName = QStringLiteral("NoteText");
    text.caption = TranslateText(QStringLiteral("Note"));
    text.kind = ColumnKind::Memo;
    text.width = 400;
    grdData()->setColumns({caption, text});
    grdData()->setKeyField(QStringLiteral("id"));
    dsMain()->setDataSet(m_notes.get());
    // the notes are the user's own: he may change any of them
    RecordEditable = true;
    btnCopy()->hide();

    m_reload = new QLabel(QStringLiteral("<a href=\"reload\">%1</a>").arg(TranslateText(QStringLiteral("Refresh list")).toHtmlEscaped()),
                          pnlButtonArea());
    m_reload->setObjectName(QStringLiteral("lblReloadNotes"));
    connect(m_reload, &QLabel::linkActivated, this, [this] { runCommand(this, [this] { LoadNotes(); }); });
    if (auto* row = qobject_cast<QHBoxLayout*>(pnlButtonArea()->layout()))
        row->addWidget(m_reload);
}

// Defined here, where MemTable is a complete type: the unique_ptr cannot delete it from the
// header's forward declaration.
TfmNotes::~TfmNotes() = default;

// At 14:30 the text is the date, a space and the time; at exactly 00:00:00 it is the date alone.
QString TfmNotes::NewNoteText(const QDateTime& Now)
{
    const QLocale locale;
    QString text = locale.toString(Now.date(), QLocale::ShortFormat);
    if (Now.time() != QTime(0, 0))
        text += u' ' + locale.toString(Now.time(), QLocale::ShortFormat);
    return text;
}

// 0 covers a closed table, an empty one and a row without an id, so callers test only for an id
// above 0.
int TfmNotes::currentId() const
{
    if (!m_notes->isActive() || m_notes->isEmpty())
        return 0;
    const Field& id = m_notes->fieldByName(QStringLiteral("id"));
    return id.isNull() ? 0 : int(id.asInteger());
}

void TfmNotes::LoadNotes()
{
    if (QFileInfo::exists(ListFile)) {
        // Taken before the read, which replaces the rows and with them the current position.
        const int current = currentId();
        // read aside first: a damaged file leaves the rows shown as they are
        MemTable check;
        QString failure;
        try {
            NotesList::Load(check, ListFile);
        } catch (const Error& e) {
            failure = e.message();
        }
        if (failure.isEmpty()) {
            // The file is read a second time, now into the table shown, and may have been replaced
            // since the check. If this read fails, the table is opened again without rows, so that
            // locate and UpdateButtons still find it active. The controls stay disabled
            // throughout, so the grid does not follow the half-filled table.
            m_notes->disableControls();
            try {
                NotesList::Load(*m_notes, ListFile);
            } catch (const Error& e) {
                failure = e.message();
                m_notes->createDataSet(NotesList::Fields());
            }
            if (current > 0)
                m_notes->locate(QStringLiteral("id"), QVariant(qint64(current)));
            m_notes->enableControls();
        }
        if (failure.isEmpty()) {
            MessageStrip().SetMessageType(0);
        } else {
            MessageStrip().SetMessageText(TranslateText(QStringLiteral("msgNotesListDamaged")) + u' ' + failure);
            MessageStrip().SetMessageType(1);
        }
    }
    UpdateButtons();
}

void TfmNotes::UpdateButtons()
{
    // The base class goes first, so that the states set below are the ones that stay. New needs no
    // current row, the other two do.
    TfmInnerTemplate::UpdateButtons();
    const bool rows = m_notes->isActive() && !m_notes->isEmpty();
    btnNew()->setEnabled(true);
    btnEdit()->setEnabled(rows);
    btnDelete()->setEnabled(rows);
}

void TfmNotes::AddRecord()
{
    // The notes program writes its file before it returns the new id, so the reload that follows
    // already finds the note.
    NewNote(NewNoteText(QDateTime::currentDateTime()));
    LoadNotes();
}

void TfmNotes::EditRecord()
{
    // Remembered before the reload, after which another row may be current.
    const int id = currentId();
    if (id <= 0)
        return;
    // the list shows the notes as it read them: a note deleted since (in the
    // notes program, or by another window of this one) opens nothing, which
    // the user is told, with the list as the notes program keeps it now
    LoadNotes();
    if (m_notes->lookup(QStringLiteral("id"), QVariant(qint64(id)), QStringLiteral("id")).isNull()) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgNoteDeletedMeanwhile")), mtWarning, MsgButtons::OK, 0, mbOK);
        return;
    }
    ShowNote(id);
}

void TfmNotes::DeleteRecord()
{
    // Without a current note nothing is sent, but the list is still read again.
    if (const int id = currentId(); id > 0)
        DeleteNote(id);
    LoadNotes();
}

void TfmNotes::RefreshKeepPosition()
{
    LoadNotes();
}

} // namespace vcrm

#include "moc_TfmNotes.cpp"
