#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

namespace vcrm {

// What scripts read of the session: the logged-in user and the system
// parameters (read-only). ParamValue['Code', Default] reaches ParamValue.
class TSystemParams : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int UserId READ UserId)
    Q_PROPERTY(QString UserName READ UserName)
    Q_PROPERTY(int UserCompanyID READ UserCompanyID)
    Q_PROPERTY(bool UserIsAdmin READ UserIsAdmin)
public:
    explicit TSystemParams(QObject* parent = nullptr);

    int UserId() const;
    QString UserName() const;
    int UserCompanyID() const; // 0 when the user has no company
    bool UserIsAdmin() const;

    // The parameter typed by its data type; Default when there is no such
    // code (or no parameters module yet).
    Q_INVOKABLE QVariant ParamValue(const QString& Code, const QVariant& Default) const;
    // True exactly when the parameter (default 0) is the integer 1.
    Q_INVOKABLE bool ParamValueAsBoolean(const QString& Code) const;
};

// The program's instance; the script objects' registration hands it to every
// scripter. Replacing it (a script assigning GP) does not free the old one.
extern TSystemParams* SessionSystemParams;

} // namespace vcrm
