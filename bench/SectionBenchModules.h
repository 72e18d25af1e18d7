#pragma once

#include "core/TDatasetsChangeTimes.h"
#include "core/TdmAddInfo.h"
#include "core/TdmAdmin.h"
#include "core/TdmConnection.h"
#include "core/TdmMain.h"
#include "core/TdmModify.h"
#include "core/TfrmChangeLogOptions.h"
#include "core/Sections.h"
#include "platform/store/Registry.h"

#include <QString>

#include <memory>

namespace vcrm::bench {

// The data modules a record section stands on, made over a benchmark's own
// connection. The settings (grid layouts, the group a section starts on) go
// to the benchmark's own file: the user's settings would carry a group or a
// grid mode from one run into the next.
struct SectionBenchModules
{
    std::unique_ptr<TDatasetsChangeTimes> times;
    std::unique_ptr<TdmAddInfo> addInfo;
    std::unique_ptr<TdmMain> main;
    std::unique_ptr<TdmAdmin> admin;

    void start(TdmConnection& Connection, TdmModify& Modify, TfrmChangeLogOptions& Options,
               const QString& SettingsFile)
    {
        Registry::setDefaultFileName(SettingsFile);
        dmConnection = &Connection;
        dmModify = &Modify;
        frmChangeLogOptions = &Options;
        Options.OpenLists();
        InitSections();
        times = std::make_unique<TDatasetsChangeTimes>();
        DatasetsChangeTimes = times.get();
        addInfo = std::make_unique<TdmAddInfo>();
        dmAddInfo = addInfo.get();
        main = std::make_unique<TdmMain>();
        dmMain = main.get();
        admin = std::make_unique<TdmAdmin>();
        dmAdmin = admin.get();
        main->RegisterLookups();
        admin->RegisterLookups();
    }

    ~SectionBenchModules()
    {
        dmAdmin = nullptr;
        dmMain = nullptr;
        dmAddInfo = nullptr;
        DatasetsChangeTimes = nullptr;
        admin.reset();
        main.reset();
        addInfo.reset();
        times.reset();
        Registry::setDefaultFileName(QString());
    }
};

} // namespace vcrm::bench
