/*
 * Reports development mode, which only a development build can switch on through ZELMORA_DEV.
 */
#include "DevelopmentMode.h"

#include <QString>

using namespace Qt::StringLiterals;

namespace zelmora {

bool developmentMode()
{
#ifdef ZELMORA_DEVELOPMENT_BUILD
    return qEnvironmentVariable("ZELMORA_DEV") == u"1"_s;
#else
    return false;
#endif
}

} // namespace zelmora
