#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

namespace vcrm {

// E-mail to the members of a campaign's audience, one message each with the
// member's own address and salutation, through the mail module's queue. A
// member without an address gets no message; his name is listed instead.
class TMassEmail : public QObject
{
    Q_OBJECT
public:
    struct Member
    {
        bool IsContact = true;
        QString Name;   // the contact's or the company's name
        QString Dear;   // the contact's salutation
        QString Email1; // the contact's first address
        QString Email2; // the company's address
    };
    struct Result
    {
        int Sent = 0;
        QStringList WithoutAddress;
        bool Cancelled = false;
    };

    explicit TMassEmail(QObject* parent = nullptr);

    qint64 TemplateId = 0;   // 0: a message without template
    bool ShowEditor = false; // each message opens in the composer
    // Told before each member (position 1..count); runs the event loop, so a
    // Cancel pressed meanwhile is seen.
    std::function<void(int Position, int Count)> Progress;

    // The address a member is written to: the first address, else the
    // company's; empty when there is none.
    static QString AddressOf(const Member& M);

    Result Send(const QList<Member>& Members);

public Q_SLOTS:
    // The members not reached yet get no message.
    void Cancel() { m_cancelled = true; }

private:
    bool m_cancelled = false;
};

} // namespace vcrm
