#include "support/FileLocks.h"

#include "support/ProcessDescriptors.h"
#include "support/ToolRun.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QList>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace vcrm::test {

namespace {

struct HeldLock
{
    QByteArray type; // READ or WRITE
    qint64 start = 0;
    qint64 end = 0;
    bool operator==(const HeldLock&) const = default;
};

// The POSIX locks this process holds on the file, or nullopt when the file
// or the process's descriptors cannot be read. Read from the information of
// each of this process's descriptors of the file: the kernel writes it for
// one file at a time, in one piece. /proc/locks lists every lock of the
// machine and is read in pieces; locks of other processes coming and going
// between the pieces make it list one of ours twice or leave it out.
std::optional<QList<HeldLock>> locksOf(const QString& file)
{
    struct stat status {};
    if (stat(QFile::encodeName(file).constData(), &status) != 0)
        return std::nullopt;
    if (!QDir(QStringLiteral("/proc/self/fd")).exists())
        return std::nullopt;
    const QByteArray me = QByteArray::number(getpid());
    QList<HeldLock> held;
    const QList<QByteArray> lines = descriptorInfoLines([&](const QString& descriptor) {
        struct stat opened {};
        return stat(QFile::encodeName(descriptor).constData(), &opened) == 0 && opened.st_dev == status.st_dev
               && opened.st_ino == status.st_ino;
    });
    for (const QByteArray& line : lines) {
        // "lock:\t1: POSIX  ADVISORY  READ 1234 08:01:5678 128 128" ("->" before a waiter's)
        if (!line.startsWith("lock:"))
            continue;
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 9 || parts.contains(QByteArrayLiteral("->")) || parts.at(2) != "POSIX"
            || parts.at(5) != me)
            continue;
        // a descriptor sharing its open file with another lists the same
        // locks; one process never holds two alike (they merge)
        const HeldLock lock{parts.at(4), parts.at(7).toLongLong(), parts.at(8) == "EOF" ? -1 : parts.at(8).toLongLong()};
        if (!held.contains(lock))
            held.append(lock);
    }
    return held;
}

} // namespace

int locksHeldOn(const QString& file)
{
    const std::optional<QList<HeldLock>> held = locksOf(file);
    return held ? int(held->size()) : -1;
}

bool readMarkHeldOn(const QString& file)
{
    // SQLite's locks in the index: 120 + 3 + the read mark's number (0 to 4)
    constexpr qint64 kFirstReadMark = 123;
    constexpr qint64 kLastReadMark = 127;
    const std::optional<QList<HeldLock>> held = locksOf(file + QStringLiteral("-shm"));
    return held && std::any_of(held->begin(), held->end(), [](const HeldLock& lock) {
               return lock.type == "READ" && lock.start >= kFirstReadMark && lock.start <= kLastReadMark;
           });
}

QString sqlite3Process(const QString& file, const QString& sql)
{
    const ToolRun run = runTool(QStringLiteral("sqlite3"), {file, sql});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return run.out.trimmed();
}

std::vector<DatabaseName> databaseNames(const QString& file, const QTemporaryDir& elsewhere)
{
    const QString hardLink = elsewhere.filePath(QStringLiteral("copy-of-crm.db"));
    EXPECT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(hardLink).constData()), 0);
    const QString symLink = elsewhere.filePath(QStringLiteral("crm-link.db"));
    EXPECT_TRUE(QFile::link(file, symLink));
    return {{"the database", file},
            {"its write-ahead log", file + QStringLiteral("-wal")},
            {"a hard link to it", hardLink},
            {"a symbolic link to it", symLink}};
}

bool listThenCancelFileDialog(const QString& file)
{
    QFileDialog* dialog = nullptr;
    (void)QTest::qWaitFor([&] { return (dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())); }, 20000);
    if (!dialog)
        return false;
    auto* model = dialog->findChild<QFileSystemModel*>();
    const bool listed = model && QTest::qWaitFor([&] {
        const QModelIndex entry = model->index(file);
        return entry.isValid() && !model->data(entry.siblingAtColumn(2)).toString().isEmpty();
    }, 20000);
    if (listed)
        (void)model->fileIcon(model->index(file));
    dialog->reject();
    return listed;
}

namespace {

// The dialog of that kind once it is the active window, keys going to it.
template <typename Dialog>
Dialog* waitForModal()
{
    Dialog* dialog = nullptr;
    (void)QTest::qWaitFor([&] { return (dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())); }, 20000);
    if (dialog) {
        dialog->activateWindow();
        (void)QTest::qWaitForWindowActive(dialog);
    }
    return dialog;
}

bool lists(QFileSystemModel& model, const QString& file)
{
    return QTest::qWaitFor([&] {
        const QModelIndex entry = model.index(file);
        return entry.isValid() && !model.data(entry.siblingAtColumn(2)).toString().isEmpty();
    }, 20000);
}

void clickCancel(QDialog& dialog)
{
    for (auto* box : dialog.findChildren<QDialogButtonBox*>()) {
        if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel)) {
            QTest::mouseClick(cancel, Qt::LeftButton);
            return;
        }
    }
    ADD_FAILURE() << "no Cancel button";
    dialog.reject();
}

} // namespace

bool chooseInFileDialog(const QString& file)
{
    QFileDialog* dialog = waitForModal<QFileDialog>();
    if (!dialog)
        return false;
    auto* model = dialog->findChild<QFileSystemModel*>();
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!model || !name || !lists(*model, file)) {
        dialog->reject();
        return false;
    }
    name->setFocus();
    QTest::keyClicks(name, QFileInfo(file).fileName());
    // the names the box offers are closed first: Enter would pick one of them
    QCoreApplication::processEvents();
    if (QCompleter* offered = name->completer(); offered && offered->popup()->isVisible())
        QTest::keyClick(offered->popup(), Qt::Key_Escape);
    QTest::keyClick(name, Qt::Key_Return);
    if (!QTest::qWaitFor([&] { return !dialog->isVisible(); }, 20000)) {
        dialog->reject();
        return false;
    }
    return dialog->result() == QDialog::Accepted;
}

bool completeThenCancelPrintDialog(const QString& typed, const QString& listed, bool browse)
{
    QPrintDialog* dialog = waitForModal<QPrintDialog>();
    if (!dialog)
        return false;
    auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    if (!box || !box->isEnabled() || !box->completer()) {
        ADD_FAILURE() << "no output file box with completion";
        clickCancel(*dialog);
        return false;
    }
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, typed);
    QCompleter& completer = *box->completer();
    const QString name = QFileInfo(listed).fileName();
    bool shown = QTest::qWaitFor([&] {
        if (!completer.popup()->isVisible())
            return false;
        for (int row = 0; row < completer.completionModel()->rowCount(); ++row) {
            if (completer.completionModel()->index(row, 0).data().toString() == name)
                return true;
        }
        return false;
    }, 20000);
    if (completer.popup()->isVisible())
        QTest::keyClick(completer.popup(), Qt::Key_Escape);
    if (shown && browse) {
        auto* button = dialog->findChild<QToolButton*>(QStringLiteral("fileBrowser"));
        bool browsed = false;
        QTimer::singleShot(0, [&] {
            QFileDialog* files = waitForModal<QFileDialog>();
            auto* model = files ? files->findChild<QFileSystemModel*>() : nullptr;
            browsed = model && lists(*model, listed);
            if (files)
                clickCancel(*files);
        });
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
        shown = button && browsed;
    }
    clickCancel(*dialog);
    return shown;
}

namespace {

// Runs `press` (what makes the dialog take its name) and answers the message
// box that comes up meanwhile with its OK button, from inside the box's own
// loop: the box's text, once the dialog, still up, is cancelled; empty when
// no box came or the dialog went on.
QString refusedOnPress(QDialog& dialog, const std::function<void()>& press)
{
    QString text;
    bool answered = false;
    QTimer::singleShot(0, [&] {
        QMessageBox* box = nullptr;
        (void)QTest::qWaitFor([&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())); },
                              20000);
        if (!box)
            return;
        text = box->text();
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            QTest::mouseClick(ok, Qt::LeftButton);
        else
            box->reject();
        answered = true;
    });
    press();
    (void)QTest::qWaitFor([&] { return answered && QApplication::activeModalWidget() == &dialog; }, 20000);
    if (!dialog.isVisible())
        return QString(); // the dialog went on: the name was taken
    clickCancel(dialog);
    return text;
}

// The file dialog with the name typed into its name box, or nullptr.
QFileDialog* typeIntoFileDialog(const QString& file)
{
    QFileDialog* dialog = waitForModal<QFileDialog>();
    if (!dialog)
        return nullptr;
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name) {
        ADD_FAILURE() << "no name box";
        dialog->reject();
        return nullptr;
    }
    QTest::mouseClick(name, Qt::LeftButton);
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, file);
    QCoreApplication::processEvents();
    if (QCompleter* offered = name->completer(); offered && offered->popup()->isVisible())
        QTest::keyClick(offered->popup(), Qt::Key_Escape);
    return dialog;
}

void pressEnter(QFileDialog& dialog)
{
    QTest::keyClick(dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
}

// The print dialog with the name typed into its output file box, and its OK
// button; nullptr when there is none.
QPrintDialog* typeIntoPrintDialog(const QString& file, QPushButton*& ok)
{
    QPrintDialog* dialog = waitForModal<QPrintDialog>();
    if (!dialog)
        return nullptr;
    auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    ok = nullptr;
    for (auto* buttons : dialog->findChildren<QDialogButtonBox*>()) {
        if (QPushButton* candidate = buttons->button(QDialogButtonBox::Ok))
            ok = candidate;
    }
    if (!box || !box->isEnabled() || !ok) {
        ADD_FAILURE() << "no output file box or OK button";
        clickCancel(*dialog);
        return nullptr;
    }
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, file);
    if (QCompleter* offered = box->completer(); offered && offered->popup()->isVisible())
        QTest::keyClick(offered->popup(), Qt::Key_Escape);
    return dialog;
}

// Whether the dialog closed accepted after `press`.
bool acceptedOnPress(QDialog& dialog, const std::function<void()>& press)
{
    press();
    if (!QTest::qWaitFor([&] { return !dialog.isVisible(); }, 20000)) {
        clickCancel(dialog);
        return false;
    }
    return dialog.result() == QDialog::Accepted;
}

} // namespace

QString refusedInSaveDialog(const QString& file)
{
    QFileDialog* dialog = typeIntoFileDialog(file);
    return dialog ? refusedOnPress(*dialog, [dialog] { pressEnter(*dialog); }) : QString();
}

bool typeInSaveDialog(const QString& file, const QString& type)
{
    QFileDialog* dialog = waitForModal<QFileDialog>();
    auto* types = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")) : nullptr;
    if (!types) {
        ADD_FAILURE() << "no type list";
        if (dialog)
            clickCancel(*dialog);
        return false;
    }
    types->setFocus();
    QTest::keyClick(types, Qt::Key_Home);
    for (int i = 0; i < types->count() && types->currentText() != type; ++i)
        QTest::keyClick(types, Qt::Key_Down);
    if (types->currentText() != type) {
        QStringList shown;
        for (int i = 0; i < types->count(); ++i)
            shown << types->itemText(i);
        ADD_FAILURE() << "no type " << type.toStdString() << " among " << shown.join(u'|').toStdString();
        clickCancel(*dialog);
        return false;
    }
    return typeInSaveDialog(file);
}

bool typeInSaveDialog(const QString& file)
{
    QFileDialog* dialog = typeIntoFileDialog(file);
    return dialog && acceptedOnPress(*dialog, [dialog] { pressEnter(*dialog); });
}

QString refusedInPrintDialog(const QString& file)
{
    QPushButton* ok = nullptr;
    QPrintDialog* dialog = typeIntoPrintDialog(file, ok);
    return dialog ? refusedOnPress(*dialog, [ok] { QTest::mouseClick(ok, Qt::LeftButton); }) : QString();
}

bool typeInPrintDialog(const QString& file)
{
    QPushButton* ok = nullptr;
    QPrintDialog* dialog = typeIntoPrintDialog(file, ok);
    return dialog && acceptedOnPress(*dialog, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
}

} // namespace vcrm::test
