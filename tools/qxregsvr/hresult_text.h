// Short descriptions of the HRESULTs a module's registration can return.
#pragma once

#include <string>

#include "platform/win32/hresult.h"

// "0x800703F1 (the registry file is corrupt)"; the hex code alone when the code is not known.
std::string DescribeHresult(HRESULT hr);
