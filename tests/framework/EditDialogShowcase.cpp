// A small program that shows an edit dialog over a temporary database, for
// looking at it:
//   edit_dialog_showcase country|options|script|library
#include "controls/TWebStyleButton.h"
#include "core/TdmConnection.h"
#include "core/TdmModify.h"
#include "forms/TfrmGridOptions.h"
#include "core/TdmAddInfo.h"
#include "forms/TfrmEditTemplate.h"
#include "forms/TfrmScriptEdit.h"
#include "framework/TfrmSectionEditItemTemplate.h"
#include "core/ServiceRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/bindings/LineEditBinding.h"
#include "platform/data/bindings/PlainTextEditBinding.h"
#include "platform/db/Connection.h"
#include "platform/db/SchemaInstaller.h"
#include "platform/grid/DataGrid.h"
#include "platform/i18n/Dictionary.h"
#include "support/BuildPaths.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

using namespace vcrm;

namespace {

// Name and Description of a country, as a dictionary entry editor lays them out.
class CountryEdit : public TfrmEditTemplate
{
public:
    // The editors are bound to dsMainEdit() while it has no data set yet; the last step attaches
    // data, so one call connects all three. The dialog only borrows data, and main declares it
    // earlier, so it outlives the dialog.
    explicit CountryEdit(DataSet* data)
    {
        setObjectName(QStringLiteral("frmCountryEdit"));
        setWindowTitle(QStringLiteral("Country"));
        auto* name = new QLineEdit(pnlControls());
        name->setObjectName(QStringLiteral("edtName"));
        new LineEditBinding(name, dsMainEdit(), QStringLiteral("Name"));
        auto* code = new QLineEdit(pnlControls());
        new LineEditBinding(code, dsMainEdit(), QStringLiteral("Code"));
        auto* description = new QPlainTextEdit(pnlControls());
        new PlainTextEditBinding(description, dsMainEdit(), QStringLiteral("Description"));
        auto* form = new QFormLayout(pnlControls());
        form->setContentsMargins(7, 7, 7, 7);
        form->addRow(QStringLiteral("Name:"), name);
        form->addRow(QStringLiteral("Code:"), code);
        form->addRow(QStringLiteral("Description:"), description);
        dsMainEdit()->setDataSet(data);
        resize(380, 230);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Without an argument the country dialog is shown, as it is for a word that matches neither
    // comparison below.
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("country");
    Dictionary::instance().load(test::BuiltDictionary());
    Dictionary::instance().setLanguage(Dictionary::English);
    // Declared before connection and so destroyed after it: the folder holding show.db is removed
    // only once the connection object is gone.
    QTemporaryDir dir;
    TdmConnection connection;
    // The temporary folder starts empty, so the open mode has to let the file be created. The
    // tables come from the schema installer right after.
    connection.ADOConnection().open(Connection::sqliteConnectionString(dir.filePath(QStringLiteral("show.db"))),
                                    OpenMode::CreateIfMissing);
    SchemaInstaller::install(connection.ADOConnection());
    // The three globals point at locals of main. Locals are destroyed in reverse order, so the
    // data set and the dialogs declared further down go before these modules do.
    dmConnection = &connection;
    TdmModify modify;
    dmModify = &modify;
    TdmAddInfo addInfo;
    dmAddInfo = &addInfo;
    // No login runs here, so the current user is set by hand.
    CurrentUserIsAdmin = true;
    CurrentUserName = QStringLiteral("Administrator");

    ClientDataSet data;
    // The field names must match those CountryEdit binds to.
    data.createDataSet({{QStringLiteral("Name"), FieldType::String, 40, true},
                        {QStringLiteral("Code"), FieldType::String, 10},
                        {QStringLiteral("Description"), FieldType::Memo}});
    // There is no post() after the values are set, so the dialog opens on a row main has not
    // posted.
    data.append();
    data.fieldByName(QStringLiteral("Name")).setAsString(QStringLiteral("Norway"));
    data.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("NO"));
    data.fieldByName(QStringLiteral("Description")).setAsString(QStringLiteral("Fjords and mountains."));

    // This mode needs only a grid. It is declared before the dialog that receives its address, so
    // it is destroyed later.
    if (mode == QStringLiteral("options")) {
        DataGrid grid;
        grid.setGroupPanelVisible(true);
        TfrmGridOptions options;
        options.SetGrid(&grid);
        return options.ShowModal();
    }
    CountryEdit dialog(&data);
    if (mode == QStringLiteral("script")) {
        TfrmScriptEdit editor;
        // The country dialog is never shown in this mode; it serves as the caller and lends its
        // scripter. Caller, scripter and data set are all assigned before the editor is shown and
        // filled.
        editor.ScriptCaller = &dialog;
        editor.Scripter = &dialog.Scripter();
        editor.DataSet = &data;
        editor.show();
        editor.FillByDefault();
        // show() does not block, so the application's own event loop keeps the editor alive until
        // its window is closed.
        return app.exec();
    }
    // The modal result becomes the exit code of the program.
    return dialog.ShowModal();
}
