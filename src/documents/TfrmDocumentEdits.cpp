/*
 * Builds the edit dialogs for document types, signature types and document states, and one for
 * link rows that hold a looked-up id with a description. The constructors tie controls to field
 * names through DialogRows and leave opening and saving to TfrmEditTemplate. The state dialog also
 * keeps the type's name and the colour button in step with its row. The link dialog takes its
 * names and dictionary from a Setup value, and the two functions at the end make one such dialog
 * each and keep it for later calls; they use dmDocuments and dmMain without a test, so those have
 * to exist by then.
 */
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
#include "platform/data/bindings/CheckBoxBinding.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Colors.h"
#include "documents/TdmDocuments.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QPushButton>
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
    // Only OK is held back; any other result closes the dialog. The code is trimmed, so one made
    // of spaces counts as empty.
    if (Result != ModalResult::mrOk || !edCode->text().trimmed().isEmpty())
        return true;
    // The focus is set before the message, so the user is in the right field once it is closed.
    edCode->setFocus(Qt::OtherFocusReason);
    ShowMessageDlg(TranslateText(QStringLiteral("errNotAllFieldsSpecified")), mtWarning, MsgButtons::OK, 0);
    return false;
}

// Has no required code and so, unlike the document type dialog, no closing check of its own.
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

TfrmDocumentStateEdit::TfrmDocumentStateEdit(QWidget* parent)
    : TfrmEditTemplate(parent)
{
    setObjectName(QStringLiteral("frmDocumentStateEdit"));
    setWindowTitle(TranslateText(QStringLiteral("Document state")));
    DialogRows rows(this);
    // Without the data module the box gets no list, but the dialog can still be built.
    edDocumentType = rows.Lookup("edDocumentType", "Document type", QStringLiteral("DocumentType_id"),
                                 dmDocuments ? &dmDocuments->cdDocumentType() : nullptr, &btnDocumentType,
                                 "btnDocumentType");
    edName = rows.Line("edName", "Name", QStringLiteral("Name"), 50);
    chIsStart = new QCheckBox(TranslateText(QStringLiteral("IsStart")), pnlControls());
    chIsStart->setObjectName(QStringLiteral("chIsStart"));
    new CheckBoxBinding(chIsStart, dsMainEdit(), QStringLiteral("IsStart"));
    // No label for the row, because the check box carries its own caption.
    rows.Row(nullptr, chIsStart);
    chIsFinish = new QCheckBox(TranslateText(QStringLiteral("IsFinish")), pnlControls());
    chIsFinish->setObjectName(QStringLiteral("chIsFinish"));
    new CheckBoxBinding(chIsFinish, dsMainEdit(), QStringLiteral("IsFinish"));
    rows.Row(nullptr, chIsFinish);
    // The colour has no binding: ShowColor paints the button from the row and PickColor writes the
    // row, so each change of the value has to be followed by ShowColor.
    btnColor = new QPushButton(pnlControls());
    btnColor->setObjectName(QStringLiteral("btnColor"));
    btnColor->setFixedSize(60, 22);
    rows.Row("Color", btnColor);
    rows.Memo("edDescription", "Description", QStringLiteral("Description"));
    SetFocusControl(edName);
    connect(btnDocumentType, &QAbstractButton::clicked, this, [this] {
        runCommand(this, [this] {
            // The pick fills both the id and the type's name, as the row carries the two side by
            // side.
            if (DataSet* row = MainDataSet())
                ShowDictionary(60, row, QStringLiteral("DocumentType_id"), QStringLiteral("DocumentTypeName"), true,
                               false, true, 0);
        });
    });
    connect(btnColor, &QPushButton::clicked, this, [this] { runCommand(this, [this] { PickColor(); }); });
    // the type chosen in its list or picked with "...": the list groups the
    // states by the type's name, so the row shows under its type at once
    connect(dsMainEdit(), &DataSource::fieldChanged, this, [this](int index) {
        const DataSet* row = MainDataSet();
        // Only a change of the type is answered. ShowTypeName writes another field, so a signal
        // from that write does not lead back here.
        if (row && index >= 0 && index < row->fieldCount()
            && row->field(index).fieldName().compare(QStringLiteral("DocumentType_id"), Qt::CaseInsensitive) == 0)
            runCommand(this, [this] { ShowTypeName(); });
    });
    resize(440, 320);
}

void TfrmDocumentStateEdit::ShowTypeName()
{
    DataSet* row = MainDataSet();
    // The name is only written into a row that is already being edited; this method never starts
    // an edit itself.
    if (!row || !row->isEditing() || !dmDocuments)
        return;
    Field* name = row->findField(QStringLiteral("DocumentTypeName"));
    const Field* type = row->findField(QStringLiteral("DocumentType_id"));
    ClientDataSet& types = dmDocuments->cdDocumentType();
    if (!name || !type || !types.isActive())
        return;
    // The name is looked up by id in the loaded types: if id 3 is called Contract, the row gets
    // Contract. A row without a type gets an empty name.
    const QString text =
        type->isNull() ? QString() : types.lookup(QStringLiteral("id"), type->value(), QStringLiteral("Name")).toString();
    // An equal name is not written again, which spares the row a change that changes nothing.
    if (name->asString() != text)
        name->setAsString(text);
}

void TfrmDocumentStateEdit::FormShow()
{
    TfrmEditTemplate::FormShow();
    // Painted after the template has shown the form, since no binding does it for the button.
    ShowColor();
}

void TfrmDocumentStateEdit::ShowColor()
{
    const DataSet* row = MainDataSet();
    const Field* color = row ? row->findField(QStringLiteral("Color")) : nullptr;
    // A missing row, a missing field and a null all show as black, the same colour PickColor
    // starts from when the field is null.
    const QColor shown = color && !color->isNull() ? colorFromWin(WinColor(color->asInteger())) : QColor(Qt::black);
    // QColor::name gives the form #rrggbb, so black becomes "background-color: #000000;".
    btnColor->setStyleSheet(QStringLiteral("background-color: %1;").arg(shown.name()));
}

void TfrmDocumentStateEdit::PickColor()
{
    DataSet* row = MainDataSet();
    if (!row || !row->findField(QStringLiteral("Color")))
        return;
    const Field& color = row->fieldByName(QStringLiteral("Color"));
    const QColor chosen = QColorDialog::getColor(
        color.isNull() ? QColor(Qt::black) : colorFromWin(WinColor(color.asInteger())), this);
    // QColorDialog returns an invalid colour when the user cancels. Leaving before edit() keeps
    // the row from becoming pending for nothing.
    if (!chosen.isValid())
        return;
    if (!row->isEditing())
        row->edit();
    // Stored through the reverse of the conversion ShowColor uses; the two have to stay a pair.
    row->fieldByName(QStringLiteral("Color")).setAsInteger(colorToWin(chosen));
    ShowColor();
}

// The object name, captions, field names and dictionary code all come from Setup. Its nameField
// has to be a field of the edited row, because the chosen text is written there by name.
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
        // QComboBox sends activated only for a choice by the user, not when code sets the box, so
        // loading a row does not write the name.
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
    // The dictionary writes both the id and the name, so this way round the row ends up as it does
    // after a choice in the box.
    ShowDictionary(m_setup.dictionary, row, QString::fromLatin1(m_setup.idField),
                   QString::fromLatin1(m_setup.nameField), true, false, true, 0);
    // Entries may have been added or renamed in the dictionary, so the lookups are read again
    // whether or not something was picked.
    if (dmMain)
        dmMain->RefreshLookups();
}

TfrmDocumentDetailEdit* SignatureTypesInDocumentTypeEditForm()
{
    // The pointer turns null when the form is deleted, and the next call then builds a new one
    // instead of using a dead object.
    static QPointer<TfrmDocumentDetailEdit> form;
    if (!form) {
        // The list is opened before the form is built on it.
        dmDocuments->cdDocumentSignatureType().open();
        // The values go into Setup by position: object name, caption, box name, label, button
        // name, id field, name field and dictionary code. Reordering the members of Setup would
        // mix them up without an error wherever the types agree.
        form = new TfrmDocumentDetailEdit({"frmSignatureTypesInDocumentTypeEdit", "Signature type", "edSignatureType",
                                           "Signature type", "btnSignatureType", "DocumentSignatureType_id",
                                           "DocumentSignatureTypeName", 61},
                                          &dmDocuments->cdDocumentSignatureType());
        // The form is created without a parent, so nothing else here would delete it; it is
        // released when the application is about to quit.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, form.data(),
                         &QObject::deleteLater);
    }
    return form;
}

TfrmDocumentDetailEdit* ContactInDocumentSignatureTypeEditForm()
{
    static QPointer<TfrmDocumentDetailEdit> form;
    if (!form) {
        // Uses the contact list shared through dmMain and opens it only if it is closed, so an
        // open list keeps its position.
        ClientDataSet& contacts = dmMain->cdContactLookup();
        if (!contacts.isActive())
            contacts.open();
        // The same class as for signature types, set up for contacts: the id goes to Contact_id,
        // the name to ContactName, and the button opens dictionary 14.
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
