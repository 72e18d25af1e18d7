# Sources compiled on their own in a batched build: each defines a helper of
# its own (an unnamed-namespace function or constant) under a name a file of
# its batch also uses. Renaming one of the two takes a file off this list.
set(VCRM_UNITY_ALONE
  src/callcentre/TCallProcessorEvents.cpp
  src/callcentre/TCallProcessorRegistration.cpp
  src/callcentre/TfmCallCenterDial.cpp
  src/callcentre/TfmCallDetails.cpp
  src/callcentre/TfrmCallCenterOptions.cpp
  src/customers/TdictDuplicate.cpp
  src/customers/TfmAssociation.cpp
  src/customers/TfmContactDates.cpp
  src/customers/TfmInterest.cpp
  src/customers/TfmPriceTypeIn.cpp
  src/customers/TfrmAssociationEdit.cpp
  src/customers/TfrmCompanyEdit.cpp
  src/customers/TfrmUserProperty.cpp
  src/documents/TfmDocumentIn.cpp
  src/documents/TfmSignatures.cpp
  src/documents/TfrmDocumentEdit.cpp
  src/framework/TfmSectionDataSql.cpp
  src/framework/addinfo/CustomDictionaries.cpp
  src/framework/addinfo/TfmAddInfoInner.cpp
  src/framework/addinfo/TfmFile.cpp
  src/framework/groups/TfmGroupsTemplate.cpp
  src/framework/templates/TfmSectionTemplate.cpp
  src/library/TfmLibraryData.cpp
  src/library/TfrmLibraryEdit.cpp
  src/mail/EmailDetailPages.cpp
  src/mail/EmailSection.cpp
  src/mail/MailRulesPass.cpp
  src/mail/TdictEmailRules.cpp
  src/mail/TfmEmailCommands.cpp
  src/mail/TfmMessageLinks.cpp
  src/mail/TfrmEmailTemplateEdit.cpp
  src/mail/TfrmRuleGroupEdit.cpp
  src/marketing/TfmMarketing.cpp
  src/marketing/TfrmEventStageInEvent.cpp
  src/marketing/TfrmMarketingEdit.cpp
  src/platform/data/SqlStatementServer.cpp
  src/products/TfmProductAnalogues.cpp
  src/products/TfmProductsIn.cpp
  src/products/TfrmProductEdit.cpp
  src/products/TfrmProductIntegrationEdit.cpp
  src/products/TfrmProductsInEdit.cpp
  src/reports/ReportFilterSet.cpp
  src/reports/TfmReport.cpp
  src/reports/TfrmReportFilter.cpp
  src/sales/TdictCurrency.cpp
  src/tasks/CallTaskServices.cpp
  src/tasks/RecordTasksPages.cpp
  src/tasks/TaskCreation.cpp
  src/tasks/TaskNotification.cpp
  src/tasks/TaskTray.cpp
  src/tasks/TaskWorkTimer.cpp
  src/tasks/TfmTask.cpp
  src/tasks/TfrmReminder.cpp
  src/tasks/TfrmTaskEdit.cpp
  tests/app/ServerCreateDbTest.cpp
  tests/callcentre/CallViewsTest.cpp
  tests/controls/TimeViewInputTest.cpp
  tests/controls/TimeViewPaintTest.cpp
  tests/controls/WebPageControlTest.cpp
  tests/controls/WebStyleLabelTest.cpp
  tests/core/PageControlLayoutTest.cpp
  tests/framework/RightsConditionTest.cpp
  tests/mail/MailRulesEditorTest.cpp
  tests/platform/data/BackgroundReadTest.cpp
  tests/platform/mail/Pop3ClientTest.cpp
  tests/reports/ReportFilterTest.cpp
  tests/reports/ReportsSectionTest.cpp
  tests/sync/SyncTlsTest.cpp
  tests/tasks/TaskCreationTest.cpp
  tests/tasks/TaskReminderTimerTest.cpp
  tests/tasks/TaskSectionTest.cpp
)

# Source file properties belong to the folder that adds the target, so the
# mark is set in every folder of the build.
function(vcrm_mark_unity_alone)
  set(dirs "${CMAKE_SOURCE_DIR}")
  set(queue "${CMAKE_SOURCE_DIR}")
  while(queue)
    list(POP_FRONT queue dir)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    list(APPEND queue ${subdirs})
  endwhile()
  list(TRANSFORM VCRM_UNITY_ALONE PREPEND "${CMAKE_SOURCE_DIR}/")
  set_source_files_properties(${VCRM_UNITY_ALONE} DIRECTORY ${dirs}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
