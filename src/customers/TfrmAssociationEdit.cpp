/*
 * Edits one association row whose columns to bind are known only once the row is. SetSubject
 * stores the card's kind and id; FormShow then opens the lookup lists and calls bind, which works
 * out the two sides and ties the combo boxes to their columns before the base shows the form.
 * Choices in the boxes or through the dictionary buttons put names beside the ids in the main data
 * set. showNames reads the headings back from that row, so a name must be written there first.
 */
#include "customers/TfrmAssociationEdit.h"

#include "controls/ControlTypes.h"
#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/TdmMain.h"
#include "forms/EditFormRoutines.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/bindings/LookupComboBoxBinding.h"
#include "platform/data/bindings/PlainTextEditBinding.h"
#include "platform/i18n/TranslateText.h"
#include "platform/widgets/RefillingComboBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>

namespace vcrm {

namespace {

constexpr int kCompanyDictionary = 1;
constexpr int kContactDictionary = 14;
constexpr int kRoleDictionary = 63;

QString tx(const char* Text)
{
    return TranslateText(QString::fromLatin1(Text));
}

TWebStyleButton* dots(QWidget* Parent, const char* Name)
{
    auto* button = new TWebStyleButton(Parent);
    button->setObjectName(QString::fromLatin1(Name));
    button->setCaption(QStringLiteral("..."));
    button->setAlignment(ControlTypes::taCenter);
    button->setFixedWidth(24);
    return button;
}

// Both role boxes look up in this one list. It is null while there is no dmMain, which FormShow
// checks before opening it.
DataSet* roles()
{
    return dmMain ? dmMain->Chain(QStringLiteral("AssRole")).cd : nullptr;
}

} // namespace

TfrmAssociationEdit::TfrmAssociationEdit(QWidget* Parent)
    : TfrmEditTemplate(Parent)
{
    setObjectName(QStringLiteral("frmAssociationEdit"));
    QWidget* panel = pnlControls();
    m_aName = new QLabel(panel);
    m_aName->setObjectName(QStringLiteral("lblSubjectName"));
    m_bName = new QLabel(panel);
    m_bName->setObjectName(QStringLiteral("lblOtherName"));
    m_aName2 = new QLabel(panel);
    m_aName2->setObjectName(QStringLiteral("lblSubjectName2"));
    for (QLabel* name : {m_aName, m_bName, m_aName2}) {
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
    }
    m_aRole = new RefillingComboBox(panel);
    m_aRole->setObjectName(QStringLiteral("edtSubjectRole"));
    m_b = new RefillingComboBox(panel);
    m_b->setObjectName(QStringLiteral("edtOther"));
    m_bRole = new RefillingComboBox(panel);
    m_bRole->setObjectName(QStringLiteral("edtOtherRole"));
    m_btnARole = dots(panel, "btnSubjectRole");
    m_btnB = dots(panel, "btnOther");
    m_btnBRole = dots(panel, "btnOtherRole");
    m_description = new QPlainTextEdit(panel);
    m_description->setObjectName(QStringLiteral("edtDescription"));
    // Description is the same column whichever side the card is on, so its binding is made once
    // here; those of the three combo boxes are remade in bind.
    new PlainTextEditBinding(m_description, dsMainEdit(), QStringLiteral("Description"));

    auto* grid = new QGridLayout(panel);
    const auto word = [panel](const char* text) { return new QLabel(tx(text), panel); };
    // A is (role) For B
    grid->addWidget(m_aName, 0, 0, 1, 3);
    grid->addWidget(word("is"), 1, 0);
    grid->addWidget(m_aRole, 1, 1);
    grid->addWidget(m_btnARole, 1, 2);
    grid->addWidget(word("For"), 2, 0);
    grid->addWidget(m_b, 2, 1);
    grid->addWidget(m_btnB, 2, 2);
    // B is (role) For A
    grid->addWidget(m_bName, 3, 0, 1, 3);
    grid->addWidget(word("is"), 4, 0);
    grid->addWidget(m_bRole, 4, 1);
    grid->addWidget(m_btnBRole, 4, 2);
    grid->addWidget(word("For"), 5, 0);
    grid->addWidget(m_aName2, 5, 1, 1, 2);
    grid->addWidget(word("eDescription:"), 6, 0, 1, 3);
    grid->addWidget(m_description, 7, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    // activated fires only when the user chooses an item, not when code changes the index, so a
    // binding that sets the box while a row loads does not write names into the row.
    connect(m_b, &QComboBox::activated, this, [this] { runCommand(this, [this] { otherChosen(); }); });
    connect(m_btnB, &QPushButton::clicked, this, [this] { runCommand(this, [this] { pickOther(); }); });
    // The column is asked for when the signal arrives, not when it is connected, because bind may
    // assign other sides to m_a and m_bSide on each show.
    connect(m_aRole, &QComboBox::activated, this,
            [this] { runCommand(this, [this] { roleChosen(m_aRole, m_a.RoleIdColumn()); }); });
    connect(m_bRole, &QComboBox::activated, this,
            [this] { runCommand(this, [this] { roleChosen(m_bRole, m_bSide.RoleIdColumn()); }); });
    connect(m_btnARole, &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { pickRole(m_a.RoleIdColumn()); }); });
    connect(m_btnBRole, &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { pickRole(m_bSide.RoleIdColumn()); }); });
    setWindowTitle(tx("Edit Association"));
    SetFocusControl(m_b);
    resize(440, 360);
}

// Only stores the values; the bindings and headings follow at the next FormShow, so it has to be
// called before the dialog is shown.
void TfrmAssociationEdit::SetSubject(bool ContactPage, qint64 SubjectId)
{
    m_contactPage = ContactPage;
    m_subject = SubjectId;
}

void TfrmAssociationEdit::bind()
{
    DataSet* data = MainDataSet();
    if (!data || !data->isActive())
        return;
    // Null ids become 0, so a row with no second party yet can still be passed on as plain
    // numbers.
    const auto id = [data](const char* name) {
        const Field& f = data->fieldByName(QString::fromLatin1(name));
        return f.isNull() ? qint64(0) : f.asInteger();
    };
    const std::optional<TAssociationParty> other = AssociationOtherParty(
        int(id("AssType")), m_contactPage, m_subject, id("ContactTo_id"), id("CompanyTo_id"));
    // If the row does not tell the other party, a default side is made from the card's kind. The
    // own side is derived from the other one, so m_bSide must be set first.
    m_bSide = other.value_or(TAssociationParty{false, !m_contactPage});
    m_a = AssociationOwnSide(m_bSide, m_contactPage);
    // The old bindings go before new ones are made, or two of them would drive one box, perhaps
    // with different columns. On the first show the pointers are null and delete does nothing.
    delete m_aRoleBinding;
    delete m_bBinding;
    delete m_bRoleBinding;
    m_aRoleBinding = new LookupComboBoxBinding(m_aRole, dsMainEdit(), m_a.RoleIdColumn(), roles(),
                                               QStringLiteral("ID"), QStringLiteral("Name"));
    m_bRoleBinding = new LookupComboBoxBinding(m_bRole, dsMainEdit(), m_bSide.RoleIdColumn(), roles(),
                                               QStringLiteral("ID"), QStringLiteral("Name"));
    // The other party's kind decides which lookup fills the box. The casts give both branches of
    // the conditional one pointer type.
    DataSet* parties = dmMain ? (m_bSide.Contact ? static_cast<DataSet*>(&dmMain->cdContactLookup())
                                                  : static_cast<DataSet*>(&dmMain->cdCompanyLookup()))
                              : nullptr;
    m_bBinding = new LookupComboBoxBinding(m_b, dsMainEdit(), m_bSide.IdColumn(), parties, QStringLiteral("id"),
                                           QStringLiteral("Name"));
    showNames();
}

void TfrmAssociationEdit::showNames()
{
    DataSet* data = MainDataSet();
    if (!data || !data->isActive())
        return;
    const QString a = data->fieldByName(m_a.NameColumn()).asString();
    m_aName->setText(a);
    m_aName2->setText(a);
    m_bName->setText(data->fieldByName(m_bSide.NameColumn()).asString());
}

void TfrmAssociationEdit::FormShow()
{
    // The lists are opened before bind hands them to the bindings; those already open are left as
    // they are.
    if (dmMain) {
        for (DataSet* list : {roles(), static_cast<DataSet*>(&dmMain->cdContactLookup()),
                              static_cast<DataSet*>(&dmMain->cdCompanyLookup())})
            if (list && !list->isActive())
                list->open();
    }
    // Repeated on each show because the current row, and with it the columns to edit, may have
    // changed since the last one.
    bind();
    TfrmEditTemplate::FormShow();
}

void TfrmAssociationEdit::otherChosen()
{
    DataSet* data = MainDataSet();
    if (!data || !data->isEditing())
        return;
    // The name is kept in the row beside the id. An index of -1 means nothing is selected and
    // clears the name, and showNames comes afterwards because it reads the row, not the box.
    data->fieldByName(m_bSide.NameColumn()).setAsString(m_b->currentIndex() >= 0 ? m_b->currentText() : QString());
    showNames();
}

void TfrmAssociationEdit::pickOther()
{
    DataSet* data = MainDataSet();
    if (!data || !data->isEditing())
        return;
    // the chosen name goes into the party's own name column, which the list shows
    const Field& id = data->fieldByName(m_bSide.IdColumn());
    // A null id is passed as 0, and the headings are reread only if the call returns more than 0.
    if (ShowDictionary(m_bSide.Contact ? kContactDictionary : kCompanyDictionary, data, m_bSide.IdColumn(),
                       m_bSide.NameColumn(), true, false, false, id.isNull() ? 0 : id.asInteger())
        > 0)
        showNames();
}

void TfrmAssociationEdit::roleChosen(QComboBox* Box, const QString& RoleIdColumn)
{
    DataSet* data = MainDataSet();
    if (!data || !data->isEditing())
        return;
    // Dropping the last three characters turns the id column into its name column: Role_id has 7,
    // so left(4) gives Role. Each role id column must therefore end in a three-character suffix
    // such as _id, with the name column called the same without it.
    data->fieldByName(RoleIdColumn.left(RoleIdColumn.size() - 3))
        .setAsString(Box->currentIndex() >= 0 ? Box->currentText() : QString());
}

void TfrmAssociationEdit::pickRole(const QString& RoleIdColumn)
{
    DataSet* data = MainDataSet();
    if (!data || !data->isEditing())
        return;
    const Field& role = data->fieldByName(RoleIdColumn);
    // Passes the id column and the name column derived as in roleChosen, so both belong to the
    // same side.
    ShowDictionary(kRoleDictionary, data, RoleIdColumn, RoleIdColumn.left(RoleIdColumn.size() - 3), true, false,
                   false, role.isNull() ? 0 : role.asInteger());
}

void TfrmAssociationEdit::btnOKClick()
{
    DataSet* data = MainDataSet();
    // The id decides, not the displayed name. When it is null the base handler is not reached, so
    // the dialog is not accepted and the user can still choose B.
    if (data && data->isActive() && data->fieldByName(m_bSide.IdColumn()).isNull()) {
        ShowMessageDlg(tx("msgMustEnterValueForBField"), mtWarning, MsgButtons::OK, 0);
        return;
    }
    TfrmEditTemplate::btnOKClick();
}

} // namespace vcrm

#include "moc_TfrmAssociationEdit.cpp"
