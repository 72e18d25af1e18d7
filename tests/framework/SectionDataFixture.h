#pragma once

#include "core/MessageBoxRecorder.h"
#include "core/RightsFixture.h"

#include "core/TdmModify.h"
#include "framework/TfrmSectionEditItemTemplate.h"
#include "EditDialogFixture.h"
#include "controls/TWebStyleButton.h"
#include "framework/ISectionParts.h"
#include "framework/TSectionScriptCaller.h"
#include "framework/TfmSectionData.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/data/Params.h"
#include "platform/data/SqlQuery.h"
#include "platform/grid/DataGrid.h"
#include "platform/script/ScriptEngine.h"
#include "platform/store/Registry.h"

#include <QVBoxLayout>

#include <functional>

namespace vcrm::test {

// A group tree standing beside the list: its current group and what the list
// asked of it.
class FakeGroupTree : public ISectionGroupTree
{
public:
    qint64 GetGroupId() const override { return groupId; }
    QString GetGroupName() const override { return groupName; }
    bool GetIsRoot() const override { return isRoot; }
    bool GetIsFiltered() const override { return isFiltered; }
    void Refresh() override
    {
        ++refreshes;
        if (onRefresh)
            onRefresh();
    }
    void LocateId(qint64 GroupId) override { located = GroupId; }
    void LocateRoot() override { located = 0; }

    qint64 groupId = 0;
    QString groupName;
    bool isRoot = true;
    bool isFiltered = false;
    int refreshes = 0;
    qint64 located = -1;
    // what the section frame does when the tree reports a refresh
    std::function<void()> onRefresh;
};

class FakeFilterPanel : public ISectionFilterPanel
{
public:
    TSectionFilterCondition GetFilterCondition() const override { return condition; }
    void ClearConditions() override
    {
        condition = {};
        ++cleared;
    }
    TSectionFilterCondition condition;
    int cleared = 0;
};

// What the section's edit dialog was given, seen from inside its modal loop.
struct EditDialogLog
{
    int mode = -1;
    bool readOnly = false;
    int rowsRead = -1;       // rows the record statement returned
    QString nameAtOpen;      // the Name the dialog started with
    TAddInfoValues addInfo;
    qint64 recordIdGiven = 0;
    int sectionId = 0;
};

// The library section (code 10: rights, additional information, groups in a
// link table) with four items:
//   Alpha: user 15 reads and writes; in group Manuals; Pages 120, Author "Ann"
//   Beta: user 15's group 7 reads only; in group Manuals
//   Gamma: only user 16
//   Delta: user 15 reads and writes
class SectionDataFixture : public RightsFixture
{
protected:
    void SetUp() override
    {
        RightsFixture::SetUp();
        for (const char* sql : {
                 "insert into cm_LibraryItem (Name, Code) values ('Alpha', 'A'), ('Beta', 'B'), ('Gamma', 'G'), "
                 "('Delta', 'D')",
                 "insert into cm_LibraryGroup (Name, IsRoot, IsPrivate, IsFiltered) values ('All', 1, 0, 0), "
                 "('Manuals', 0, 0, 0), ('Drafts', 0, 0, 0)",
                 "insert into cm_AddInfoType (Name, Code, DataType, FieldDataType, IsDefault) values "
                 "('Pages', 'Pages', 10, 2, 1), ('Author', 'Author', 10, 1, 1)",
             })
            exec(sql);
        alpha = idOf("cm_LibraryItem", "Alpha");
        beta = idOf("cm_LibraryItem", "Beta");
        gamma = idOf("cm_LibraryItem", "Gamma");
        delta = idOf("cm_LibraryItem", "Delta");
        manuals = idOf("cm_LibraryGroup", "Manuals");
        drafts = idOf("cm_LibraryGroup", "Drafts");
        const qint64 pages = idOf("cm_AddInfoType", "Pages");
        const qint64 author = idOf("cm_AddInfoType", "Author");
        const auto n = [](qint64 v) { return QString::number(v); };
        exec(QStringLiteral("insert into cm_admLibraryRight (Subj_id, Contact_id, Group_id, CanRead, CanWrite) values "
                            "(%1, 15, null, 1, 1), (%2, null, 7, 1, 0), (%3, 16, null, 1, 1), (%4, 15, null, 1, 1)")
                 .arg(n(alpha), n(beta), n(gamma), n(delta)));
        exec(QStringLiteral("insert into cm_LibraryItemInGroup (Group_id, Item_id) values (%1, %2), (%1, %3)")
                 .arg(n(manuals), n(alpha), n(beta)));
        exec(QStringLiteral("insert into cm_LibraryInfo (Subj_id, InfoType_id, IntValue, StringValue) values "
                            "(%1, %2, 120, null), (%1, %3, null, 'Ann')")
                 .arg(n(alpha), n(pages), n(author)));
        exec(QStringLiteral("insert into cm_admAddInfoTypeRight (Subj_id, Contact_id, CanRead, CanWrite) values "
                            "(%1, 15, 1, 0), (%2, 15, 1, 0)")
                 .arg(n(pages), n(author)));
        session.UserCanDeleteRecords = true;
        // grid layouts stay inside the test
        Registry::setDefaultFileName(m_appDir.filePath(QStringLiteral("registry.ini")));
        m_script.GetScripter().setMessageHandler([this](const QString& text) { events << text; });
    }

    void TearDown() override
    {
        m_frame.reset();
        m_window.reset();
        Registry::setDefaultFileName(QString());
        RightsFixture::TearDown();
    }

    qint64 idOf(const char* table, const char* name)
    {
        return scalar(QStringLiteral("select id from %1 where Name = '%2'")
                          .arg(QString::fromLatin1(table), QString::fromLatin1(name)))
            .toLongLong();
    }

    // A frame for the library section with the parts the test chose.
    TfmSectionData& makeFrame(bool withFilter = true, bool withGroups = false)
    {
        m_window = std::make_unique<QWidget>();
        new QVBoxLayout(m_window.get());
        m_frame = std::make_unique<TfmSectionData>(m_window.get(), QStringLiteral("Library\\15\\Grid"), 10);
        m_frame->ScriptCaller = &m_script;
        if (withFilter)
            m_frame->FilterFrame = &filter;
        if (withGroups)
            m_frame->GroupsFrame = &groups;
        m_frame->Initialize();
        return *m_frame;
    }

    TfmSectionData& openFrame(bool withFilter = true, bool withGroups = false)
    {
        makeFrame(withFilter, withGroups).Activate();
        return *m_frame;
    }

    // The section script: every routine shows its own name, so `events`
    // lists what fired, in order.
    void scriptEveryEvent()
    {
        QString text;
        for (const char* name :
             {"OnBeforeOpen", "OnAfterOpen", "OnBeforeClose", "OnAfterClose", "OnBeforeInsert", "OnAfterInsert",
              "OnBeforeCopy", "OnAfterCopy", "OnBeforeUpdate", "OnAfterUpdate", "OnBeforeDelete", "OnAfterDelete"})
            text += QStringLiteral("procedure %1; begin ShowMessage('%1'); end;\n").arg(QString::fromLatin1(name));
        m_script.SetScriptText(text);
    }

    // The names of the list's rows, sorted: the statement has no order, and
    // the server returns an updated row in another place than SQLite does.
    QStringList listedNames()
    {
        QStringList names;
        DataSet& data = m_frame->GetDataSet();
        for (int r = 0; r < data.recordCount(); ++r)
            names << data.storedValue(r, data.fieldByName(QStringLiteral("Name")).index()).toString();
        names.sort();
        return names;
    }

    // The section's real edit dialog; inside its modal loop the "user" changes
    // its row and presses OK (true) or Cancel (false).
    void useEditForm(std::function<bool(DataSet&)> user)
    {
        m_frame->EditFormClass = [this, user](QWidget* owner) {
            ++formsMade;
            auto form = std::make_unique<TfrmSectionEditItemTemplate>(owner);
            TfrmSectionEditItemTemplate* dialog = form.get();
            actOnModal(
                *dialog,
                [this, dialog, user] {
                    formLog.mode = dialog->Mode();
                    formLog.readOnly = dialog->ReadOnly();
                    formLog.rowsRead = dialog->GetQuery().recordCount();
                    formLog.nameAtOpen = dialog->GetDataSet().fieldByName(QStringLiteral("Name")).value().toString();
                    formLog.addInfo = dialog->AddInfoValues();
                    formLog.recordIdGiven = dialog->RecordId();
                    formLog.sectionId = dialog->SectionId();
                    if (user(dialog->GetDataSet()) && dialog->btnOK()->isEnabled())
                        dialog->btnOK()->click();
                    else
                        dialog->btnCancel()->click();
                },
                [dialog] { dialog->reject(); });
            return form;
        };
    }

    qint64 alpha = 0, beta = 0, gamma = 0, delta = 0, manuals = 0, drafts = 0;
    FakeGroupTree groups;
    FakeFilterPanel filter;
    TSectionScriptCaller m_script{QStringLiteral("fmLibrary")};
    QStringList events;
    EditDialogLog formLog;
    int formsMade = 0;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<TfmSectionData> m_frame;
};

} // namespace vcrm::test
