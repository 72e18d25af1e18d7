/*
 * Logs a worker in. The index given to tryLogin refers to the list that loadUsers fills, so
 * loadUsers has to run first. A try passes the index check, then the back-off, then the comparison
 * with the stored hash, and only a match reaches the login globals, the registry and the keyring.
 * The back-off belongs to the controller and not to a worker, so picking another name does not
 * shorten the wait. An Error from the keyring becomes the text in m_keyringProblem and does not
 * stop the login.
 */
#include "core/LoginController.h"

#include "core/PasswordKeyring.h"
#include "core/ServiceRoutines.h"
#include "core/TStorage.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "platform/data/Field.h"
#include "platform/data/Param.h"
#include "platform/data/SqlQuery.h"
#include "platform/store/Registry.h"
#include "platform/util/AppPaths.h"
#include "platform/util/Error.h"
#include "platform/util/PasswordHash.h"

#include <algorithm>

namespace vcrm {

namespace {

// The third failure is the first one that brings a wait; one or two failures cost nothing.
constexpr int kFreeTries = 3;
constexpr int kLongestWaitSeconds = 30;

// Runs an action on the login's registry key and closes it whatever happens.
template <class Action>
auto withLoginKey(Action action)
{
    return withOpenKey(SharedRegistry(), LoginRegistryKey(), action);
}

} // namespace

QString LoginRegistryKey()
{
    return TStorage::defaultRoot() + QStringLiteral("\\LoginForm");
}

// ---- TLoginBackOff

TLoginBackOff::TLoginBackOff(Clock clock)
    : m_clock(std::move(clock))
{
}

// An empty clock means the system time in UTC; a clock passed to the constructor replaces it for
// both recording and measuring.
QDateTime TLoginBackOff::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

void TLoginBackOff::recordFailure()
{
    ++m_failures;
    m_lastFailure = now();
}

void TLoginBackOff::recordSuccess()
{
    m_failures = 0;
    m_lastFailure = QDateTime();
}

int TLoginBackOff::waitSecondsAfter(int failures)
{
    if (failures < kFreeTries)
        return 0;
    // 1, 2, 4, ... doubling from the third failure on, capped
    const int doublings = std::min(failures - kFreeTries, 5);
    // 3, 4, 5, 6 and 7 failures give 1, 2, 4, 8 and 16 seconds; 8 failures give 1 << 5 = 32, cut
    // to 30. The doublings are limited before the shift, so a long run of failures cannot overflow
    // it.
    return std::min(1 << doublings, kLongestWaitSeconds);
}

// Counts from the last failure: after 5 failures the wait is 4 s, so 1500 ms later 2500 ms remain.
qint64 TLoginBackOff::remainingWaitMs() const
{
    const int wait = waitSecondsAfter(m_failures);
    if (wait == 0 || !m_lastFailure.isValid())
        return 0;
    const qint64 passed = m_lastFailure.msecsTo(now());
    // a clock set back counts as no time passed
    return std::max<qint64>(0, qint64(wait) * 1000 - std::max<qint64>(0, passed));
}

// ---- TLoginController

TLoginController::TLoginController(IPasswordKeyring& keyring, TLoginBackOff::Clock clock)
    : m_keyring(keyring)
    , m_backOff(std::move(clock))
{
}

// The program's directory is part of the key, so a password saved before the program was moved is
// not found from its new place.
QString TLoginController::keyringKey(qint64 userId)
{
    // one installation's workers never read another installation's passwords
    return applicationDir() + QStringLiteral("#user-") + QString::number(userId);
}

void TLoginController::loadUsers()
{
    m_users.clear();
    SqlQuery& list = dmAdmin->qrAdmUser();
    // Closed first so that open() starts afresh even if the shared query was left open elsewhere.
    list.close();
    list.open();
    for (list.first(); !list.eof(); list.next()) {
        TLoginUser user;
        user.Id = list.fieldByName(QStringLiteral("ID")).asInteger();
        user.Name = list.fieldByName(QStringLiteral("Name")).asString();
        user.IsAdmin = list.fieldByName(QStringLiteral("isAdmin")).asInteger() > 0;
        user.EMail = list.fieldByName(QStringLiteral("EMailAddress1")).asString();
        const Field& company = list.fieldByName(QStringLiteral("Company_id"));
        // A worker without a company gets 0 and not a null value, so CurrentUserCompanyID holds a
        // number after the login.
        user.CompanyId = company.isNull() ? QVariant(0) : QVariant(company.asInteger());
        m_users.append(user);
    }
}

int TLoginController::preselectedIndex() const
{
    if (m_users.isEmpty())
        return -1;
    const int remembered = withLoginKey([](Registry& r) {
        try {
            return r.valueExists(QStringLiteral("UserID")) ? r.readInteger(QStringLiteral("UserID")) : 0;
        } catch (const Error&) {
            return 0; // a value of another type: as if none were stored
        }
    });
    // With nothing stored, the id sought is 0; if no worker has the sought id, the first one is
    // taken.
    const auto it = std::find_if(m_users.cbegin(), m_users.cend(),
                                 [remembered](const TLoginUser& u) { return u.Id == remembered; });
    return it == m_users.cend() ? 0 : int(it - m_users.cbegin());
}

QString TLoginController::keyringUnavailableReason()
{
    return m_keyring.unavailableReason();
}

bool TLoginController::savePasswordChecked()
{
    if (!keyringUnavailableReason().isEmpty())
        return false;
    return withLoginKey([](Registry& r) {
        try {
            return r.valueExists(QStringLiteral("SavePassword")) && r.readBool(QStringLiteral("SavePassword"));
        } catch (const Error&) {
            return false;
        }
    });
}

QString TLoginController::savedPassword(qint64 userId)
{
    // Cleared before the early return, so that lastKeyringProblem() tells about this call and not
    // an earlier one.
    m_keyringProblem.clear();
    if (!savePasswordChecked())
        return {};
    try {
        // A missing entry counts as an empty password. The cut keeps the result within the length
        // that tryLogin accepts.
        return m_keyring.readPassword(keyringKey(userId)).value_or(QString()).left(kMaxPasswordLength);
    } catch (const Error& e) {
        m_keyringProblem = e.message();
        return {};
    }
}

bool TLoginController::passwordMatches(qint64 userId, const QString& password) const
{
    // the stored hash is read for this one check and never kept in a list
    SqlQuery query(&dmConnection->ADOConnection());
    // The isWorker condition is tested again here, so someone who stopped being a worker after
    // loadUsers ran finds no row and is refused as if the password were wrong.
    query.setSql(QStringLiteral("SELECT Passwd FROM cm_Contact WHERE id = :id AND isWorker = 1"));
    query.paramByName(QStringLiteral("id")).setAsInteger(userId);
    query.open();
    if (query.isEmpty())
        return false;
    const QString stored = query.fieldByName(QStringLiteral("Passwd")).asString();
    query.close();
    return verifyPassword(password, stored);
}

TLoginController::Result TLoginController::tryLogin(int index, const QString& password, bool savePassword)
{
    m_keyringProblem.clear();
    if (index < 0 || index >= m_users.size())
        return Result::NoUser;
    // Tested before the password: a try made during the wait reads no hash and adds no failure, so
    // it does not lengthen the wait.
    if (m_backOff.remainingWaitMs() > 0)
        return Result::MustWait;
    const TLoginUser& user = m_users.at(index);
    // The length test comes first, so an overlong password counts as a failure without a query.
    if (password.size() > kMaxPasswordLength || !passwordMatches(user.Id, password)) {
        m_backOff.recordFailure();
        return Result::WrongPassword;
    }
    m_backOff.recordSuccess();
    CurrentUserID = int(user.Id);
    CurrentUserIsAdmin = user.IsAdmin;
    CurrentUserName = user.Name;
    CurrentUserEMail = user.EMail;
    CurrentUserCompanyID = user.CompanyId;
    remember(user, password, savePassword);
    return Result::LoggedIn;
}

void TLoginController::remember(const TLoginUser& user, const QString& password, bool savePassword)
{
    // Becomes true only after writePassword has returned. If the keyring is unavailable or throws
    // an Error, "Save password" is therefore stored as off, even though the user ticked it.
    bool saved = false;
    try {
        if (!m_keyring.unavailableReason().isEmpty()) {
            // nothing can be saved, and nothing was saved that must go
        } else if (savePassword) {
            m_keyring.writePassword(keyringKey(user.Id), password);
            saved = true;
        } else {
            m_keyring.deletePassword(keyringKey(user.Id));
        }
    } catch (const Error& e) {
        m_keyringProblem = e.message();
    }
    // The worker's id is stored whether or not the password was saved, because preselectedIndex
    // needs it at the next start.
    withLoginKey([&](Registry& r) {
        r.writeBool(QStringLiteral("SavePassword"), saved);
        r.writeInteger(QStringLiteral("UserID"), int(user.Id));
        // an older version kept the typed password here in the clear
        r.deleteValue(QStringLiteral("Password"));
    });
}

} // namespace vcrm
