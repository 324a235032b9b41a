#pragma once

#include <QString>

namespace zelmora::startup {

/// Loads the suite parameters into app().suite, repairs an invalid business
/// date and makes sure this workstation has a POS id.
void fdQN3_InitQN3();

/// Sets a serial port to 9600 baud, no parity, 8 data bits, 1 stop bit.
bool ResetComPort(const QString &port);
/// False only for a "COM" or "LPT" port that cannot be opened.
bool ChkPortOpen(const QString &port);

} // namespace zelmora::startup
