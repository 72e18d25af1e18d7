/*
 * Edits one library item in a dialog whose lower part depends on the chosen library type. The
 * constructor lays out the text rows and the type frame, SectionChanged tells that frame which
 * tables, field and record source to work with, and FormShow refills its type list before binding
 * it. The type box belongs to the frame and is looked up by object name each time it is needed.
 */
#include "library/TfrmLibraryEdit.h"

#include "core/Sections.h"
#include "framework/addinfo/TfmAddInfoInner.h"
#include "framework/dictionaries/DictionaryForms.h"
#include "library/TdmLibrary.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Field.h"
#include "platform/i18n/TranslateText.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

namespace vcrm {

namespace {

constexpr int kLibrarySection = 10;
constexpr int kDictLibraryTypes = 65;

// Gives null when the frame has no combo box of this name, so the result has to be tested before
// use.
QComboBox* typeLookup(const TfmAddInfoInner* Frame)
{
    return Frame->findChild<QComboBox*>(QStringLiteral("edtSubjectType"));
}

} // namespace

TfrmLibraryEdit::TfrmLibraryEdit(QWidget* parent)
    : TfrmSectionEditItemTemplate(parent)
{
    setObjectName(QStringLiteral("frmLibraryEdit"));
    resize(560, 380);
    DialogRows rows(this);
    edtName = rows.Line("edtName", "eLibraryItem Name:", QStringLiteral("Name"));
    edtKeyWords = rows.Line("edtKeyWords", "eKeywords:", QStringLiteral("KeyWords"));
    edtCode = rows.Line("edtCode", "eCode:", QStringLiteral("Code"));

    // the library type and the additional fields it allows, below the item's own
    m_addInfo = new TfmAddInfoInner(pnlControls());
    m_addInfo->setObjectName(QStringLiteral("TypeFrame"));
    m_addInfo->setMinimumHeight(110);
    rows.AddInfo(m_addInfo);
    setTypeFrame(m_addInfo);
}

TfrmLibraryEdit::~TfrmLibraryEdit() = default;

// The contains test keeps the type box from being listed twice if SetSection runs again on the
// same card.
void TfrmLibraryEdit::SetSection(int SectionId, TSQLEngine* Engine)
{
    TfrmSectionEditItemTemplate::SetSection(SectionId, Engine);
    // name, code and key words may stay empty
    if (QComboBox* type = typeLookup(m_addInfo); type && !RequiredControls().contains(type))
        RequiredControls().append(type);
}

void TfrmLibraryEdit::Open(int Mode)
{
    TfrmSectionEditItemTemplate::Open(Mode);
    // Indexed by Mode: 0 adds, 1 edits, 2 copies. With any other mode the title is left as the
    // base class set it.
    const char* captions[] = {"Add new library", "Edit library", "Copy library"};
    if (Mode >= 0 && Mode <= 2)
        setWindowTitle(TranslateText(QString::fromLatin1(captions[Mode])));
}

void TfrmLibraryEdit::SectionChanged()
{
    m_addInfo->SectionCode = kLibrarySection;
    // A value table named by the section info wins; cm_LibraryInfo is used only when that name is
    // empty.
    const QString values = GetSectionInfo().AddInfoTable;
    m_addInfo->InfoTable = values.isEmpty() ? QStringLiteral("cm_LibraryInfo") : values;
    m_addInfo->SubjTypeLinkTable = QStringLiteral("cm_AddInfoLibraryType");
    m_addInfo->RecordSource = dsMainEdit();
    m_addInfo->SubjTypeField = QStringLiteral("LibraryType_id");
    m_addInfo->SubjTypeDictionary = kDictLibraryTypes;
}

void TfrmLibraryEdit::FormShow()
{
    TfrmSectionEditItemTemplate::FormShow();
    // the type list read anew (a type added in the dictionary since is offered),
    // then the editors of the record's type
    if (dmLibrary) {
        dmLibrary->cdLibraryType().close();
        m_addInfo->setSubjectTypes(dmLibrary->cdLibraryType());
    }
    // Runs even without dmLibrary; the type list is then simply not refilled here.
    m_addInfo->Bind();
}

QString TfrmLibraryEdit::GetControlCaption(const QWidget* Control) const
{
    // Control is tested first because the lookup can give null too, and two null pointers would
    // compare as equal.
    if (Control && Control == typeLookup(m_addInfo))
        return TranslateText(QStringLiteral("LibraryTypeName"));
    return TfrmSectionEditItemTemplate::GetControlCaption(Control);
}

} // namespace vcrm

#include "moc_TfrmLibraryEdit.cpp"
