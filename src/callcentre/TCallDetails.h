#pragma once

#include "forms/IAddInfoFrame.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vcrm {

// The kind of subject a call is dialled for: the dial panel's modes.
enum class TDialSubjectType : unsigned char { dsPhoneNumber = 0, dsEmployee = 1, dsContact = 2, dsCompany = 3 };

// Whether a call is held, and for what: the server keeps it as the call's
// "HoldType" note ("1", "2", empty).
enum THoldType { htNone = 0, htHold = 1, htTransfer = 2 };

// One call as its call tab shows it and as its registration consumes it: a
// plain value, copied. Ids of 0 or below mean none.
struct TCallDetails
{
    int CallID = 0;
    bool IsOutgoing = false;
    QString Phone; // the other party's number, trimmed
    bool AddPhone = false;
    int ContactID = 0;
    QString ContactName;
    bool CreateContact = false;
    int CompanyID = 0;
    QString CompanyName;
    bool CreateCompany = false;
    QString Subject; // the name of the call's task
    QString Content; // the call's notes as rich text (RTF)
    TAddInfoValues AddInfo;
    // What the operator changed in the tab of what it showed (the call's
    // task's own name, notes and values): a call written into its existing
    // task writes only these, so the task keeps whatever another user wrote
    // into the rest while the call went on.
    bool SubjectTyped = false;
    bool ContentTyped = false;
    // the task's notes the typed ones go over, as the operator last saw them
    // (none: he never saw the task's)
    std::optional<QString> ContentOver;
    TAddInfoValues AddInfoTyped;
    QDateTime StartTime; // when the call tab was made
    QDateTime EndTime;   // when the details were collected
};

} // namespace vcrm
