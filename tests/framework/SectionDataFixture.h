#pragma once

#include "core/MessageBoxRecorder.h"
#include "core/RightsFixture.h"

#include "core/TdmModify.h"
#include "framework/ISectionEditForm.h"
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

// An edit dialog that reads its record through the statement it is given and
// writes through the record writer, as the section's real dialogs do; the
// test decides what the "user" types and whether he presses OK.
class FakeEditForm : public ISectionEditForm
{
public:
    struct Log
    {
        int mode = -1;
        bool readOnly = false;
        int rowsRead = -1;
        QString sql;
        QStringList defaultNames;
        QVariantList defaultValues;
        TAddInfoValues addInfo;
        qint64 recordIdGiven = 0;
        int sectionId = 0;
    };

    FakeEditForm(Log& log, std::function<bool(DataSet&)> user)
        : m_log(log)
        , m_user(std::move(user))
    {
        m_query.setConnection(&dmConnection->ADOConnection());
        m_data.setProvider(&m_query);
        m_data.setBeforePost([this](DataSet& d) {
            if (!m_loading)
                dmModify->SaveRecord(QStringLiteral("cm_LibraryItem"), d);
        });
    }

    void SetSection(int SectionId, TSQLEngine*) override { m_log.sectionId = SectionId; }
    void SetDefaultValues(const QStringList& Names, const QVariantList& Values) override
    {
        m_log.defaultNames = Names;
        m_log.defaultValues = Values;
    }
    void SetAddInfoValues(const TAddInfoValues& Values) override { m_log.addInfo = Values; }
    void SetSQL(const QString& Text) override
    {
        m_log.sql = Text;
        m_query.setSql(Text);
    }
    SqlQuery& GetQuery() override { return m_query; }
    void SetRecordId(qint64 Id) override
    {
        m_id = Id;
        m_log.recordIdGiven = Id;
    }
    qint64 GetRecordId() const override { return m_id; }
    void Open(int Mode) override
    {
        m_log.mode = Mode;
        m_loading = true;
        m_data.open();
        m_log.rowsRead = m_data.recordCount();
        for (const char* name : {"Name", "RecordCreator_id", "CreateDate"})
            m_data.fieldByName(QString::fromLatin1(name)).setTag(kWrittenFieldTag);
        for (int i = 0; i < m_data.fieldCount(); ++i)
            m_data.field(i).setReadOnly(false);
        if (Mode == 1) {
            m_data.edit();
        } else {
            m_data.append();
            for (qsizetype i = 0; i < m_log.defaultNames.size(); ++i)
                m_data.fieldByName(m_log.defaultNames.at(i)).setValue(m_log.defaultValues.at(i));
        }
        m_loading = false;
    }
    void SetReadOnly(bool Value) override { m_log.readOnly = Value; }
    bool ShowModal() override
    {
        if (!m_user(m_data))
            return false;
        m_data.post();
        m_id = m_data.fieldByName(QStringLiteral("id")).asInteger();
        return true;
    }

private:
    Log& m_log;
    std::function<bool(DataSet&)> m_user;
    SqlQuery m_query;
    ClientDataSet m_data;
    qint64 m_id = -1;
    bool m_loading = false;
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

    // The "id" and "Name" values of the list's rows, in list order.
    QStringList listedNames()
    {
        QStringList names;
        DataSet& data = m_frame->GetDataSet();
        for (int r = 0; r < data.recordCount(); ++r)
            names << data.storedValue(r, data.fieldByName(QStringLiteral("Name")).index()).toString();
        return names;
    }

    void useEditForm(std::function<bool(DataSet&)> user)
    {
        m_frame->EditFormClass = [this, user](QWidget*) {
            ++formsMade;
            return std::make_unique<FakeEditForm>(formLog, user);
        };
    }

    qint64 alpha = 0, beta = 0, gamma = 0, delta = 0, manuals = 0, drafts = 0;
    FakeGroupTree groups;
    FakeFilterPanel filter;
    TSectionScriptCaller m_script{QStringLiteral("fmLibrary")};
    QStringList events;
    FakeEditForm::Log formLog;
    int formsMade = 0;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<TfmSectionData> m_frame;
};

} // namespace vcrm::test
