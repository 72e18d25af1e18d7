/*
 * Shows the registered plugin files in a grid and lets the user register one by picking it. The
 * dialog's fields are read-only; the "..." button leads through btnRole_idClick to SetPluginFile,
 * which writes name, CRC-32 and SHA-256 into the row being edited. Name and hash are what
 * TdmPlugin later compares before it loads a library.
 */
#include "plugins/TdictPlugin.h"

#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/ServiceRoutines.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/TranslateText.h"
#include "platform/widgets/FileDialogs.h"
#include "plugins/PluginFile.h"
#include "plugins/TdmPlugin.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace vcrm {

namespace {

// Captions are translated here, so callers pass the untranslated text.
GridColumn column(const char* field, const char* caption, bool visible = true)
{
    GridColumn c;
    c.fieldName = QString::fromLatin1(field);
    c.caption = TranslateText(QString::fromLatin1(caption));
    c.visible = visible;
    return c;
}

} // namespace

TdictPlugin::TdictPlugin(QWidget* parent)
    : TdictTemplate(parent)
{
    setObjectName(QStringLiteral("dictPlugin"));
    SetTitle(TranslateText(QStringLiteral("Plugins")));
    grdData()->setColumns({column("id", "id", false), column("CRC", "CRC"), column("FileName", "FileName"),
                           column("Hash", "SHA-256")});
    grdData()->setGroupPanelVisible(false);
    // Without the plugin data module the window still opens, but gets no data set from here.
    if (dmPlugin)
        SetMainDataSet(dmPlugin->Plugin().cd);
    resize(640, 420);
}

TfrmPluginEdit::TfrmPluginEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmPluginEdit"));
    setWindowTitle(TranslateText(QStringLiteral("Plugins")));
    DialogRows rows(this);
    edCRC = rows.Line("edCRC", "CRC:", QStringLiteral("CRC"));
    // CRC, file name and hash describe one and the same file; typing into one of them would let
    // them drift apart.
    edCRC->setReadOnly(true);
    // the file name with its "..." button on one row
    auto* fileRow = new QWidget(pnlControls());
    auto* layout = new QHBoxLayout(fileRow);
    layout->setContentsMargins(0, 0, 0, 0);
    eFilename = rows.Line("eFilename", "eFilename:", QStringLiteral("FileName"), 100);
    eFilename->setReadOnly(true);
    btnRole_id = new QToolButton(fileRow);
    btnRole_id->setObjectName(QStringLiteral("btnRole_id"));
    btnRole_id->setText(QStringLiteral("..."));
    layout->addWidget(btnRole_id);
    layout->addStretch();
    rows.Row(nullptr, fileRow);
    edHash = rows.Line("edHash", "SHA-256:", QStringLiteral("Hash"));
    edHash->setReadOnly(true);
    connect(btnRole_id, &QToolButton::clicked, this, [this] { runCommand(this, [this] { btnRole_idClick(); }); });
    // The button is the only control here that changes anything, so it gets the focus.
    SetFocusControl(btnRole_id);
    resize(520, 180);
}

void TfrmPluginEdit::btnRole_idClick()
{
    const QString path = ChooseOpenFile(this, TranslateText(QStringLiteral("Select file")), PluginFolder,
                                                      TranslateText(QStringLiteral("Plugin files (*.so)")) + QStringLiteral(";;")
                                                          + TranslateText(QStringLiteral("All files (*)")));
    if (!path.isEmpty())
        SetPluginFile(path);
}

void TfrmPluginEdit::SetPluginFile(const QString& Path)
{
    // Outside edit or insert state there is no row to write to, and the file is not even opened.
    DataSet* row = MainDataSet();
    if (!row || !(row->state() == DataSet::State::Edit || row->state() == DataSet::State::Insert))
        return;
    // Checks and hashes the file without loading it; the descriptor closes when the function
    // returns.
    const PluginFile file(Path);
    quint32 crc = 0;
    qint64 size = 0;
    int readError = 0;
    // The CRC is read separately through the path, so it can fail even when the file was accepted.
    // Either failure refuses the file before a field is touched; file.Problem() is empty when only
    // the CRC failed.
    GetFileCrc(Path, crc, size, readError);
    if (!file.Accepted() || readError != 0) {
        ShowMessageDlg(TranslateText(QStringLiteral("msgCantCalcCRCForFile")) + QStringLiteral("\n") + file.Problem(),
                       mtWarning, MsgButtons::OK, 0);
        return;
    }
    // Only the bare name is stored, "a.so" for "/x/Plugins/a.so", because discovery looks
    // registrations up by the name within the plugin folder.
    row->fieldByName(QStringLiteral("FileName")).setAsString(QFileInfo(Path).fileName());
    // the CRC-32 as before, unsigned; the SHA-256 is what the check compares
    row->fieldByName(QStringLiteral("CRC")).setAsString(QString::number(crc));
    row->fieldByName(QStringLiteral("Hash")).setAsString(file.Sha256());
}

} // namespace vcrm

#include "moc_TdictPlugin.cpp"
