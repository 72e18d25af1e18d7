#pragma once

#include <QString>

#include <functional>

namespace vcrm {

class Connection;

// What a run of an ABC calculation sorted.
struct TABCRunResult
{
    bool Ran = false; // false: unknown data type or measure, nothing changed
    int Rows = 0;
    int A = 0, B = 0, C = 0;
};

// Runs the calculation CalculationId: its measure's SQL expression is
// evaluated once per company (data type 1) or product (2) over the period,
// the subjects are ordered by value and sorted into A, B and C by the
// cumulative shares APercent and BPercent; the class table of the
// calculation is rewritten and CalculatedAt stamped.
//
// The measure is user-written SQL: it runs as a single SELECT on a
// connection of its own that is switched to queries only, with the period
// bound as the parameters that replace #StartDate# and #DueDate#. Throws
// Error when the percentages do not total 100, when the measure is not a
// single expression or when the database refuses it.
//
// Progress, when given, hears the steps ("ABCAnalisys: Open data...",
// "...Calculating...", "...Writing data...") and how far the subjects got;
// it is cleared (empty text, maximum 0) at the end, also when the run fails.
struct TABCProgress
{
    std::function<void(const QString& Text)> Status;
    std::function<void(int Max, int Position)> Progress;
};
TABCRunResult RunABCCalculation(Connection& Db, qint64 CalculationId, const TABCProgress& Progress = {});
// The current calculation of dmCalculations->cdCalculation, on the program's
// connection, its progress in the main window's status bar and a message
// when it is done; the list is read again afterwards (CalculatedAt).
TABCRunResult RunABCCalculation();

// The statement run for a measure of a data type: the measure expression as
// a column of the subject table, its macros turned into the parameters
// :StartDate and :DueDate. Throws Error when the text holds more than one
// statement.
QString ABCMeasureStatement(const QString& SQLText, int DataType);

} // namespace vcrm
