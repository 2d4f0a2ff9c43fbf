#pragma once
// The whole windowing layer: types, constants, windows and messages, drawing, modules,
// resources and the seams for tests and fronts.

#include "host/win/WinCodePage.h"
#include "host/win/WinConstants.h"
#include "host/win/WinGdi.h"
#include "host/win/WinModules.h"
#include "host/win/WinResources.h"
#include "host/win/WinSeams.h"
#include "host/win/WinTypes.h"
#include "host/win/WinUser.h"
