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
  # the server's type ids and their readers, as other files of the data layer name theirs
  src/platform/db/LentSessionDriver.cpp
  # a helper named as PgText.cpp's (the monitor of a wait on this thread)
  src/platform/db/SqliteLockWait.cpp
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

# Each target's sources are compiled in batches: one generated file per batch
# includes its sources by a path relative to itself, never by an absolute one,
# so that another clone of the tree (CI's, a second worktree) produces the
# same batch files and gets its objects from the compiler cache. (CMake's own
# unity build writes absolute paths.) The batched sources stay in the target
# as header-only files, which keeps them visible to moc and to IDEs.
function(vcrm_compile_in_batches batch_size)
  set(dirs "${CMAKE_SOURCE_DIR}")
  set(queue "${CMAKE_SOURCE_DIR}")
  while(queue)
    list(POP_FRONT queue dir)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    list(APPEND queue ${subdirs})
  endwhile()
  list(TRANSFORM VCRM_UNITY_ALONE PREPEND "${CMAKE_SOURCE_DIR}/")
  foreach(dir IN LISTS dirs)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      vcrm_batch_target(${target} ${batch_size})
    endforeach()
  endforeach()
endfunction()

function(vcrm_batch_target target batch_size)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
    return()
  endif()
  get_target_property(batched ${target} UNITY_BUILD)
  if(DEFINED batched AND NOT batched STREQUAL "batched-NOTFOUND" AND NOT batched)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(members "")
  foreach(source IN LISTS sources)
    if(source MATCHES "\\$<" OR NOT source MATCHES "\\.(cpp|cxx|cc)$")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" NORMALIZE OUTPUT_VARIABLE file)
    get_source_file_property(generated "${file}" DIRECTORY "${source_dir}" GENERATED)
    if(generated OR file IN_LIST VCRM_UNITY_ALONE OR NOT file MATCHES "^${CMAKE_SOURCE_DIR}/")
      continue()
    endif()
    list(APPEND members "${file}")
  endforeach()
  list(LENGTH members count)
  if(count LESS 2)
    return()
  endif()
  set(batch_dir "${binary_dir}/CMakeFiles/${target}.dir/Batch")
  set(batch_files "")
  math(EXPR last_batch "(${count} - 1) / ${batch_size}")
  foreach(index RANGE ${last_batch})
    math(EXPR first "${index} * ${batch_size}")
    list(SUBLIST members ${first} ${batch_size} batch)
    set(text "/* generated: the sources of one batch */\n")
    foreach(file IN LISTS batch)
      file(RELATIVE_PATH relative "${batch_dir}" "${file}")
      string(APPEND text "\n#include \"${relative}\"\n")
    endforeach()
    set(batch_file "${batch_dir}/batch_${index}.cpp")
    set(old "")
    if(EXISTS "${batch_file}")
      file(READ "${batch_file}" old)
    endif()
    # rewritten only when it changes, so a new configure recompiles nothing
    if(NOT old STREQUAL text)
      file(WRITE "${batch_file}" "${text}")
    endif()
    list(APPEND batch_files "${batch_file}")
    set_source_files_properties(${batch} DIRECTORY "${source_dir}" PROPERTIES HEADER_FILE_ONLY ON)
  endforeach()
  target_sources(${target} PRIVATE ${batch_files})
endfunction()
