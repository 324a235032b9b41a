#pragma once

#include <QString>

namespace zelmora::startup {

/// Loads the suite parameters this program reads into app().suite (business
/// date, store name, POS id, deduction label, CustApp, help-desk code and the
/// customer display), sets logoFile from "LogoFile", repairs an invalid
/// business date and makes sure this workstation has a POS id.
void loadSuiteParams();

/// Sets a serial port to 9600 baud, no parity, 8 data bits, 1 stop bit.
/// The name is the port's system name or device path ("ttyUSB0", "/dev/ttyS0").
bool resetComPort(const QString &port);
/// False only for a "COM"/"LPT" port, or a "/dev/tty…"/"/dev/pts…" device,
/// that cannot be opened.
bool isPortOpen(const QString &port);

} // namespace zelmora::startup
