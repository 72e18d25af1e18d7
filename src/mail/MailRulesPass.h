#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

namespace vcrm {

class Connection;
class Transaction;
struct ReceivedMail;

// The user's mail rules over each received message: file it into a group,
// answer it with a template, forward it, drop it, stop the rules after it.
// The rules and their conditions are read once, when the pass is made, so a
// run works on one consistent copy. Automatic answers and forwards go to the
// Outbox for the next sending run; they are never made for a message that is
// itself automatic or a list's, nor for one from the user's own accounts, and
// a sender gets at most one answer per rule and day.
class MailRulesPass
{
public:
    enum ConditionType { RecipientTo = 1, RecipientCopy = 2, Sender = 3, Subject = 4, Body = 5, ForwardTo = 8 };
    struct Condition
    {
        int type = 0;
        QString pattern; // patterns joined by the pattern separator
    };
    struct Rule
    {
        qint64 id = 0;
        bool entire = false;  // applies to every message
        bool enabled = true;
        bool action = false;  // false: the message is dropped
        bool final = false;   // no rule after it runs
        qint64 folderId = 0;
        qint64 templateId = 0;
        qint64 accountId = 0; // the rule holds only for this receiving account
        QList<Condition> conditions;
    };
    struct Account
    {
        qint64 id = 0;
        QString address;
        QString senderName;
    };
    struct Result
    {
        bool stored = false;
        bool dropped = false;
        int answers = 0;
        int forwards = 0;
    };

    // Reads the rules of the logged-in user in their order. Throws Error.
    static QList<Rule> LoadRules(Connection& connection, qint64 userId);

    // `ownAddresses`: the user's account addresses (never answered).
    MailRulesPass(QList<Rule> rules, qint64 inboxId, qint64 outboxId, QStringList ownAddresses);

    // Runs the rules over one message received through `account` and stores
    // what they leave of it, in one transaction: the message (in the Inbox
    // unless a rule filed or dropped it), its register entry (also when it was
    // dropped), the automatic messages. Throws Error; nothing is stored then.
    // A message another run entered in the register first (another instance
    // receiving the same mailbox) throws MessageAlreadyReceived: it is not
    // stored twice, and nothing the rules would make of it is made twice.
    Result Apply(const Account& account, ReceivedMail& message);
    // The same with the rules that hold for the message worked out
    // beforehand by Matching() for this account.
    Result Apply(const Account& account, ReceivedMail& message, const QList<bool>& matching);
    // The same, except that the commit's outcome goes to `settled` (null:
    // stored as the result says) instead of being thrown, and on a server it
    // may come later, while the next message is stored
    // (Transaction::commitThen says when, and what `settled` must not do).
    // Throws Error for what fails before the commit; `settled` is not told
    // then. `wanted` is asked once everything is written, before the commit
    // (the run may have been cancelled while the message was stored): when
    // it says no, nothing is stored and Abort is thrown.
    using Settled = std::function<void(std::exception_ptr failure)>;
    Result ApplyThen(const Account& account, ReceivedMail& message, const QList<bool>& matching,
                     const Settled& settled, const std::function<bool()>& wanted);

    // Which rules hold for a message received through `accountId`, in the
    // rules' order, as Apply goes through them: none after the first final
    // rule that holds. It reads only the message and what the pass was made
    // with, which nothing changes while it lives, so the receiving thread may
    // work it out while the interface thread stores the message before.
    QList<bool> Matching(qint64 accountId, const ReceivedMail& message) const;

    // The time Apply spent storing the message itself (its commit included),
    // and the rest (rules, automatic messages), in nanoseconds since the pass
    // was made; rules matched beforehand by Matching() count where they ran,
    // not here.
    qint64 storingNs() const { return m_storingNs; }
    qint64 rulesNs() const { return m_rulesNs; }

    static bool RuleMatches(const Rule& rule, qint64 accountId, const ReceivedMail& message);
    // A pattern, trimmed, is found in the text; only A to Z fold their case.
    static bool TextContainsPattern(const QString& Text, const QStringList& Patterns);
    // The message was sent by a program, a list or the user: no automatic
    // answer or forward goes to it.
    static bool IsAutomatic(const ReceivedMail& message, const QStringList& ownAddresses);
    // Every "cid:" reference to one of `files` (content id to file name)
    // replaced by the stored placeholder and the file name, in one pass.
    static QString RewriteContentIds(const QString& html, const QHash<QString, QString>& files);

private:
    class FoldedMessage;
    static QList<QStringList> foldedConditions(const Rule& rule);
    static bool matches(const Rule& rule, const QList<QStringList>& patterns, qint64 accountId, FoldedMessage& texts);
    void answer(const Rule& rule, const Account& account, const ReceivedMail& message, Result& result);
    void forward(const Rule& rule, const QString& list, const Account& account, const ReceivedMail& message,
                 Result& result);
    void store(ReceivedMail& message, qint64 groupId);
    // What Apply writes inside its transaction, before the commit.
    Result write(const Account& account, ReceivedMail& message, const QList<bool>& matching);
    // write() in a transaction with its writes batched, then `commit` ends it.
    Result writeAndCommit(const Account& account, ReceivedMail& message, const QList<bool>& matching,
                          const std::function<void(Transaction&)>& commit);

    QList<Rule> m_rules;
    QList<QList<QStringList>> m_patterns; // per rule and condition, split and folded
    qint64 m_inboxId;
    qint64 m_outboxId;
    QStringList m_ownAddresses; // lower case
    qint64 m_storingNs = 0;
    qint64 m_rulesNs = 0;
};

// The register entry that says an Outbox message was made by the rules and
// goes out marked as automatic.
QString AutoSubmittedKey(qint64 messageId);

} // namespace vcrm
