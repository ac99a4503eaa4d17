// The video cases' first step inside their child: the probe with the LibAV
// library set, or the loader's message reported as "libraries".
#pragma once

#include "HostileSupport.h"

#include "app/video/AVProbe.h"

#include <QString>

namespace framory::hostile {

inline bool LoadLibrariesOrReport(TAVProbe& probe, const Reporter& report)
{
    if (probe.LoadAVLib(QStringLiteral(FRAMORY_LIBAV_DIR)))
        return true;
    report("libraries", probe.LastError().toStdString());
    return false;
}

} // namespace framory::hostile
