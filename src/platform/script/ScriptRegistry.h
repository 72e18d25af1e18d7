#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace vcrm {

// A host routine: receives the script's arguments, returns its result (an
// invalid QVariant is Null; procedures return QVariant()). It may throw
// vcrm::Error, which the script sees as an exception it can handle (a
// ScriptError raises its own exception class, EConvertError and the like).
using ScriptFunction = std::function<QVariant(const QVariantList& args)>;
using ScriptGetter = std::function<QVariant()>;
using ScriptSetter = std::function<void(const QVariant&)>;

// What the host offers scripts by name: global routines (fixed or variable
// argument counts), global variables, constants (enum keys among them),
// named objects and the classes the object browser lists. Names are
// case-insensitive. ScriptRegistry::global() is seen by every engine; each
// engine also has its own registry, looked up first.
// Engines resolve names when they compile: adding a name makes them recompile
// on next use, while replacing a named object keeps the compiled script.
class ScriptRegistry
{
public:
    struct Function
    {
        QString name;
        int minArgs = 0;
        int maxArgs = 0; // -1: any number
        ScriptFunction call;
    };
    struct Variable
    {
        QString name;
        ScriptGetter get;
        ScriptSetter set; // empty: read-only
    };
    struct Object
    {
        QString name;
        QPointer<QObject> object; // not owned
    };

    static ScriptRegistry& global();

    void addFunction(const QString& name, int minArgs, int maxArgs, ScriptFunction call);
    void addVariable(const QString& name, ScriptGetter get, ScriptSetter set = {});
    void addConstant(const QString& name, const QVariant& value);
    // Not owned. Replacing the object of a known name keeps compiled scripts.
    // A DataSet is seen through its ScriptDataSet wrapper (ScriptDataSet.h).
    void setObject(const QString& name, QObject* object);
    // The class's enum keys become constants; the browser lists its members.
    void addClass(const QMetaObject& meta);

    QStringList functionNames() const;
    QStringList variableNames() const;
    QStringList constantNames() const;
    QStringList objectNames() const;
    QStringList classNames() const;
    // Property names, then invokable method names, of a class added with addClass.
    QStringList classMembers(const QString& className) const;
    QStringList classProperties(const QString& className) const;
    QStringList classMethods(const QString& className) const;

    std::shared_ptr<const Function> function(const QString& name) const;
    std::shared_ptr<const Variable> variable(const QString& name) const;
    std::shared_ptr<const Object> object(const QString& name) const;
    const QVariant* constant(const QString& name) const;

    // Changes whenever a name is added; compiled scripts compare it.
    quint64 generation() const { return m_generation; }

private:
    QHash<QString, std::shared_ptr<Function>> m_functions;
    QHash<QString, std::shared_ptr<Variable>> m_variables;
    QHash<QString, std::shared_ptr<Object>> m_objects;
    QHash<QString, std::pair<QString, QVariant>> m_constants;
    std::vector<const QMetaObject*> m_classes;
    quint64 m_generation = 0;
};

} // namespace vcrm
