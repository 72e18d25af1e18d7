/*
 * Keeps the changed files in three list widgets used as parallel columns: row n of each belongs to
 * the same file, and only the list with the captions is shown. AddFile appends to all three and
 * removeEntry takes from all three, so they stay in step. The buttons work on the selection of the
 * visible list: saving hands each selected entry to a callback shared by the whole program and
 * drops it once stored, while not saving just drops it. After a change both go through
 * afterChange, which renews the selection and hides the tab of an emptied list.
 */
#include "framework/templates/TfmExtraFile.h"

#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Colors.h"
#include "platform/util/Error.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace vcrm {

namespace {

// Empty until SetFileSaver is called; btnSaveClick tests it first, since calling an empty
// std::function throws std::bad_function_call.
TfmExtraFile::TFileSaver& fileSaver()
{
    static TfmExtraFile::TFileSaver saver;
    return saver;
}

std::function<void()>& filesSaved()
{
    static std::function<void()> handler;
    return handler;
}

// Selected rows light blue (paler while the list has no focus), the others
// white, the text black two pixels from the left.
class FileRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the whole row without the base class, so no standard highlight or focus frame appears.
    // A current row with the focus counts as marked even when it is not selected.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* list = qobject_cast<const QListWidget*>(option.widget);
        const bool marked = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
        QColor fill = Qt::white;
        if (marked)
            fill = colorFromWin(list && list->hasFocus() ? 16766935 : 16774388);
        painter->fillRect(option.rect, fill);
        painter->setPen(Qt::black);
        painter->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          index.data(Qt::DisplayRole).toString());
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 16);
    }
};

class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

void TfmExtraFile::SetFileSaver(TFileSaver Saver)
{
    fileSaver() = std::move(Saver);
}

void TfmExtraFile::SetFilesSavedHandler(std::function<void()> Handler)
{
    filesSaved() = std::move(Handler);
}

TfmExtraFile::TfmExtraFile(TWebTabSheet* Sheet)
    : TfmExtraTemplate(Sheet)
    , m_lbFileNames(new QListWidget(this))
    , m_lbFiles(new QListWidget(this))
    , m_lbFileTable(new QListWidget(this))
    , m_btnSave(new QPushButton(TranslateText(QStringLiteral("Save..."))))
    , m_btnSaveAll(new QPushButton(TranslateText(QStringLiteral("Save all..."))))
    , m_btnDontSave(new QPushButton(TranslateText(QStringLiteral("Don't save..."))))
    , m_btnDontSaveAll(new QPushButton(TranslateText(QStringLiteral("Don't save all..."))))
{
    setObjectName(QStringLiteral("fmExtraFile"));
    m_lbFileNames->setObjectName(QStringLiteral("lbFileNames"));
    m_lbFileNames->hide();
    m_lbFileTable->setObjectName(QStringLiteral("lbFileTable"));
    m_lbFileTable->hide();
    m_lbFiles->setObjectName(QStringLiteral("LbFiles"));
    m_lbFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lbFiles->setItemDelegate(new FileRowDelegate(m_lbFiles));
    m_btnSave->setObjectName(QStringLiteral("btnSave"));
    m_btnSave->setDefault(true);
    m_btnSaveAll->setObjectName(QStringLiteral("btnSaveAll"));
    m_btnDontSave->setObjectName(QStringLiteral("btnDontSave"));
    m_btnDontSaveAll->setObjectName(QStringLiteral("btnDontSaveAll"));

    auto* hint = new QLabel(TranslateText(
        QStringLiteral("Select file(s) and press \"Save\" button for save file to database.")));
    hint->setWordWrap(true);
    auto* buttons = new QGridLayout;
    buttons->addWidget(m_btnSave, 0, 0);
    buttons->addWidget(m_btnSaveAll, 0, 1);
    buttons->addWidget(m_btnDontSave, 1, 0);
    buttons->addWidget(m_btnDontSaveAll, 1, 1);
    layout()->addWidget(hint);
    layout()->addWidget(m_lbFiles);
    // The base constructor made this layout a QVBoxLayout, which the cast relies on. The four
    // buttons have no parent until addLayout puts them under this frame.
    static_cast<QBoxLayout*>(layout())->addLayout(buttons);

    connect(m_btnSave, &QPushButton::clicked, this, [this] { runCommand(this, [this] { btnSaveClick(); }); });
    connect(m_btnSaveAll, &QPushButton::clicked, this, [this] { runCommand(this, [this] { btnSaveAllClick(); }); });
    connect(m_btnDontSave, &QPushButton::clicked, this, [this] { runCommand(this, [this] { btnDontSaveClick(); }); });
    connect(m_btnDontSaveAll, &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { btnDontSaveAllClick(); }); });
    UpdateTab();
    UpdateControls();
}

TfmExtraFile::~TfmExtraFile() = default;

void TfmExtraFile::UpdateControls()
{
    const bool any = m_lbFiles->count() > 0;
    m_btnSave->setEnabled(any);
    m_btnDontSave->setEnabled(any);
}

void TfmExtraFile::UpdateTab()
{
    SetTabCaption(TranslateText(QStringLiteral("Changed files")));
    SetImageIndex(0);
}

int TfmExtraFile::FileCount() const
{
    return m_lbFiles->count();
}

void TfmExtraFile::AddFile(const QString& FilePath, const QString& Caption, qint64 RecordId,
                           const QString& LinkTable, qint64 FileId)
{
    // The path is the key: when it is already listed, the caption and ids of the first call stay.
    // Otherwise the three appends give the file one row number, with the file id kept beside the
    // caption and the record id beside the link table.
    if (m_lbFileNames->findItems(FilePath, Qt::MatchExactly).isEmpty()) {
        m_lbFileNames->addItem(FilePath);
        auto* file = new QListWidgetItem(Caption);
        file->setData(Qt::UserRole, qlonglong(FileId));
        m_lbFiles->addItem(file);
        auto* table = new QListWidgetItem(LinkTable);
        table->setData(Qt::UserRole, qlonglong(RecordId));
        m_lbFileTable->addItem(table);
    }
    if (m_lbFiles->count() > 0 && m_lbFiles->selectedItems().isEmpty())
        m_lbFiles->selectAll();
    UpdateControls();
}

// takeItem passes ownership to the caller, hence the deletes. Row must be taken from all three
// lists, as leaving one out would pair later paths with the wrong ids.
void TfmExtraFile::removeEntry(int Row)
{
    delete m_lbFileNames->takeItem(Row);
    delete m_lbFiles->takeItem(Row);
    delete m_lbFileTable->takeItem(Row);
}

// Selects something only when no selection is left. After a save that is all the rest, after a
// drop only row 0: with 5 files and 2 dropped, another click on the button drops 1 more, not the
// other 3.
void TfmExtraFile::afterChange(bool SelectAllLeft)
{
    if (m_lbFiles->count() > 0 && m_lbFiles->selectedItems().isEmpty()) {
        if (SelectAllLeft)
            m_lbFiles->selectAll();
        else
            m_lbFiles->item(0)->setSelected(true);
    }
    if (m_lbFiles->count() == 0 && Host().showExtraPanel) {
        // the last entry is gone: the tab goes, and with it maybe the panel
        SetTabVisible(false);
    }
    // SetTabVisible updates the controls only when it shows the tab, so an emptied list needs this
    // call to disable the buttons.
    UpdateControls();
}

void TfmExtraFile::btnSaveClick()
{
    WaitCursor wait;
    if (m_lbFiles->selectedItems().isEmpty() && m_lbFiles->currentRow() < 0)
        return;
    // A current row without a selection is taken as all files, not as that row; btnDontSaveClick
    // drops nothing in that state.
    if (m_lbFiles->selectedItems().isEmpty())
        m_lbFiles->selectAll();
    bool stored = false;
    // From the last row up, since a removal shifts the rows after it. With rows 0 and 2 of 3
    // selected, 2 goes first and 0 keeps its number.
    for (int row = m_lbFiles->count() - 1; row >= 0; --row) {
        if (!m_lbFiles->item(row)->isSelected())
            continue;
        const QString path = m_lbFileNames->item(row)->text();
        try {
            if (!fileSaver())
                throw Error(TranslateText(QStringLiteral("Attached files are not available")));
            // The saver takes the file id before the record id, the reverse of AddFile. Both are
            // qint64, so a swap would still compile.
            fileSaver()(path, m_lbFiles->item(row)->data(Qt::UserRole).toLongLong(),
                        m_lbFileTable->item(row)->text(), m_lbFileTable->item(row)->data(Qt::UserRole).toLongLong());
            stored = true;
            removeEntry(row);
        } catch (const Abort&) {
            // the user went back to his copy: it stays listed, the other
            // selected files are still stored
        } catch (const Error& error) {
            // the file stays listed; the other selected files are still stored
            ShowMessageDlg(TranslateText(QStringLiteral("msgCantOpenFile"), path, error.message()), mtWarning,
                           MsgButtons::OK, 0, mbOK);
        }
    }
    // Runs once after the loop, however many files were stored, and not at all when none was.
    if (stored && filesSaved())
        filesSaved()();
    afterChange(true);
}

void TfmExtraFile::btnSaveAllClick()
{
    m_lbFiles->selectAll();
    btnSaveClick();
}

void TfmExtraFile::btnDontSaveClick()
{
    if (m_lbFiles->selectedItems().isEmpty())
        return;
    for (int row = m_lbFiles->count() - 1; row >= 0; --row)
        if (m_lbFiles->item(row)->isSelected())
            removeEntry(row);
    afterChange(false);
}

void TfmExtraFile::btnDontSaveAllClick()
{
    m_lbFiles->selectAll();
    btnDontSaveClick();
}

} // namespace vcrm
