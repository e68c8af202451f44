// Everything of the host's effect API that this project uses.
#pragma once

#include "HostRecords.h"
#include "HostRect.h"
#include "HostSmartRender.h"
#include "HostSuites.h"
#include "HostTypes.h"
