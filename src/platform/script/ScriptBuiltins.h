#pragma once

#include "platform/script/ScriptValue.h"

#include <QStringList>

namespace vcrm::script {

struct Interp;

// A routine of the dialect's own library (IntToStr, Copy, Format, ...).
struct Builtin
{
    const char* name;
    int minArgs;
    int maxArgs;
    SType result;
    Value (*call)(Interp& ip, const Value* args, int argc);
};

const Builtin* findBuiltin(const QString& name);
QStringList builtinNames();

} // namespace vcrm::script
