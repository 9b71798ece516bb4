// Settings that cannot show anything with the others as they are, said in
// one line each so that a user is not left looking for what is not there.
// Only where the plugin has the parameters and options named: zt drives any
// FFGL plugin.
#pragma once

#include <string>
#include <vector>

#include "tools/zt/frame.h"
#include "tools/zt/parameters.h"
#include "tools/zt/plugin_host.h"

namespace zt::cli {

// `settings` over what the instance holds (a --ramp counts at both ends);
// `first` is an input frame, to know whether it has transparency.
std::vector<std::string> settingHints(const PluginHost& host, const std::vector<Setting>& settings,
                                      const Frame& first);

}  // namespace zt::cli
