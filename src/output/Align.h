#pragma once

namespace zelmora::output {

/// Where a line or a table stands between the margins, or a text in its column.
enum class Align { Left, Right, Center };

} // namespace zelmora::output
