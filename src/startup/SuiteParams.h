#pragma once

#include <QString>

namespace zelmora::startup {

/// What loading the suite parameters may change.
enum class SuiteRepair {
    /// The window program: an invalid business date is reset to today in
    /// xxPARAM (with a box), and a workstation without a POS id gets one.
    Repair,
    /// The batch program: nothing is written; an invalid business date is
    /// today for this run only.
    ReadOnly,
};

/// Loads the suite parameters this program reads into app().suite (business
/// date, store name, POS id, deduction label, CustApp), sets logoFile from
/// "LogoFile" and, in the window program, sets the customer display's serial
/// port. False when the stored business date was no date and today stands in
/// for it.
bool loadSuiteParams(SuiteRepair repair = SuiteRepair::Repair);

/// The label of the shift report's check deductions, from the parameters
/// UseNatecCard and CustCheckType.
QString deductLabel(const QString &useNatecCard, const QString &custCheckType);

/// Sets a serial port to 9600 baud, no parity, 8 data bits, 1 stop bit.
/// The name is the port's system name or device path ("ttyUSB0", "/dev/ttyS0").
bool resetComPort(const QString &port);
/// False only for a "COM"/"LPT" port, or a "/dev/tty…"/"/dev/pts…" device,
/// that cannot be opened.
bool isPortOpen(const QString &port);

} // namespace zelmora::startup
