/*
 * Edits one activity row of a company: an industry, an activity type and a description. Each of
 * the two lookups has an id column bound to its combo box and a name column that copyName keeps in
 * step whenever the box changes. The buttons open the matching dictionary through pick, which
 * names both columns. Names are written only while the main data set is being edited.
 */
#include "customers/TfrmCompanyActivityEdit.h"

#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/TdmMain.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Field.h"

#include <QComboBox>
#include <QPlainTextEdit>

namespace vcrm {

namespace {

constexpr int kIndustryDictionary = 2;
constexpr int kActivityTypeDictionary = 42;

// Returns null while there is no dmMain, so callers have to test the result before opening it.
DataSet* list(const char* Name)
{
    return dmMain ? dmMain->Chain(QString::fromLatin1(Name)).cd : nullptr;
}

} // namespace

TfrmCompanyActivityEdit::TfrmCompanyActivityEdit(QWidget* Parent)
    : TfrmEditTemplate(Parent)
{
    setObjectName(QStringLiteral("frmCompanyActivityEdit"));
    DialogRows rows(this);
    // Lookup also fills the button pointer passed by address, so the buttons can be connected only
    // after these calls.
    m_industry = rows.Lookup("edtIndustry", "eIndustry:", QStringLiteral("Industry_id"), list("Industry"),
                             &m_btnIndustry, "btnIndustry");
    m_type = rows.Lookup("edtActivityType", "eActivityType:", QStringLiteral("ActivityType_id"), list("ActivityType"),
                         &m_btnType, "btnActivityType");
    m_description = rows.Memo("edtDescription", "Description:", QStringLiteral("Description"));
    // currentIndexChanged also fires when code sets the index, so the name follows a change made
    // by the binding as well as one made by the user.
    connect(m_industry, &QComboBox::currentIndexChanged, this,
            [this] { runCommand(this, [this] { copyName(m_industry, "IndustryName"); }); });
    connect(m_type, &QComboBox::currentIndexChanged, this,
            [this] { runCommand(this, [this] { copyName(m_type, "ActivityTypeName"); }); });
    connect(m_btnIndustry, &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { pick(kIndustryDictionary, "industry_id", "IndustryName"); }); });
    connect(m_btnType, &QPushButton::clicked, this, [this] {
        runCommand(this, [this] { pick(kActivityTypeDictionary, "ActivityType_id", "ActivityTypeName"); });
    });
    SetFocusControl(m_industry);
    resize(400, 230);
}

void TfrmCompanyActivityEdit::FormShow()
{
    // A lookup that is already open keeps its rows; the others are opened before the base shows
    // the form.
    for (DataSet* lookup : {list("Industry"), list("ActivityType")})
        if (lookup && !lookup->isActive())
            lookup->open();
    TfrmEditTemplate::FormShow();
}

void TfrmCompanyActivityEdit::copyName(QComboBox* Box, const char* NameField)
{
    DataSet* data = MainDataSet();
    // The signal can also arrive while a row is only being displayed, and the isEditing test keeps
    // that from changing it. With no item selected (index -1) the name is emptied.
    if (data && data->isEditing())
        data->fieldByName(QString::fromLatin1(NameField))
            .setAsString(Box->currentIndex() >= 0 ? Box->currentText() : QString());
}

void TfrmCompanyActivityEdit::pick(int Code, const char* IdField, const char* NameField)
{
    DataSet* data = MainDataSet();
    if (!data || !data->isEditing())
        return;
    const Field& id = data->fieldByName(QString::fromLatin1(IdField));
    // The current id goes along as the starting value, with 0 standing for a null field.
    ShowDictionary(Code, data, QString::fromLatin1(IdField), QString::fromLatin1(NameField), true, false, false,
                   id.isNull() ? 0 : id.asInteger());
}

} // namespace vcrm

#include "moc_TfrmCompanyActivityEdit.cpp"
