/*
 * Keeps the desktop notes, shows each in its own window and answers the calls that come over the
 * session bus. TNotesStore holds the one table; windows read and write it by note id, and its
 * saved signal refills the list window and goes out as NotesChanged. Creating and removing write
 * the file at once, while edits wait for a timer so that typing does not write at every key. The
 * store is held by reference everywhere, so it has to outlive the program object and the windows,
 * whose destructors still write to it.
 */
#include "notes/program/NotesProgram.h"

#include "notes/NotesList.h"
#include "platform/data/Field.h"
#include "platform/data/MemTable.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "platform/util/TextLength.h"
#include "platform/widgets/WindowPlace.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDateTime>
#include <QFile>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>

#include <unistd.h>

namespace vcrm {

namespace {

constexpr int kDefaultColor = 0x80FFFF; // pale yellow, $00BBGGRR
constexpr int kDefaultWidth = 200;
constexpr int kDefaultHeight = 150;

// Red is in the lowest byte: 0x80FFFF gives red 255, green 255 and blue 128.
QColor fromBgr(qint64 value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// The reverse of fromBgr: 255, 255 and 128 become 0x80FFFF again. The alpha of the colour is not
// kept.
qint64 toBgr(const QColor& c)
{
    return qint64(c.red()) | (qint64(c.green()) << 8) | (qint64(c.blue()) << 16);
}

// The list's columns as NotesList::Fields() sizes them.
constexpr int kCaptionSize = 255;
constexpr int kFontNameSize = 100;

// The first line, as much as the caption column holds in whole characters:
// half of a pair of surrogates would be no character at all.
QString captionOf(const QString& text)
{
    return columnPrefix(text.section(u'\n', 0, 0), kCaptionSize);
}

} // namespace

// ---- the store

TNotesStore::TNotesStore(const QString& File, QObject* parent)
    : QObject(parent)
    , m_file(File)
    , m_table(std::make_unique<MemTable>())
{
    // A single shot that SaveLater starts anew at each change, so a run of changes ends in one
    // write.
    m_saveTimer = new QTimer(this);
    m_saveTimer->setSingleShot(true);
    m_saveTimer->setInterval(500);
    connect(m_saveTimer, &QTimer::timeout, this, &TNotesStore::Save);
}

TNotesStore::~TNotesStore()
{
    // the changes not written yet, a failed save's among them; a failure now
    // is only logged: no window is left to tell it in
    if (m_unsaved)
        Save();
}

// Always ends with an open table. A file that cannot be read is renamed rather than left in place,
// because the next Save writes to the same name; the time in the new name keeps earlier damaged
// files apart.
void TNotesStore::Load(QString* Damaged)
{
    try {
        NotesList::Load(*m_table, m_file);
    } catch (const Error&) {
        const QString aside = m_file + QStringLiteral(".damaged-")
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        QFile::rename(m_file, aside);
        if (Damaged)
            *Damaged = aside;
        // The failed read may have left the table in any state, so it is closed before it is
        // created empty.
        m_table->close();
        m_table->createDataSet(NotesList::Fields());
    }
}

bool TNotesStore::Save()
{
    // This write takes in whatever the timer was waiting to write, so the pending one is dropped.
    m_saveTimer->stop();
    QString failure;
    try {
        NotesList::Save(*m_table, m_file);
    } catch (const Error& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    if (!failure.isEmpty()) {
        // Set here as well, since Create and Remove come without SaveLater. The timer is not
        // started again: the next change or the destructor makes the next attempt.
        m_unsaved = true;
        std::fprintf(stderr, "notes: the notes were not saved: %s\n", qPrintable(failure));
        emit saveFailed(failure);
        return false;
    }
    m_unsaved = false;
    emit saved();
    return true;
}

// Each call starts the 500 ms again: changes at 0, 300 and 600 ms are written once, at 1100 ms.
void TNotesStore::SaveLater()
{
    m_unsaved = true;
    m_saveTimer->start();
}

// Returns a copy of the ids, so callers may read or change notes while they go through it. The
// walk itself leaves the table's cursor at the end.
QList<int> TNotesStore::Ids() const
{
    QList<int> ids;
    MemTable& t = *m_table;
    for (t.first(); !t.eof(); t.next())
        ids << int(t.fieldByName(QStringLiteral("id")).asInteger());
    return ids;
}

// More than a test: on success the cursor stands on the note's row, and Remove, Value and SetValue
// rely on that for their next step.
bool TNotesStore::Has(int Id) const
{
    return Id > 0 && m_table->locate(QStringLiteral("id"), QVariant(qint64(Id)));
}

// Takes the highest id plus one and a place 24 pixels right of and below the last row's note. With
// ids 3 and 7, the last at 84, 84, the new note is 8 at 108, 108; in an empty table it is 1 at 60,
// 60.
int TNotesStore::Create(const QString& Text)
{
    MemTable& t = *m_table;
    int id = 0;
    int left = 60;
    int top = 60;
    for (t.first(); !t.eof(); t.next()) {
        id = qMax(id, int(t.fieldByName(QStringLiteral("id")).asInteger()));
        left = int(t.fieldByName(QStringLiteral("Left")).asInteger()) + 24;
        top = int(t.fieldByName(QStringLiteral("Top")).asInteger()) + 24;
    }
    ++id;
    t.append();
    t.fieldByName(QStringLiteral("id")).setAsInteger(id);
    t.fieldByName(QStringLiteral("Caption")).setAsString(captionOf(Text));
    t.fieldByName(QStringLiteral("NoteText")).setAsString(Text);
    t.fieldByName(QStringLiteral("Left")).setAsInteger(left);
    t.fieldByName(QStringLiteral("Top")).setAsInteger(top);
    t.fieldByName(QStringLiteral("Width")).setAsInteger(kDefaultWidth);
    t.fieldByName(QStringLiteral("Height")).setAsInteger(kDefaultHeight);
    t.fieldByName(QStringLiteral("Color")).setAsInteger(kDefaultColor);
    t.fieldByName(QStringLiteral("StayOnTop")).setAsBoolean(false);
    t.fieldByName(QStringLiteral("FntName")).setAsString(columnPrefix(QApplication::font().family(), kFontNameSize));
    t.fieldByName(QStringLiteral("FontBold")).setAsBoolean(false);
    t.fieldByName(QStringLiteral("FontItalic")).setAsBoolean(false);
    t.fieldByName(QStringLiteral("FontUnderline")).setAsBoolean(false);
    t.fieldByName(QStringLiteral("FontSize")).setAsInteger(10);
    t.fieldByName(QStringLiteral("visible")).setAsBoolean(true);
    t.post();
    // Written at once and not by the timer, so that a caller who reads the file after the reply
    // finds the note. The id is kept in a variable because listeners to saved move the cursor.
    Save();
    return id;
}

bool TNotesStore::Remove(int Id)
{
    if (!Has(Id))
        return false;
    // Deletes the row that Has has just made current.
    m_table->deleteRecord();
    Save();
    return true;
}

// An unknown note gives an invalid QVariant, which the callers' conversions turn into 0, false or
// an empty text.
QVariant TNotesStore::Value(int Id, const char* Field) const
{
    if (!Has(Id))
        return {};
    return m_table->fieldByName(QString::fromLatin1(Field)).value();
}

void TNotesStore::SetValue(int Id, const char* Field, const QVariant& Value)
{
    // An equal value is not a change: windows may store their whole state again without causing a
    // write or a signal. A note already removed is passed over too, which a window destroyed after
    // its note depends on.
    if (!Has(Id) || m_table->fieldByName(QString::fromLatin1(Field)).value() == Value)
        return;
    m_table->edit();
    m_table->fieldByName(QString::fromLatin1(Field)).setValue(Value);
    // The caption is derived from the text and follows it in the same post: "Milk" with a second
    // line "Bread" has the caption "Milk".
    if (QLatin1String(Field) == QLatin1String("NoteText"))
        m_table->fieldByName(QStringLiteral("Caption")).setAsString(captionOf(Value.toString()));
    m_table->post();
    SaveLater();
}

// ---- a note's window

TNoteWindow::TNoteWindow(TNotesStore& Store, int Id)
    : QWidget(nullptr, Qt::Window)
    , m_store(Store)
    , m_id(Id)
{
    setObjectName(QStringLiteral("frmNote"));
    // Closing only hides the window, and the program shows the same one again later.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QString::number(Id));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_editor = new QPlainTextEdit(this);
    m_editor->setObjectName(QStringLiteral("mmNote"));
    m_editor->setFrameShape(QFrame::NoFrame);
    // Filled before textChanged is connected, so that loading the text does not count as an edit.
    m_editor->setPlainText(Store.Value(Id, "NoteText").toString());
    m_editor->setContextMenuPolicy(Qt::NoContextMenu); // the note's own menu
    layout->addWidget(m_editor);
    connect(m_editor, &QPlainTextEdit::textChanged, this,
            [this] { m_store.SetValue(m_id, "NoteText", m_editor->toPlainText()); });
    // The minimum keeps a note with a missing or tiny size visible: a stored width of 0 opens 80
    // wide.
    setGeometry(Store.Value(Id, "Left").toInt(), Store.Value(Id, "Top").toInt(),
                qMax(80, Store.Value(Id, "Width").toInt()), qMax(60, Store.Value(Id, "Height").toInt()));
    // only where the user puts the note is stored, not where the window
    // system first placed it
    WatchWindowPlace(this);
    // a drag moves the window many times: its place is kept once it stands still
    m_placeSettles = new QTimer(this);
    m_placeSettles->setSingleShot(true);
    m_placeSettles->setInterval(300);
    connect(m_placeSettles, &QTimer::timeout, this, &TNoteWindow::keepGeometry);
    applyLook();
    // Set last: until then placeChanged must not reach for the timer made above.
    m_ready = true;
}

TNoteWindow::~TNoteWindow()
{
    // A move whose 300 ms are not over yet would otherwise be lost. For a removed note this stores
    // nothing, as its row is gone.
    keepGeometry();
}

// Brings the editor and the window flags in line with the stored values. The menu commands store
// first and then call this, so the store stays the only source of the look.
void TNoteWindow::applyLook()
{
    QPalette p = m_editor->palette();
    const QVariant color = m_store.Value(m_id, "Color");
    p.setColor(QPalette::Base, color.isNull() ? fromBgr(kDefaultColor) : fromBgr(color.toLongLong()));
    p.setColor(QPalette::Text, Qt::black);
    m_editor->setPalette(p);
    QFont font(m_store.Value(m_id, "FntName").toString());
    // A size of 0 or less, such as the -1 Qt reports for a font sized in pixels, leaves the
    // default size.
    if (const int size = m_store.Value(m_id, "FontSize").toInt(); size > 0)
        font.setPointSize(size);
    font.setBold(m_store.Value(m_id, "FontBold").toBool());
    font.setItalic(m_store.Value(m_id, "FontItalic").toBool());
    font.setUnderline(m_store.Value(m_id, "FontUnderline").toBool());
    m_editor->setFont(font);
    const bool onTop = m_store.Value(m_id, "StayOnTop").toBool();
    // Qt hides a window when its flags change, so the flag is touched only when it differs, and
    // the window is shown again only if it was visible before.
    if (onTop != bool(windowFlags() & Qt::WindowStaysOnTopHint)) {
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        if (shown)
            show();
    }
}

void TNoteWindow::Present()
{
    // Undoes the mark that closeEvent leaves; for a note just created it is already true and
    // nothing is written.
    m_store.SetValue(m_id, "visible", true);
    show();
    raise();
    activateWindow();
    m_editor->setFocus(Qt::ActiveWindowFocusReason);
}

// Place and size are judged apart, so a note that was only moved keeps its stored size. The values
// that changed share one delayed write.
void TNoteWindow::keepGeometry()
{
    m_placeSettles->stop();
    const QRect r = geometry();
    if (WindowMovedByUser(*this)) {
        m_store.SetValue(m_id, "Left", r.x());
        m_store.SetValue(m_id, "Top", r.y());
    }
    if (WindowSizedByUser(*this)) {
        m_store.SetValue(m_id, "Width", r.width());
        m_store.SetValue(m_id, "Height", r.height());
    }
}

void TNoteWindow::placeChanged()
{
    // Each event of a drag starts the 300 ms again. After the last one the place reaches the store
    // at 300 ms and the file about 500 ms later.
    if (m_ready && (WindowMovedByUser(*this) || WindowSizedByUser(*this)))
        m_placeSettles->start();
}

void TNoteWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    placeChanged();
}

void TNoteWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChanged();
}

void TNoteWindow::closeEvent(QCloseEvent* event)
{
    // closing hides the note; it stays in the list, where the user left it
    keepGeometry();
    // Only the mark changes; ShowVisibleNotes leaves out the notes that have it false.
    m_store.SetValue(m_id, "visible", false);
    QWidget::closeEvent(event);
}

void TNoteWindow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    menu.addAction(TranslateText(QStringLiteral("Colour...")), this, [this] {
        const QColor c = QColorDialog::getColor(fromBgr(m_store.Value(m_id, "Color").toLongLong()), this);
        // A cancelled dialog returns an invalid colour, and the note keeps its own.
        if (c.isValid()) {
            m_store.SetValue(m_id, "Color", toBgr(c));
            applyLook();
        }
    });
    menu.addAction(TranslateText(QStringLiteral("Font...")), this, [this] {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, m_editor->font(), this);
        if (!ok)
            return;
        m_store.SetValue(m_id, "FntName", columnPrefix(f.family(), kFontNameSize));
        m_store.SetValue(m_id, "FontSize", f.pointSize());
        m_store.SetValue(m_id, "FontBold", f.bold());
        m_store.SetValue(m_id, "FontItalic", f.italic());
        m_store.SetValue(m_id, "FontUnderline", f.underline());
        applyLook();
    });
    QAction* onTop = menu.addAction(TranslateText(QStringLiteral("Stay on top")));
    onTop->setCheckable(true);
    // Checked before the connection is made, so that showing the current state is not taken for a
    // click.
    onTop->setChecked(m_store.Value(m_id, "StayOnTop").toBool());
    connect(onTop, &QAction::toggled, this, [this](bool on) {
        m_store.SetValue(m_id, "StayOnTop", on);
        applyLook();
    });
    menu.addSeparator();
    menu.addAction(TranslateText(QStringLiteral("Hide")), this, &QWidget::close);
    // The window only asks; the program removes the note, from this menu and from the list window
    // in the same way.
    menu.addAction(TranslateText(QStringLiteral("Delete")), this, [this] { emit deleteRequested(m_id); });
    menu.exec(event->globalPos());
}

// ---- the list window

TNotesListWindow::TNotesListWindow(TNotesStore& Store)
    : m_store(Store)
{
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(TranslateText(QStringLiteral("Notes")));
    resize(280, 320);
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lbNotes"));
    layout->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(TranslateText(QStringLiteral("New")), this);
    auto* remove = new QPushButton(TranslateText(QStringLiteral("Delete")), this);
    auto* quit = new QPushButton(TranslateText(QStringLiteral("Quit")), this);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(quit);
    layout->addLayout(buttons);
    // 0 when no item is current, so Delete then asks for nothing.
    const auto currentId = [this] {
        QListWidgetItem* item = m_list->currentItem();
        return item ? item->data(Qt::UserRole).toInt() : 0;
    };
    connect(add, &QPushButton::clicked, this, &TNotesListWindow::newRequested);
    connect(remove, &QPushButton::clicked, this, [this, currentId] {
        if (const int id = currentId(); id > 0)
            emit deleteRequested(id);
    });
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { emit showRequested(item->data(Qt::UserRole).toInt()); });
    connect(quit, &QPushButton::clicked, qApp, &QApplication::quit);
    // The list follows the file and not single edits: a caption being typed shows here after the
    // delayed save.
    connect(&m_store, &TNotesStore::saved, this, &TNotesListWindow::Refill);
    Refill();
}

void TNotesListWindow::Refill()
{
    m_list->clear();
    for (int id : m_store.Ids()) {
        QString caption = m_store.Value(id, "Caption").toString();
        // A note with a blank first line would be an empty row, so its id stands in for the
        // caption.
        if (caption.trimmed().isEmpty())
            caption = QString::number(id);
        auto* item = new QListWidgetItem(caption, m_list);
        // The item carries the id because its text is no key: two notes may have the same caption.
        item->setData(Qt::UserRole, id);
    }
}

// ---- the program and its bus calls

TNotesProgram::TNotesProgram(TNotesStore& Store, QObject* parent)
    : QObject(parent)
    , m_store(Store)
    , m_listWindow(std::make_unique<TNotesListWindow>(Store))
{
    setObjectName(QStringLiteral("NotesProgram"));
    // A direct call and not one from the bus, so callerAccepted lets it pass; the same goes for
    // showRequested.
    connect(m_listWindow.get(), &TNotesListWindow::newRequested, this, [this] { CreateNote(QString()); });
    connect(m_listWindow.get(), &TNotesListWindow::showRequested, this, &TNotesProgram::ShowNote);
    connect(m_listWindow.get(), &TNotesListWindow::deleteRequested, this, &TNotesProgram::removeNote);
    // every written change is news for the Notes section
    connect(&m_store, &TNotesStore::saved, this, &TNotesProgram::NotesChanged);
    connect(&m_store, &TNotesStore::saveFailed, this, &TNotesProgram::tellSaveFailed);
}

void TNotesProgram::tellSaveFailed(const QString& Message)
{
    // The list window is preferred, then the first visible note found. The box needs one of them
    // as its parent.
    QWidget* over = m_listWindow->isVisible() ? m_listWindow.get() : nullptr;
    for (const QPointer<TNoteWindow>& w : std::as_const(m_windows))
        if (!over && w && w->isVisible())
            over = w;
    if (!over)
        return; // logged by the store
    // not modal: a bus call or a timer waits for no click, and a failure
    // that repeats while the user types keeps one box up
    if (!m_saveFailedBox) {
        m_saveFailedBox = new QMessageBox(QMessageBox::Warning, TranslateText(QStringLiteral("Notes")), QString(),
                                          QMessageBox::Ok, over);
        m_saveFailedBox->setObjectName(QStringLiteral("NotesNotSaved"));
        m_saveFailedBox->setAttribute(Qt::WA_DeleteOnClose);
        m_saveFailedBox->setWindowModality(Qt::NonModal);
    }
    m_saveFailedBox->setText(Message);
    m_saveFailedBox->show();
    m_saveFailedBox->raise();
}

TNotesProgram::~TNotesProgram()
{
    // The windows have no parent to delete them. Their destructors store the last place, which the
    // store writes when it is destroyed in turn.
    for (const QPointer<TNoteWindow>& w : std::as_const(m_windows))
        delete w.data();
}

// Uses show and not Present, so the notes come up without each one being raised and given the
// focus.
void TNotesProgram::ShowVisibleNotes()
{
    for (int id : m_store.Ids())
        if (m_store.Value(id, "visible").toBool())
            windowFor(id)->show();
}

// True for calls from within the program and for bus calls by the same user. A refused bus call
// gets the error reply sent here, so what the method then returns does not reach the caller.
bool TNotesProgram::callerAccepted()
{
    if (!calledFromDBus())
        return true;
    QDBusConnectionInterface* bus = connection().interface();
    // The user id comes from the bus, asked about the sender's name, and not from anything in the
    // message itself. Without a bus interface the call is refused.
    const uint uid = bus ? bus->serviceUid(message().service()).value() : uint(-1);
    if (!bus || uid != uint(::getuid())) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only the user running the notes may call them."));
        return false;
    }
    return true;
}

// Makes the window at the first need and then returns the same one. Callers pass the id of a note
// that exists, since the window fills itself from the row. The QPointer turns null when a window
// is deleted elsewhere, and a new one is then made.
TNoteWindow* TNotesProgram::windowFor(int Id)
{
    QPointer<TNoteWindow>& w = m_windows[Id];
    if (!w) {
        w = new TNoteWindow(m_store, Id);
        connect(w, &TNoteWindow::deleteRequested, this, &TNotesProgram::removeNote);
    }
    return w;
}

int TNotesProgram::CreateNote(const QString& Text)
{
    if (!callerAccepted())
        return 0;
    // An empty text is allowed: the New button makes its notes that way.
    const int id = m_store.Create(Text);
    windowFor(id)->Present();
    return id;
}

void TNotesProgram::ShowNote(int Id)
{
    // An unknown id ends here; windowFor would otherwise open an empty window for a note that is
    // not in the store.
    if (!callerAccepted() || !m_store.Has(Id))
        return;
    windowFor(Id)->Present();
}

void TNotesProgram::DeleteNote(int Id)
{
    if (callerAccepted())
        removeNote(Id);
}

// Used by the bus call, the list window and the note's own menu. In the last case the window is
// still inside its menu's exec, hence deleteLater and not delete. Taking it out of m_windows first
// means that nothing finds the window once its note is gone.
void TNotesProgram::removeNote(int Id)
{
    if (TNoteWindow* w = m_windows.take(Id))
        w->deleteLater();
    m_store.Remove(Id);
}

} // namespace vcrm

#include "moc_NotesProgram.cpp"
