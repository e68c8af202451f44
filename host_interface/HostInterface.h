// Everything of the host's effect API that this project uses.
#pragma once

#include "HostRect.h"
#include "HostRecords.h"
#include "HostSmartRender.h"
#include "HostSuites.h"
#include "HostTypes.h"
