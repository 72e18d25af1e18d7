/*
 * Lets the user edit one action object in a modal form. The constructor copies the action into the
 * controls, and OK copies them back only once every check has passed, so a refused or cancelled
 * dialog leaves the object to its earlier values. One entry function changes only the object in
 * memory; the other also writes it to a dataset row through callbacks given to ShowModalPosting.
 * The form holds a reference to the caller's action, which must outlive it.
 */
#include "framework/templates/TfrmSectionActionEdit.h"

#include "controls/ControlTypes.h"
#include "core/MessageDlg.h"
#include "forms/EditFormRoutines.h"
#include "framework/templates/TSectionAction.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/i18n/TranslateText.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>

namespace vcrm {

namespace {

// Keeps what the user types upper-case, as the code is stored.
class UpperCaseValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        // No input is rejected while typing; an empty or duplicate code is caught by Validate on
        // OK.
        return Acceptable;
    }
};

} // namespace

TfrmSectionActionEdit::TfrmSectionActionEdit(TSectionAction& Action, QWidget* parent)
    : TfrmEditTemplate(parent)
    , m_action(Action)
    , m_edCode(new QLineEdit)
    , m_edName(new QLineEdit)
    , m_mmoDescription(new QPlainTextEdit)
    , m_cbBeginGroup(new QCheckBox(TranslateText(QStringLiteral("Begin actions group"))))
{
    setObjectName(QStringLiteral("frmSectionActionEdit"));
    m_edCode->setObjectName(QStringLiteral("edCode"));
    // QLineEdit does not take ownership of a validator, so the edit is also given as its parent
    // and deletes it.
    m_edCode->setValidator(new UpperCaseValidator(m_edCode));
    m_edName->setObjectName(QStringLiteral("edName"));
    m_mmoDescription->setObjectName(QStringLiteral("mmoDescription"));
    m_cbBeginGroup->setObjectName(QStringLiteral("cbBeginGroup"));
    // The controls were created without parents; adding them to this layout makes them children of
    // the panel, which then owns them.
    auto* form = new QFormLayout(pnlControls());
    form->addRow(TranslateText(QStringLiteral("Code:")), m_edCode);
    form->addRow(TranslateText(QStringLiteral("eActionName:")), m_edName);
    form->addRow(TranslateText(QStringLiteral("Description:")), m_mmoDescription);
    form->addRow(QString(), m_cbBeginGroup);
    m_mmoDescription->setFixedHeight(80);
    resize(420, 260);

    ShowAction();
}

void TfrmSectionActionEdit::ShowAction()
{
    m_edCode->setText(m_action.Code());
    m_edName->setText(m_action.Name);
    m_mmoDescription->setPlainText(m_action.Description);
    m_cbBeginGroup->setChecked(m_action.BeginGroup);
}

// All checks come before the first assignment, so a false result leaves m_action unchanged.
bool TfrmSectionActionEdit::Validate()
{
    const auto refuse = [](const char* message, QWidget* control) {
        ShowMessageDlg(TranslateText(QString::fromLatin1(message)), mtWarning, MsgButtons::OK, 0, mbOK);
        control->setFocus(Qt::OtherFocusReason);
        return false;
    };
    // The trimmed, upper-case form is both compared and stored: " ab1 " is looked up and kept as
    // "AB1".
    const QString code = m_edCode->text().trimmed().toUpper();
    if (code.isEmpty())
        return refuse("You must specify action code", m_edCode);
    const qint64 holder = TSectionAction::IdByCode(m_action.Section_id, code);
    // -1 means that no action of the section has the code. The action's own id is accepted, so
    // action 7 can be saved with its code unchanged, while a code held by action 9 is refused.
    if (holder != -1 && holder != m_action.id)
        return refuse("Action with specified code already exists", m_edCode);
    if (m_edName->text().trimmed().isEmpty())
        return refuse("You must specify action name", m_edName);
    m_action.SetCode(code);
    m_action.Name = m_edName->text();
    m_action.Description = m_mmoDescription->toPlainText();
    m_action.BeginGroup = m_cbBeginGroup->isChecked();
    return true;
}

void TfrmSectionActionEdit::btnOKClick()
{
    // The base handler goes first because it settles the modal result. Validate runs only if that
    // is mrOk, and setting mrNone again keeps the dialog open.
    TfrmEditTemplate::btnOKClick();
    if (ModalResult() == ModalResult::mrOk && !Validate())
        SetModalResult(ModalResult::mrNone);
}

bool EditSectionAction(const QString& Caption, TSectionAction& Action, QWidget* Parent)
{
    TfrmSectionActionEdit form(Action, Parent);
    form.setWindowTitle(Caption);
    return form.ShowModal() == ModalResult::mrOk;
}

bool EditSectionActionPosting(const QString& Caption, TSectionAction& Action, DataSet& Data, QWidget* Parent)
{
    TfrmSectionActionEdit form(Action, Parent);
    form.setWindowTitle(Caption);
    // OK has copied the editors into the action before the row is written
    const auto store = [&] {
        const auto set = [&Data](const char* name, const QVariant& value) {
            Data.fieldByName(QString::fromLatin1(name)).setValue(value);
        };
        // Only a row being inserted gets a new position; an edited one keeps its place. The
        // position goes into Action first, since the assignments below read it from there.
        if (Data.state() == DataSet::State::Insert)
            Action.PositionIndex = Action.NextPosition();
        set("Section_id", Action.Section_id);
        set("Code", Action.Code());
        set("Name", Action.Name);
        set("Description", Action.Description);
        set("PositionIndex", Action.PositionIndex);
        set("BeginGroup", Action.BeginGroup ? 1 : 0);
    };
    // The second callback works the other way round: it takes the row's values into the action and
    // shows them, replacing what the editors held.
    const bool ok = ShowModalPosting(form, Data, store, [&] {
        Action.LoadFromDataSet(Data);
        form.ShowAction();
    });
    if (ok)
        Action.LoadFromDataSet(Data); // a new action's id
    return ok;
}

} // namespace vcrm
