#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace vcrm {

class DataSet;

// E-mail to a list of people (a campaign's audience, chosen contacts), one
// message each with the member's own address and salutation, through the
// mail module's queue. A member without an address gets no message; his
// name is listed instead (with the composer shown he gets one with an empty
// recipient when OpenWithoutAddress is set, for the user to fill in).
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
        QString Email2; // a second address: the contact's own or the company's
        std::optional<QString> Sex; // a contact's "#SEX=" macro value, when the list has one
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
    bool OpenWithoutAddress = false; // with the composer: a member without an address is written to anyway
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

// Runs Run over Members as a section mails a list: a Yes/No question above
// ten recipients while the composer is shown (No sends nothing and counts as
// cancelled), a progress window with Cancel for more than one member and the
// main window's status bar meanwhile, List's controls off while it runs,
// and the members without an address named once at the end with the
// message of NoAddressKey ("%1" the names).
TMassEmail::Result RunMassEmail(QWidget* Parent, TMassEmail& Run, const QList<TMassEmail::Member>& Members,
                                DataSet* List, const QString& NoAddressKey);

} // namespace vcrm
