#include "documents/TfrmDocumentEdits.h"

#include "controls/ControlTypes.h"
#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/TdmMain.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/i18n/TranslateText.h"
#include "documents/TdmDocuments.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

namespace vcrm {

TfrmDocumentTypeEdit::TfrmDocumentTypeEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmDocumentTypeEdit"));
    setWindowTitle(TranslateText(QStringLiteral("Document type")));
    DialogRows rows(this);
    edName = rows.Line("edName", "Name", QStringLiteral("Name"), 50);
    rows.Memo("edDescription", "Description", QStringLiteral("Description"));
    edCode = rows.Line("edCode", "Code", QStringLiteral("Code"), 100);
    SetFocusControl(edName);
    resize(440, 260);
}

bool TfrmDocumentTypeEdit::FormCloseQuery(int Result)
{
    if (Result != ModalResult::mrOk || !edCode->text().trimmed().isEmpty())
        return true;
    edCode->setFocus(Qt::OtherFocusReason);
    ShowMessageDlg(TranslateText(QStringLiteral("errNotAllFieldsSpecified")), mtWarning, MsgButtons::OK, 0);
    return false;
}

TfrmDocumentSignatureTypeEdit::TfrmDocumentSignatureTypeEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmDocumentSignatureTypeEdit"));
    setWindowTitle(TranslateText(QStringLiteral("Document signature type")));
    DialogRows rows(this);
    edName = rows.Line("edName", "Name", QStringLiteral("Name"), 50);
    rows.Memo("edDescription", "Description", QStringLiteral("Description"));
    SetFocusControl(edName);
    resize(440, 230);
}

TfrmDocumentDetailEdit::TfrmDocumentDetailEdit(const Setup& Setup, DataSet* List, QWidget* parent)
    : TfrmEditTemplate(parent)
    , m_setup(Setup)
{
    setObjectName(QString::fromLatin1(Setup.name));
    setWindowTitle(TranslateText(QString::fromLatin1(Setup.caption)));
    DialogRows rows(this);
    edLookup = rows.Lookup(Setup.lookupName, Setup.label, QString::fromLatin1(Setup.idField), List, &btnLookup,
                           Setup.buttonName);
    edDescription = rows.Memo("edDescription", "Description", QStringLiteral("Description"));
    SetFocusControl(edLookup);
    // the chosen name goes with the id, so the list shows it before a reload
    connect(edLookup, &QComboBox::activated, this, [this] {
        DataSet* row = MainDataSet();
        if (row && row->isEditing())
            row->fieldByName(QString::fromLatin1(m_setup.nameField)).setAsString(edLookup->currentText());
    });
    connect(btnLookup, &QAbstractButton::clicked, this, [this] { runCommand(this, [this] { btnLookupClick(); }); });
    resize(420, 220);
}

void TfrmDocumentDetailEdit::btnLookupClick()
{
    DataSet* row = MainDataSet();
    if (!row)
        return;
    ShowDictionary(m_setup.dictionary, row, QString::fromLatin1(m_setup.idField),
                   QString::fromLatin1(m_setup.nameField), true, false, true, 0);
    if (dmMain)
        dmMain->RefreshLookups();
}

TfrmDocumentDetailEdit* SignatureTypesInDocumentTypeEditForm()
{
    static QPointer<TfrmDocumentDetailEdit> form;
    if (!form) {
        dmDocuments->cdDocumentSignatureType().open();
        form = new TfrmDocumentDetailEdit({"frmSignatureTypesInDocumentTypeEdit", "Signature type", "edSignatureType",
                                           "Signature type", "btnSignatureType", "DocumentSignatureType_id",
                                           "DocumentSignatureTypeName", 61},
                                          &dmDocuments->cdDocumentSignatureType());
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, form.data(),
                         &QObject::deleteLater);
    }
    return form;
}

TfrmDocumentDetailEdit* ContactInDocumentSignatureTypeEditForm()
{
    static QPointer<TfrmDocumentDetailEdit> form;
    if (!form) {
        ClientDataSet& contacts = dmMain->cdContactLookup();
        if (!contacts.isActive())
            contacts.open();
        form = new TfrmDocumentDetailEdit({"frmContactInDocumentSignatureType", "Contact", "edContact", "Contact",
                                           "btnContact", "Contact_id", "ContactName", 14},
                                          &contacts);
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, form.data(),
                         &QObject::deleteLater);
    }
    return form;
}

} // namespace vcrm

#include "moc_TfrmDocumentEdits.cpp"
