#pragma once

#include "core/DataChain.h"

#include <QObject>

namespace vcrm {

class ClientDataSet;

// The ABC analysis settings: calculations (a measure, a period and the class
// percentages) and measures (an SQL expression per company or product).
// Measures are changed by administrators only, whichever window writes them:
// the rule sits in the write path.
class TdmCalculations : public QObject
{
    Q_OBJECT
public:
    explicit TdmCalculations(QObject* parent = nullptr);
    ~TdmCalculations() override;

    const DataChain& Calculation() const { return m_calculation; }
    const DataChain& Measure() const { return m_measure; }
    ClientDataSet& cdCalculation() const { return *m_calculation.cd; }
    ClientDataSet& cdMeasure() const { return *m_measure.cd; }
    DataSource& dsMeasure() const { return *m_measure.ds; }

private:
    DataChain m_calculation;
    DataChain m_measure;
};

extern TdmCalculations* dmCalculations;

} // namespace vcrm
