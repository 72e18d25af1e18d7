/*
 * Checks the group tree, the message list and the rules for changing mail groups, as seen by users
 * 15 and 16 and the administrator 5. The tests write groups, messages and rights with plain SQL,
 * act through the module's datasets and then read the tables back, so both a refusal in the
 * dataset and the state left in the database are covered. login() switches the user in the middle
 * of a test, and what was set up for one user is then read as another.
 */
#include "mail/MailFixture.h"

#include "platform/util/Error.h"

namespace vcrm {
namespace {

using test::MessageBoxRecorder;

class MailGroups : public test::MailFixture
{
protected:
    // "Name:UnRead" of every row of the group tree, in tree order.
    QStringList tree()
    {
        // Reopening runs the query again, so rows written by SQL and a changed login show up in
        // the result.
        email().cdMailGroup.close();
        email().cdMailGroup.open();
        QStringList rows;
        for (DataSet& d = email().cdMailGroup; !d.eof(); d.next())
            rows << d.fieldByName(QStringLiteral("Name")).asString() + u':'
                        + d.fieldByName(QStringLiteral("UnRead")).asString();
        return rows;
    }
    bool locateGroup(qint64 id)
    {
        // A dataset that is already open is not read again, so a test has to add its groups before
        // the first call.
        if (!email().cdMailGroup.isActive())
            email().cdMailGroup.open();
        return email().cdMailGroup.locate(QStringLiteral("id"), id);
    }
};

// Who sees which group and which messages a count takes: own private groups,
// another user's private groups, public groups; read rights through the
// contact or one of his contact groups, and only messages the user owns.
TEST_F(MailGroups, TreeAndUnreadCountsFollowVisibilityAndRights)
{
    const qint64 shared = addGroup(QStringLiteral("Shared"), MailGroupUser, 0, 16);
    const qint64 mine = addGroup(QStringLiteral("mine"), MailGroupUser, 1, 15);
    const qint64 theirs = addGroup(QStringLiteral("Theirs"), MailGroupUser, 1, 16);
    // Public and owned by the user, yet absent from the expected tree because its SysCode is null.
    addGroup(QStringLiteral("Unlisted"), QVariant(), 0, 15);
    const qint64 inbox = systemGroup(MailGroupInbox);

    grant(addMessage(shared, 15, 0), 15, QVariant());            // own, readable: counts
    grant(addMessage(shared, 15, 3), QVariant(), 7);             // through contact group 7: counts
    grant(addMessage(shared, 15, 5), 15, QVariant());            // unread forward: counts
    addMessage(shared, 15, 0);                                   // no right: not counted
    grant(addMessage(shared, 15, 0), 15, QVariant(), 0);         // CanRead 0: not counted
    grant(addMessage(shared, 15, 0), QVariant(), 8);             // a group he is not in: not counted
    grant(addMessage(shared, 16, 0), 15, QVariant());            // another owner's: not counted
    grant(addMessage(shared, 15, 1), 15, QVariant());            // read: not counted
    grant(addMessage(shared, 15, 4), 15, QVariant());            // read reply: not counted
    grant(addMessage(theirs, 15, 0), 15, QVariant());            // in a group he cannot see
    grant(addMessage(inbox, 15, 0), 15, QVariant());
    // Mark 6 is not counted: "mine" is expected with 0 although the message is owned and readable.
    grant(addMessage(mine, 15, 6), 15, QVariant());
    grant(addMessage(shared, 16, 0), 16, QVariant());            // Other's own

    // Shared comes to 3 from marks 0, 3 and 5. The users' groups follow the system groups by name
    // regardless of case: "mine" stands before "Shared", which a comparison of character codes
    // would reverse.
    EXPECT_EQ(tree(), (QStringList{"E-mail:0", "Inbox:1", "Outbox:0", "Sent:0", "Drafts:0", "Deleted:0", "mine:0",
                                   "Shared:3"}));
    login(16, false);
    // Of the two messages user 16 owns in Shared, one was granted to 15 alone, so 1 is left.
    // "mine" is gone and "Theirs" appears.
    EXPECT_EQ(tree(), (QStringList{"E-mail:0", "Inbox:0", "Outbox:0", "Sent:0", "Drafts:0", "Deleted:0", "Shared:1",
                                   "Theirs:0"}));
    // an administrator sees no more than his own rights give him
    login(5, true);
    // The six system groups and the public Shared; both private groups stay hidden.
    EXPECT_EQ(tree().size(), 7);
}

TEST_F(MailGroups, MessageListShowsOwnReadableMessagesAlsoWhenTheAccountIsGone)
{
    const qint64 inbox = systemGroup(MailGroupInbox);
    const qint64 account = addAccount(15, QStringLiteral("user@example.org"), 1);
    const qint64 kept = addMessage(inbox, 15, 0, MessageReceived, account);
    grant(kept, 15, QVariant());
    const qint64 viaGroup = addMessage(inbox, 15, 1);
    grant(viaGroup, QVariant(), 7);
    // Two rows should remain: this message belongs to 16 and the next one has no right, so neither
    // may be listed.
    grant(addMessage(inbox, 16, 0), 15, QVariant());
    addMessage(inbox, 15, 0);
    exec(QStringLiteral("update cm_MailMessage set sendername = 'Ann', senderaddress = 'ann@example.org' where id = %1").arg(kept));

    email().OpenMailList(inbox);
    ASSERT_EQ(email().cdMailList.recordCount(), 2);
    ASSERT_TRUE(email().cdMailList.locate(QStringLiteral("id"), kept));
    EXPECT_EQ(email().cdMailList.fieldByName(QStringLiteral("FullStyle")).asString(), QStringLiteral("Ann  ann@example.org"));
    EXPECT_EQ(email().cdMailList.fieldByName(QStringLiteral("Account")).asString(), QStringLiteral("user@example.org"));

    // The message must outlive its account: the row stays in the list with an empty account, where
    // a plain inner join on the account would drop it.
    exec(QStringLiteral("delete from cm_MailAccount where id = %1").arg(account));
    email().OpenMailList(inbox);
    ASSERT_EQ(email().cdMailList.recordCount(), 2);
    ASSERT_TRUE(email().cdMailList.locate(QStringLiteral("id"), kept));
    EXPECT_TRUE(email().cdMailList.fieldByName(QStringLiteral("Account")).isNull());
    EXPECT_TRUE(email().cdMailList.fieldByName(QStringLiteral("account_id")).isNull());

    // a read mark made in the list reaches the database
    email().cdMailList.edit();
    email().cdMailList.fieldByName(QStringLiteral("mark")).setValue(1);
    email().cdMailList.post();
    EXPECT_EQ(scalar(QStringLiteral("select mark from cm_MailMessage where id = %1").arg(kept)).toInt(), 1);
}

TEST_F(MailGroups, SystemGroupsRefuseDeletion)
{
    // As administrator, so that the refusal comes from the system group rule and not from
    // ownership, which does not bind an administrator.
    login(5, true);
    MessageBoxRecorder boxes;
    for (int code : {MailGroupRoot, MailGroupInbox, MailGroupOutbox, MailGroupSent, MailGroupDrafts, MailGroupDeleted}) {
        SCOPED_TRACE(code);
        ASSERT_TRUE(locateGroup(systemGroup(code)));
        EXPECT_THROW(email().cdMailGroup.deleteRecord(), Abort);
        EXPECT_EQ(count(QStringLiteral("cm_MailGroup"), QStringLiteral("SysCode = %1").arg(code)), 1);
    }
    // One message box for each of the six codes; the dataset still holds its six rows because the
    // refused deletions took none out.
    ASSERT_EQ(boxes.texts().size(), 6);
    EXPECT_EQ(boxes.texts().front(), TranslateText(QStringLiteral("msgMailCantDeleteSystemGroup")));
    EXPECT_EQ(email().cdMailGroup.recordCount(), 6);
}

TEST_F(MailGroups, DeletingAGroupMovesItsMessagesAndSubgroupsToDeleted)
{
    const qint64 group = addGroup(QStringLiteral("Projects"), MailGroupUser, 1, 15);
    const qint64 sub = addGroup(QStringLiteral("Old"), MailGroupUser, 1, 15, group);
    const qint64 message = addMessage(group, 15, 0);
    const qint64 subMessage = addMessage(sub, 15, 0);
    ASSERT_TRUE(locateGroup(group));
    email().cdMailGroup.deleteRecord();

    const qint64 deleted = systemGroup(MailGroupDeleted);
    EXPECT_EQ(count(QStringLiteral("cm_MailGroup"), QStringLiteral("id = %1").arg(group)), 0);
    EXPECT_EQ(scalar(QStringLiteral("select group_id from cm_MailMessage where id = %1").arg(message)).toLongLong(), deleted);
    EXPECT_EQ(scalar(QStringLiteral("select Parent_id from cm_MailGroup where id = %1").arg(sub)).toLongLong(), deleted);
    // Direct children alone move: the subgroup takes its own message along, so that message keeps
    // its group.
    EXPECT_EQ(scalar(QStringLiteral("select group_id from cm_MailMessage where id = %1").arg(subMessage)).toLongLong(), sub);
}

TEST_F(MailGroups, OnlyTheOwnerOrAnAdministratorChangesAGroup)
{
    const qint64 shared = addGroup(QStringLiteral("Shared"), MailGroupUser, 0, 16);
    // Makes the group non-empty, so the administrator's deletion below also has to deal with a
    // message owned by 16.
    addMessage(shared, 16, 0);
    MessageBoxRecorder boxes;
    ASSERT_TRUE(locateGroup(shared));
    email().cdMailGroup.edit();
    email().cdMailGroup.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Taken"));
    EXPECT_THROW(email().cdMailGroup.post(), Abort);
    // Drops the refused change, so the deletion below starts from an unedited record.
    email().cdMailGroup.cancel();
    EXPECT_THROW(email().cdMailGroup.deleteRecord(), Abort);
    EXPECT_EQ(boxes.texts(), QStringList(2, TranslateText(QStringLiteral("msgMailOnlyOwnerChangesGroup"))));
    EXPECT_EQ(scalar(QStringLiteral("select Name from cm_MailGroup where id = %1").arg(shared)).toString(),
              QStringLiteral("Shared"));

    // the owner renames it; it stays his and stays public
    login(16, false);
    ASSERT_TRUE(locateGroup(shared));
    email().cdMailGroup.edit();
    email().cdMailGroup.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Renamed"));
    // Tries to give the group away in the same post: the name is saved, while Owner_id is expected
    // to stay 16.
    email().cdMailGroup.fieldByName(QStringLiteral("Owner_id")).setValue(15);
    email().cdMailGroup.post();
    EXPECT_EQ(column(QStringLiteral("select Name || ':' || IsPrivate || ':' || Owner_id from cm_MailGroup where id = %1")
                         .arg(shared)),
              QStringList{QStringLiteral("Renamed:0:16")});
    // so does an administrator
    login(5, true);
    ASSERT_TRUE(locateGroup(shared));
    email().cdMailGroup.deleteRecord();
    EXPECT_EQ(count(QStringLiteral("cm_MailGroup"), QStringLiteral("id = %1").arg(shared)), 0);
}

TEST_F(MailGroups, NewGroupIsPrivateToItsCreator)
{
    email().cdMailGroup.open();
    email().cdMailGroup.append();
    email().cdMailGroup.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Customers"));
    email().cdMailGroup.fieldByName(QStringLiteral("SysCode")).setValue(MailGroupUser);
    // The values set here are overruled: the stored row is expected with a null parent (shown as
    // -1), private, and owned by 15, though no owner was set.
    email().cdMailGroup.fieldByName(QStringLiteral("Parent_id")).setValue(0);
    email().cdMailGroup.fieldByName(QStringLiteral("IsPrivate")).setValue(0);
    email().cdMailGroup.post();
    // The generated id is expected in the dataset right after post(), without reopening.
    const qint64 id = email().cdMailGroup.fieldByName(QStringLiteral("id")).asInteger();
    EXPECT_EQ(column(QStringLiteral("select coalesce(Parent_id, -1) || ':' || IsPrivate || ':' || Owner_id "
                                    "from cm_MailGroup where id = %1")
                         .arg(id)),
              QStringList{QStringLiteral("-1:1:15")});
    login(16, false);
    EXPECT_FALSE(tree().join(u',').contains(QStringLiteral("Customers")));
}

} // namespace
} // namespace vcrm
