# The ways a source file can write, replace or remove a file on disk. A file
# the user chose or typed is written only through the chosen-file writers of
# platform/store/FileIo.h (writeChosenFile, ChosenSaveFile, copyToChosenFile,
# replaceChosenFile, removeChosenFile, writeFileAtomically), which refuse the
# database the program has open and its -wal, -shm and -journal files before
# a byte is written. CheckLayers.cmake fails the build on any of these outside
# the places listed below. Lines about memory buffers (QBuffer, QDataStream on
# a byte array) are not file writes and are skipped.
set(VCRM_FILE_WRITES
  "QSaveFile"
  "QPdfWriter[ \t]+[A-Za-z_0-9]+[ \t]*[({][ \t]*[^&) \t]"
  "QImageWriter|QTextDocumentWriter|setOutputFileName|workbook_new"
  "(\\.|->)save\\([ \t]*[A-Za-z_0-9]*([Ff]ile|[Nn]ame|[Pp]ath)"
  "QFile::(copy|rename|link|remove|moveToTrash)|std::rename|[^A-Za-z_.>]rename\\(|::unlink\\(|::link\\(|::symlink\\(|\\.rename\\("
  "QIODevice::(WriteOnly|ReadWrite|Append|Truncate|NewOnly)|QFile::(WriteOnly|ReadWrite|Append|Truncate)"
  "O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND|fopen\\(|ofstream|fstream")

# The places that write only files the program names itself, as
# "file|what it may use|why". Anything a user can choose or type goes through
# FileIo.h instead; a new entry here needs the same kind of reason.
set(VCRM_OWN_FILE_WRITERS
  "platform/store/FileIo.h|anything|the writers themselves, behind refuseLiveDatabaseTarget"
  "platform/store/FileIo.cpp|anything|the writers themselves, behind refuseLiveDatabaseTarget"
  "core/ExceptionReporter.cpp|WriteOnly|O_WRONLY|Truncate|O_CREAT|O_TRUNC|Logs/CrashReport.txt"
  "core/TdmModify.cpp|QSaveFile|WriteOnly|Logs/ErrorLog.txt"
  "plugins/TdmPlugin.cpp|QSaveFile|WriteOnly|the plugins' logs in Logs/"
  "mail/TfrmMailReceiver.cpp|WriteOnly|Append|Logs/SMTP.log"
  "callcentre/OrbLogger.cpp|WriteOnly|Truncate|the call centre's logs, named by the date in the log folder"
  "callcentre/CallCenterCommonRoutines.cpp|O_WRONLY|O_CREAT|a new file under a free numbered name, made exclusively"
  "framework/addinfo/FileStore.cpp|O_WRONLY|O_CREAT|WriteOnly|a stored file's copy in a new folder of the program's temporary folder"
  "mail/MessagePartFiles.cpp|O_WRONLY|O_CREAT|a message's parts, made anew under the message's private folder"
  "mail/TdmEmailRoutines.cpp|O_WRONLY|O_CREAT|a template's parts, made anew under the user's private folder"
  "mail/ReceivedMail.cpp|WriteOnly|NewOnly|a message's parts, new names in the message's own folder"
  "platform/store/Registry.cpp|QFile::remove|\\.rename\\(|its own damaged settings file, moved aside"
  "notes/program/NotesProgram.cpp|QFile::rename|its own damaged notes file, moved aside"
  "app/DatabaseCreator.cpp|QFile::remove|::link\\(|::unlink\\(|the admin tool's new database, never replacing a file, and its temporary files"
  "core/ServiceRoutines.cpp|QFile::remove|files of the program's temporary folder"
  "platform/grid/GridExporter.cpp|workbook_new|QFile::remove|a new temporary file, put in place by replaceChosenFile"
  "platform/report/ReportExport.cpp|workbook_new|QFile::remove|a new temporary file, put in place by replaceChosenFile"
  "platform/print/ReportLink.cpp|setOutputFileName|the document's name proposed to the print dialog, whose OK refuses the open database before a byte is printed")
