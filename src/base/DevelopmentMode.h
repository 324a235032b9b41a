#pragma once

namespace zelmora {

/// Development mode: on when the environment variable ZELMORA_DEV is 1, and
/// only in a build configured with ZELMORA_DEVELOPMENT (never installed).
bool developmentMode();

} // namespace zelmora
