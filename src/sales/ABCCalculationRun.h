#pragma once

#include "core/sql/TSQLBoundText.h"

#include <QString>

#include <functional>
#include <vector>

namespace vcrm {

class Connection;

// What a run of an ABC calculation sorted.
struct TABCRunResult
{
    bool Ran = false; // false: unknown data type or measure, or no subject; nothing changed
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
// Condition, when not empty, narrows the subjects to those it holds for (a
// section's current list): SQL our code wrote on the subject table, with its
// values bound; the calculation's stored classes are replaced by those of
// these subjects only.
TABCRunResult RunABCCalculation(Connection& Db, qint64 CalculationId, const TABCProgress& Progress = {},
                                const TSQLBoundText& Condition = {});
// The current calculation of dmCalculations->cdCalculation, on the program's
// connection, its progress in the main window's status bar and a message
// naming the section of its data type when it is done; the list is read
// again afterwards (CalculatedAt).
TABCRunResult RunABCCalculation(const TSQLBoundText& Condition = {});

// The class and share (percent of the total, 0 when the total is 0) of each
// value, the values ordered by value, largest first. A subject's class comes
// from the running share with its own included: "A" from 0 up to APercent,
// "B" up to APercent + BPercent, "C" beyond and for a negative running share.
// Step, when given, hears the index of each value before it is classified.
struct TABCClass
{
    char Category = 'C';
    double Share = 0;
};
std::vector<TABCClass> ClassifyABC(const std::vector<double>& Values, qint64 APercent, qint64 BPercent,
                                   const std::function<void(int Index)>& Step = {});

// The statement run for a measure of a data type: the measure expression as
// a column of the subject table, its macros turned into the parameters
// :StartDate and :DueDate. Throws Error when the text holds more than one
// statement.
QString ABCMeasureStatement(const QString& SQLText, int DataType);

} // namespace vcrm
