#pragma once

#include <QString>

namespace vcrm::test {

// The files tests, harnesses and benchmarks read from the build or the source
// tree, found at run time from the executable's own folder. Nothing compiled
// names a clone's folders, so a second clone of the tree (another checkout,
// CI's) takes every object from the compiler cache.
//
// The build folder is the nearest folder above the executable that holds
// CMakeCache.txt; the source tree is the one that cache was configured from.
// A build folder that cannot be found ends the program with the reason.

// A file the build puts beside the program (bin/): the dictionary, the
// program's tools, libraries and helper programs.
QString ProgramFile(const QString& name);
// The dictionary the build made from resources/i18n, beside the program.
QString BuiltDictionary();
// A path below the build folder ("tests/sample-plugins").
QString BuildPath(const QString& relative);
// A path below the source tree ("tests/reports/reports", "tools/new-settings.sh").
QString SourcePath(const QString& relative);

} // namespace vcrm::test
