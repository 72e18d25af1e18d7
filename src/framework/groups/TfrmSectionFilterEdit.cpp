/*
 * Edits one filter definition in plain editors, working on the caller's object rather than on a
 * data row. Prepare fills the section and type lists and then copies the definition into the
 * editors; changes of section, type, dictionary or field names propose the filter string and
 * lookup query again until the user has typed their own. The m_filling flag marks changes made by
 * code, so that the signal handlers neither react to them nor count them as typing. OK validates
 * the editors and only then copies them back, after which the posting variant has the definition
 * written to a data row.
 */
#include "framework/groups/TfrmSectionFilterEdit.h"

#include "forms/EditFormRoutines.h"

#include "controls/ControlTypes.h"
#include "controls/TWebStyleButton.h"
#include "core/CommandGuard.h"
#include "core/MessageDlg.h"
#include "core/Sections.h"
#include "core/SystemDictionaries.h"
#include "forms/EditFormRoutines.h"
#include "framework/dictionaries/ServiceDictionaryRoutines.h"
#include "framework/groups/SectionConnection.h"
#include "framework/groups/TSectionFilter.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/bindings/LineEditBinding.h"
#include "platform/db/Transaction.h"
#include "platform/i18n/TranslateText.h"
#include "platform/util/Error.h"
#include "platform/widgets/RefillingComboBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>

namespace vcrm {

namespace {

// The sizes of the text columns of a definition the boxes edit.
constexpr int kCodeSize = 50;
constexpr int kDisplayNameSize = 255;
constexpr int kFieldNameSize = 30;

} // namespace

// Keeps a reference to Filter and builds empty controls only. Prepare must run before the dialog
// is shown, because it fills the lists and loads the definition.
TfrmSectionFilterEdit::TfrmSectionFilterEdit(TSectionFilter& Filter, QWidget* parent)
    : TfrmEditTemplate(parent)
    , m_filter(Filter)
{
    setObjectName(QStringLiteral("frmSectionFilterEdit"));
    buildControls();
    btnScript()->hide();
    resize(560, 520);
}

void TfrmSectionFilterEdit::buildControls()
{
    auto* form = new QFormLayout(pnlControls());
    const auto line = [this](const char* name) {
        auto* e = new QLineEdit(pnlControls());
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    m_cmbSectionID = new QComboBox(pnlControls());
    m_cmbSectionID->setObjectName(QStringLiteral("cmbSectionID"));
    m_edCode = line("edCode");
    SetBoxMaxLength(m_edCode, kCodeSize);
    m_edDisplayName = line("edDisplayName");
    SetBoxMaxLength(m_edDisplayName, kDisplayNameSize);
    m_cmbSystemType = new QComboBox(pnlControls());
    m_cmbSystemType->setObjectName(QStringLiteral("cmbSystemType"));
    auto* dictionaries = new RefillingComboBox(pnlControls());
    // the user dictionaries other users added or deleted since are offered
    // as stored now, the one chosen kept while it is stored
    dictionaries->setRefill([this] {
        const int chosen = GetDictionaryId();
        // The previous flag is restored rather than cleared, so a refill that happens inside a
        // larger fill does not end that fill early. While it is set, the index handler below
        // ignores the list being emptied and chosen again.
        const bool filling = m_filling;
        m_filling = true;
        FillDictionaryList();
        if (chosen >= 0) // a deleted one leaves none chosen
            SetDictionaryId(chosen);
        m_filling = filling;
    });
    m_cmdDictionaryID = dictionaries;
    m_cmdDictionaryID->setObjectName(QStringLiteral("cmdDictionaryID"));
    m_btnDictionary = new QPushButton(QStringLiteral("..."), pnlControls());
    m_btnDictionary->setObjectName(QStringLiteral("btnDictionary"));
    m_btnDictionary->setFixedWidth(m_btnDictionary->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    // Keeps Enter in one of the line edits from pressing this button, which a push button in a
    // dialog may otherwise take as its default action.
    m_btnDictionary->setAutoDefault(false);
    m_edKeyFieldName = line("edKeyFieldName");
    SetBoxMaxLength(m_edKeyFieldName, kFieldNameSize);
    m_edDisplayFieldName = line("edDisplayFieldName");
    SetBoxMaxLength(m_edDisplayFieldName, kFieldNameSize);
    m_mmoFilterString = new QPlainTextEdit(pnlControls());
    m_mmoFilterString->setObjectName(QStringLiteral("mmoFilterString"));
    m_mmoCustomLookupSQL = new QPlainTextEdit(pnlControls());
    m_mmoCustomLookupSQL->setObjectName(QStringLiteral("mmoCustomLookupSQL"));
    m_btnTestQuery = new QPushButton(TranslateText(QStringLiteral("Test query")), pnlControls());
    m_btnTestQuery->setObjectName(QStringLiteral("btnTestQuery"));

    form->addRow(TranslateText(QStringLiteral("Section:")), m_cmbSectionID);
    form->addRow(TranslateText(QStringLiteral("Code:")), m_edCode);
    form->addRow(TranslateText(QStringLiteral("Display name:")), m_edDisplayName);
    form->addRow(TranslateText(QStringLiteral("Type:")), m_cmbSystemType);
    auto* dictionary = new QHBoxLayout;
    dictionary->addWidget(m_cmdDictionaryID, 1);
    dictionary->addWidget(m_btnDictionary);
    form->addRow(TranslateText(QStringLiteral("Dictionary:")), dictionary);
    form->addRow(TranslateText(QStringLiteral("Key field name:")), m_edKeyFieldName);
    form->addRow(TranslateText(QStringLiteral("Display field name:")), m_edDisplayFieldName);
    form->addRow(TranslateText(QStringLiteral("Filter string:")), m_mmoFilterString);
    auto* lookup = new QVBoxLayout;
    lookup->addWidget(m_mmoCustomLookupSQL);
    auto* test = new QHBoxLayout;
    test->addStretch();
    test->addWidget(m_btnTestQuery);
    lookup->addLayout(test);
    form->addRow(TranslateText(QStringLiteral("Custom lookup query:")), lookup);

    // textChanged also fires for setPlainText, so only a change outside a fill counts as the
    // user's own text and stops later proposals.
    connect(m_mmoFilterString, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_filling)
            m_filterTyped = true;
    });
    connect(m_mmoCustomLookupSQL, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_filling)
            m_lookupTyped = true;
    });
    connect(m_cmbSectionID, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling)
            return;
        GenerateFilterString();
        UpdateControls();
    });
    connect(m_cmdDictionaryID, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling)
            return;
        GenerateFilterString();
        UpdateControls();
    });
    // The dictionary list goes first because its contents depend on the type. A new type can also
    // make the lookup query apply, so unlike the section and dictionary handlers this one proposes
    // both texts.
    connect(m_cmbSystemType, &QComboBox::currentIndexChanged, this, [this] {
        if (m_filling)
            return;
        FillDictionaryList();
        GenerateFilterString();
        GenerateLookupSQL();
        UpdateControls();
    });
    // textEdited fires for typing but not for setText, so loading the editors or the fixed names
    // set by UpdateControls does not come through here and no m_filling check is needed.
    for (QLineEdit* e : {m_edCode, m_edDisplayName, m_edKeyFieldName, m_edDisplayFieldName}) {
        connect(e, &QLineEdit::textEdited, this, [this] {
            GenerateFilterString();
            GenerateLookupSQL();
        });
    }
    connect(m_btnTestQuery, &QPushButton::clicked, this, [this] { TestQuery(); });
    connect(m_btnDictionary, &QPushButton::clicked, this,
            [this] { runCommand(this, [this] { SelectUserDictionary(); }); });
}

// Call once per dialog: each call adds another connection, and a second one would open a second
// menu for the same click. The macro list is read when the menu opens, not here.
void TfrmSectionFilterEdit::buildLookupMenu()
{
    m_mmoCustomLookupSQL->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_mmoCustomLookupSQL, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The standard menu is created anew for each request and belongs to the caller, hence the
        // delete after exec returns. The macro submenu is its child and goes with it.
        QMenu* menu = m_mmoCustomLookupSQL->createStandardContextMenu();
        QMenu* macros = menu->addMenu(TranslateText(QStringLiteral("Macroses")));
        for (const auto& [caption, text] : std::as_const(m_macros)) {
            // A named copy is captured by value, so each action keeps its own text, independent of
            // the loop variable.
            const QString inserted = text;
            connect(macros->addAction(caption), &QAction::triggered, this,
                    [this, inserted] { m_mmoCustomLookupSQL->insertPlainText(inserted); });
        }
        menu->exec(m_mmoCustomLookupSQL->mapToGlobal(at));
        delete menu;
    });
}

// Sets the typed flags, fills the lists, then loads the definition. The lists must come before
// LoadFromFilter, since the section and type are selected by searching the items' data.
void TfrmSectionFilterEdit::Prepare()
{
    // A stored definition, or a new one that already brings a filter string, counts as typed by
    // the user, so its texts are not replaced by proposals. An emptied box is still proposed
    // again.
    m_filterTyped = m_lookupTyped = m_filter.id > 0 || !m_filter.FilterString.isEmpty();
    m_filling = true;
    TListItems sections;
    FillSectionList(sections, nullptr, sectionKinds({1}));
    m_cmbSectionID->clear();
    // The section number is shown behind its name, as in "Name (5)", and also kept as the item
    // data that GetSectionId returns.
    for (const TListItem& item : sections)
        m_cmbSectionID->addItem(QStringLiteral("%1 (%2)").arg(item.Text).arg(item.Object), item.Object);
    TListItems types;
    FillAddInfoTypeList(types, nullptr);
    m_cmbSystemType->clear();
    for (const TListItem& item : types)
        m_cmbSystemType->addItem(item.Text, item.Object);
    m_filling = false;
    LoadFromFilter();
    // The caption shows the macro in quotes, while the text inserted into the query is the bare
    // macro.
    m_macros = {{TranslateText(QStringLiteral("Current user identifier %s"))
                     .replace(QStringLiteral("%s"), u'\'' + TSectionFilter::UserIdMacro() + u'\''),
                 TSectionFilter::UserIdMacro()}};
    buildLookupMenu();
}

// Returns -1 when no section is chosen, which Validate refuses and GenerateFilterString treats as
// having no table.
int TfrmSectionFilterEdit::GetSectionId() const
{
    return m_cmbSectionID->currentIndex() < 0 ? -1 : m_cmbSectionID->currentData().toInt();
}

// A section that is not in the list falls back to the first item, and SaveToFilter would then
// store that one. Nothing is selected only when the list is empty.
void TfrmSectionFilterEdit::SetSectionId(int Id)
{
    const int index = m_cmbSectionID->findData(Id);
    m_cmbSectionID->setCurrentIndex(index >= 0 ? index : (m_cmbSectionID->count() ? 0 : -1));
}

int TfrmSectionFilterEdit::GetSystemType() const
{
    return m_cmbSystemType->currentIndex() < 0 ? 0 : m_cmbSystemType->currentData().toInt();
}

// An unknown type selects the first item of the list, unlike an unknown dictionary, which leaves
// none chosen.
void TfrmSectionFilterEdit::SetSystemType(int Type)
{
    const int index = m_cmbSystemType->findData(Type);
    m_cmbSystemType->setCurrentIndex(index >= 0 ? index : 0);
}

int TfrmSectionFilterEdit::GetDictionaryId() const
{
    return m_cmdDictionaryID->currentIndex() < 0 ? -1 : m_cmdDictionaryID->currentData().toInt();
}

// findData gives -1 for an id that is not listed, which clears the choice; Validate then asks for
// a dictionary when the type is 9 or 10.
void TfrmSectionFilterEdit::SetDictionaryId(int Id)
{
    m_cmdDictionaryID->setCurrentIndex(m_cmdDictionaryID->findData(Id));
}

// Copies the definition into the editors and can be called again to show a reloaded one. It leaves
// the typed flags as they are; Prepare sets those.
void TfrmSectionFilterEdit::LoadFromFilter()
{
    m_filling = true;
    SetSectionId(m_filter.Section_id);
    // a longer text (a file's, or one an older version stored) is shown
    // whole: the save refuses it rather than storing the beginning a box holds
    SetWholeText(m_edCode, m_filter.Code, kCodeSize);
    SetWholeText(m_edDisplayName, m_filter.DisplayName, kDisplayNameSize);
    // The type has to be set before the dictionary list is filled, and the list filled before the
    // dictionary is chosen, as each step reads the one before.
    SetSystemType(m_filter.SystemType);
    FillDictionaryList();
    SetDictionaryId(m_filter.Dictionary_id);
    m_mmoCustomLookupSQL->setPlainText(m_filter.CustomLookupSQL);
    SetWholeText(m_edKeyFieldName, m_filter.KeyFieldName, kFieldNameSize);
    SetWholeText(m_edDisplayFieldName, m_filter.DisplayFieldName, kFieldNameSize);
    m_mmoFilterString->setPlainText(m_filter.FilterString);
    m_filling = false;
    // Runs after the fill because it lowers m_filling itself when it writes a proposal; inside the
    // fill it would let the handlers react too early.
    GenerateFilterString();
    UpdateControls();
}

// Copies every editor back without any check and leaves the id alone, so the definition still
// refers to the same stored filter. Types without a dictionary have an empty list and so store -1.
void TfrmSectionFilterEdit::SaveToFilter()
{
    m_filter.Section_id = GetSectionId();
    m_filter.Code = m_edCode->text();
    m_filter.DisplayName = m_edDisplayName->text();
    m_filter.SystemType = GetSystemType();
    m_filter.Dictionary_id = GetDictionaryId();
    m_filter.CustomLookupSQL = m_mmoCustomLookupSQL->toPlainText();
    m_filter.KeyFieldName = m_edKeyFieldName->text();
    m_filter.DisplayFieldName = m_edDisplayFieldName->text();
    m_filter.FilterString = m_mmoFilterString->toPlainText();
}

// Proposes a comparison on the id of the section's table: for a table named T the text is "T.id "
// followed by the sign and value marker. Text the user typed stays, but clearing the box lets the
// next change propose again.
void TfrmSectionFilterEdit::GenerateFilterString()
{
    if (m_filterTyped && !m_mmoFilterString->toPlainText().isEmpty())
        return;
    const int section = GetSectionId();
    const QString table = section < 0 ? QString() : FindSection(section).TableName;
    m_filling = true;
    m_mmoFilterString->setPlainText(QStringLiteral("%1.id %2").arg(table, TSectionFilter::SignValueMarker()));
    m_filling = false;
}

// Applies to type 11 only. With the field names "id" and "Name" the proposal reads "select id,
// Name from TableName", where TableName is literal text for the user to replace.
void TfrmSectionFilterEdit::GenerateLookupSQL()
{
    if (GetSystemType() != 11 || (m_lookupTyped && !m_mmoCustomLookupSQL->toPlainText().isEmpty()))
        return;
    m_filling = true;
    m_mmoCustomLookupSQL->setPlainText(
        QStringLiteral("select %1, %2 from TableName").arg(m_edKeyFieldName->text(), m_edDisplayFieldName->text()));
    m_filling = false;
}

// Enables what the type uses: 9 takes a built-in dictionary, 10 a user dictionary, 11 a custom
// query with its own field names. Other types leave all of these editors disabled.
void TfrmSectionFilterEdit::UpdateControls()
{
    const int type = GetSystemType();
    m_cmdDictionaryID->setEnabled(type == 9 || type == 10);
    m_btnDictionary->setEnabled(type == 10);
    m_edKeyFieldName->setEnabled(type == 9 || type == 11);
    m_edDisplayFieldName->setEnabled(type == 9 || type == 11);
    m_mmoCustomLookupSQL->setEnabled(type == 11);
    m_btnTestQuery->setEnabled(type == 11);
    // For types 9 and 10 the field names are fixed here, replacing whatever was loaded or typed.
    // They stay when the type changes to 11, where they serve as a starting point for the query.
    if (type == 10) {
        m_edKeyFieldName->setText(QStringLiteral("id"));
        m_edDisplayFieldName->setText(QStringLiteral("DictionaryValue"));
    } else if (type == 9) {
        m_edKeyFieldName->setText(QStringLiteral("id"));
        m_edDisplayFieldName->setText(QStringLiteral("Name"));
    }
}

// Rebuilds the list for the current type and selects the first entry; a caller that wants another
// one calls SetDictionaryId afterwards. For types other than 9 and 10 the list ends up empty, so
// GetDictionaryId returns -1.
void TfrmSectionFilterEdit::FillDictionaryList()
{
    // read before the box is emptied: a failed read leaves its items
    QList<std::pair<QString, int>> items;
    const int type = GetSystemType();
    if (type == 9) {
        for (const TSystemDictionaryDescription& d : SystemDictionaries) {
            // Dictionaries without a data set are not offered.
            if (d.DataSet)
                items.append({d.Caption, d.Number});
        }
    } else if (type == 10) {
        SqlQuery query(&GroupsConnection());
        query.setSql(QStringLiteral("select id, Name from cm_CustomDictionary order by Name"));
        query.open();
        for (query.first(); !query.eof(); query.next())
            items.append({query.field(1).asString(), int(query.field(0).asInteger())});
    }
    // Callers may already be filling, so their flag is put back instead of being cleared.
    const bool filling = m_filling;
    m_filling = true;
    m_cmdDictionaryID->clear();
    for (const auto& [caption, id] : std::as_const(items))
        m_cmdDictionaryID->addItem(caption, id);
    if (m_cmdDictionaryID->count() > 0)
        m_cmdDictionaryID->setCurrentIndex(0);
    m_filling = filling;
}

void TfrmSectionFilterEdit::SelectUserDictionary()
{
    if (GetSystemType() != 10)
        return;
    // A result of -1 means nothing was picked, and the list and current choice stay untouched.
    const int id = ShowDictionary(47, nullptr, QString(), QString(), true, false, true, 0);
    if (id == -1)
        return;
    // The list is read again first, because a dictionary just added in that window could not be
    // found by its id otherwise.
    FillDictionaryList();
    SetDictionaryId(id);
    // Called explicitly because choosing the entry that FillDictionaryList already selected
    // changes no index and so fires no signal.
    GenerateFilterString();
    UpdateControls();
}

bool TfrmSectionFilterEdit::TestQuery()
{
    try {
        // the query is an administrator's text: whatever it does is undone
        Transaction readOnly(GroupsConnection());
        const std::unique_ptr<SqlQuery> query = TSectionFilter::OpenQuery(m_mmoCustomLookupSQL->toPlainText());
        // The query must return both named columns, since one supplies the key and the other the
        // text shown. A missing one is thrown as an Error so that it is reported by the same
        // handler as a failing query.
        for (const QString& name : {m_edKeyFieldName->text(), m_edDisplayFieldName->text()}) {
            if (!query->findField(name))
                throw Error(TranslateText(QStringLiteral("Field %s not founded")).replace(QStringLiteral("%s"),
                                                                                        u'\'' + name + u'\''));
        }
        readOnly.rollback();
    } catch (const std::exception& e) {
        // The project's Error carries its text as a QString; other exceptions only offer what(),
        // which is read as UTF-8.
        const QString message = dynamic_cast<const Error*>(&e) ? static_cast<const Error&>(e).message()
                                                               : QString::fromUtf8(e.what());
        ShowMessageDlg(TranslateText(QStringLiteral("Test failed: %s")).replace(QStringLiteral("%s"), message),
                       mtError, MsgButtons::OK, 0, mbOK);
        return false;
    }
    ShowMessageDlg(TranslateText(QStringLiteral("Test passed")), mtInformation, MsgButtons::OK, 0, mbOK);
    return true;
}

// Message is the untranslated text, translated here. It returns nothing, so Validate writes
// "return refuse(...), false", where the comma operator shows the warning and then yields false.
void TfrmSectionFilterEdit::refuse(const QString& Message, QWidget* Control)
{
    ShowMessageDlg(TranslateText(Message), mtWarning, MsgButtons::OK, 0, mbOK);
    if (Control)
        Control->setFocus();
}

// Checks run from the top of the form down and stop at the first failure, so the user sees one
// warning at a time. Nothing is copied into the definition here.
bool TfrmSectionFilterEdit::Validate()
{
    const int type = GetSystemType();
    const bool lookup = type == 9 || type == 10 || type == 11;
    const QString code = m_edCode->text();
    if (GetSectionId() < 0)
        return refuse(QStringLiteral("You must select section"), m_cmbSectionID), false;
    if (code.isEmpty())
        return refuse(QStringLiteral("You must specify code"), m_edCode), false;
    // A code must be unique within its section. Finding the definition's own id is fine: while
    // editing id 7, a hit on 7 passes and a hit on 9 is refused.
    const qint64 existing = TSectionFilter::FindId(GetSectionId(), code);
    if (existing >= 0 && existing != m_filter.id)
        return refuse(QStringLiteral("Filter with specified code already exists"), m_edCode), false;
    if (m_edDisplayName->text().isEmpty())
        return refuse(QStringLiteral("You must specify display name"), m_edDisplayName), false;
    if ((type == 9 || type == 10) && GetDictionaryId() < 0)
        return refuse(QStringLiteral("You must specify dictionary"), m_cmdDictionaryID), false;
    // Types 9 and 10 get these names from UpdateControls, so in practice the user has to supply
    // them for type 11.
    if (lookup && m_edKeyFieldName->text().isEmpty())
        return refuse(QStringLiteral("You must specify key field name"), m_edKeyFieldName), false;
    if (lookup && m_edDisplayFieldName->text().isEmpty())
        return refuse(QStringLiteral("You must specify display field name"), m_edDisplayFieldName), false;
    const QString filter = m_mmoFilterString->toPlainText();
    if (filter.isEmpty())
        return refuse(QStringLiteral("You must specify filter string"), m_mmoFilterString), false;
    if (!filter.toUpper().contains(TSectionFilter::SignValueMarker())) {
        // refuse() translates a fixed text and cannot fill in %s, so this warning is put together
        // here, with the marker inserted after translation.
        ShowMessageDlg(TranslateText(QStringLiteral("Filter string must contain %s string"))
                           .replace(QStringLiteral("%s"), u'\'' + TSectionFilter::SignValueMarker() + u'\''),
                       mtWarning, MsgButtons::OK, 0, mbOK);
        m_mmoFilterString->setFocus();
        return false;
    }
    if (type == 11 && m_mmoCustomLookupSQL->toPlainText().isEmpty())
        return refuse(QStringLiteral("You must specify custom lookup query"), m_mmoCustomLookupSQL), false;
    return true;
}

// The base runs first, then a definition without a stored id gets its code, replacing the one
// LoadFromFilter put in the box.
void TfrmSectionFilterEdit::FormShow()
{
    TfrmEditTemplate::FormShow();
    // The number lies between 0 and 99999999 and is not padded, so 4711 gives "#4711#". It is not
    // checked for duplicates here; Validate does that on OK.
    if (m_filter.id < 1 && m_proposeCode)
        m_edCode->setText(QStringLiteral("#%1#").arg(QRandomGenerator::global()->bounded(100000000)));
}

void TfrmSectionFilterEdit::btnOKClick()
{
    // The base handler decides the modal result first. Anything but mrOk ends here without
    // touching the definition.
    TfrmEditTemplate::btnOKClick();
    if (ModalResult() != ModalResult::mrOk)
        return;
    if (!Validate()) {
        // Takes back the OK the base handler has set. SaveToFilter is reached only after a
        // successful check, so a refused OK leaves the caller's definition unchanged.
        SetModalResult(ModalResult::mrNone);
        return;
    }
    SaveToFilter();
}

bool EditSectionFilter(const QString& Caption, TSectionFilter& Filter, QWidget* Parent, bool ProposeCode)
{
    TfrmSectionFilterEdit dialog(Filter, Parent);
    // Has to be set before ShowModal, because FormShow reads it when deciding on a random code.
    dialog.SetProposeCode(ProposeCode);
    dialog.Prepare();
    dialog.setWindowTitle(Caption);
    return dialog.ShowModal() == ModalResult::mrOk;
}

bool EditSectionFilterPosting(const QString& Caption, TSectionFilter& Filter, DataSet& Data, QWidget* Parent,
                              bool ProposeCode)
{
    TfrmSectionFilterEdit dialog(Filter, Parent);
    dialog.SetProposeCode(ProposeCode);
    dialog.Prepare();
    dialog.setWindowTitle(Caption);
    // OK has copied the editors into Filter before the row is written
    return ShowModalPosting(dialog, Data, [&] { Filter.SaveToDataSet(Data); },
                            [&] {
                                Filter.LoadFromDataSet(Data);
                                dialog.LoadFromFilter();
                            });
}

} // namespace vcrm

#include "moc_TfrmSectionFilterEdit.cpp"
