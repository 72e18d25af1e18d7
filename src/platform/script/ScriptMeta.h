#pragma once

// Host objects as scripts see them: QObject properties, invokable methods and
// enums through Qt's meta-object system, names compared case-insensitively.

#include "platform/script/ScriptError.h"
#include "platform/script/ScriptOps.h"
#include "platform/util/Error.h"

#include <QVariant>

#include <vector>

class QMetaObject;

namespace vcrm::script {

Value fromVariant(const QVariant& v);
QVariant toVariant(const Value& v);

// One lookup per node and class: a node remembers what it found for the last
// class it met.
struct MemberCache
{
    const QMetaObject* meta = nullptr;
    int property = -1;
    int method = -1;
};

// obj.Name: a property, else an invokable method without arguments. False when
// the object has neither.
bool readMember(QObject* o, const QString& name, MemberCache& cache, Value& out);
// obj.Name := v on a property; false when there is no such property.
bool writeMember(QObject* o, const QString& name, MemberCache& cache, const Value& v);
// obj.Name(args): an invokable method with exactly that many parameters.
bool callMethod(QObject* o, const QString& name, const std::vector<Value>& args, MemberCache& cache,
                Value& out);
bool hasMember(QObject* o, const QString& name);

// Runs host code: our Error becomes a script exception the script can
// handle (a ScriptError keeps its exception class); the host's Abort and
// running out of memory pass unchanged.
template <typename F>
auto guardHost(F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const RuntimeError&) {
        throw;
    } catch (const Abort&) {
        throw;
    } catch (const ScriptError& e) {
        // a host routine names the script's exception class itself
        // (EConvertError for a text where a number is due)
        raise(e.className(), e.message());
    } catch (const Error& e) {
        raiseCommandError(e.message());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        raiseError(QString::fromLocal8Bit(e.what()));
    }
}

// Objects a host routine hands to a script that the script frees itself.
bool isScriptOwned(const QObject* o);
void markScriptOwned(QObject* o);

} // namespace vcrm::script
