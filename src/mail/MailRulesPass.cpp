#include "mail/MailRulesPass.h"

#include "mail/MailRoutines.h"
#include "mail/MailRuleParams.h"
#include "mail/MessagePartFiles.h"
#include "mail/ReceivedMail.h"
#include "mail/TdmEmail.h"
#include "platform/data/Field.h"
#include "platform/data/SqlQuery.h"
#include "platform/db/StatementBatch.h"
#include "platform/db/Transaction.h"
#include "platform/util/Error.h"
#include "platform/util/TextLength.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace vcrm {

namespace {

// The patterns of a condition and the addresses of a forward list, as the
// rules editor joined them.
QStringList splitPatterns(const QString& text)
{
    QStringList list;
    SplitByDelimiter(text, RulePatternSeparator(), &list);
    return list;
}

// Whether a block of kCapitalBlock characters holds one of A to Z: a loop of
// a fixed count that ORs a number, which the compiler turns into vector
// instructions (it leaves a loop of a varying count, or one ORing a bool,
// a character at a time).
constexpr qsizetype kCapitalBlock = 256;

bool blockHasCapital(const QChar* block)
{
    unsigned capital = 0;
    for (qsizetype i = 0; i < kCapitalBlock; ++i)
        capital |= unsigned(char16_t(block[i].unicode() - u'A') < 26);
    return capital != 0;
}

// Only A to Z: the rules compare other letters, Cyrillic ones too, as written.
// A text without a capital (most bodies) is shared, not copied; the capitals
// are looked for a block at a time.
QString asciiLower(const QString& text)
{
    const QChar* chars = text.constData();
    const qsizetype size = text.size();
    qsizetype first = size;
    qsizetype from = 0;
    for (; from + kCapitalBlock <= size; from += kCapitalBlock)
        if (blockHasCapital(chars + from)) {
            first = from;
            break;
        }
    if (first == size)
        for (qsizetype i = from; i < size; ++i)
            if (char16_t(chars[i].unicode() - u'A') < 26) {
                first = i;
                break;
            }
    if (first == size)
        return text;
    QString lower = text;
    QChar* c = lower.data();
    for (qsizetype i = first; i < lower.size(); ++i)
        if (c[i] >= u'A' && c[i] <= u'Z')
            c[i] = QChar(c[i].unicode() + 32);
    return lower;
}

TdmEmail& module()
{
    if (!dmEmail)
        throw Error(QStringLiteral("The mail data module has not been created"));
    return *dmEmail;
}

QString answeredKey(qint64 ruleId, const QString& sender)
{
    return QStringLiteral("<auto-answer> %1 %2 %3")
        .arg(ruleId)
        .arg(asciiLower(sender.trimmed()), QDate::currentDate().toString(Qt::ISODate));
}

// An address an automatic answer may go to: one mail address, none in the
// reserved ".invalid" domain that mail libraries put where a header gave none.
bool isAnswerable(const QString& address)
{
    return IsValidMailAddress(address) && !address.endsWith(QLatin1String(".invalid"), Qt::CaseInsensitive)
           && !address.endsWith(QLatin1String("@invalid"), Qt::CaseInsensitive);
}

QString templateContent(qint64 templateId)
{
    SqlQuery q(&module().connection());
    q.setSql(QStringLiteral("select Content from cm_MailMessageTemplate where id = :id"));
    q.paramByName(QStringLiteral("id")).setAsInteger(templateId);
    q.open();
    if (q.isEmpty() || q.fieldByName(QStringLiteral("Content")).isNull())
        return QStringLiteral("<HTML><BODY></BODY></HTML>");
    return QString::fromUtf8(q.fieldByName(QStringLiteral("Content")).asBytes());
}

} // namespace

QString AutoSubmittedKey(qint64 messageId)
{
    // "<" cannot begin an account address, so no received message's entry meets it
    return QStringLiteral("<auto-submitted> %1").arg(messageId);
}

QList<MailRulesPass::Rule> MailRulesPass::LoadRules(Connection& connection, qint64 userId)
{
    QList<Rule> rules;
    QHash<qint64, qsizetype> at;
    SqlQuery q(&connection);
    q.setSql(QStringLiteral("select id, isentire, enabled, isaction, isfinal, folder_id, template_id, account_id "
                            "from cm_MailRule where owner_id = :user order by execorder, id"));
    q.paramByName(QStringLiteral("user")).setAsInteger(userId);
    for (q.open(); !q.eof(); q.next()) {
        Rule r;
        r.id = q.fieldByName(QStringLiteral("id")).asInteger();
        r.entire = q.fieldByName(QStringLiteral("isentire")).asInteger() == 1;
        const Field& enabled = q.fieldByName(QStringLiteral("enabled"));
        r.enabled = enabled.isNull() || enabled.asInteger() == 1;
        r.action = q.fieldByName(QStringLiteral("isaction")).asInteger() == 1;
        r.final = q.fieldByName(QStringLiteral("isfinal")).asInteger() == 1;
        r.folderId = q.fieldByName(QStringLiteral("folder_id")).asInteger();
        r.templateId = q.fieldByName(QStringLiteral("template_id")).asInteger();
        r.accountId = q.fieldByName(QStringLiteral("account_id")).asInteger();
        at.insert(r.id, rules.size());
        rules.append(r);
    }
    SqlQuery d(&connection);
    d.setSql(QStringLiteral("select d.rule_id, d.exectype, d.pattern from cm_MailRuleDetails d "
                            "inner join cm_MailRule r on r.id = d.rule_id where r.owner_id = :user order by d.id"));
    d.paramByName(QStringLiteral("user")).setAsInteger(userId);
    for (d.open(); !d.eof(); d.next()) {
        const auto found = at.constFind(d.field(0).asInteger());
        if (found != at.constEnd())
            rules[*found].conditions.append({int(d.field(1).asInteger()), d.field(2).asString()});
    }
    return rules;
}


namespace {

// A condition's patterns trimmed and folded, the empty ones left out.
QStringList foldedPatterns(const QString& joined)
{
    QStringList folded;
    for (const QString& p : splitPatterns(joined)) {
        const QString pattern = asciiLower(p.trimmed());
        if (!pattern.isEmpty())
            folded << pattern;
    }
    return folded;
}

// The pattern's first character is looked for by the vectorised character
// search and only its places are compared: a body of tens of kilobytes is
// searched by every body condition of every rule, and a whole-string search
// steps through it a character at a time.
bool containsFolded(QStringView text, QStringView pattern)
{
    const QChar first = pattern.front();
    const QStringView rest = pattern.mid(1);
    const qsizetype last = text.size() - pattern.size();
    int misses = 0;
    for (qsizetype at = text.indexOf(first); at >= 0 && at <= last; at = text.indexOf(first, at + 1)) {
        if (text.mid(at + 1, rest.size()) == rest)
            return true;
        // a text full of the first character (a line of "nnnn" against
        // "not ...") would be stepped through one place at a time: the
        // engine's own search of the whole pattern takes the rest, skipping
        // ahead by the pattern's length where it is long
        if (++misses == 64)
            return text.indexOf(pattern, at + 1) >= 0;
    }
    return false;
}

bool containsAny(const QString& foldedText, const QStringList& foldedPatterns)
{
    for (const QString& pattern : foldedPatterns)
        if (containsFolded(foldedText, pattern))
            return true;
    return false;
}

} // namespace

// The texts of one message the conditions read, each folded once, when a
// condition first asks for it: twenty rules over a 20 KB body fold it once,
// not once per body condition.
class MailRulesPass::FoldedMessage
{
public:
    explicit FoldedMessage(const ReceivedMail& message) : m_message(message) {}

    const QString& sender() { return fold(m_sender, m_message.header.senderaddress); }
    const QString& subject() { return fold(m_subject, m_message.header.messagesubject); }
    const QString& body() { return fold(m_body, m_message.header.content); }
    const QStringList& recipients(int type)
    {
        std::optional<QStringList>& slot = type == TMessageRecipient::To ? m_to : m_copy;
        if (!slot) {
            slot.emplace();
            for (const TMessageRecipient& r : m_message.recipients)
                if (r.type == type)
                    slot->append(asciiLower(r.address));
        }
        return *slot;
    }

private:
    static const QString& fold(std::optional<QString>& slot, const QString& text)
    {
        if (!slot)
            slot = asciiLower(text);
        return *slot;
    }

    const ReceivedMail& m_message;
    std::optional<QString> m_sender, m_subject, m_body;
    std::optional<QStringList> m_to, m_copy;
};

bool MailRulesPass::TextContainsPattern(const QString& Text, const QStringList& Patterns)
{
    QStringList folded;
    for (const QString& p : Patterns)
        if (const QString pattern = asciiLower(p.trimmed()); !pattern.isEmpty())
            folded << pattern;
    return containsAny(asciiLower(Text), folded);
}

QList<QStringList> MailRulesPass::foldedConditions(const Rule& rule)
{
    QList<QStringList> patterns;
    for (const Condition& c : rule.conditions)
        patterns << foldedPatterns(c.pattern);
    return patterns;
}

bool MailRulesPass::RuleMatches(const Rule& rule, qint64 accountId, const ReceivedMail& message)
{
    FoldedMessage texts(message);
    return matches(rule, foldedConditions(rule), accountId, texts);
}

bool MailRulesPass::matches(const Rule& rule, const QList<QStringList>& patterns, qint64 accountId,
                            FoldedMessage& texts)
{
    if (rule.accountId >= 1 && rule.accountId != accountId)
        return false;
    for (qsizetype i = 0; i < rule.conditions.size(); ++i) {
        const QStringList& p = patterns.at(i);
        bool matched = false;
        switch (rule.conditions.at(i).type) {
        case RecipientTo:
        case RecipientCopy: {
            const int type = rule.conditions.at(i).type == RecipientTo ? TMessageRecipient::To : TMessageRecipient::Copy;
            for (const QString& address : texts.recipients(type))
                if (containsAny(address, p)) {
                    matched = true;
                    break;
                }
            break;
        }
        case Sender:
            matched = containsAny(texts.sender(), p);
            break;
        case Subject:
            matched = containsAny(texts.subject(), p);
            break;
        case Body:
            matched = containsAny(texts.body(), p);
            break;
        case ForwardTo:
            matched = true;
            break;
        default:
            break;
        }
        if (!matched)
            return false;
    }
    return true;
}

bool MailRulesPass::IsAutomatic(const ReceivedMail& message, const QStringList& ownAddresses)
{
    const QString autoSubmitted = message.autoSubmitted.section(u';', 0, 0).trimmed().toLower();
    if (!autoSubmitted.isEmpty() && autoSubmitted != QLatin1String("no"))
        return true;
    const QString precedence = message.precedence.trimmed().toLower();
    if (precedence == QLatin1String("bulk") || precedence == QLatin1String("list")
        || precedence == QLatin1String("junk"))
        return true;
    if (!message.listId.trimmed().isEmpty())
        return true;
    const QString sender = message.header.senderaddress.trimmed().toLower();
    if (sender.isEmpty())
        return true;
    const QString local = sender.section(u'@', 0, 0);
    if (local == QLatin1String("mailer-daemon") || local == QLatin1String("postmaster"))
        return true;
    for (const QString& own : ownAddresses)
        if (own.trimmed().toLower() == sender)
            return true;
    return false;
}

MailRulesPass::MailRulesPass(QList<Rule> rules, qint64 inboxId, qint64 outboxId, QStringList ownAddresses)
    : m_rules(std::move(rules)), m_inboxId(inboxId), m_outboxId(outboxId)
{
    for (const QString& a : ownAddresses)
        m_ownAddresses << a.trimmed().toLower();
    // the patterns are split and folded once for the run
    for (const Rule& r : std::as_const(m_rules))
        m_patterns << foldedConditions(r);
}

QString MailRulesPass::RewriteContentIds(const QString& html, const QHash<QString, QString>& files)
{
    if (files.isEmpty())
        return html;
    static const QString cid = QStringLiteral("cid:");
    const QString macro = QLatin1String(kTempPathMacro);
    QString out;
    out.reserve(html.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = html.indexOf(cid, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        qsizetype end = at + cid.size();
        while (end < html.size()) {
            const QChar c = html.at(end);
            if (c.isSpace() || c == u'"' || c == u'\'' || c == u'>' || c == u')' || c == u'<')
                break;
            ++end;
        }
        const auto file = files.constFind(html.mid(at + cid.size(), end - at - cid.size()));
        out += QStringView(html).mid(from, at - from);
        out += file != files.constEnd() ? macro + *file : html.mid(at, end - at);
        from = end;
    }
    out += QStringView(html).mid(from);
    return out;
}

void MailRulesPass::store(ReceivedMail& message, qint64 groupId)
{
    QElapsedTimer t;
    t.start();
    message.header.group_id = groupId;
    if (message.storedContent)
        SaveMailMessage(message.header, message.attachments, message.recipients, message.serverMessageId,
                        *message.storedContent);
    else
        SaveMailMessage(message.header, message.attachments, message.recipients, message.serverMessageId);
    m_storingNs += t.nsecsElapsed();
}

QList<bool> MailRulesPass::Matching(qint64 accountId, const ReceivedMail& message) const
{
    QList<bool> holds(m_rules.size(), false);
    FoldedMessage texts(message);
    for (qsizetype i = 0; i < m_rules.size(); ++i) {
        const Rule& rule = m_rules.at(i);
        if (!rule.enabled)
            continue;
        // the receiving account limits a rule for every message too
        holds[i] = rule.entire ? rule.accountId < 1 || rule.accountId == accountId
                               : matches(rule, m_patterns.at(i), accountId, texts);
        if (holds[i] && rule.final)
            break;
    }
    return holds;
}

MailRulesPass::Result MailRulesPass::Apply(const Account& account, ReceivedMail& message)
{
    QElapsedTimer t;
    t.start();
    const QList<bool> matching = Matching(account.id, message);
    m_rulesNs += t.nsecsElapsed();
    return Apply(account, message, matching);
}

MailRulesPass::Result MailRulesPass::Apply(const Account& account, ReceivedMail& message, const QList<bool>& matching)
{
    return writeAndCommit(account, message, matching, [](Transaction& transaction) { transaction.commit(); });
}

MailRulesPass::Result MailRulesPass::ApplyThen(const Account& account, ReceivedMail& message,
                                               const QList<bool>& matching, const Settled& settled,
                                               const std::function<bool()>& wanted)
{
    return writeAndCommit(account, message, matching, [&](Transaction& transaction) {
        if (wanted && !wanted())
            throw Abort(); // rolled back: nothing of it is stored
        transaction.commitThen(settled);
    });
}

MailRulesPass::Result MailRulesPass::writeAndCommit(const Account& account, ReceivedMail& message,
                                                    const QList<bool>& matching,
                                                    const std::function<void(Transaction&)>& commit)
{
    QElapsedTimer t;
    t.start();
    const qint64 storingBefore = m_storingNs;
    Transaction transaction(module().connection());
    // the message's writes after its row, and the commit, in one round trip
    StatementBatch batch(module().connection());
    const Result result = write(account, message, matching);
    // the commit writes what was stored: it counts as storing, not as rules
    QElapsedTimer committing;
    committing.start();
    commit(transaction);
    m_storingNs += committing.nsecsElapsed();
    m_rulesNs += t.nsecsElapsed() - (m_storingNs - storingBefore);
    return result;
}

MailRulesPass::Result MailRulesPass::write(const Account& account, ReceivedMail& message, const QList<bool>& matching)
{
    Result result;
    const bool automatic = IsAutomatic(message, m_ownAddresses);
    bool handled = false;
    for (qsizetype i = 0; i < m_rules.size(); ++i) {
        const Rule& rule = m_rules.at(i);
        if (!matching.value(i))
            continue;
        if (rule.action) {
            if (rule.folderId >= 1 && !handled) {
                store(message, rule.folderId);
                handled = result.stored = true;
            }
            if (rule.templateId >= 1 && !automatic)
                answer(rule, account, message, result);
            QString list;
            for (const Condition& c : rule.conditions)
                if (c.type == ForwardTo) {
                    list = c.pattern;
                    break;
                }
            if (IsNotBlank(list) && !automatic)
                forward(rule, list, account, message, result);
        } else if (!handled) {
            handled = result.dropped = true;
        }
        if (rule.final)
            break;
    }
    if (!handled) {
        store(message, m_inboxId);
        result.stored = true;
    }
    // a dropped message is registered all the same: it is not fetched again
    if (result.dropped) {
        const ChangedRows registered = module().AddToReceivedRegister(message.serverMessageId);
        // what the rules made of it goes only with the run that entered it
        // first; a drop that made nothing leaves nothing twice either, and
        // does not wait for the entry's answer
        if ((result.answers > 0 || result.forwards > 0) && !message.serverMessageId.isEmpty() && registered == 0)
            throw MessageAlreadyReceived();
    }
    return result;
}

namespace {

TMessageHeader autoHeader(const MailRulesPass::Account& account, const ReceivedMail& message, qint64 outboxId,
                          int mark)
{
    TMessageHeader h;
    h.messagedate = QDateTime::currentDateTime();
    h.createdate = ParseMailDate(message.dateText);
    h.account_id = account.id;
    h.group_id = outboxId;
    h.messagetype = MessageComposed;
    h.messagestatus = MessageStatusHtml;
    h.mark = mark;
    // the program's own message is of normal priority, whatever it answers
    h.priority = 3;
    h.charset = QStringLiteral("Windows-1251");
    h.contenttype = QStringLiteral("multipart");
    h.sendername = account.senderName;
    h.senderaddress = account.address;
    return h;
}

void saveAuto(const TMessageHeader& h, const QList<TMessageAttachment>& attachments,
              const QList<TMessageRecipient>& recipients)
{
    const qint64 id = SaveMailMessage(h, attachments, recipients, QString());
    module().AddToReceivedRegister(AutoSubmittedKey(id));
}

} // namespace

void MailRulesPass::answer(const Rule& rule, const Account& account, const ReceivedMail& message, Result& result)
{
    TdmEmail& m = module();
    // the day's entry is made before the answer: of two runs answering the
    // sender at once (two instances, two of his messages) only the one that
    // entered it answers, the other waiting for its commit
    const QString to = message.header.senderaddress.trimmed();
    if (!isAnswerable(to))
        return; // no one to answer: the header gave no address
    if (m.AddToReceivedRegister(answeredKey(rule.id, to)) == 0)
        return; // answered today already
    TMessageHeader h = autoHeader(account, message, m_outboxId, 3);
    h.messagesubject = QStringLiteral("RE: ") + message.header.messagesubject;
    h.content = templateContent(rule.templateId);
    // the template's pictures and files go with the answer, as they go with a
    // message composed from it: the body names its pictures by stored name
    // behind the placeholder, which the parts stored under those names fill
    const WindowPartFolder folder;
    QStringList pictures;
    const QStringList files = m.ExtractTemplateParts(rule.templateId, folder.name(), &pictures);
    QList<TMessageAttachment> parts = TdmEmail::MakeAttachmentList(files);
    for (const QString& picture : std::as_const(pictures))
        parts.append({TMessageAttachment::Inline, QFileInfo(picture).fileName(), picture, 0});
    h.files = parts.isEmpty() ? 0 : 1;
    saveAuto(h, parts, {{TMessageRecipient::To, columnPrefix(to, 255)}});
    ++result.answers;
}

void MailRulesPass::forward(const Rule&, const QString& list, const Account& account, const ReceivedMail& message,
                            Result& result)
{
    QList<TMessageRecipient> recipients;
    for (const QString& a : splitPatterns(list))
        if (IsNotBlank(a))
            recipients.append({TMessageRecipient::To, columnPrefix(a.trimmed(), 255)});
    if (recipients.isEmpty())
        return;
    TMessageHeader h = autoHeader(account, message, m_outboxId, 5);
    h.messagesubject = QStringLiteral("FW: ") + message.header.messagesubject;
    h.files = message.header.files;
    // the forward is a composed message: its inline parts are named by file
    QHash<QString, QString> inlineFiles;
    QList<TMessageAttachment> attachments;
    for (TMessageAttachment a : message.attachments) {
        if (a.kind == TMessageAttachment::Inline) {
            const QString file = QFileInfo(a.path).fileName();
            if (!a.name.isEmpty())
                inlineFiles.insert(a.name, file);
            a.name = file;
        }
        a.partId = 0;
        attachments.append(a);
    }
    h.content = RewriteContentIds(message.header.content, inlineFiles);
    saveAuto(h, attachments, recipients);
    ++result.forwards;
}

} // namespace vcrm
