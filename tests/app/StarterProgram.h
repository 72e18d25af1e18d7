#pragma once

// The program's start-up on a temporary database with an administrator, and
// the same on a new database in each language (what create-db writes).
#include "app/ModalDriver.h"
#include "app/StartupRun.h"
#include "app/ProgramModules.h"
#include "core/PasswordKeyring.h"
#include "core/SectionOpeners.h"
#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "core/TfrmProgress.h"
#include "framework/templates/TSectionAction.h"
#include "framework/templates/TfmInnerTemplate.h"
#include "framework/templates/TfmSectionActionsTemplate.h"
#include "platform/i18n/Dictionary.h"
#include "platform/store/Registry.h"
#include "platform/util/PasswordHash.h"
#include "shell/ProgramBody.h"
#include "shell/StarterData.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmMain.h"
#include "support/FakeKeyring.h"
#include "support/ProgramStart.h"
#include "support/TempDatabase.h"
#include "support/TempDir.h"
#include "support/BuildPaths.h"

#include <QFile>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <gtest/gtest.h>

namespace vcrm::test {

// The names of the main window's buttons that open a section, each once.
inline QStringList sectionOpenerButtons()
{
    QStringList buttons;
    for (QAction* button : frmMain->findChildren<QAction*>())
        if (FindSectionOpener(button->objectName()) && !buttons.contains(button->objectName()))
            buttons << button->objectName();
    return buttons;
}

// The program's start-up on a temporary database with an administrator.
class StarterProgram : public ::testing::Test
{
protected:
    void prepare(int language)
    {
        ProgramStartSettings settings;
        settings.language = language == Dictionary::Russian ? "russian" : "english";
        settings.password = QStringLiteral("secret");
        m_adminId = PrepareProgramStart(m_appDir, m_db, m_keyring, settings);
        ASSERT_GT(m_adminId, 0);
    }
    void TearDown() override
    {
        EndProgramStart();
        Dictionary::instance().setLanguage(Dictionary::English);
    }

    bool runStartup() { return RunProgramStartup(60000); }
    static void logIn(TfrmLogin& login) { typePassword(QStringLiteral("secret"))(login); }
    qint64 count(const QString& sql)
    {
        QSqlQuery q(m_db.connection().database());
        EXPECT_TRUE(q.exec(sql) && q.next()) << sql.toStdString() << q.lastError().text().toStdString();
        return q.value(0).toLongLong();
    }
    void exec(const QString& sql)
    {
        QSqlQuery q(m_db.connection().database());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    // Every row of the tables the upgrade writes, as text: what a second
    // login must leave exactly as it was.
    QString snapshot()
    {
        QString all;
        for (const char* sql : {"select id, Section_id, Code, Name, PositionIndex, BeginGroup from cm_SectionAction",
                                "select id, Code, ScriptBody from cm_EditFormScript",
                                "select id, Section_id, Code, DisplayName, FilterString from cm_SectionFilter",
                                "select id, Code, Name from cm_Report", "select DataVersion from cm_DataVersion"}) {
            QSqlQuery q(m_db.connection().database());
            if (!q.exec(QString::fromLatin1(sql) + QStringLiteral(" order by 1"))) {
                all += QStringLiteral("(no table)\n"); // an older database has no data version
                continue;
            }
            while (q.next()) {
                for (int i = 0; i < q.record().count(); ++i)
                    all += q.value(i).toString() + u'|';
                all += u'\n';
            }
        }
        return all;
    }
    TSectionAction* action(TfmInnerTemplate& section, const QString& code)
    {
        TfmSectionActionsTemplate* panel = section.ActionsFrame();
        for (int i = 0; panel && i < panel->GetActionCount(); ++i)
            if (panel->GetAction(i)->Code() == code)
                return panel->GetAction(i);
        return nullptr;
    }
    // A click on the action's link, as the user makes it.
    void click(TfmInnerTemplate& section, const QString& code)
    {
        TSectionAction* a = action(section, code);
        ASSERT_NE(a, nullptr) << code.toStdString();
        QTest::mouseClick(a->Label(), Qt::LeftButton);
    }

    TempAppDir m_appDir;
    TempDatabase m_db;
    FakeKeyring m_keyring;
    qint64 m_adminId = 0;
};

// ---- a new database in each language

class NewDatabase : public StarterProgram, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        // what create-db writes after the schema and the administrator, with
        // the dictionary it loads for the sections' starter scripts
        CurrentUserName = QStringLiteral("Administrator");
        Dictionary::instance().load(BuiltDictionary());
        StarterData::fill(m_db.connection(), GetParam());
        prepare(GetParam());
    }
    bool russian() const { return GetParam() == Dictionary::Russian; }
    QString text(const char* en, const char* ru) const { return QString::fromUtf8(russian() ? ru : en); }
};

} // namespace vcrm::test
